// Bibliant - personal reference manager.
// The view of the main window: what the window's logic (CVELLOXDlg) tells the views it drives
// and what it asks of them. The Qt views implement it; the tests use a recorder. Every request
// has an answer for a view that does not have that part yet: false (or nullopt), and the
// window then reports the command as not available ("Not implemented yet." on the status
// line). Main thread only.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vellox {

class MainWindowView {
public:
    virtual ~MainWindowView() = default;

    // ---- What changed -------------------------------------------------------------------------
    // The window title (after a library or a style changed).
    virtual void WindowTitleChanged(const std::u16string& title) { (void)title; }
    // A library was opened or closed: the hot terms, the preview and the local search state
    // were emptied.
    virtual void LibraryCleared() {}
    // The record or the folder behind the preview, or the selection, may have changed.
    virtual void PreviewChanged() {}
    // The menus to enable follow the library (after it was opened or closed).
    virtual void MenusChanged() {}
    // A style was chosen (the check marks of the Styles menu follow).
    virtual void StyleChosen() {}

    // ---- Requests; false: the view has no such part ------------------------------------------
    // Shows an HTML file in the web view.
    virtual bool ShowHtmlFile(const std::u16string& path) {
        (void)path;
        return false;
    }
    // The document viewer's pane `pane` (0 to DocumentViewer::kPaneCount - 1) comes forward,
    // showing the file the viewer model gives it now (DocumentViewer::PaneAt): a new file is
    // opened, the file it already shows is kept as it is.
    virtual bool ShowDocument(int pane) {
        (void)pane;
        return false;
    }
    // Marks a feed checked or received.
    virtual bool MarkFeed(int feedIndex, bool received) {
        (void)feedIndex;
        (void)received;
        return false;
    }
    // Opens the import dialog (import/ImportDialog.h) with the command's mode word.
    virtual bool OpenImportDialog(const std::u16string& modeWord) {
        (void)modeWord;
        return false;
    }
    // Whether OpenLiteratureSearch is there (the start-up wizard asks before its questions).
    virtual bool HasLiteratureSearch() const { return false; }
    // The literature search with its query, Google Scholar flag and citation flag.
    virtual bool OpenLiteratureSearch(const std::u16string& query, bool googleScholar,
                                      bool citations) {
        (void)query;
        (void)googleScholar;
        (void)citations;
        return false;
    }
    virtual bool MinimiseWindow() { return false; }
    // Opens a file with the system's default program for its type.
    virtual bool OpenWithDefaultProgram(const std::filesystem::path& file) {
        (void)file;
        return false;
    }
    // The PDF import of one file: nullopt without a PDF import, else whether a title was
    // stored.
    virtual std::optional<bool> ImportPdfFile(const std::u16string& path) {
        (void)path;
        return std::nullopt;
    }
    // The style chooser: false without one; else `chosen` is the index of the style the user
    // confirmed, or nullopt when the chooser was closed without one.
    virtual bool RunStyleChooser(std::optional<int>& chosen) {
        (void)chosen;
        return false;
    }
    // The start-up wizard: false lets the window run its own (CVELLOXDlg::StartupWizard).
    virtual bool RunStartupWizard() { return false; }
    // The folder dialog (a new folder's name and place); it calls CreateFolder itself. False:
    // the view has none.
    virtual bool RunFolderDialog() { return false; }
};

} // namespace vellox
