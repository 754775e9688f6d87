// Bibliant - personal reference manager.
// One run of the literature search: the job the dialog fills, what the run reaches of the
// dialog and the library (the host), the counters, the delivery of result records into the
// library, and the runs of the five databases (the E-utilities run for PubMed, PMC and OMIM,
// the Google Scholar run, the PLoS run). A run goes on a worker thread; the host carries its
// texts, questions and titles to the main thread.
#pragma once
#include "online/online_database.h"
#include "online/online_settings.h"
#include "online/rate_limiter.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

namespace vellox {

class CMyInternetSession;
class CTitle;
class MultiTypeTitle;

// One search, as the dialog's Search button (or a caller such as the PDF lookup or "Find
// Citations") sets it up.
struct OnlineSearchJob {
    std::u16string query;   // the translated E-utilities term, sent to every database
    std::u16string sortKey; // "author", "journal", "pub+date"; empty: as the service lists them
    int database = kDatabasePubMed;
    std::u16string minDate; // "%Y/%m/%d"; the range is sent only when both are set
    std::u16string maxDate;
    bool lookup = false;     // the dialog was opened with an initial query
    std::u16string pdfPath;  // the PDF a lookup is for, or empty
    bool citation = false;   // Google Scholar's list of the works citing one article
    std::u16string citingId; // set by the citation check
};

struct OnlineRunCounts {
    std::int64_t reported = 0;  // the number of results the service reported
    std::int64_t saved = 0;     // titles stored in the library
    std::int64_t discarded = 0; // records that were empty or could not be stored
};

// What a run reaches of the dialog and the library. Called on the run's thread; an
// implementation carries each call to the main thread (MainThread::Send) and back.
class OnlineRunHost {
public:
    virtual ~OnlineRunHost() = default;
    // The dialog's status line.
    virtual void SetStatus(const std::u16string& text) = 0;
    // A message box owned by the dialog.
    virtual void Tell(const std::u16string& text) = 0;
    // The result-range chooser (CGetImportRangeDlg) with `message`; first and last are
    // 0-based and hold the proposal on entry. False when it was left other than with OK.
    virtual bool ChooseRange(const std::u16string& message, long long& first, long long& last,
                             long long largest, bool lockFirst) = 0;
    // Stores a finished result in the open library (SaveNewTitle with the log path "nul").
    // True when it was saved.
    virtual bool StoreTitle(std::unique_ptr<CTitle> title) = 0;
    // True once the user has asked the run to stop (Cancel, or the dialog closed).
    virtual bool Cancelled() const = 0;
    // A note for the program's log (WriteLog with the log): advice that must not stop the run
    // with a message box.
    virtual void Log(const std::u16string& text) = 0;
};

// At most this many results are fetched by one search.
inline constexpr long long kMaxOnlineResults = 150;
// Identifiers asked for by one efetch request.
inline constexpr int kEutilsBatchSize = 10;
// The colour of new titles (0xC0C0C0).
inline constexpr std::uint32_t kOnlineResultColour = 12632256;

class OnlineRun {
public:
    // `limits`: the request rates the sessions keep (the process-wide table when null).
    OnlineRun(OnlineSearchJob job, OnlineRunHost& host, OnlineSettings settings,
              RateLimits* limits = nullptr);
    ~OnlineRun();
    OnlineRun(const OnlineRun&) = delete;
    OnlineRun& operator=(const OnlineRun&) = delete;

    OnlineSearchJob& Job() { return m_job; }
    const OnlineSearchJob& Job() const { return m_job; }
    OnlineRunHost& Host() { return m_host; }
    const OnlineSettings& Settings() const { return m_settings; }
    OnlineRunCounts& Counts() { return m_counts; }
    const OnlineRunCounts& Counts() const { return m_counts; }
    const OnlineDatabase& Database() const { return OnlineDatabaseAt(m_job.database); }
    bool Cancelled() const { return m_host.Cancelled(); }

    // A session whose progress texts go to the host's status line and that stops when the
    // run is cancelled; the service rate limits of the settings are applied.
    std::unique_ptr<CMyInternetSession> OpenSession();

    // The range step: without a lookup the chooser is offered with RangeMessage(count)
    // (largest value `count`, first value locked when `lockFirst`); a lookup without a PDF
    // path takes the first ten results; a lookup with one needs exactly one result. More than
    // kMaxOnlineResults are cut. With `alwaysAsk` (PLoS) the chooser is offered to lookups too.
    // False when the run ends here (the chooser was left, or the PDF lookup did not find
    // exactly one).
    bool ChooseResultRange(long long count, bool lockFirst, long long& first, long long& last,
                           bool alwaysAsk = false);

    // Delivers a finished record of `builder` (its current title): an empty one counts as
    // discarded; otherwise it gets the colour of new titles and its folder (ResultFolder, or,
    // for a PDF lookup, "Pdf" and PdfResultFolder) and goes to the host. True when saved.
    bool Deliver(MultiTypeTitle& builder);

    // The local time the result folders are named after; the clock by default.
    void SetFolderTime(std::tm localTime) {
        m_folderTime = localTime;
        m_fixedTime = true;
    }

private:
    OnlineSearchJob m_job;
    OnlineRunHost& m_host;
    OnlineSettings m_settings;
    RateLimits* m_limits;
    OnlineRunCounts m_counts;
    std::tm m_folderTime{};
    bool m_fixedTime = false;
};

// NCBI's request for a contact address and where it is set (kNcbiContactNotice), when
// `settings` have none and the note was not given yet in this process; from then on it counts
// as given. Empty otherwise.
std::u16string TakeNcbiContactNotice(const OnlineSettings& settings);
// The E-utilities run's note: TakeNcbiContactNotice through the host's log; true when given.
bool NoteMissingNcbiContact(OnlineRun& run);
namespace detail {
// For tests only: the next run without a contact address gives the note again.
void ResetNcbiContactNotice();
} // namespace detail

// Runs the job's database: the Scholar run for "Google Scholar", the PLoS run for "PLoS",
// the E-utilities run for the others. True on success (a cancelled run counts as one).
bool RunOnlineSearch(OnlineRun& run);
bool RunEutilsSearch(OnlineRun& run);
bool RunScholarSearch(OnlineRun& run);
bool RunPlosSearch(OnlineRun& run);

// "%I64d result%s returned." (the count, "s" unless it is 1), a line feed and "Click OK to
// continue".
std::u16string RangeMessage(long long count);
// The folder of a search's results: the database's shown name, " (", the local time as
// "%B %d, %Y %Hh", ")" and "\" ("PubMed (December 13, 2026 11h)\").
std::u16string ResultFolder(const OnlineDatabase& database, const std::tm& localTime);
// The folder of a PDF lookup's title: the PDF's folder path without its file name and
// without a leading separator, with the path's "/" as the library's folder separator "\",
// followed by "\" ("/home/ann/papers/x.pdf" gives "home\ann\papers\").
std::u16string PdfResultFolder(std::u16string_view pdfPath);

} // namespace vellox
