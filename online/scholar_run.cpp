// Bibliant - personal reference manager.
// The Google Scholar run: the result count (and, to list the works citing one article, the
// citation check), the range, then the result pages one after another, ten entries a page,
// each entry that may be saved delivered into the library.
#include "import/MultiTypeTitle.h"
#include "online/CMyInternetSession.h"
#include "online/literature_search.h"
#include "online/run_fetch.h"
#include "online/scholar_reader.h"
#include "platform/messages.h"
#include "platform/text_convert.h"

namespace vellox {
namespace {

constexpr char16_t kEstablishing[] = u"Establishing connection";
constexpr char16_t kInitiating[] = u"Initiating communication with Google Scholar";
constexpr char16_t kCheckingCitations[] = u"Checking citations";
constexpr char16_t kPreparing[] = u"Preparing to acquire the search results";
constexpr char16_t kNoResults[] = u"0 results were returned for this query";
constexpr char16_t kNoCommunication[] = u"Could not communicate with Google Scholar";
constexpr char16_t kRetrievalError[] = u"There was an error retrieving the search results";

// Added to a refusal for too many requests (HTTP 429, which Google's own check for automated
// traffic answers with): what the user can do.
constexpr char16_t kTooManyAdvice[] =
    u"\n\nGoogle Scholar refuses requests it takes for automated traffic. Please try again "
    u"later, or search Google Scholar in a web browser.";

// Whether a request failed because the server answered 429 Too Many Requests.
bool RefusedAsTooMany(const std::u16string& error) {
    const std::u16string_view pattern = text::kHttpStatusFailure;
    const std::u16string prefix = std::u16string(pattern.substr(0, pattern.find(u"%s"))) + u"429";
    return error.rfind(prefix, 0) == 0;
}

// Entries on one result page; the page offset counts in these.
constexpr long long kEntriesPerPage = 10;

class ScholarRun {
public:
    explicit ScholarRun(OnlineRun& run)
        : m_run(run), m_host(run.Host()), m_job(run.Job()),
          m_base(run.Settings().scholarUrl + u"/scholar?") {}

    bool Run();

private:
    // Ends the run: the session is closed before every return.
    bool End(bool success) {
        if (m_session) {
            m_session->Close();
        }
        return success;
    }
    // A failed request or answer: the message, then the run ends (a cancelled one succeeds).
    bool Fail(FetchResult result, std::u16string_view firstLine, const std::u16string& error) {
        if (result == FetchResult::Cancelled) {
            return End(true);
        }
        m_host.Tell(std::u16string(firstLine) + u"\n" + error +
                    (RefusedAsTooMany(error) ? kTooManyAdvice : u""));
        return End(false);
    }
    bool Blocked() {
        m_host.Tell(text::kScholarBlocked);
        return End(false);
    }
    // Reads the count (or, with Mode::Citations, the citation check) of the count address.
    FetchResult ReadCount(ScholarCountReader& reader, std::u16string& error);
    // Requests and reads page `page`; false when the run ends here (`ended` its result).
    bool ReadPage(long long page, long long last, int& entries, bool& ended);

    OnlineRun& m_run;
    OnlineRunHost& m_host;
    OnlineSearchJob& m_job;
    std::u16string m_base; // the search address, up to and with the "?"
    std::u16string m_countPart;
    std::unique_ptr<CMyInternetSession> m_session;
};

FetchResult ScholarRun::ReadCount(ScholarCountReader& reader, std::u16string& error) {
    std::u16string one(1, u'\0');
    return FetchBytes(
        m_run, *m_session, m_base + m_countPart,
        [&](char16_t c) {
            one[0] = c;
            return reader.Feed(one);
        },
        error);
}

bool ScholarRun::ReadPage(long long page, long long last, int& entries, bool& ended) {
    std::u16string url = m_base;
    if (page > 0) {
        url += u"start=" + FromNumber(kEntriesPerPage * page) + u"&";
    }
    url += m_job.citation ? u"cites=" + m_job.citingId + u"&as_sdt=2005&sciodt=0,5&hl=en"
                          : m_countPart;
    std::u16string text;
    std::u16string error;
    // Scholar's pages say which encoding they are in (UTF-8 today).
    const FetchResult result = FetchText(m_run, *m_session, url, nullptr, text, error);
    if (result != FetchResult::Done) {
        ended = Fail(result, kRetrievalError, error);
        return false;
    }
    ScholarPageReader reader([this, last](MultiTypeTitle& record) {
        m_run.Deliver(record);
        return m_run.Counts().saved < last + 1;
    });
    for (const char16_t c : text) {
        if (m_run.Cancelled()) {
            ended = End(true);
            return false;
        }
        if (!reader.Feed(std::u16string_view(&c, 1))) {
            break;
        }
    }
    if (reader.Blocked()) {
        ended = Blocked();
        return false;
    }
    entries = reader.Entries();
    return true;
}

bool ScholarRun::Run() {
    m_host.SetStatus(kEstablishing);
    m_session = m_run.OpenSession();
    m_host.SetStatus(kInitiating);
    // Every space of the address becomes "+"; what an address cannot hold is escaped.
    m_countPart = u"q=allintitle:" + FromUtf8(EncodeQueryTerm(m_job.query));

    std::u16string error;
    ScholarCountReader counter(ScholarCountReader::Mode::Count);
    FetchResult result = ReadCount(counter, error);
    m_host.SetStatus(u"");
    if (result != FetchResult::Done) {
        return Fail(result, kNoCommunication, error);
    }
    if (counter.Blocked()) {
        return Blocked();
    }
    long long count = counter.Count();

    if (m_job.citation) {
        // Only an article found exactly once can have its citing works listed.
        if (count != 1) {
            count = 0;
        } else {
            m_host.SetStatus(kCheckingCitations);
            ScholarCountReader citations(ScholarCountReader::Mode::Citations);
            result = ReadCount(citations, error);
            if (result != FetchResult::Done) {
                return Fail(result, kNoCommunication, error);
            }
            if (citations.Blocked()) {
                return Blocked();
            }
            m_job.citingId = citations.CitingId();
            // Without the identifier of their list the citing works cannot be asked for.
            count = m_job.citingId.empty() ? 0 : citations.Count();
        }
    }
    m_run.Counts().reported = count;

    if (count == 0) {
        if (!m_job.lookup || m_job.citation) {
            m_host.Tell(kNoResults);
        }
        return End(true);
    }
    // Scholar lists its results from the first one: the range's start is locked there.
    long long first = 0;
    long long last = 0;
    if (!m_run.ChooseResultRange(count, /*lockFirst*/ true, first, last)) {
        return End(true);
    }

    m_host.SetStatus(kPreparing);
    long long pages = 0;
    do {
        int entries = 0;
        bool ended = true;
        if (!ReadPage(pages, last, entries, ended)) {
            return ended;
        }
        ++pages;
        // A page without entries is past the last result: later pages hold none either.
        if (entries == 0 || m_run.Counts().saved >= last + 1) {
            break;
        }
    } while (kEntriesPerPage * pages < last + 1 && !m_run.Cancelled());
    return End(true);
}

} // namespace

bool RunScholarSearch(OnlineRun& run) {
    return ScholarRun(run).Run();
}

} // namespace vellox
