// Bibliant - personal reference manager.
// The main window's logic, without drawing: preferences, the log and the status line, the
// worker slots, the window title, start-up and shutdown. Views observe it and call it; every
// interaction with the user goes through the Ui port, so it runs headless in tests and under
// the command line.
#pragma once

#include "app/about_info.h"
#include "app/app_log.h"
#include "app/command_ids.h"
#include "app/document_viewer.h"
#include "app/folder_tree.h"
#include "app/main_window_view.h"
#include "app/preferences.h"
#include "search/hot_terms.h"
#include "store/TitleMan.h"
#include "store/save_title.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellox {

class Cvellox_libApp;
class ConfigStore;
class MainThread;
class Ui;
class WorkerSlot;

class CTitle;
class SearchResults;

class CVELLOXDlg : public LibraryTitlesObserver {
public:
    using NodeId = FolderTree::NodeId;

    CVELLOXDlg(Cvellox_libApp& app, Ui& ui, MainThread& mainThread, std::u16string commandLine);
    ~CVELLOXDlg() override;
    CVELLOXDlg(const CVELLOXDlg&) = delete;
    CVELLOXDlg& operator=(const CVELLOXDlg&) = delete;

    // Start-up after the window exists: the welcome balloon, the preferences, the window
    // title, then the start-up wizard on the first run (or without a library), else the last
    // library; the first-run value becomes 0.
    void OnInitDialog();
    // Shutdown: cancel the workers, save the preferences (a failure is shown), wait up to
    // 2000 ms for each worker. With `endSession` the same work runs without closing.
    void Shutdown(bool endSession = false);
    bool IsClosed() const { return m_closed; }

    // With `toLog`: shown as a balloon, appended to the log with a time stamp, and the log
    // link and view refreshed. Without: replaces the status line. Main thread only; other
    // threads go through MainThread::Send.
    void WriteLog(std::u16string_view text, bool toLog);
    AppLog& Log() { return m_log; }
    StatusLine& Status() { return m_status; }

    bool LoadPreferences();
    bool SavePreferences();
    Preferences& Prefs() { return m_preferences; }
    const std::u16string& CommandLine() const { return m_commandLine; }

    // "Bibliant R503", " - " and the chosen style's name when one is chosen, then " - " and the
    // library file's name in title case when a library is open.
    std::u16string WindowTitle() const;

    // The styles-menu timer: every 250 ms up to ten further styles of the style list go into
    // the Styles menu (the view's StyleMenuItemsAdded), with their group names; it is armed
    // again while styles remain or the list is still loading. When no style is chosen yet,
    // the first style met becomes the chosen one. Started by OnInitDialog, stopped by Shutdown.
    static constexpr std::chrono::milliseconds kStylesMenuDelay{250};
    static constexpr size_t kStylesPerTick = 10;
    void StartStylesMenuTimer();
    void StopStylesMenuTimer();
    void StylesMenuTick();
    // The styles put into the Styles menu so far.
    int StylesInMenu() const { return m_stylesInMenu; }
    void SetChosenStyleName(std::u16string name);
    const std::u16string& ChosenStyleName() const { return m_styleName; }
    bool IsLibraryOpen() const { return m_libraryOpen; }

    // The four worker slots.
    WorkerSlot& LoaderSlot() { return m_store.LoaderSlot(); }
    WorkerSlot& BulkMoveSlot() { return *m_bulkMove; }
    WorkerSlot& BulkDeleteSlot() { return *m_bulkDelete; }
    WorkerSlot& FeedSlot() { return *m_feed; }

    // The view this window drives (null: none; every request then reports NotAvailable). The
    // start-up wizard at the first start and by its command is the view's, else StartupWizard().
    void SetView(MainWindowView* view) { m_view = view; }
    Cvellox_libApp& App() { return m_app; }
    // Runs the view's start-up wizard, else StartupWizard().
    void RunStartupWizard();
    // Welcomes the user, creates "Bibliant.library" in the documents folder (the program
    // folder when there is none) and runs literature searches on the research area the user
    // describes until the library holds more than one title or the user moves on.
    void StartupWizard();
    // The wizard after the welcome was accepted (a view that shows the welcome itself goes on
    // here): the library, then the research area. Without a literature search it ends after
    // the library with "Not implemented yet." on the status line.
    void ContinueStartupWizard();

    // Marks a library as open or closed (set by the library logic).
    void SetLibraryOpen(bool open, std::u16string path);

