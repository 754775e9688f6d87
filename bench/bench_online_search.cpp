// Bibliant - personal reference manager.
// The PubMed search end to end: 150 records fetched from a real HTTP server on 127.0.0.1 by
// the E-utilities run (the count request, then batches of ten: an esearch request for the
// identifiers and an efetch request for the records) and stored in a new library, against
// reading and parsing the same efetch answers from memory and storing them the same way.
//
// What is measured: the processor time (user and system) of the thread that runs the search,
// from getrusage(RUSAGE_THREAD). That thread does all of our work: building the requests,
// libcurl's transfers and the kernel's socket work for them, reading the answers, parsing the
// records and storing the titles. Waiting costs it no processor time: waiting for the server's
// answers, the pauses the rate limit of NCBI imposes between requests (the bench sets an API
// key, so 10 requests a second), and waiting for the disk. The server answers on threads of
// its own in this process, so its work is not counted either (and a numeric address needs no
// resolver thread). The wall time is printed too, for information; the difference is the
// waiting.
//
// The floor: the same 15 efetch answers, byte for byte, read line by line from memory by the
// same reader (ResponseReader over a MemoryResponseStream, PubmedRecordReader) and delivered
// through the same OnlineRun into another new library, timed the same way on the same thread.
//
// Goal: the processor time per record of the search at most 3 times the floor's (the requests
// and transfers may cost something, but the search must not be dominated by its own overhead:
// busy waiting, a reader slower on the network than on memory, a copy per character).
//
//   bench_online_search [ROUNDS]   (3 by default; the best round of each counts)
#include "bench_goals.h"
#include "online/ResponseReader.h"
#include "online/eutils_readers.h"
#include "online/literature_search.h"
#include "online/response_stream.h"
#include "platform/main_thread.h"
#include "platform/text_convert.h"
#include "store/CTitle.h"
#include "store/library_file.h"
#include "store/save_title.h"
#include "support/loopback_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace vellox;
using Clock = std::chrono::steady_clock;

