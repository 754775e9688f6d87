// Bibliant - personal reference manager.
// The folder dialog: a new folder's name and its place among the library's folders (shown as
// a tree under the main library folder). OK creates the folder through the main window's
// logic (CVELLOXDlg::CreateFolder), which checks the name, confirms and creates; after a
// refused name or place (the logic has said why) the dialog stays open to be corrected.
#pragma once

#include <QDialog>

class QLineEdit;
class QTreeWidget;

namespace vellox {
class CVELLOXDlg;
}

namespace vellox::ui {

class FolderDialog : public QDialog {
    Q_OBJECT
public:
    // The place starts at the main window's highlighted folder (a title's own folder when a
    // title is highlighted).
    FolderDialog(CVELLOXDlg& dlg, QWidget* parent);
    // Whether OK created a folder.
    bool Created() const { return m_created; }

    void accept() override;

private:
    CVELLOXDlg& m_dlg;
    QLineEdit* m_name;
    QTreeWidget* m_places;
    bool m_created = false;
};

} // namespace vellox::ui
