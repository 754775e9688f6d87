// Bibliant - personal reference manager.
// The import dialog drawn over its logic (CImportDialog): the sources of the command, the help
// text of the chosen one, the file field with Browse, the format field of the text-file import
// with its two templates, Start and Hide (Cancel while an import runs), and the status line
// with a busy bar while the worker runs. The dialog stays responsive while the worker runs:
// the worker reaches it only through the main thread's queue.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTextBrowser;

namespace vellox {
class CImportDialog;
}

namespace vellox::ui {

class ImportDialogView : public QDialog {
    Q_OBJECT
public:
    // `logic` has been opened with the command's mode word and outlives the view.
    ImportDialogView(CImportDialog& logic, QWidget* parent);
    ~ImportDialogView() override;

    // The logic the view shows. Tests reach the settings the dialog has no control for through
    // it, as the folders the whole-computer PDF import walks (CImportDialog::walkRoots).
    CImportDialog& Logic() { return m_logic; }

protected:
    // Hide, Escape and the close box: closes while idle; while an import runs, asks whether
    // to cancel it and stays open.
    void reject() override;

private:
    // Shows what the logic holds (status line, buttons, help, fields).
    void Refresh();
    // The typed file and format go to the logic before it acts on them.
    void TakeFields();

    CImportDialog& m_logic;
    QListWidget* m_sources;
    QTextBrowser* m_help;
    QLabel* m_fileLabel;
    QLineEdit* m_file;
    QPushButton* m_browse;
    QLabel* m_formatLabel;
    QComboBox* m_format;
    QPushButton* m_start;
    QPushButton* m_hide;
    QLabel* m_status;
    QProgressBar* m_busy;
    bool m_refreshing = false;
};

} // namespace vellox::ui
