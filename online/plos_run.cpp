// Bibliant - personal reference manager.
// The PLoS run: the result count from the search API, the range (always offered), then one
// request for the whole range, each document with a title delivered into the library.
#include "import/MultiTypeTitle.h"
#include "online/CMyInternetSession.h"
#include "online/literature_search.h"
#include "online/markup_tokenizer.h"
#include "online/plos_reader.h"
#include "online/run_fetch.h"
#include "platform/messages.h"
#include "platform/text_convert.h"
#include "styles/text/string_tools.h"

namespace vellox {
namespace {

constexpr char16_t kEstablishing[] = u"Establishing connection";
constexpr char16_t kInitiating[] = u"Initiating communication with PLoS";
constexpr char16_t kPreparing[] = u"Preparing to acquire the search results";
constexpr char16_t kNoResults[] = u"0 results were returned for this query";
constexpr char16_t kNoCommunication[] = u"Could not communicate with PLoS";
constexpr char16_t kRetrievalError[] = u"There was an error retrieving the search results";
constexpr char16_t kNotSearchResults[] =
    u"PLoS did not answer with search results. Please check the search terms and the PLoS API "
    u"key, and try again later.";
constexpr char16_t kPlosAnswered[] = u"PLoS answered: ";

// The longest part of an answer kept to explain an answer that is not a result list.
constexpr size_t kKeptAnswer = size_t{64} * 1024;

// What to tell of an answer that holds no result list: the text of Solr's error message
// (<lst name="error"><str name="msg">...</str>) when it has one.
std::u16string ExplainAnswer(std::u16string_view answer) {
    std::u16string message;
    bool inError = false;
    bool inMessage = false;
    MarkupTokenizer tokenizer([&](const std::u16string& token, bool isTag) {
        if (!isTag) {
            if (inMessage) {
                message += token;
            }
            return true;
        }
        if (EqualsNoCase(token, u"lst name=\"error\"")) {
            inError = true;
        } else if (inError && EqualsNoCase(token, u"str name=\"msg\"")) {
            inMessage = true;
        } else if (inMessage && EqualsNoCase(token, u"/str")) {
            return false;
        }
        return true;
    });
    tokenizer.Feed(answer);
    message = Trim(DecodeEntitiesFull(message));
    return message.empty() ? std::u16string(kNotSearchResults)
                           : kPlosAnswered + message + u"\n" + kNotSearchResults;
}

class PlosRun {
public:
    explicit PlosRun(OnlineRun& run)
        : m_run(run), m_host(run.Host()),
          m_base(run.Settings().plosApiUrl + u"/search?api_key=" +
                 FromUtf8(EncodeQueryValue(run.Settings().plosApiKey))),
          m_query(u"q=\"" + FromUtf8(EncodeQueryTerm(run.Job().query)) + u"\"") {}

    bool Run();

private:
    bool End(bool success) {
        if (m_session) {
            m_session->Close();
        }
        return success;
    }
    bool Fail(FetchResult result, std::u16string_view firstLine, const std::u16string& error) {
        if (result == FetchResult::Cancelled) {
            return End(true);
        }
        m_host.Tell(std::u16string(firstLine) + u"\n" + error);
        return End(false);
    }
    bool ReadResults(long long first, long long last);

    OnlineRun& m_run;
    OnlineRunHost& m_host;
    std::u16string m_base;  // the search address with the API key
    std::u16string m_query; // "q=" and the query in double quotes
    std::unique_ptr<CMyInternetSession> m_session;
};

bool PlosRun::ReadResults(long long first, long long last) {
    const std::u16string url = m_base + u"&start=" + FromNumber(first) + u"&rows=" +
                               FromNumber(last - first + 1) + u"&" + m_query;
    std::u16string text;
    std::u16string error;
    const ResponseReader::ChunkEncoding utf8 = ResponseReader::ChunkEncoding::Utf8;
    const FetchResult result = FetchText(m_run, *m_session, url, &utf8, text, error);
    if (result != FetchResult::Done) {
        return Fail(result, kRetrievalError, error);
    }
    // An answer without a result list (an error of the service) holds no documents either.
    PlosCountReader list;
    list.Feed(text);
    if (!list.Found()) {
        return Fail(FetchResult::Failed, kRetrievalError, ExplainAnswer(text));
    }
    PlosPageReader reader(
        [this](MultiTypeTitle& record) {
            m_run.Deliver(record);
            return true;
        },
        m_run.Settings().plosArticleUrl);
    for (const char16_t c : text) {
        if (m_run.Cancelled()) {
            break;
        }
        reader.Feed(std::u16string_view(&c, 1));
    }
    return End(true);
}

bool PlosRun::Run() {
    m_host.SetStatus(kEstablishing);
    m_session = m_run.OpenSession();
    m_host.SetStatus(kInitiating);

    PlosCountReader counter;
    std::string answer; // the start of the answer, to explain one without a count
    std::u16string one(1, u'\0');
    std::u16string error;
    const FetchResult result = FetchBytes(
        m_run, *m_session, m_base + u"&" + m_query,
        [&](char16_t c) {
            if (answer.size() < kKeptAnswer) {
                answer += static_cast<char>(c & 0xFF); // byte mode: the byte is the low half
            }
            one[0] = c;
            return counter.Feed(one);
        },
        error);
    m_host.SetStatus(u"");
    if (result != FetchResult::Done) {
        return Fail(result, kNoCommunication, error);
    }
    if (!counter.Found()) {
        // An error answer of the service is not "0 results": say what it answered.
        return Fail(FetchResult::Failed, kNoCommunication, ExplainAnswer(FromUtf8(answer)));
    }
    const long long count = counter.Count();
    m_run.Counts().reported = count;
    if (count == 0) {
        m_host.Tell(kNoResults);
        return End(true);
    }
    long long first = 0;
    long long last = 0;
    if (!m_run.ChooseResultRange(count, /*lockFirst*/ false, first, last, /*alwaysAsk*/ true)) {
        return End(true);
    }
    m_host.SetStatus(kPreparing);
    return ReadResults(first, last);
}

} // namespace

bool RunPlosSearch(OnlineRun& run) {
    return PlosRun(run).Run();
}

} // namespace vellox
