// Bibliant - personal reference manager.
// The right-hand side of the main window: the preview of the highlighted node on its record's
// colour, the hot-terms list, the search report and the five viewer panes. The main window
// places it beside the folder tree and passes on what the window's logic tells its view.
#pragma once

#include <QWidget>
#include <filesystem>
#include <string>

class QTextBrowser;

namespace vellox {
class CVELLOXDlg;
}

namespace vellox::ui {

class QtMainThread;

class LibraryPanes : public QWidget {
    Q_OBJECT
public:
    LibraryPanes(CVELLOXDlg& dlg, QtMainThread& mainThread, QWidget* parent = nullptr);

    // The record or folder behind the preview, or the selection, may have changed.
    void PreviewChanged();
    // A library was opened or closed: the preview, the hot terms and the report are emptied.
    void LibraryCleared();
    // Shows an HTML file in a viewer pane; false when it cannot be shown.
    bool ShowHtmlFile(const std::u16string& path);
    // Opens a file with the desktop's default program for its type.
    bool OpenWithDefaultProgram(const std::filesystem::path& file);

private:
    CVELLOXDlg& m_dlg;
    QtMainThread& m_mainThread;
    QTextBrowser* m_preview;
};

} // namespace vellox::ui
