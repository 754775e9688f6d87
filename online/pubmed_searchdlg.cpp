// Bibliant - personal reference manager.
// The literature search dialog's logic and its worker.
#include "online/pubmed_searchdlg.h"

#include "import/ImportDialog.h"
#include "online/eutils_terms.h"
#include "platform/config_store.h"
#include "platform/main_thread.h"
#include "platform/messages.h"
#include "platform/text_convert.h"
#include "platform/ui.h"
#include "search/search_term.h"
#include "store/CTitle.h"
#include "store/save_title.h"
#include "styles/text/string_tools.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <new>

namespace vellox {
namespace {

// The settings names of the recent queries are built from this pattern and a slot index; slot 0
// holds the most recent query, because Search inserts at the front of m_recent and SaveSettings
// writes in list order.
constexpr char16_t kRecentQueryValue[] = u"ST_%d";
constexpr char16_t kDatabaseValue[] = u"DB_ID";
constexpr char16_t kSortValue[] = u"SB_ID";
// The recent list is capped at this size in two places: Search drops the oldest entry, and
// SaveSettings writes no more than this many slots.
constexpr size_t kRecentQueryLimit = 10;
// Close waits at most this long for a running worker, so a slow service cannot hold the closing
// dialog indefinitely.
constexpr int kCloseWaitMs = 5000;
// Open resets the lower end of the date range to this value each time, in the same year/month/day
// form that Today produces.
constexpr char16_t kEarliestDate[] = u"1900/01/01";

std::u16string RecentQueryName(size_t index) {
    return FormatMessage(kRecentQueryValue, {FromNumber(static_cast<long long>(index))});
}

// A stored list index: a decimal number below `count`, or -1.
int ReadIndex(std::u16string_view name, int count) {
    // A missing value gives -1, so the caller falls back to its default choice.
    std::u16string value;
    if (!ReadConfigValue(kOnlineSettingsKey, name, value)) {
        return -1;
    }
    const std::u16string text = Trim(value);
    // Nine digits stay below 1,000,000,000, so the loop below cannot overflow an int; longer text
    // is refused before it is read.
    if (text.empty() || text.size() > 9) {
        return -1;
    }
    int index = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') {
            return -1;
        }
        // For example, "12" gives 1 and then 12; with a count of 5 the result is -1, so a stored
        // index larger than the current list is discarded.
        index = index * 10 + (c - u'0');
    }
    return index < count ? index : -1;
}

// Gives the upper end of the date range as the local date, with the month and day zero-padded to
// match kEarliestDate.
std::u16string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[16];
    // strftime returns 0 when the buffer is too small, which would give an empty string; the ten
    // characters of this format fit in 16.
    const size_t length = std::strftime(buffer, sizeof buffer, "%Y/%m/%d", &local);
    return FromUtf8(std::string_view(buffer, length));
}

} // namespace

Cpubmed_searchdlg::Cpubmed_searchdlg(Ui& ui, MainThread& mainThread, LibraryTitles& titles,
                                     OnlineSettings settings)
    : m_ui(ui), m_mainThread(mainThread), m_titles(titles), m_settings(std::move(settings)),
      m_worker(mainThread) {}

// The destructor body runs before the members are destroyed, so the flags are already set when the
// worker slot waits for the thread.
Cpubmed_searchdlg::~Cpubmed_searchdlg() {
    // The worker slot, destroyed first, waits for the thread while keeping the main thread's
    // queue moving; the run sees the cancel flag and shows nothing more.
    m_closed.store(1);
    m_cancel.store(1);
    // Releasing the only owner makes every weak copy expire, so a close request the worker posted
    // earlier does nothing once the dialog is gone.
    m_life.reset();
}

void Cpubmed_searchdlg::Open(const LiteratureSearchRequest& request) {
    m_request = request;
    // Close sets the closed flag, and Changed, Tell and ChooseRange stay silent while it is set,
    // so reopening must clear it first.
    m_closed.store(0);
    m_recent.clear();
    // Slots are read in order until the first one that is missing, so a gap hides any slots after
    // it.
    for (size_t i = 0;; ++i) {
        std::u16string value;
        if (!ReadConfigValue(kOnlineSettingsKey, RecentQueryName(i), value)) {
            break;
        }
        m_recent.push_back(value);
    }
    // A stored index that cannot be read, or that is out of range, falls back to PubMed; the sort
    // index below falls back to as-is in the same way.
    const int databaseIndex = ReadIndex(kDatabaseValue, static_cast<int>(OnlineDatabases().size()));
    database = databaseIndex < 0 ? kDatabasePubMed : databaseIndex;
    const int sortIndex = ReadIndex(kSortValue, static_cast<int>(OnlineSortChoices().size()));
    sort = sortIndex < 0 ? kSortAsIs : sortIndex;
    minDate = kEarliestDate;
    maxDate = Today();
    // The request overrides the stored database: Find Citations forces Google Scholar, and any
    // other initial query (a PDF lookup) forces PubMed.
    if (request.googleScholar) {
        database = kDatabaseScholar;
    } else if (!request.query.empty()) {
        database = kDatabasePubMed;
    }
    // The view is told about the restored choices before any search starts, so it shows them even
    // if Search fails its checks.
    Changed();
    if (!request.query.empty()) {
        query = request.query;
        Search();
    }
}

