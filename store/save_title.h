// Bibliant - personal reference manager.
// The titles of the open library and every operation on them: saving new titles, replacing an
// edited one, moving and deleting title files (into "Deleted Items\" and for good), the
// repository PDFs, the loader's walk of the files folder and the per-title loops of the bulk
// move and delete workers. Every source of titles (the main window, the importers, the command
// line) stores through this object, on the main thread; workers reach it through
// MainThread::Send or Post. What changes is reported to one observer, which keeps the views
// (the folder tree, the hot terms, the preview) in step.
#pragma once

#include "store/TitleMan.h"
#include "store/library_file.h"
#include "store/title_files.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace vellox {

class CTitle;
class DeferredTitleSync;
class MainThread;
class WorkerSlot;

// How a title came into the title manager.
enum class TitleArrival {
    Saved,       // a new title stored by SaveNewTitle
    Loaded,      // read by the loader
    LoadedFirst, // the first title of the library the loader read
};

// What the open library's titles report, always on the main thread. Indexes are those of the
// title manager.
class LibraryTitlesObserver {
public:
    virtual ~LibraryTitlesObserver() = default;
    // The loader met a folder ("A\B\") of the library. False stops the load.
    virtual bool FolderLoaded(const std::u16string& folderPath) = 0;
    // A title is in the manager at `index`. False when the view could not take it: a saved
    // title is then taken out of the manager again and its save fails.
    virtual bool TitleAdded(int index, TitleArrival how) = 0;
    // The record at `index` was replaced, or its files were moved; `wordsChanged` when its
    // Title (and so its words) may differ.
    virtual void TitleChanged(int index, bool wordsChanged) = 0;
    // The record at `index` is now filed under its (new) Folder().
    virtual void TitleMoved(int index) = 0;
    // The record that had `index` is gone, its files deleted.
    virtual void TitleRemoved(int index) = 0;
    // The loader started (`ended` false) or finished (`ended` true) reading the library.
    virtual void LoadingStateChanged(bool ended) = 0;
    // A batch of loaded titles is filed; `total` titles of this library so far.
    virtual void TitlesLoaded(long total) = 0;
    // A report for the log (`toLog`) or the status line.
    virtual void LogLine(const std::u16string& text, bool toLog) = 0;
};

// What a bulk run did: titles deleted or moved, and titles that failed.
struct BulkCounts {
    long done = 0;
    long failed = 0;
};

// The view's side of a bulk run, asked on the main thread: which title item `i` still stands
// for, the progress display, and filing or deleting the item (its node and its record).
class BulkRunTarget {
public:
    virtual ~BulkRunTarget() = default;
    // The title index the item still shows, or -1 when it is gone.
    virtual int ItemTitle(size_t item) = 0;
    // Shows the progress text; true when the user asked to stop.
    virtual bool ShowProgress(const std::u16string& text) = 0;
    // Files the item under `folder` (the folder's node must exist); false when it cannot.
    virtual bool MoveItem(size_t item, const std::u16string& folder) = 0;
    // Deletes the item's title for good; false (with the error in the log) when it failed.
    virtual bool DeleteItem(size_t item) = 0;
};

class LibraryTitles {
public:
    explicit LibraryTitles(MainThread& mainThread);
    // Stops the loader and waits for it.
    ~LibraryTitles();
    LibraryTitles(const LibraryTitles&) = delete;
    LibraryTitles& operator=(const LibraryTitles&) = delete;

    // One observer at a time; null for none.
    void SetObserver(LibraryTitlesObserver* observer) { m_observer = observer; }

    // ---- The open library ----------------------------------------------------------------------

    // Empties the title manager and takes `filesRoot` ("<library>.files/") as the library's top;
    // an empty path closes. Work of a loader for an earlier library that is still queued is
    // dropped.
    void Reset(const std::filesystem::path& filesRoot);
    bool IsOpen() const { return !m_filesRoot.empty(); }
    const std::filesystem::path& FilesRoot() const { return m_filesRoot; }
    TitleMan& Titles() { return m_titles; }
    const TitleMan& Titles() const { return m_titles; }

    // Starts the "LibLoader" worker on the files root: folders and titles reach the observer
    // in the walk's order, in batches; left-over replacements are repaired at the end. False
    // when the thread could not be made.
    bool StartLoading();
    WorkerSlot& LoaderSlot() { return *m_loader; }
    // True until the loader has finished (or was stopped).
    bool IsLoading() const;

    // ---- Titles
    // ----------------------------------------------------------------------------------