namespace {

constexpr long long kRecords = 150;
constexpr long long kFirstPmid = 30000000;
constexpr char kEsearch[] = "/entrez/eutils/esearch.fcgi";
constexpr char kEfetch[] = "/entrez/eutils/efetch.fcgi";

fs::path SharedDir() {
    const char* dir = std::getenv("BIBLIANT_SHARED_DIR");
    return dir ? fs::path(dir) : fs::path(VELLOX_SHARED_DIR);
}

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Processor time of the calling thread so far, user and system.
double ThreadSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The PubmedArticle elements of the captured efetch answers, each a different article (today's
// XML with per-author affiliations, structured abstracts, inline markup).
std::vector<std::string> CapturedArticles() {
    std::vector<std::string> articles;
    const std::regex element("<PubmedArticle>[\\s\\S]*?</PubmedArticle>");
    for (const char* file :
         {"biopython_efetch_pubmed1.xml", "biopython_efetch_pubmed2.xml",
          "biopython_efetch_pubmed4.xml", "biopython_efetch_pubmed7.xml",
          "jabref_MedlineImporterTestArticleItalics.xml", "jabref_MedlineImporterTestMathML.xml",
          "jabref_MedlineImporterTestNbib.xml"}) {
        const std::string text = ReadWhole(SharedDir() / "corpus" / "ncbi" / file);
        for (std::sregex_iterator it(text.begin(), text.end(), element), end; it != end; ++it) {
            articles.push_back(it->str());
        }
    }
    return articles;
}

// Record `number` of the result list: a captured article under a PMID of its own and with a
// title of its own (so each is a new title file of the library).
std::string Record(const std::vector<std::string>& pool, long long number) {
    std::string article = pool[static_cast<size_t>(number) % pool.size()];
    const std::string pmid = std::to_string(kFirstPmid + number);
    static const std::regex pmidElement("(<PMID[^>]*>)\\d+(</PMID>)");
    article = std::regex_replace(article, pmidElement, "$1" + pmid + "$2",
                                 std::regex_constants::format_first_only);
    const size_t title = article.find("<ArticleTitle>");
    if (title != std::string::npos) {
        article.insert(title + 14, "Result " + std::to_string(number + 1) + ": ");
    }
    return article;
}

// What the search answers: the esearch answers by their slice, the efetch answers by the
// identifiers they were asked for.
struct Service {
    std::map<std::string, std::string> efetchByIds;
    std::vector<std::string> efetchAnswers; // in the order of the batches
    size_t efetchBytes = 0;
};

Service BuildService(const std::vector<std::string>& pool) {
    Service service;
    for (long long first = 0; first < kRecords; first += kEutilsBatchSize) {
        std::string ids;
        std::string body = "<?xml version=\"1.0\" ?>\n<!DOCTYPE PubmedArticleSet PUBLIC "
                           "\"-//NLM//DTD PubMedArticle, 1st January 2025//EN\" "
                           "\"https://dtd.nlm.nih.gov/ncbi/pubmed/out/pubmed_250101.dtd\">\n"
                           "<PubmedArticleSet>\n";
        for (long long i = first; i < std::min(kRecords, first + kEutilsBatchSize); ++i) {
            ids += (ids.empty() ? "" : ",") + std::to_string(kFirstPmid + i);
            body += Record(pool, i) + "\n";
        }
        body += "</PubmedArticleSet>\n";
        service.efetchBytes += body.size();
        service.efetchByIds[ids] = body;
        service.efetchAnswers.push_back(body);
    }
    return service;
}

void Serve(test::LoopbackServer& server, const Service& service) {
    server.ServeWith(kEsearch, [](const test::LoopbackRequest& request) {
        std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<!DOCTYPE eSearchResult "
                           "PUBLIC \"-//NLM//DTD esearch 20060628//EN\" "
                           "\"https://eutils.ncbi.nlm.nih.gov/eutils/dtd/20060628/esearch.dtd\">\n"
                           "<eSearchResult><Count>" +
                           std::to_string(kRecords) + "</Count>";
        if (request.query.find("rettype=count") == std::string::npos) {
            const long long start = std::atoll(test::QueryParam(request.query, "retstart").c_str());
            const long long size = std::atoll(test::QueryParam(request.query, "retmax").c_str());
            body += "<RetMax>" + std::to_string(size) + "</RetMax><RetStart>" +
                    std::to_string(start) + "</RetStart><IdList>\n";
            for (long long i = start; i < std::min(kRecords, start + size); ++i) {
                body += "<Id>" + std::to_string(kFirstPmid + i) + "</Id>\n";
            }
            body += "</IdList>";
        }
        return test::LoopbackAnswer::Text(body + "</eSearchResult>\n", "text/xml; charset=UTF-8");
    });
    server.ServeWith(kEfetch, [&service](const test::LoopbackRequest& request) {
        std::string ids = test::QueryParam(request.query, "id");
        for (size_t at = ids.find("%2C"); at != std::string::npos; at = ids.find("%2C")) {
            ids.replace(at, 3, ",");
        }
        const auto found = service.efetchByIds.find(ids);
        if (found == service.efetchByIds.end()) {
            return test::LoopbackAnswer::Status(400, "unexpected identifiers " + ids);
        }
        return test::LoopbackAnswer::Text(found->second, "text/xml; charset=UTF-8");
    });
}

// A new library in `folder`, open in `titles`.
bool CreateLibrary(const fs::path& folder, LibraryTitles& titles) {
    const fs::path library = folder / "Bench.library";
    std::u16string error;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!WriteLibraryFile(library, error) ||
        !fs::create_directory(folder / "Bench.library.files", ec)) {
        std::fprintf(stderr, "the library was not created: %s\n", ToUtf8(error).c_str());
        return false;
    }
    titles.Reset(folder / "Bench.library.files" / "");
    return true;
}

// The run's host as the command line has it: results saved at once into the library's
// titles (on this thread, which is the library's main thread), the range chooser answered
// with the whole list.
class StoringHost : public OnlineRunHost {
public:
    explicit StoringHost(LibraryTitles& titles) : m_titles(titles) {}
    void SetStatus(const std::u16string&) override {}
    void Tell(const std::u16string& text) override {
        told.push_back(text);
        std::fprintf(stderr, "told: %s\n", ToUtf8(text).c_str());
    }
    bool ChooseRange(const std::u16string&, long long& first, long long& last, long long largest,
                     bool) override {
        first = 0;
        last = largest - 1;
        return true;
    }
    bool StoreTitle(std::unique_ptr<CTitle> title) override {
        std::u16string report;
        return m_titles.SaveNewTitle(*title, u"nul", report);
    }
    bool Cancelled() const override { return false; }
    void Log(const std::u16string&) override {}
    std::vector<std::u16string> told;

private:
    LibraryTitles& m_titles;
};

OnlineSettings BenchSettings(const std::string& baseUrl) {
    OnlineSettings settings;
    settings.eutilsUrl = FromUtf8(baseUrl);
    settings.pubmedArticleUrl = u"https://pubmed.example/pubmed/";
    settings.ncbiEmail = u"bench@example.org";
    // With a key NCBI allows 10 requests a second; the pauses are waiting either way.
    settings.ncbiApiKey = u"bench-key";
    return settings;
}

OnlineSearchJob PubmedJob() {
    OnlineSearchJob job;
    job.database = kDatabasePubMed;
    job.query = u"ischemia[title]+AND+cognitive decline";
    job.minDate = u"1900/01/01";
    job.maxDate = u"2026/12/31";
    return job;
}

struct Measured {
    double processor = 0; // seconds of the run thread
    double wall = 0;
    long long saved = 0;
    long long discarded = 0;
    bool succeeded = false;
};

// The search against the server, into a new library.
Measured SearchOnce(const std::string& baseUrl, const fs::path& folder) {
    Measured measured;
    ManualLoop loop;
    LibraryTitles titles{loop};
    if (!CreateLibrary(folder, titles)) {
        return measured;
    }
    StoringHost host(titles);
    RateLimits limits;
    OnlineRun run(PubmedJob(), host, BenchSettings(baseUrl), &limits);
    const auto start = Clock::now();
    const double cpu = ThreadSeconds();
    measured.succeeded = RunEutilsSearch(run);
    measured.processor = ThreadSeconds() - cpu;
    measured.wall = std::chrono::duration<double>(Clock::now() - start).count();
    measured.saved = run.Counts().saved;
    measured.discarded = run.Counts().discarded;
    loop.RunPending();
    return measured;
}

// The same efetch answers read from memory, delivered the same way into a new library.
Measured ParseOnce(const Service& service, const fs::path& folder) {
    Measured measured;
    ManualLoop loop;
    LibraryTitles titles{loop};
    if (!CreateLibrary(folder, titles)) {
        return measured;
    }
    StoringHost host(titles);
    RateLimits limits;
    const OnlineSettings settings = BenchSettings("http://127.0.0.1:9");
    OnlineRun run(PubmedJob(), host, settings, &limits);
    const auto start = Clock::now();
    const double cpu = ThreadSeconds();
    measured.succeeded = true;
    for (const std::string& answer : service.efetchAnswers) {
        MemoryResponseStream stream(answer);
        ResponseReader reader(stream);
        PubmedRecordReader records(
            [&run](MultiTypeTitle& record) {
                run.Deliver(record);
                return true;
            },
            settings.pubmedArticleUrl);
        std::u16string line;
        while (reader.NextLine(line)) {
            if (!records.Feed(line)) {
                break;
            }
        }
        records.Finish();
        measured.succeeded = measured.succeeded && !reader.Failed();
    }
    measured.processor = ThreadSeconds() - cpu;
    measured.wall = std::chrono::duration<double>(Clock::now() - start).count();
    measured.saved = run.Counts().saved;
    measured.discarded = run.Counts().discarded;
    loop.RunPending();
    return measured;
}

int Run(int argc, char** argv) {
    const int rounds = std::max(1, argc > 1 ? std::atoi(argv[1]) : 3);
    bench::Goals goals;

    const std::vector<std::string> pool = CapturedArticles();
    if (!goals.Require("captured PubMed records found under " + SharedDir().string(),
                       pool.size() >= 5)) {
        return goals.Finish();
    }
    const Service service = BuildService(pool);
    test::LoopbackServer server;
    if (!goals.Require("loopback server listening", server.Listening())) {
        return goals.Finish();
    }
    Serve(server, service);

    const fs::path root = fs::temp_directory_path() /
                          ("bench-online-search-" + std::to_string(static_cast<long>(getpid())));
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(root, ec);

    std::optional<Measured> bestSearch;
    std::optional<Measured> bestParse;
    bool allStored = true;
    size_t efetchRequests = 0;
    for (int round = 0; round < rounds; ++round) {
        const size_t before = server.RequestCount(kEfetch);
        const Measured search =
            SearchOnce(server.BaseUrl(), root / ("search" + std::to_string(round)));
        efetchRequests = server.RequestCount(kEfetch) - before;
        const Measured parse = ParseOnce(service, root / ("parse" + std::to_string(round)));
        allStored = allStored && search.succeeded && parse.succeeded && search.saved == kRecords &&
                    parse.saved == kRecords;
        std::printf("round %d: search %.1f ms processor, %.0f ms wall, %lld saved; "
                    "from memory %.1f ms processor, %.0f ms wall, %lld saved\n",
                    round + 1, search.processor * 1e3, search.wall * 1e3, search.saved,
                    parse.processor * 1e3, parse.wall * 1e3, parse.saved);
        if (!bestSearch || search.processor < bestSearch->processor) {
            bestSearch = search;
        }
        if (!bestParse || parse.processor < bestParse->processor) {
            bestParse = parse;
        }
    }
    fs::remove_all(root, ec);

    if (!goals.Require("every round stored all 150 records, both ways", allStored)) {
        return goals.Finish();
    }
    goals.Require("the records came in batches of ten (15 efetch requests a search)",
                  efetchRequests == static_cast<size_t>(kRecords / kEutilsBatchSize));

    const double perSearch = bestSearch->processor / kRecords * 1e3;
    const double perParse = bestParse->processor / kRecords * 1e3;
    std::printf("PubMed search of %lld records (%zu efetch answers, %.2f MB), best of %d rounds\n",
                kRecords, service.efetchAnswers.size(),
                static_cast<double>(service.efetchBytes) / 1e6, rounds);
    std::printf("  method: processor time (user + system) of the thread running the search, from\n"
                "  getrusage(RUSAGE_THREAD); waiting for the server, the rate limit's pauses and\n"
                "  the disk costs it none, and the server runs on threads of its own\n");
    std::printf("  search from the server  %8.3f ms/record  (%.0f ms processor, %.0f ms wall, "
                "%.0f ms of it waiting)\n",
                perSearch, bestSearch->processor * 1e3, bestSearch->wall * 1e3,
                std::max(0.0, bestSearch->wall - bestSearch->processor) * 1e3);
    std::printf("  same answers from memory %7.3f ms/record  (%.0f ms processor, %.0f ms wall)\n",
                perParse, bestParse->processor * 1e3, bestParse->wall * 1e3);
    std::printf("  ratio search / from memory: %.2f\n", perSearch / perParse);
    goals.AtMost("search processor time per record / parse-from-memory's", perSearch / perParse,
                 3.0);
    return goals.Finish();
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // lines appear as they are printed, also in a pipe
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        // The corpus unreadable, the temporary folder not writable, memory exhausted.
        std::fprintf(stderr, "bench_online_search: %s\n", error.what());
        return 1;
    }
}