    // ---- The library (app/library.cpp, app/library_folders.cpp) ----------------------------

    // Creates a library file at `path` (asked for with a save dialog when empty) and opens
    // it; an existing file is opened instead. True when the library is open afterwards.
    bool CreateLibrary(std::u16string path);
    // Opens the library file at `path`, or closes the library when `path` is empty. The path
    // keeps its letter case for file access; title case is only for display. On a refusal
    // the open library stays open and the path leaves the recent list.
    bool OpenLibrary(const std::u16string& path);
    // Asks for a library file and opens it.
    void SelectLibrary();
    // Opens recent library `i` (0 to 9).
    bool OpenRecentLibrary(int i);
    // The statistics text (the status line says "Working %ld" per record on the way).
    std::u16string LibraryStatisticsText();
    // The statistics text on the status line and in a message box.
    void ShowLibraryStatistics();

    // Why CreateFolder created nothing, for the folder dialog: it asks again after an invalid
    // name, a parent that is no folder or a name already taken (the message has been shown),
    // and closes otherwise.
    enum class FolderRefusal {
        None,
        NoLibrary,
        InvalidName,
        NoLocation,
        Cancelled,
        Exists,
        Failed
    };
    // Creates folder `name` under `parentPath` ("" = main library folder). An invalid name
    // gives message 165 and false: the folder dialog then asks again. With `confirmed` the
    // caller has asked already and the OK/Cancel question is skipped. `refusal`, when given,
    // says why nothing was created (None after success).
    bool CreateFolder(const std::u16string& parentPath, std::u16string name, bool confirmed = false,
                      FolderRefusal* refusal = nullptr);
    bool RenameFolder(NodeId node);
    bool DeleteFolder(NodeId node);

    const std::u16string& LibraryPath() const { return m_preferences.libraryPath; }
    // "<library>.files/": the form passed to title files' Save and Load.
    const std::filesystem::path& FilesRoot() const { return m_store.FilesRoot(); }
    TitleMan& Titles() { return m_store.Titles(); }
    // The open library's titles: every operation on them goes through this object, which
    // reports back to this window.
    LibraryTitles& Store() { return m_store; }
    FolderTree& Tree() { return m_tree; }
    // The hot terms of the open library: words of the titles, first authors and journals,
    // with the number of titles that give each; titles in "Deleted Items\" do not count.
    HotTermList& HotTerms() { return m_hotTerms; }
    // True until the loader has finished (or was stopped).
    bool IsLoading() const;
    // The Start menu's "Recently Used Libraries": one item per entry in use, command number
    // 32815 + i and ShortDisplayPath of the entry as it is. Empty: the submenu is greyed.
    struct RecentItem {
        int command;
        std::u16string text;
    };
    std::vector<RecentItem> RecentLibraryItems() const;
    // Edit, Titles, Import, Find, Folders and Styles, and Close Library and Library
    // Statistics, are enabled only while a library is open.
    bool LibraryMenusEnabled() const { return m_libraryOpen; }

    // ---- Requests of the workers (run on the main thread; workers use MainThread::Send) ----

    // Makes sure a node exists for every name of the folder path; the node, or kNone.
    NodeId EnsureFolderNode(const std::u16string& folderPath);
    // Removes the folder's node if it exists.
    bool RemoveFolderNode(const std::u16string& folderPath);
    // The record of a title node, or nullptr.
    CTitle* TitleOfNode(NodeId node);
    // Moves a title node under an existing folder's node and files the record there; the new
    // node, or kNone.
    NodeId MoveTitleNode(NodeId node, const std::u16string& folderPath);
    // Deletes the title's file and its repository PDF, removes it from the title manager and
    // the tree. False with the error written to the log.
    bool DeleteTitleNode(NodeId node);
    // Adds the node of a managed record under its folder's node; mode 2 selects it when
    // nothing is selected.
    NodeId AddTitleNode(int index, int mode);
    // Adds a loaded record to the title manager: its index, or -1 (the record then stays
    // with the caller).
    int AddLoadedTitle(std::unique_ptr<CTitle>& title);

    // Views and other parts hook in here: clearing the hot terms, the preview and the local
    // search state when a library closes; the hot terms of a title added to the tree outside
    // "Deleted Items"; a preview refresh; the menus after a library was opened or closed.
    // ---- Storing titles (app/title_store.cpp) -----------------------------------------------