    // Stores a new record: a new Uuid, its title file, a copy in the title manager (reported as
    // added), then its repository PDF. `record` stays the caller's (its Uuid is set). Reports
    // of a failure go, with `logPath`, to that file ("nul": nowhere) and the error to the log;
    // without one they are handed back in `report` for the caller to show. `progress` shows
    // the PDF copy (null: the status line through the observer). With `deferred` the title
    // file is flushed when that object ends (a bulk import), otherwise at once. True when the
    // record is stored, even when its PDF could not be copied.
    bool SaveNewTitle(CTitle& record, const std::u16string& logPath, std::u16string& report,
                      TitleFileProgress* progress = nullptr, DeferredTitleSync* deferred = nullptr);
    // The same for a record the caller hands over: that very object goes into the manager.
    bool SaveNewTitle(std::unique_ptr<CTitle> record, const std::u16string& logPath,
                      std::u16string& report, TitleFileProgress* progress = nullptr,
                      DeferredTitleSync* deferred = nullptr);
    // Replaces the record at `index` by `replacement` (its file through ReplaceTitle, with the
    // crash recovery of the loader); on success the replacement takes the old record's place.
    // False with `error` otherwise, and `replacement` is left with the caller.
    bool ReplaceTitle(int index, std::unique_ptr<CTitle>& replacement, std::u16string& error,
                      TitleFileProgress* progress = nullptr);
    // Files the record at `index` under `folder` (its files are moved separately, see
    // MoveFilesOf); reported as moved.
    bool FileTitleUnder(int index, const std::u16string& folder);
    // Deletes the title at `index` for good: its title file, its repository PDF (a failure
    // there goes to the log) and its record. False with `error` when the title file could not
    // be deleted; nothing changes then.
    bool DeleteTitle(int index, std::u16string& error);

    // ---- The bulk workers (worker thread)
    // --------------------------------------------------------

    // The TitleMover's loop: for each item until the slot is cancelled (after the title in
    // hand), the item is filed under `destination` by the target, its files are renamed on this
    // thread on a copy of the record, and what the rename changed is handed to the record on
    // the main thread; a failed rename puts the error on the status line and files the item
    // back. `filesRoot` is the root the run was started on.
    BulkCounts RunBulkMove(WorkerSlot& slot, const std::filesystem::path& filesRoot, size_t items,
                           const std::u16string& destination, BulkRunTarget& target);
    // The TitleDeleter's loop: each item is deleted by the target on the main thread.
    BulkCounts RunBulkDelete(WorkerSlot& slot, size_t items, BulkRunTarget& target);

    // A report through the observer (main thread).
    void Report(const std::u16string& text, bool toLog);

private:
    class Loader;
    class ObserverProgress;
    bool Store(CTitle& saved, std::unique_ptr<CTitle> copy, const std::u16string& logPath,
               std::u16string& report, TitleFileProgress* progress, DeferredTitleSync* deferred);
    void ReportFailure(const std::u16string& text, const std::u16string& error, bool hasError,
                       const std::u16string& logPath, std::u16string& report);
    void AddLoadedBatch(std::vector<std::unique_ptr<CTitle>>& batch);
    std::unique_ptr<CTitle> CopyOfItem(BulkRunTarget& target, size_t item, int& index);
    void ShowItemProgress(WorkerSlot& slot, BulkRunTarget& target, const std::u16string& pattern,
                          size_t i, size_t n, const CTitle& record);

    MainThread& m_mainThread;
    LibraryTitlesObserver* m_observer = nullptr;
    std::filesystem::path m_filesRoot;
    TitleMan m_titles;
    std::unique_ptr<WorkerSlot> m_loader;
    // Counts the libraries opened and closed; work of a loader from an earlier library that
    // arrives late is recognised by it and dropped.
    unsigned m_generation = 0;
    // Titles the loader of the open library has handed over so far.
    long m_loadedTitles = 0;
    // Tasks posted for this object check it is still alive when they run.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The PDF copy's progress on the status line and late failures in the log, through the
// observer of `titles`; `cancelled`, when set, is asked after each block.
class StatusLineProgress : public TitleFileProgress {
public:
    explicit StatusLineProgress(LibraryTitles& titles, std::function<bool()> cancelled = {})
        : m_titles(titles), m_cancelled(std::move(cancelled)) {}
    void ShowProgressText(const std::u16string& text) override { m_titles.Report(text, false); }
    bool CopyCancelled() override { return m_cancelled && m_cancelled(); }
    void ReportToLog(const std::u16string& text) override { m_titles.Report(text, true); }

private:
    LibraryTitles& m_titles;
    std::function<bool()> m_cancelled;
};

namespace detail {
// For tests only: called by the TitleMover loop with the item number (1-based) after the
// item's files were moved and before the record learns of it.
extern void (*bulkMoveStageHook)(int item);
} // namespace detail

} // namespace vellox
