// Bibliant - personal reference manager.
// What every run of the literature search shares: its session, the range step, the delivery
// of result records and the result folders.
#include "online/literature_search.h"

#include "import/MultiTypeTitle.h"
#include "online/CMyInternetSession.h"
#include "platform/messages.h"
#include "platform/text_convert.h"
#include "store/CTitle.h"
#include "store/field_table.h"
#include "styles/text/string_tools.h"

#include <algorithm>
#include <atomic>
#include <clocale>
#include <locale.h>

namespace vellox {
namespace {

// Whether this process has given the note on the missing contact address.
std::atomic<bool> g_ncbiContactNoted{false};

} // namespace

// An address made only of white space counts as missing, since it is trimmed before the test. The
// address is tested first, so a run that has one never uses up the note. exchange sets the flag
// and returns its old value in one step, so when several runs on different threads find the
// address missing, only the first gets the text and the rest get an empty string.
std::u16string TakeNcbiContactNotice(const OnlineSettings& settings) {
    if (!Trim(settings.ncbiEmail).empty() || g_ncbiContactNoted.exchange(true)) {
        return {};
    }
    return text::kNcbiContactNotice;
}

// The note goes to the log rather than to a message box, so the run goes on either way; the return
// value only says whether it was written this time.
bool NoteMissingNcbiContact(OnlineRun& run) {
    const std::u16string note = TakeNcbiContactNotice(run.Settings());
    if (note.empty()) {
        return false;
    }
    run.Host().Log(note);
    return true;
}

// Clearing the flag lets the next TakeNcbiContactNotice without an address return the text again.
void detail::ResetNcbiContactNotice() {
    g_ncbiContactNoted.store(false);
}

OnlineRun::OnlineRun(OnlineSearchJob job, OnlineRunHost& host, OnlineSettings settings,
                     RateLimits* limits)
    : m_job(std::move(job)), m_host(host), m_settings(std::move(settings)), m_limits(limits) {}

OnlineRun::~OnlineRun() = default;

// The callbacks hold the host's address and not the run's, so the session reports and checks
// cancellation through the host for as long as the host lives. It must not be used after the host
// is gone.
std::unique_ptr<CMyInternetSession> OnlineRun::OpenSession() {
    OnlineRunHost* host = &m_host;
    auto session = std::make_unique<CMyInternetSession>(
        [host](const std::u16string& text) { host->SetStatus(text); },
        [host] { return host->Cancelled(); }, m_limits, m_settings);
    session->EnableStatusCallback();
    return session;
}

// The proposal is always the whole list, 0 to count-1. A lookup without a PDF and with 37 results
// takes 0..9. With 0 results last becomes -1 and the run ends. A PDF lookup goes on only with
// exactly one result (range 0..0).
bool OnlineRun::ChooseResultRange(long long count, bool lockFirst, long long& first,
                                  long long& last, bool alwaysAsk) {
    first = 0;
    last = count - 1;
    // Citation jobs and calls with alwaysAsk always reach the chooser, even when they are lookups.
    if (m_job.lookup && !m_job.citation && !alwaysAsk) {
        if (!m_job.pdfPath.empty()) {
            // A PDF becomes a title only from a match that is certain.
            return count == 1;
        }
        last = std::min(count, static_cast<long long>(kEutilsBatchSize)) - 1;
        return last >= 0;
    }
    if (!m_host.ChooseRange(RangeMessage(count), first, last, count, lockFirst)) {
        return false;
    }
    // The cut keeps the chosen first: a choice of 20..399 becomes 20..169.
    if (last - first + 1 > kMaxOnlineResults) {
        last = first + kMaxOnlineResults - 1;
    }
    return true;
}

// Every record ends up counted as saved or as discarded, including those the host refuses to
// store.
bool OnlineRun::Deliver(MultiTypeTitle& builder) {
    const CTitle* current = builder.CurrentTitle();
    if (!current || current->IsBlank()) {
        ++m_counts.discarded;
        return false;
    }
    std::unique_ptr<CTitle> title = CloneTitle(*current);
    title->SetColour(kOnlineResultColour);
    if (m_job.pdfPath.empty()) {
        // Unless a time was fixed, the clock is read at each delivery. Because the folder name
        // ends in the hour, records delivered on either side of an hour boundary land in two
        // folders.
        if (!m_fixedTime) {
            const std::time_t now = std::time(nullptr);
            localtime_r(&now, &m_folderTime);
        }
        title->SetFolder(ResultFolder(Database(), m_folderTime));
    } else {
        // A path is taken as it stands: "&amp;" in a file name is not an entity.
        std::u16string error;
        title->SetField(field::kPdf, m_job.pdfPath, error, false, /*raw=*/true);
        title->SetFolder(PdfResultFolder(m_job.pdfPath));
    }
    // Ownership of the title passes to the host whether or not it is stored.
    if (m_host.StoreTitle(std::move(title))) {
        ++m_counts.saved;
        return true;
    }
    ++m_counts.discarded;
    return false;
}

// The run is chosen by comparing keys, and Database() maps an index outside the table to row 0.
// Any index that is not Scholar or PLoS, out of range included, therefore gets the E-utilities
// run.
bool RunOnlineSearch(OnlineRun& run) {
    const std::u16string_view key = run.Database().key;
    if (key == OnlineDatabaseAt(kDatabaseScholar).key) {
        return RunScholarSearch(run);
    }
    if (key == OnlineDatabaseAt(kDatabasePlos).key) {
        return RunPlosSearch(run);
    }
    return RunEutilsSearch(run);
}

// A count of 1 gives "1 result returned." and 37 gives "37 results returned.", each followed by
// the line feed and the OK prompt.
std::u16string RangeMessage(long long count) {
    return FromUtf8(std::to_string(count)) + (count == 1 ? u" result" : u" results") +
           u" returned.\nClick OK to continue";
}

// The C locale is made once for the process and reused by every call. strftime_l returns 0 when
// the text does not fit, which would leave the parentheses empty; 64 bytes leave room for the
// longest month name.
std::u16string ResultFolder(const OnlineDatabase& database, const std::tm& localTime) {
    // Month names in English whatever the locale, as the folders of earlier searches have.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    char buffer[64];
    const size_t length = strftime_l(buffer, sizeof buffer, "%B %d, %Y %Hh", &localTime, cLocale);
    return std::u16string(database.ShownName()) + u" (" +
           FromUtf8(std::string_view(buffer, length)) + u")\\";
}

// "a/b/c.pdf" gives "a\b\". "x.pdf" (no slash) and "/x.pdf" (only a leading slash) give an empty
// folder. "//srv/p.pdf" loses both leading slashes and gives "srv\".
std::u16string PdfResultFolder(std::u16string_view pdfPath) {
    const size_t slash = pdfPath.find_last_of(u'/');
    std::u16string_view folder =
        slash == std::u16string_view::npos ? std::u16string_view{} : pdfPath.substr(0, slash);
    while (!folder.empty() && folder.front() == u'/') {
        folder.remove_prefix(1);
    }
    if (folder.empty()) {
        return {};
    }
    std::u16string result(folder);
    std::replace(result.begin(), result.end(), u'/', u'\\');
    return result + u'\\';
}

} // namespace vellox