    // True when a library is open; otherwise false, after message 175 when `showMessage`.
    bool RequireOpenLibrary(bool showMessage);
    // Stores a new record in the open library; `record` stays the caller's (its Uuid is set).
    // Reports go to a message box, or with `logPath` to that file ("nul": nowhere) and the
    // log. True when the record is stored, even when its PDF could not be copied.
    bool SaveNewTitle(CTitle* record, const std::u16string& logPath = {});
    // The New title command: kind 0 is the last kind added (32828 article, 32829 book, 32830
    // thesis, 32831 generic, 32839 conference, 32843 training portfolio, 32885 data).
    void AddNewTitle(int kindNumber);
    // Validates, confirms with the formatted entry, asks for the folder and stores the record.
    bool StoreNewTitleInteractively(CTitle& record);
    // The Edit command on a tree node (a folder node is renamed instead).
    void EditTitle(NodeId node);
    int LastKindAdded() const { return m_lastKind; }
    // The kind New adds, from the preferences; a number that is no kind keeps the current one.
    void RestoreLastKind(uint32_t kindNumber);

    // ---- Bulk delete and move (app/bulk_titles.cpp) -----------------------------------------

    // What one bulk run did: titles deleted or moved, and titles that failed.
    using BulkCounts = vellox::BulkCounts;
    // The selection of Delete and Move To Folder: the ticked title nodes in display order;
    // the highlighted title alone when it is not ticked or when no title is ticked.
    std::vector<NodeId> SelectedTitles() const;
    // Delete: a selection with any title outside "Deleted Items" goes into "Deleted Items";
    // one lying wholly inside it is removed for good after a question.
    void DeleteSelectedTitles();
    // Move To Folder: asks for the folder and moves the selection there.
    void MoveSelectedTitles();
    // Asks for confirmation, then moves the title nodes `items` into `destination` ("" = the
    // main library folder) on the TitleMover worker while the progress display is open. True
    // when the run took place (its counts are in LastBulkMove()).
    bool StartBulkMove(const std::vector<NodeId>& items, const std::u16string& destination);
    // Deletes the title nodes `items` for good on the TitleDeleter worker; no question.
    bool StartBulkDelete(const std::vector<NodeId>& items);
    const BulkCounts& LastBulkMove() const { return m_lastBulkMove; }
    const BulkCounts& LastBulkDelete() const { return m_lastBulkDelete; }

    // ---- Commands, labels and previews (app/main_commands.cpp) -------------------------------

    // What a command did. `NotAvailable`: the command is known but its work belongs to a part
    // of the program that is not built in yet (or whose hook is not set); "Not implemented
    // yet." is then put on the status line. `Unknown`: no such command number.
    enum class CommandResult { Done, NotAvailable, Unknown };
    // Runs main-menu, context-menu and accelerator command `command`.
    CommandResult OnCommand(int command);
    // False for a command whose work belongs to a part that is not built in (or that the view
    // lacks): it would only say "Not implemented yet.", so menus grey it.
    bool CommandAvailable(int command) const;
    // Keys the main window routes. Accelerators (Ctrl+letter, Delete, Alt+X, Enter, F3) are
    // only translated while the window is active; Insert, Space and Enter in the tree and
    // Escape are handled by the tree and the window themselves.
    enum class Key { Letter, Delete, Enter, F3, Insert, Space, Escape };
    struct KeyPress {
        Key key = Key::Letter;
        char16_t letter = 0; // upper case, for Key::Letter
        bool ctrl = false;
        bool alt = false;
    };
    // The accelerator command of `press`, or 0.
    static int AcceleratorCommand(const KeyPress& press);
    // Handles a key; false when the key is not the main window's. Escape minimises the
    // window, except while a PDF copy into the repository or a PDF import runs: then it asks
    // that work to stop ("Copying the Pdf file (Press ESC to cancel)...").
    bool OnKey(const KeyPress& press, bool windowActive, bool inTree);
    // True while work that Escape stops is running (on any thread).
    bool EscapeStopsWork() const { return m_escapeScopes.load() > 0; }