std::u16string Cpubmed_searchdlg::ExamplesText() const {
    return std::u16string(OnlineDatabaseAt(database).examples);
}

bool Cpubmed_searchdlg::Search() {
    // A second search cannot start while a run is active; the caller receives false and no message
    // is shown.
    if (IsRunning()) {
        return false;
    }
    // A query of blanks alone would send an empty term, which the services refuse.
    if (Trim(query).empty()) {
        m_ui.ShowMessage(text::kOnlineEnterTerms, MessageKind::Information);
        return false;
    }
    // Queries from a PDF lookup are not remembered. A query that is already in the list keeps its
    // place and is not moved to the front.
    if (m_request.pdfPath.empty() &&
        std::find(m_recent.begin(), m_recent.end(), query) == m_recent.end()) {
        // With ten queries saved, the size is 10 > 9, so the oldest is dropped and the insert
        // brings the list back to ten.
        if (m_recent.size() > kRecentQueryLimit - 1) {
            m_recent.pop_back();
        }
        m_recent.insert(m_recent.begin(), query);
    }
    // The public fields may hold any value the view sets, so out-of-range indexes are clamped to
    // the defaults instead of indexing past the lists.
    const int databaseIndex = database >= 0 && database < static_cast<int>(OnlineDatabases().size())
                                  ? database
                                  : kDatabasePubMed;
    const int sortIndex =
        sort >= 0 && sort < static_cast<int>(OnlineSortChoices().size()) ? sort : kSortAsIs;
    std::u16string error;
    // Some database and sort combinations are refused here, before any work is done, and the
    // reason is shown to the user.
    if (!CheckSortChoice(databaseIndex, sortIndex, error)) {
        m_ui.ShowMessage(error, MessageKind::Information);
        Changed();
        return false;
    }
    OnlineSearchJob job;
    // Building the job copies strings and parses the query; running out of memory there is
    // reported as a message instead of ending the dialog.
    try {
        job.sortKey = std::u16string(OnlineSortChoices()[static_cast<size_t>(sortIndex)].key);
        job.database = databaseIndex;
        job.minDate = minDate;
        job.maxDate = maxDate;
        SearchTermList parsed;
        if (!ParseOnline(query, parsed, error)) {
            m_ui.ShowMessage(error, MessageKind::Information);
            Changed();
            return false;
        }
        if (!TranslateEutilsTerm(parsed, OnlineDatabaseAt(databaseIndex), job.query, error)) {
            m_ui.ShowMessage(error, MessageKind::Information);
            Changed();
            return false;
        }
        // A lookup (opened with a query) makes the worker report found and imported counts and
        // then ask the dialog to close.
        job.lookup = !m_request.query.empty();
        job.pdfPath = m_request.pdfPath;
        job.citation = m_request.citations;
    } catch (const std::bad_alloc&) {
        m_ui.ShowMessage(Message(kMsgMemoryFault), MessageKind::Error);
        return false;
    }
    // The slot is reused for each run, so the finished thread of the previous run is collected
    // before a new one starts.
    m_worker.Join(); // the thread of the last run, if it has not been collected yet
    // The running flag is set before the thread starts, so IsRunning is already true when the
    // worker's first status update arrives. The cancel flag left by a previous run is cleared
    // here.
    m_running.store(1);
    m_cancel.store(0);
    if (!m_worker.Start("pubmed_RIMP",
                        [this, job = std::move(job)](WorkerSlot&) { RunWorker(job); })) {
        // No thread was started, so the flag is cleared here; no worker will ever clear it.
        m_running.store(0);
        m_ui.ShowMessage(Message(kMsgThreadError), MessageKind::Error);
        Changed();
        return false;
    }
    Changed();
    return true;
}

bool Cpubmed_searchdlg::Cancel() {
    if (IsRunning()) {
        // Answering OK only asks the run to stop and the dialog stays open. The worker clears the
        // running flag when it ends, and only then does Cancel return true.
        if (m_ui.AskOkCancel(Message(kMsgCancelImport)) == Answer::Ok) {
            m_cancel.store(1);
        }
        return false;
    }
    SaveSettings();
    return true;
}

void Cpubmed_searchdlg::Close() {
    // The closed flag is set before the wait, so view updates, messages and range prompts from the
    // worker are skipped while the dialog closes.
    m_closed.store(1);
    m_cancel.store(1);
    SaveSettings();
    // The wait ends after kCloseWaitMs even if the worker has not finished; the cancel flag set
    // above is what makes it stop.
    WaitForWorker(m_worker.Done(), kCloseWaitMs, m_ui, m_mainThread);
}

std::u16string Cpubmed_searchdlg::CancelCaption() const {
    return IsRunning() ? text::kCancelCaption : text::kHideCaption;
}

