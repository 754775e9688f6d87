// Bibliant - personal reference manager.
// The E-utilities run of PubMed, PMC and OMIM: the count request, the range, then batches of
// ten results, each an esearch request for the identifiers and an efetch request for their
// records, which are read line by line into titles and delivered to the library.
#include "online/CMyInternetSession.h"
#include "online/ResponseReader.h"
#include "online/eutils_readers.h"
#include "online/literature_search.h"
#include "platform/messages.h"
#include "platform/text_convert.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace vellox {
namespace {

constexpr char kEsearchPath[] = "/entrez/eutils/esearch.fcgi?";
constexpr char kEfetchPath[] = "/entrez/eutils/efetch.fcgi?";

// "%I64d" replaced by the numbers in turn.
std::u16string FormatCounts(std::u16string_view pattern, std::initializer_list<long long> numbers) {
    std::u16string out(pattern);
    size_t at = 0;
    for (long long number : numbers) {
        at = out.find(u"%I64d", at);
        if (at == std::u16string::npos) {
            break;
        }
        const std::u16string text = FromNumber(number);
        out.replace(at, 5, text);
        at += text.size();
    }
    return out;
}

// Whether a failed request was refused with "429 Too Many Requests" (after the session's
// one retry).
bool TooManyRequests(const std::u16string& error) {
    const std::u16string prefix = FormatMessage(text::kHttpStatusFailure, {u"429"});
    // The status text follows the code: "... HTTP status 429 Too Many Requests."
    const std::u16string_view code(prefix.data(), prefix.size() - 1); // without the full stop
    if (error.compare(0, code.size(), code) != 0) {
        return false;
    }
    return error.size() == code.size() || error[code.size()] < u'0' || error[code.size()] > u'9';
}

enum class Outcome {
    Done,      // the answer was read (the reader may still hold a refusal)
    Cancelled, // the run was cancelled before or during the request
    Failed,    // the request failed (`error`); a refusal of the rate limit when `tooMany`
    ReadError, // the answer broke off (`error` is the reader's)
};

struct RequestResult {
    Outcome outcome = Outcome::Done;
    std::u16string error;
    bool tooMany = false;
};

class EutilsRun {
public:
    explicit EutilsRun(OnlineRun& run)
        : m_run(run), m_host(run.Host()), m_database(run.Database()), m_job(run.Job()) {}

    bool Run();

private:
    std::string SearchUrl(const std::string& paging) const;
    std::string FetchUrl(const std::vector<std::u16string>& ids) const;
    // Sends `url` and hands the answer to `feed` a character at a time (byte mode) or a line
    // at a time (line mode) until it answers false.
    template <typename Feed>
    RequestResult Request(const std::string& url, bool lineMode, Feed feed);
    // The message of a failed request, after its own first line.
    void TellFailure(const std::u16string& firstLine, const RequestResult& result);
    void TellRefusal(const std::u16string& answer);
    bool Fetch(long long first, int size);
    void ShowProgress();
    bool Stop() {
        m_session->Close();
        return true;
    }

    OnlineRun& m_run;
    OnlineRunHost& m_host;
    const OnlineDatabase& m_database;
    const OnlineSearchJob& m_job;
    std::unique_ptr<CMyInternetSession> m_session;
    long long m_count = 0;
    long long m_wanted = 0; // the results of the chosen range
};

std::string EutilsRun::SearchUrl(const std::string& paging) const {
    const OnlineSettings& settings = m_run.Settings();
    std::string url = ToUtf8(settings.eutilsUrl) + kEsearchPath + settings.NcbiIdentity() +
                      "&db=" + ToUtf8(EutilsDatabaseName(m_database)) + paging;
    if (!m_job.sortKey.empty()) {
        url += "&sort=" + EncodeQueryTerm(m_job.sortKey);
    }
    if (!m_job.minDate.empty() && !m_job.maxDate.empty()) {
        url += "&mindate=" + EncodeQueryTerm(m_job.minDate) +
               "&maxdate=" + EncodeQueryTerm(m_job.maxDate);
    }
    return url + "&term=" + EncodeQueryTerm(m_job.query);
}

std::string EutilsRun::FetchUrl(const std::vector<std::u16string>& ids) const {
    const OnlineSettings& settings = m_run.Settings();
    std::string url = ToUtf8(settings.eutilsUrl) + kEfetchPath + settings.NcbiIdentity() +
                      "&db=" + ToUtf8(EutilsDatabaseName(m_database)) + "&id=";
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) {
            url += ',';
        }
        // Identifiers are digits; anything else in an answer must not reach the URL raw.
        url += EncodeQueryValue(ids[i]);
    }
    return url + "&retstart=0&retmax=" + std::to_string(ids.size()) +
           "&retmode=xml&rettype=" + ToUtf8(m_database.fetchFormat);
}

template <typename Feed>
RequestResult EutilsRun::Request(const std::string& url, bool lineMode, Feed feed) {
    RequestResult result;
    if (m_run.Cancelled()) {
        result.outcome = Outcome::Cancelled;
        return result;
    }
    std::unique_ptr<CHttpFile> file = m_session->OpenURL(FromUtf8(url), result.error);
    if (!file || m_run.Cancelled()) {
        if (file) {
            file->Close();
        }
        if (m_run.Cancelled() || result.error.empty()) {
            result.outcome = Outcome::Cancelled;
        } else {
            result.outcome = Outcome::Failed;
            result.tooMany = TooManyRequests(result.error);
        }
        return result;
    }
    ResponseReader reader(*file, [this] { return m_run.Cancelled(); });
    if (lineMode) {
        std::u16string line;
        while (reader.NextLine(line)) {
            if (!feed(std::u16string_view(line))) {
                break;
            }
        }
    } else {
        char16_t c = 0;
        while (reader.NextChar(c)) {
            if (!feed(std::u16string_view(&c, 1))) {
                break;
            }
        }
    }
    file->Close();
    if (reader.Cancelled() || m_run.Cancelled()) {
        result.outcome = Outcome::Cancelled;
    } else if (reader.Failed()) {
        result.outcome = Outcome::ReadError;
        result.error = reader.Error();
    }
    return result;
}