    // "Surname", "A and B" or "A et al.", then " (Year)" when set, then " " and the Title;
    // the Title alone without authors.
    static std::u16string TitleLabel(const CTitle& record);
    // The label of a node: a title's label, a folder's name (empty for the root and gone nodes).
    std::u16string NodeLabel(NodeId node);
    // The folder's name ("Main library folder" for the root), a line feed and "%ld title%s".
    std::u16string FolderPreviewText(NodeId folder) const;
    // The preview of a node: rich text of the formatted entry (title nodes only) and the plain
    // text of the whole preview on a background colour (192,192,192 unless a title's own);
    // `warning` is the formatter's note on a template the style borrows for the title's type.
    struct Preview {
        std::u16string entryRtf;
        std::u16string text;
        // The length of the entry's plain text at the start of `text` (the part entryRtf
        // shows), so a view can draw the entry from entryRtf and the rest from `text`.
        std::size_t entryLength = 0;
        std::uint32_t background = 0xC0C0C0;
        std::u16string warning;
    };
    Preview PreviewOf(NodeId node);
    // The preview of the selected node. Changes behind it only mark it for building again
    // (an import stores thousands of titles with no one looking), so it is built here when
    // asked for.
    const Preview& CurrentPreview();
    // Builds the selected node's preview; a formatter warning goes to the log.
    void ShowPreview();

    // Ticks or unticks every node; message 153 on an empty tree.
    void TickAll(bool ticked);
    // Chooses style `index` of the style manager; false when nothing changed.
    bool ChooseStyle(int index);
    // The citation query of a record: its Title without non-word characters at either end and
    // without brackets, then " author:" and the first author's name up to its first comma.
    static std::u16string FindCitationsQuery(const CTitle& record);
    // Find Citations on the highlighted node.
    CommandResult FindCitations();
    // Help Contents (F1) and the dialogs' help: the page of the help topic (app/help_manual.h)
    // in a pane of the document viewer (the pane showing it already comes forward; the log
    // view closes), else in the desktop's browser. A missing page, or one that neither can
    // show, gives "Could not open the help file.".
    CommandResult ShowHelpTopic(std::u16string_view topic);
    // What the About box shows: the program, its libraries, and where its files are kept.
    AboutInfo About() const;

    // Requests sent to the main window. WM_USER+8: a folder's count changed; the window posts
    // it to itself whenever the count of the selected folder changes.
    void OnFolderCountChanged(NodeId folder);
    // WM_USER+13: the balloon's result.
    bool OnStatusBalloonRequest(const std::u16string& text);
    // WM_USER+2: stores a new record (see SaveNewTitle).
    bool OnSaveNewTitleRequest(CTitle* record, const std::u16string& logPath) {
        return SaveNewTitle(record, logPath);
    }
    // WM_USER+14 (an HTML file for the web view), +15/+16 (a feed checked or received) and
    // +17 (a link of the search report clicked) are passed to the part that does the work;
    // unset, NotAvailable.
    CommandResult OnShowHtmlRequest(const std::u16string& path);
    CommandResult OnFeedMarkRequest(int feedIndex, bool received);
    CommandResult OnReportLinkRequest(long start, long end);
    // WM_USER+18: imports one PDF file into the open library (online/pdf_importer.h), with its
    // lines in the log; the reply is true only when a title was stored. Called on the import
    // worker (or on the main thread): the converter and the lookups run on the calling thread,
    // and the library, the log and the status line are reached through the main thread.
    // `cancelled` (may be empty; asked on the calling thread and, during a PDF copy, on the
    // main thread) and Escape in the window stop the converter, a lookup or the PDF copy
    // within a second.
    bool OnImportPdfRequest(const std::u16string& path,
                            const std::function<bool()>& cancelled = {});
    // The import commands: the view opens the import dialog (CImportDialog, import/ImportDialog.h)
    // with the command's mode word.
    CommandResult OnImportCommand(const std::u16string& modeWord);

    // ---- Viewing a title's file (app/title_viewer.cpp) ------------------------------------

    // Highlights `node`, shows its preview and then its file: a Research Data record's file
    // is handed to the view (OpenWithDefaultProgram) at once; any other record's file is shown in
    // the viewer 250 ms later when the node is still highlighted then.
    void SelectNode(NodeId node);
    static constexpr std::chrono::milliseconds kViewDelay{250};
    // The record's repository PDF (files root, folder, repository name); empty when the record
    // gives no safe name.
    std::filesystem::path RepositoryPdfPath(const CTitle& record) const;
    // The extension of the copy: the Pdf field from its last ".", trimmed; ".pdf" when it has
    // none, or when the text could lead out of the TEMP folder.
    static std::u16string ViewCopyExtension(const CTitle& record);
    // Shows the repository file `file` of `record`: a pane already showing it comes forward;
    // otherwise a copy in the library's "TEMP" folder is shown. False, with the system's error
    // on the status line, when the copy fails.
    bool ShowLibraryFile(const CTitle& record, const std::filesystem::path& file);
    DocumentViewer& Viewer() { return m_viewer; }