// Reads the number at the start of the status line: "12 references imported" gives 12, and text
// that starts with a non-digit gives 0.
long Cpubmed_searchdlg::Result() const {
    long result = 0;
    for (char16_t c : m_status) {
        if (c < u'0' || c > u'9') {
            break;
        }
        // The check keeps result * 10 + 9 within the range of long, so a long run of digits stops
        // at the largest safe prefix instead of overflowing.
        if (result > (std::numeric_limits<long>::max() - 9) / 10) {
            break;
        }
        result = result * 10 + (c - u'0');
    }
    return result;
}

void Cpubmed_searchdlg::WaitForSearch() {
    // Waits with no time limit, then collects the finished thread so a later Search does not find
    // an old one.
    WaitForWorker(m_worker.Done(), -1, m_ui, m_mainThread);
    m_worker.Join();
}

void Cpubmed_searchdlg::SaveSettings() {
    for (size_t i = 0; i < m_recent.size() && i < kRecentQueryLimit; ++i) {
        WriteConfigValue(kOnlineSettingsKey, RecentQueryName(i), m_recent[i]);
    }
    // The database is not saved after a lookup, because Open forced that choice and it should not
    // replace the user's stored preference.
    if (m_request.query.empty()) {
        WriteConfigValue(kOnlineSettingsKey, kDatabaseValue, FromNumber(database));
    }
    WriteConfigValue(kOnlineSettingsKey, kSortValue, FromNumber(sort));
}

void Cpubmed_searchdlg::Changed() {
    // The hook fires only while the dialog is open, so nothing reaches a view that is closing.
    if (onStateChanged && m_closed.load() == 0) {
        onStateChanged();
    }
}

// ---- The worker ---------------------------------------------------------------------------------

void Cpubmed_searchdlg::RunWorker(OnlineSearchJob job) {
    // The flag is read before the job is moved into the run; the job cannot be read after the
    // move.
    const bool lookup = job.lookup;
    OnlineRun run(std::move(job), *this, m_settings);
    // An exception that escaped the thread function would end the program, so every exception is
    // caught here and the counts are still reported.
    try {
        RunOnlineSearch(run);
    } catch (...) {
        // The runs catch their own failures; nothing may escape the thread.
    }
    const OnlineRunCounts counts = run.Counts();
    if (lookup) {
        SetStatus(FormatMessage(text::kOnlineFoundImported,
                                {FromNumber(counts.reported), FromNumber(counts.saved)}));
    } else {
        SetStatus(FormatMessage(text::kOnlineImported, {FromNumber(counts.saved)}));
    }
    // A cancelled run may already have saved titles, so the user is told how many were kept.
    if (Cancelled() && counts.saved > 0) {
        Tell(Message(kMsgTitlesImported) + u"\n" + FromNumber(counts.saved));
    }
    // The counts and the running flag are changed on the main thread, so the view reads them only
    // on the thread that writes them.
    m_mainThread.Send([this, counts, lookup] {
        m_lastCounts = counts;
        m_running.store(0);
        Changed();
        if (lookup && m_closed.load() == 0) {
            // Closed as if Cancel were pressed, once the worker is out of the way.
            std::weak_ptr<int> life = m_life;
            m_mainThread.Post([this, life] {
                if (!life.expired() && m_closed.load() == 0 && onCloseRequested) {
                    onCloseRequested();
                }
            });
        }
    });
}

void Cpubmed_searchdlg::SetStatus(const std::u16string& text) {
    // The status text is written on the main thread, so m_status is only ever accessed there.
    m_mainThread.Send([&] {
        m_status = text;
        Changed();
    });
}

void Cpubmed_searchdlg::Tell(const std::u16string& text) {
    m_mainThread.Send([&] {
        // Messages are skipped once the dialog is closed, so nothing appears after the user closed
        // it.
        if (m_closed.load() == 0) {
            m_ui.ShowMessage(text, MessageKind::Information);
        }
    });
}

void Cpubmed_searchdlg::Log(const std::u16string& text) {
    // The log belongs to the main window, which hears of it through the library's observer.
    m_mainThread.Send([&] { m_titles.Report(text, true); });
}

bool Cpubmed_searchdlg::ChooseRange(const std::u16string& message, long long& first,
                                    long long& last, long long largest, bool lockFirst) {
    bool chosen = false;
    m_mainThread.Send([&] {
        // A closed dialog answers false, as if the user had declined the range, and first and last
        // stay as given.
        if (m_closed.load() != 0) {
            return;
        }
        CGetImportRangeDlg chooser(message, first, last, largest, lockFirst);
        chosen = chooser.Run(m_ui);
    });
    return chosen;
}

bool Cpubmed_searchdlg::StoreTitle(std::unique_ptr<CTitle> title) {
    bool stored = false;
    m_mainThread.Send([&] {
        // Reports of a failed save go to the null log: the title simply counts as discarded.
        std::u16string report;
        // Ownership of the title moves into the library on the main thread; the return value tells
        // the run whether it counts as saved.
        stored = m_titles.SaveNewTitle(std::move(title), u"nul", report);
    });
    return stored;
}

} // namespace vellox
