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
#include <vector>

namespace vellox {

// One style item of the Styles menu: its command number (40500 + the style's index), its
// group submenu (empty: the Styles menu itself) and its name.
struct StyleMenuItem {
    int command = 0;
    std::u16string group;
    std::u16string name;
};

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
    // The styles-menu timer put these styles into the Styles menu (in the style list's order).
    virtual void StyleMenuItemsAdded(const std::vector<StyleMenuItem>& items) { (void)items; }

    // ---- The folder tree (FolderTree), told right after each change ------------------------
    // Nodes are the tree's node numbers. A removed node's number may come back for a new node,
    // so a view that mirrors the tree forgets a removed node (and what was below it) at once.
    // Only the root is left.
    virtual void TreeCleared() {}
    // A folder or title node was made (a title moved between folders is removed and made again).
    virtual void TreeNodeAdded(int node) { (void)node; }
    // `node` and everything below it left `parent`.
    virtual void TreeNodeRemoved(int node, int parent) {
        (void)node;
        (void)parent;
    }
    // A folder's name or its title count changed.
    virtual void TreeNodeChanged(int node) { (void)node; }
    // The tick of `node` and of everything below it may have changed.
    virtual void TreeTicksChanged(int node) { (void)node; }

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
    // The About box, showing CVELLOXDlg::About(). False: the view has none.
    virtual bool ShowAbout() { return false; }
    // The settings of the online services (online/online_settings_form.h), saved on OK. False:
    // the view has none.
    virtual bool RunOnlineSettings() { return false; }
};

} // namespace vellox