    // ---- The local search (app/search_results.h, app/CSearchDlg.h) ---------------------------

    // The query, the last report and the actions of its links; emptied when a library is
    // opened or closed.
    SearchResults& Search() { return *m_search; }

private:
    // A span of work that Escape stops, on any thread. Scopes nest; Escape pressed while one
    // is open stays pressed until the outermost closes.
    class EscapeScope {
    public:
        explicit EscapeScope(CVELLOXDlg& dlg);
        ~EscapeScope();
        EscapeScope(const EscapeScope&) = delete;
        EscapeScope& operator=(const EscapeScope&) = delete;

    private:
        CVELLOXDlg& m_dlg;
    };
    // Whether the work of the open scope should stop: Escape was pressed in the window, or
    // the progress display was cancelled. On the main thread the Ui is asked first, which
    // lets a key or a click that waits in the window's queue through while the work runs.
    bool EscapeRequested();

    // ---- What the open library's titles report (LibraryTitlesObserver) ----------------------
    bool FolderLoaded(const std::u16string& folderPath) override;
    bool TitleAdded(int index, TitleArrival how) override;
    void TitleChanged(int index, bool wordsChanged) override;
    void TitleMoved(int index) override;
    void TitleRemoved(int index) override;
    void LoadingStateChanged(bool ended) override;
    void TitlesLoaded(long total) override;
    void LogLine(const std::u16string& text, bool toLog) override;

    // A title node of a bulk run with the title index it had when the run began; a node that
    // no longer shows that title is skipped.
    struct BulkItem {
        NodeId node;
        int index;
    };
    class BulkTarget;
    std::vector<BulkItem> BulkItemsOf(const std::vector<NodeId>& nodes) const;
    bool RunBulkWorker(WorkerSlot& slot, const char* name, const std::u16string& caption,
                       const std::u16string& text, std::function<void(WorkerSlot&)> body);
    // The titles a delete or move works on; false (after saying why) when there are none or
    // no library is open.
    bool SelectionForCommand(std::vector<NodeId>& selection);
    bool EditRecordForm(CTitle& record, const std::u16string& caption);
    void WindowTitleChanged();
    void ClearLibrary();
    void AddRecentLibrary(const std::u16string& path);
    void ForgetRecentLibrary(const std::u16string& path);
    bool StartLoader();
    void MenusChanged();
    // Rebuilds the selected node's preview and tells the view.
    void PreviewChanged();
    std::u16string DisplayPath(const std::u16string& path) const;
    // Tells the view that viewer pane `pane` comes forward; "Not implemented yet." on the
    // status line when the view has no viewer.
    void ShowViewerPane(int pane);

    Cvellox_libApp& m_app;
    Ui& m_ui;
    MainThread& m_mainThread;
    std::u16string m_commandLine;
    Preferences m_preferences;
    AppLog m_log;
    StatusLine m_status;
    std::u16string m_styleName;
    bool m_libraryOpen = false;
    bool m_closed = false;
    // Tasks posted for this window check it is still alive when they run.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::unique_ptr<WorkerSlot> m_bulkMove, m_bulkDelete, m_feed;
    std::filesystem::path m_filesFolder;
    LibraryTitles m_store;
    FolderTree m_tree;
    HotTermList m_hotTerms;
    int m_lastKind = cmd::kKindJournalArticle;
    // Main thread only; the workers hand their counts over through MainThread::Send.
    BulkCounts m_lastBulkMove, m_lastBulkDelete;
    // The folder chosen by the last Move To Folder of this run of the program.
    std::optional<std::u16string> m_lastMoveFolder;
    Preview m_preview;
    bool m_previewStale = false;
    DocumentViewer m_viewer;
    // The folder whose count-changed request (WM_USER+8) is queued and not yet handled.
    NodeId m_countRequestPosted = FolderTree::kNone;
    // The pending view timer (MainThread id), 0 when none.
    int m_viewTimer = 0;
    std::unique_ptr<SearchResults> m_search;
    MainWindowView* m_view = nullptr;
    // The styles-menu timer (MainThread id, 0 when none) and the styles put in so far.
    int m_stylesMenuTimer = 0;
    int m_stylesInMenu = 0;
    // Open EscapeScopes, and Escape pressed while one was open. Shared with the import worker.
    std::atomic<int> m_escapeScopes{0};
    std::atomic<bool> m_escapePressed{false};
};

} // namespace vellox
