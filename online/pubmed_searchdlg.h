// Bibliant - personal reference manager.
// The literature search dialog's logic ("Literature Search"): the recent queries, the
// database and sort choices kept as settings, the examples text of each database, the
// checks of Search, the "pubmed_RIMP" worker that runs one search (literature_search.h),
// Cancel/Hide, and the result number the dialog closes with. The view shows what this object
// holds and calls it; the worker reaches the user and the library only through the main
// thread, where results are stored through the open library's titles.
#pragma once
#include "online/literature_search.h"
#include "platform/worker.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vellox {

class LibraryTitles;
class MainThread;
class Ui;

// How the dialog is opened: from the menu (all empty), by the PDF lookup (query and PDF
// path), or by "Find Citations" (query, Google Scholar and citation flags).
struct LiteratureSearchRequest {
    std::u16string query; // non-empty: filled in and searched at once (a lookup)
    std::u16string pdfPath;
    bool googleScholar = false;
    bool citations = false;
};

class Cpubmed_searchdlg : private OnlineRunHost {
public:
    // Results are stored into `titles`. `settings` are the service addresses (read from the
    // settings store by default).
    Cpubmed_searchdlg(Ui& ui, MainThread& mainThread, LibraryTitles& titles,
                      OnlineSettings settings = OnlineSettings::Load());
    // Closing while a search runs: the run is cancelled and waited for.
    ~Cpubmed_searchdlg() override;
    Cpubmed_searchdlg(const Cpubmed_searchdlg&) = delete;
    Cpubmed_searchdlg& operator=(const Cpubmed_searchdlg&) = delete;

    // Reads the recent queries ("ST_%d"), "DB_ID" and "SB_ID", selects the database the
    // request asks for, and, with an initial query, fills it in and starts the search.
    void Open(const LiteratureSearchRequest& request = {});

    // The query box, its drop-down of recent queries (most recent first, at most ten).
    std::u16string query;
    const std::vector<std::u16string>& RecentQueries() const { return m_recent; }
    // The database list (OnlineDatabases(), shown names) and the sort choice (hidden).
    int database = kDatabasePubMed;
    int sort = kSortAsIs;
    // The examples text of the chosen database.
    std::u16string ExamplesText() const;
    // The date range (hidden controls): 1900/01/01 to today unless a caller changes them.
    std::u16string minDate;
    std::u16string maxDate;

    // Search: the checks and their messages, then the worker. False when no search started.
    bool Search();
    // Cancel/Hide. While a search runs: asks "Press OK to cancel importing references." and,
    // on OK, asks the run to stop; false (the dialog stays). While idle: saves the settings and
    // answers true (the dialog may close, with Result()).
    bool Cancel();
    // The dialog closes in any way: the run is asked to stop, the settings are saved, and the
    // worker is waited for (at most 5000 ms).
    void Close();

    bool IsRunning() const { return m_running.load() != 0; }
    bool SearchEnabled() const { return !IsRunning(); }
    // "Cancel" while a search runs, "&Hide" otherwise.
    std::u16string CancelCaption() const;
    const std::u16string& StatusText() const { return m_status; }
    // The whole number at the start of the status line (0 when it starts otherwise).
    long Result() const;
    // The counts of the last run that ended.
    const OnlineRunCounts& LastCounts() const { return m_lastCounts; }
    // Waits (keeping the main thread's queue moving) until the running search has ended.
    void WaitForSearch();

    // The view's hooks (main thread): the status line or the buttons changed; a lookup's run
    // ended and the dialog is to close by itself.
    std::function<void()> onStateChanged;
    std::function<void()> onCloseRequested;

private:
    // OnlineRunHost: called on the worker, carried out on the main thread.
    void SetStatus(const std::u16string& text) override;
    void Tell(const std::u16string& text) override;
    bool ChooseRange(const std::u16string& message, long long& first, long long& last,
                     long long largest, bool lockFirst) override;
    bool StoreTitle(std::unique_ptr<CTitle> title) override;
    bool Cancelled() const override { return m_cancel.load() != 0; }
    void Log(const std::u16string& text) override;

    void RunWorker(OnlineSearchJob job);
    void SaveSettings();
    void Changed();

    Ui& m_ui;
    MainThread& m_mainThread;
    LibraryTitles& m_titles;
    OnlineSettings m_settings;
    LiteratureSearchRequest m_request;
    std::vector<std::u16string> m_recent;
    std::u16string m_status;
    OnlineRunCounts m_lastCounts;
    // Tasks the worker leaves on the main thread's queue check it before they touch the
    // dialog, which may be gone by the time they run.
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
    std::atomic<int> m_closed{0};
    std::atomic<int> m_running{0};
    std::atomic<int> m_cancel{0};
    WorkerSlot m_worker;
};

} // namespace vellox