void EutilsRun::TellFailure(const std::u16string& firstLine, const RequestResult& result) {
    std::u16string message = firstLine + u"\n" + result.error;
    if (result.tooMany) {
        message += u"\n\n";
        message += text::kOnlineNcbiTooManyRequests;
    }
    m_host.Tell(message);
}

void EutilsRun::TellRefusal(const std::u16string& answer) {
    m_host.Tell(FormatMessage(text::kEutilsRefused, {m_database.ShownName(), answer}));
}

void EutilsRun::ShowProgress() {
    const OnlineRunCounts& counts = m_run.Counts();
    // The record after the last one handled, but never past the results asked for: after the
    // last record the line would otherwise read "Getting result 5 of 4".
    const std::int64_t next = std::min<std::int64_t>(counts.saved + counts.discarded + 1, m_wanted);
    std::u16string status = FormatCounts(text::kOnlineGettingResult, {next, m_count});
    if (counts.discarded > 0) {
        status += FormatCounts(text::kOnlineDiscarded, {counts.discarded});
    }
    m_host.SetStatus(status);
}

bool EutilsRun::Run() {
    NoteMissingNcbiContact(m_run);
    m_host.SetStatus(text::kOnlineEstablishing);
    m_session = m_run.OpenSession();
    m_host.SetStatus(text::kOnlineInitiating + std::u16string(m_database.ShownName()));

    // How many results the query has.
    EutilsCountReader counter(false);
    RequestResult result = Request(SearchUrl("&rettype=count"), false,
                                   [&](std::u16string_view text) { return counter.Feed(text); });
    if (result.outcome == Outcome::Cancelled) {
        return Stop();
    }
    if (result.outcome == Outcome::Failed) {
        TellFailure(FormatMessage(text::kOnlineNoDatabaseContact, {m_database.ShownName()}),
                    result);
        m_session->Close();
        return false;
    }
    if (result.outcome == Outcome::ReadError) {
        TellFailure(text::kOnlineRetrievalError, result);
        m_session->Close();
        return false;
    }
    m_host.SetStatus({});
    if (counter.HasError()) {
        TellRefusal(counter.Error());
        m_session->Close();
        return false;
    }
    m_count = counter.Count();
    m_run.Counts().reported = m_count;
    if (m_count <= 0) {
        if (!m_job.lookup) {
            m_host.Tell(text::kOnlineNoResults);
        }
        return Stop();
    }

    long long first = 0;
    long long last = 0;
    if (!m_run.ChooseResultRange(m_count, false, first, last)) {
        return Stop();
    }
    m_wanted = last - first + 1;
    m_host.SetStatus(text::kOnlinePreparing);
    while (first <= last && !m_run.Cancelled()) {
        const int size = static_cast<int>(std::min<long long>(kEutilsBatchSize, last - first + 1));
        if (!Fetch(first, size)) {
            m_session->Close();
            return false;
        }
        first += size;
    }
    return Stop();
}

bool EutilsRun::Fetch(long long first, int size) {
    // The identifiers of this batch.
    EutilsCountReader ids(true);
    RequestResult result =
        Request(SearchUrl("&retstart=" + std::to_string(first) + "&retmax=" + std::to_string(size)),
                false, [&](std::u16string_view text) { return ids.Feed(text); });
    if (result.outcome == Outcome::Cancelled) {
        return true;
    }
    if (result.outcome != Outcome::Done) {
        TellFailure(text::kOnlineRetrievalError, result);
        return false;
    }
    if (ids.HasError()) {
        TellRefusal(ids.Error());
        return false;
    }
    if (ids.Ids().empty()) {
        return true;
    }

    // Their records.
    RecordSink sink = [this](MultiTypeTitle& record) {
        m_run.Deliver(record);
        ShowProgress();
        return !m_run.Cancelled();
    };
    std::unique_ptr<EutilsRecordReader> reader;
    if (m_database.key == OnlineDatabaseAt(kDatabasePmc).key) {
        reader = std::make_unique<PmcRecordReader>(sink);
    } else if (m_database.key == OnlineDatabaseAt(kDatabaseOmim).key) {
        reader = std::make_unique<OmimRecordReader>(sink);
    } else {
        reader = std::make_unique<PubmedRecordReader>(sink, m_run.Settings().pubmedArticleUrl);
    }
    result = Request(FetchUrl(ids.Ids()), true,
                     [&](std::u16string_view line) { return reader->Feed(line); });
    if (result.outcome == Outcome::Cancelled) {
        return true;
    }
    if (result.outcome != Outcome::Done) {
        // The record cut off by a broken answer is not delivered.
        TellFailure(text::kOnlineRetrievalError, result);
        return false;
    }
    reader->Finish();
    if (reader->HasError()) {
        TellRefusal(reader->Error());
        return false;
    }
    return true;
}

} // namespace

bool RunEutilsSearch(OnlineRun& run) {
    EutilsRun eutils(run);
    return eutils.Run();
}

} // namespace vellox
