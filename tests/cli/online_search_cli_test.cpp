// Bibliant - personal reference manager.
// bibliant online search, count and cited-by, run as separate processes against a loopback
// server that answers with captured E-utilities and Google Scholar answers, into a library in
// a temporary folder.
#include "cli_runner.h"
#include "support/loopback_server.h"
#include "support/test_support.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vellox::test;

namespace {

// Drives bibliant online search, count and cited-by as child processes against a LoopbackServer
// that plays E-utilities, PLoS and Google Scholar with captured answers. ReadCapturedArticles
// pulls the PubmedArticle elements out of two corpus files, and ServeCapturedPubmed serves them
// through handlers on the esearch and efetch paths named by the two constants. OnlineCliLibrary
// creates a library and points the OnDB_PUBMED settings at the server's base URL, so each test
// starts its server before building the library. Each test then reads the JSON or text output, the
// server's recorded requests, and the stored titles through show and list.
constexpr char kEsearch[] = "/entrez/eutils/esearch.fcgi";
constexpr char kEfetch[] = "/entrez/eutils/efetch.fcgi";

// The PubmedArticle elements of captured efetch answers, by PMID, in file order.
struct CapturedArticles {
    // Identifiers in the order the two files list them; esearch slices this vector, so retstart
    // and retmax index straight into it.
    std::vector<std::string> ids;
    // Whole article text keyed by PMID; if a PMID appears twice, the later element wins.
    std::map<std::string, std::string> byId;
};

CapturedArticles ReadCapturedArticles() {
    CapturedArticles articles;
    // [\s\S] is used because . does not match newlines in std::regex, and the lazy *? stops at the
    // first closing tag, so each match holds one article even though the files hold several.
    const std::regex element("<PubmedArticle>[\\s\\S]*?</PubmedArticle>");
    // Only the first PMID inside an article is taken as its identifier; [^>]* lets PMID tags with
    // attributes match.
    const std::regex pmid("<PMID[^>]*>(\\d+)</PMID>");
    for (const char* file : {"biopython_efetch_pubmed1.xml", "biopython_efetch_pubmed2.xml"}) {
        const std::string text = ReadFile(CorpusDir("ncbi") / file);
        for (std::sregex_iterator it(text.begin(), text.end(), element), end; it != end; ++it) {
            const std::string article = it->str();
            std::smatch id;
            // Articles with no PMID are skipped, so they are never served.
            if (std::regex_search(article, id, pmid)) {
                articles.ids.push_back(id[1]);
                articles.byId[id[1]] = article;
            }
        }
    }
    return articles;
}

// An E-utilities service over the captured records: esearch gives their count or the
// identifiers of the slice asked for, efetch the records of the identifiers asked for, as
// NCBI writes them.
void ServeCapturedPubmed(LoopbackServer& server, const CapturedArticles& articles) {
    // The handlers capture articles by reference, so the caller's CapturedArticles must stay alive
    // for as long as requests can arrive.
    server.ServeWith(kEsearch, [&articles](const LoopbackRequest& request) {
        const size_t count = articles.ids.size();
        std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<eSearchResult><Count>" +
                           std::to_string(count) + "</Count>";
        // A count request gets only the Count element. Any other esearch is treated as a page
        // request and must carry numeric retstart and retmax, because stoul throws on text that
        // holds no digits.
        if (request.query.find("rettype=count") == std::string::npos) {
            const size_t start = std::stoul(QueryParam(request.query, "retstart"));
            const size_t size = std::stoul(QueryParam(request.query, "retmax"));
            body += "<RetMax>" + std::to_string(size) + "</RetMax><IdList>\n";
            // The slice is clipped at count. With four ids, retstart 1 and retmax 2 give indices 1
            // and 2, retstart 3 and retmax 5 give index 3 only, and a start past the end gives an
            // empty IdList.
            for (size_t i = start; i < std::min(count, start + size); ++i) {
                body += "<Id>" + articles.ids[i] + "</Id>\n";
            }
            body += "</IdList>";
        }
        return LoopbackAnswer::Text(body + "</eSearchResult>\n", "text/xml");
    });
    server.ServeWith(kEfetch, [&articles](const LoopbackRequest& request) {
        std::string body = "<?xml version=\"1.0\" ?>\n<PubmedArticleSet>\n";
        // id is a comma-separated PMID list. Each piece is looked up in turn, and unknown pieces
        // are left out, so the answer holds only known records, in the order they were asked for.
        std::string ids = QueryParam(request.query, "id");
        size_t at = 0;
        while (at < ids.size()) {
            size_t end = ids.find(',', at);
            end = end == std::string::npos ? ids.size() : end;
            auto found = articles.byId.find(ids.substr(at, end - at));
            if (found != articles.byId.end()) {
                body += found->second + "\n";
            }
            // end + 1 steps past the comma. After the last piece it exceeds size and ends the
            // loop, and an empty id gives an empty PubmedArticleSet.
            at = end + 1;
        }
        return LoopbackAnswer::Text(body + "</PubmedArticleSet>\n", "text/xml");
    });
}

// A library in a temporary folder, made the library of later commands, with the services
// pointed at `server` (NCBI's key setting raises the request rate the client keeps to).
class OnlineCliLibrary {
public:
    explicit OnlineCliLibrary(const LoopbackServer& server) {
        path = (m_dir.path() / "Online.library").string();
        EXPECT_EQ(Bibliant({"library", "create", path}).code, 0);
        // All three service bases point at the same loopback server, so E-utilities, Scholar and
        // PLoS requests all land on the routes a test registers there.
        for (const char* name : {"EUTILS_URL", "SCHOLAR_URL", "PLOS_API_URL"}) {
            EXPECT_EQ(Set(name, server.BaseUrl()).code, 0);
        }
        // A fixed article link base makes show's output predictable: it holds this base followed
        // by the PMID.
        EXPECT_EQ(Set("PUBMED_ARTICLE_URL", "https://pubmed.example/pubmed/").code, 0);
        EXPECT_EQ(Set("NCBI_API_KEY", "test-key").code, 0);
    }
    // Static, so a test can point one setting such as EUTILS_URL at a second server after
    // construction; every setting goes under the OnDB_PUBMED subkey.
    static Outcome Set(const std::string& name, const std::string& value) {
        return Bibliant({"config", "set", "--subkey", "OnDB_PUBMED", name, value});
    }
    std::string path;

private:
    // The folder that path points into.
    TempDir m_dir;
};

// The strings of a JSON array member ("uuids":["a","b"]).
std::vector<std::string> JsonStrings(const std::string& json, const std::string& key) {
    std::vector<std::string> values;
    // Only the first member with this key is read, and a missing key gives an empty vector.
    const size_t at = json.find("\"" + key + "\":[");
    if (at == std::string::npos) {
        return values;
    }
    const size_t begin = json.find('[', at) + 1;
    // The list runs to the next ']'. For "uuids":[] begin lands on the ']' itself, so list is
    // empty and so is the result.
    const std::string list = json.substr(begin, json.find(']', begin) - begin);
    const std::regex item("\"([^\"]+)\"");
    for (std::sregex_iterator it(list.begin(), list.end(), item), stop; it != stop; ++it) {
        // Each quoted run inside the list becomes one value, without its quotes.
        values.push_back((*it)[1]);
    }
    return values;
}

// Four captured articles go through the count request, the identifier pages and efetch into the
// library, and a second search then finds every one of them already stored.
TEST(OnlineSearchCli, SearchSavesEveryResultAndPrintsTheNewUuids) {
    LoopbackServer server;
    ASSERT_TRUE(server.Listening());
    const CapturedArticles articles = ReadCapturedArticles();
    // The counts of 4 checked below rest on the two corpus files holding four articles with a PMID
    // between them.
    ASSERT_EQ(articles.ids.size(), 4u);
    ServeCapturedPubmed(server, articles);
    OnlineCliLibrary library(server);

    // The query words arrive as separate arguments and are joined with single spaces, as the query
    // check below shows.
    Outcome run = Bibliant({"--json", "online", "search", "--db", "pubmed", "ischemia[ti]", "and",
                            "cognitive", "decline"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("\"database\":\"PubMed\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"query\":\"ischemia[ti] and cognitive decline\""), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"count\":4"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"saved\":4"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"discarded\":0"), std::string::npos) << run.out;
    // Progress on standard error, one text a line.
    EXPECT_NE(run.err.find("Initiating communication with PubMed\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("4 results returned.\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Getting result 4 of 4\n"), std::string::npos) << run.err;
    // No contact address is set: NCBI's request for one is passed on, once.
    const std::string note = "bibliant: NCBI asks programs that search PubMed";
    // Searching again from one past the first hit shows the note appears exactly once.
    const size_t noted = run.err.find(note);
    EXPECT_NE(noted, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(note, noted + 1), std::string::npos) << run.err;

    // The translated term went to the service, with the dialog's date range.
    const std::vector<LoopbackRequest> requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_NE(requests.front().query.find("rettype=count"), std::string::npos);
    // The field tag [ti] reaches the service as [title], percent-encoded, with spaces sent as +
    // and the whole term wrapped in parentheses.
    EXPECT_NE(requests.front().query.find("term=(ischemia%5Btitle%5D+and+cognitive+decline)"),
              std::string::npos)
        << requests.front().query;
    EXPECT_NE(requests.front().query.find("mindate=1900/01/01"), std::string::npos)
        << requests.front().query;

    // One uuid per saved title, in agreement with saved:4.
    const std::vector<std::string> uuids = JsonStrings(run.out, "uuids");
    ASSERT_EQ(uuids.size(), 4u) << run.out;
    // The first uuid is the first captured article, so its title and PMID are the ones checked.
    Outcome first = Bibliant({"show", "--json", uuids[0]});
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_NE(first.out.find("The treatment of AIDS behind the walls of correctional facilities"),
              std::string::npos)
        << first.out;
    EXPECT_NE(first.out.find("https://pubmed.example/pubmed/12091962"), std::string::npos)
        << first.out;
    // Only the prefix of the folder name is checked: the database name followed by an opening
    // parenthesis.
    EXPECT_NE(first.out.find("\"folder\":\"PubMed ("), std::string::npos) << first.out;
    for (const std::string& uuid : uuids) {
        EXPECT_EQ(Bibliant({"show", uuid}).code, 0) << uuid;
    }

    // The same search again within the hour files into the same folder, where each result
    // is already stored: every one is discarded. Without --json the completion text alone;
    // --quiet leaves standard error empty.
    Outcome again = Bibliant({"online", "search", "--quiet", "--db", "PUBMED", "stem cells"});
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(again.out, "0 item(s) imported\n");
    EXPECT_EQ(again.err, "");
    Outcome list = Bibliant({"list", "--json"});
    size_t stored = 0;
    // Counts "uuid" keys in list's JSON; the closing quote keeps "uuids" from matching. Four means
    // the second run added nothing.
    for (size_t at = list.out.find("\"uuid\""); at != std::string::npos;
         at = list.out.find("\"uuid\"", at + 1)) {
        ++stored;
    }
    EXPECT_EQ(stored, 4u);
}

TEST(OnlineSearchCli, RangeTakesTheResultsAsTheRangeChooserCountsThem) {
    LoopbackServer server;
    ASSERT_TRUE(server.Listening());
    const CapturedArticles articles = ReadCapturedArticles();
    ServeCapturedPubmed(server, articles);
    OnlineCliLibrary library(server);

    // --library names the library outright; here it is the same one the fixture made current.
    Outcome run = Bibliant({"--json", "online", "search", "--db", "PubMed", "--range", "2-3",
                            "--library", library.path, "cryopreservation"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("\"saved\":2"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"count\":4"), std::string::npos) << run.out;
    // Results 2 and 3, counted from 1, are retstart 1 and two identifiers.
    bool askedSlice = false;
    for (const LoopbackRequest& request : server.Requests()) {
        if (request.path == kEsearch &&
            request.query.find("retstart=1&retmax=2") != std::string::npos) {
            askedSlice = true;
        }
    }
    EXPECT_TRUE(askedSlice);
    const std::vector<std::string> uuids = JsonStrings(run.out, "uuids");
    ASSERT_EQ(uuids.size(), 2u);
    // Because retstart is 1, uuids[0] is the second captured article, and its title is the one
    // checked.
    EXPECT_NE(Bibliant({"show", uuids[0]}).out.find("Magnetic studies of Chromatium"),
              std::string::npos);

    // The chooser's checks, with its messages; nothing is fetched after the count.
    const struct {
        std::string range;
        int code;
        std::string err;
    } cases[] = {
        {"0-3", 1, "bibliant: The minimum acceptable value is 1\n"},
        {"2-9", 1, "bibliant: The maximum acceptable value is 4\n"},
        {"3-2", 1, "bibliant: The minimum value should be smaller than the maximum\n"},
        {"-3", 1, "bibliant: Please specify the minimum value\n"},
        {"3", 2, "bibliant: --range is FROM-TO (1-based, as in 1-20), not 3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        // efetch requests are counted before and after each case, to show that a refused range
        // fetched no records. The count request can still go out, since the maximum in the
        // message, 4, is the result count.
        const size_t before = server.RequestCount(kEfetch);
        Outcome refused =
            Bibliant({"online", "search", "--quiet", "--db", "PubMed", "--range", c.range, "x"});
        // Ranges the chooser judges exit with 1 and its message. A value that is not in FROM-TO
        // form is a usage error and exits with 2.
        EXPECT_EQ(refused.code, c.code);
        EXPECT_EQ(refused.err, c.err);
        EXPECT_EQ(server.RequestCount(kEfetch), before);
    }
}

TEST(OnlineSearchCli, CountPrintsTheNumberOnly) {
    LoopbackServer server;
    ASSERT_TRUE(server.Listening());
    // The esearch answer is a fixed file whatever the query, so the number printed is that file's
    // Count.
    server.ServeFile(kEsearch, CorpusDir("ncbi") / "biopython_esearch2.xml", "text/xml");
    OnlineCliLibrary library(server);

    Outcome run = Bibliant({"online", "count", "--db", "PubMed Central (PMC)", "cancer"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "42249\n");
    EXPECT_EQ(run.err, "");
    // Count makes exactly one request, and the long database name reaches the service as db=pmc.
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_NE(server.Requests()[0].query.find("db=pmc"), std::string::npos);

    Outcome json = Bibliant({"--json", "online", "count", "--db", "omim", "cancer"});
    ASSERT_EQ(json.code, 0) << json.err;
    // The JSON spells the database the way the program names it, not the way the argument gave it.
    EXPECT_EQ(json.out, "{\"database\":\"OMIM\",\"query\":\"cancer\",\"count\":42249}\n");
    // RequestCount with a path counts only requests to that route: count never fetches records.
    EXPECT_EQ(server.RequestCount(kEfetch), 0u);
}

TEST(OnlineSearchCli, ZeroResultsIsASuccessWithACountOfZero) {
    LoopbackServer server;
    ASSERT_TRUE(server.Listening());
    // This captured esearch answer reports zero hits.
    server.ServeFile(kEsearch, CorpusDir("ncbi") / "biopython_esearch8.xml", "text/xml");
    OnlineCliLibrary library(server);

    Outcome run = Bibliant({"--json", "online", "search", "--quiet", "--db", "PubMed", "abcXYZ"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("\"count\":0"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"saved\":0"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"uuids\":[]"), std::string::npos) << run.out;
    // --quiet still lets the zero-results message through on standard error, and the exit code
    // stays 0.
    EXPECT_EQ(run.err, "bibliant: 0 results were returned for this query\n");

    Outcome count = Bibliant({"online", "count", "--db", "PubMed", "abcXYZ"});
    EXPECT_EQ(count.code, 0) << count.err;
    // count prints 0 and writes no message.
    EXPECT_EQ(count.out, "0\n");
    EXPECT_EQ(count.err, "");
}

TEST(OnlineSearchCli, ServiceFailuresExitWithTheMessage) {
    LoopbackServer server;
    ASSERT_TRUE(server.Listening());
    // The captured answer is an E-utilities error about an unknown database, sent for every
    // esearch whatever --db says.
    server.ServeFile(kEsearch, CorpusDir("ncbi") / "eutilsjson_esearch.baderror.xml", "text/xml");
    OnlineCliLibrary library(server);

    // NCBI's refusal: what it answered, on standard error, and a failing exit status.
    Outcome refused = Bibliant({"online", "search", "--quiet", "--db", "PubMed", "stem cells"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("Invalid db name specified: fleegle"), std::string::npos)
        << refused.err;
    // search still prints its completion line on standard output when it fails, while count prints
    // nothing there.
    EXPECT_EQ(refused.out, "0 item(s) imported\n");
    Outcome count = Bibliant({"online", "count", "--db", "PubMed", "stem cells"});
    EXPECT_EQ(count.code, 1);
    EXPECT_NE(count.err.find("Invalid db name specified: fleegle"), std::string::npos) << count.err;
    EXPECT_EQ(count.out, "");

    // An HTTP error: the count request's message with the status.
    LoopbackServer down;
    ASSERT_TRUE(down.Listening());
    down.Serve(kEsearch, LoopbackAnswer::Status(503));
    ASSERT_EQ(OnlineCliLibrary::Set("EUTILS_URL", down.BaseUrl()).code, 0);
    Outcome failed = Bibliant({"--json", "online", "search", "--db", "PMC", "stem cells"});
    EXPECT_EQ(failed.code, 1);
    EXPECT_NE(failed.err.find("bibliant: Could not communicate with the PubMed Central (PMC) "
                              "database\nThe server answered with HTTP status 503"),
              std::string::npos)
        << failed.err;
    // With --json the failure also appears in the JSON on standard output, under error.
    EXPECT_NE(failed.out.find("\"error\":\"Could not communicate with"), std::string::npos)
        << failed.out;
}

TEST(OnlineSearchCli, QueriesAreCheckedBeforeAnyRequest) {
    LoopbackServer server;
    ASSERT_TRUE(server.Listening());
    OnlineCliLibrary library(server);

    const struct {
        std::vector<std::string> args;
        int code;
        std::string err;
    } cases[] = {
        {{"online", "search", "--db", "PubMed", "  "},
         1,
         "bibliant: Please enter the search terms you would like to look for.\n"},
        {{"online", "search", "--db", "PMC", "--sort", "author", "x"},
         1,
         "bibliant: The PubMed Central (PMC) database does not allow sorting of the results by "
         "author name.\n"},
        {{"online", "search", "--db", "PubMed", "x[colour]"},
         1,
         "bibliant: 'colour' is not a field name you can search on\n"},
        {{"online", "search", "--db", "PubMed", "x[publisher]"},
         1,
         "bibliant: 'publisher' is not a field you can search on with PubMed\n\nFields you can "
         "use include:\nAny Field [all]\nAuthors [au]\n"},
        {{"online", "search", "--db", "Medline", "x"}, 2, "bibliant: unknown database \"Medline\""},
        {{"online", "search", "x"}, 2, "bibliant: --db NAME is needed"},
        {{"online", "search", "--db", "PubMed", "--sort", "size", "x"}, 2, "bibliant: --sort is"},
        {{"online", "search", "--db", "PubMed"}, 2, "bibliant: the query is missing"},
        {{"online", "count", "--db", "PLoS"}, 2, "bibliant: the query is missing"},
        {{"online", "cited-by"}, 2, "bibliant: the identifier of the article is missing"},
        {{"online", "cited-by", "0000-none"},
         1,
         "bibliant: no title with the identifier 0000-none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        Outcome run = Bibliant(c.args);
        EXPECT_EQ(run.code, c.code);
        // rfind(c.err, 0) checks only a prefix, so longer messages such as field lists or usage
        // text need only start with the expected text.
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
    }
    // None of the cases reaches the server: the query, sort, field and identifier checks all fail
    // before any request, and an unknown cited-by identifier is judged against the library.
    EXPECT_EQ(server.RequestCount(), 0u);

    for (const char* action : {"search", "count", "cited-by"}) {
        // --help prints usage naming the subcommand and exits with 0.
        Outcome help = Bibliant({"online", action, "--help"});
        EXPECT_EQ(help.code, 0);
        EXPECT_NE(help.out.find(std::string("bibliant online ") + action), std::string::npos);
    }
}

TEST(OnlineSearchCli, PlosSearchAndCount) {
    LoopbackServer server;
    ASSERT_TRUE(server.Listening());
    const std::filesystem::path data = SourceDir() / "tests" / "online" / "data";
    // Routes added later are matched first: the page, then the count.
    server.ServeFile("/search", data / "plos_count.xml", "text/xml; charset=UTF-8");
    // The start= filter limits this route to page requests; the count request, which lacks start=,
    // falls through to plos_count.xml.
    server.ServeFile("/search", data / "plos_page.xml", "text/xml; charset=UTF-8", {"start="});
    OnlineCliLibrary library(server);

    Outcome count = Bibliant({"online", "count", "--db", "plos", "spindle microtubules"});
    EXPECT_EQ(count.code, 0) << count.err;
    EXPECT_EQ(count.out, "1742\n");

    // The long database name selects the same service as plos.
    Outcome run =
        Bibliant({"--json", "online", "search", "--db", "Public Library of Science (PLoS)",
                  "--range", "1-3", "spindle microtubules"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("\"database\":\"PLoS\",\"query\":\"spindle microtubules\","
                           "\"count\":1742"),
              std::string::npos)
        << run.out;
    const std::vector<std::string> uuids = JsonStrings(run.out, "uuids");
    EXPECT_FALSE(uuids.empty()) << run.out;
    for (const std::string& uuid : uuids) {
        Outcome shown = Bibliant({"show", "--json", uuid});
        EXPECT_NE(shown.out.find("\"folder\":\"Public Library of Science (PLoS) ("),
                  std::string::npos)
            << shown.out;
    }
    // One page for the whole range: results 1 to 3.
    const std::vector<LoopbackRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // start is 0-based, so results 1 to 3 are asked as start=0 and rows=3 in the last request.
    EXPECT_NE(requests.back().query.find("start=0&rows=3&"), std::string::npos)
        << requests.back().query;
}

// Ctrl-C while the records arrive: the run stops as the dialog's Cancel stops it, what was
// saved stays, and the command says how many were.
TEST(OnlineSearchCli, InterruptKeepsWhatWasSaved) {
    LoopbackServer server;
    ASSERT_TRUE(server.Listening());
    const CapturedArticles articles = ReadCapturedArticles();
    ServeCapturedPubmed(server, articles);
    // The records' answer trickles in, so the interrupt comes while it is being read.
    std::string records = "<?xml version=\"1.0\" ?>\n<PubmedArticleSet>\n";
    for (const std::string& id : articles.ids) {
        records += articles.byId.at(id) + "\n";
    }
    records += "</PubmedArticleSet>\n";
    // This route is added after the quick efetch handler, so by the rule in the PLoS test it is
    // matched first and every record request gets the whole set slowly. Its first argument is the
    // body length divided by 200 plus one, which is never zero even for a short body.
    server.Serve(kEfetch, LoopbackAnswer::Text(records, "text/xml")
                              .Slowly(records.size() / 200 + 1, std::chrono::milliseconds(25)));
    OnlineCliLibrary library(server);

    // The child's standard output and error go to files here, so the parent can poll progress and
    // then read the result once the child exits.
    TempDir io;
    // fork and execv are used here instead of Bibliant(), because the parent needs the child's pid
    // to signal it while it runs.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::vector<std::string> args = {BIBLIANT_BINARY, "--json", "online", "search",
                                         "--db",          "PubMed", "heart"};
        std::vector<char*> argv;
        for (std::string& arg : args) {
            // execv takes non-const char pointers. args lives in the child until execv replaces
            // the process, so the pointers stay valid.
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        // freopen points the child's stdout and stderr at the files, and the program started by
        // execv writes to them.
        if (!freopen((io.path() / "out").c_str(), "w", stdout) ||
            !freopen((io.path() / "err").c_str(), "w", stderr)) {
            // 126 and 127 tell a failed redirect apart from a failed exec. _exit ends the child at
            // once, without running the test framework's teardown a second time.
            _exit(126);
        }
        execv(BIBLIANT_BINARY, argv.data());
        _exit(127);
    }
    // Once the second record is being fetched, Ctrl-C.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ReadFile(io.path() / "err").find("Getting result 2 of 4") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // SIGINT is what Ctrl-C sends. The command must handle it and exit normally, as the WIFEXITED
    // check and status 0 require.
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string out = ReadFile(io.path() / "out");
    const std::string err = ReadFile(io.path() / "err");
    EXPECT_NE(out.find("\"cancelled\":true"), std::string::npos) << out;
    const std::vector<std::string> uuids = JsonStrings(out, "uuids");
    // Between one and three uuids: some results were saved before the run stopped, but not all
    // four.
    EXPECT_GE(uuids.size(), 1u) << out;
    EXPECT_LT(uuids.size(), 4u) << out;
    // The number in the message must equal the number of uuids printed, so the count reported and
    // the titles kept agree.
    EXPECT_NE(err.find("bibliant: The number of titles successfully imported were\n" +
                       std::to_string(uuids.size()) + "\n"),
              std::string::npos)
        << err;
    for (const std::string& uuid : uuids) {
        EXPECT_EQ(Bibliant({"show", uuid}).code, 0) << uuid;
    }
}

// The Scholar page of one article with its "Cited by" link: the captured result page with the
// line Scholar writes above the results of a search that found one.
std::string OneResultPage() {
    std::string page = ReadFile(CorpusDir("scholar") / "goscholar_parse_test_case2.html");
    const size_t body = page.find("<body");
    // find('>') after "<body" reaches the end of the body tag, and +1 places the line just inside
    // it, ahead of the results.
    const size_t at = page.find('>', body) + 1;
    page.insert(at,
                "<div id=\"gs_ab_md\"><div class=\"gs_ab_mdw\">1 result (0.02 sec)</div></div>");
    return page;
}

TEST(OnlineSearchCli, CitedBySavesTheCitingWorksOfATitle) {
    LoopbackServer server;
    ASSERT_TRUE(server.Listening());
    // The article's own search (allintitle:), then the list of the works citing it.
    server.Serve("/scholar", LoopbackAnswer::Text(OneResultPage(), "text/html; charset=UTF-8"),
                 {"allintitle:"});
    server.ServeFile("/scholar", CorpusDir("scholar") / "goscholar_parse_test_case1.html",
                     "text/html; charset=UTF-8", {"cites=1290425714414184502"});
    OnlineCliLibrary library(server);
    Outcome added = Bibliant({"add", "--kind", "article", "--field",
                              "Title=Representation learning: a review and new perspectives.",
                              "--field", "Authors=Bengio, Y.; Courville, A.; Vincent, P."});
    ASSERT_EQ(added.code, 0) << added.err;
    // add prints the new uuid on its first line.
    const std::string uuid = added.out.substr(0, added.out.find('\n'));

    Outcome run = Bibliant({"--json", "online", "cited-by", "--range", "1-10", uuid});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("\"database\":\"Google Scholar\""), std::string::npos) << run.out;
    // The query is the title without its final period, followed by author: and the first author's
    // surname, here Bengio from "Bengio, Y.; ...".
    EXPECT_NE(run.out.find("\"query\":\"Representation learning: a review and new perspectives "
                           "author:Bengio\""),
              std::string::npos)
        << run.out;
    // 139 is the citing count the captured page reports, far more than the ten results the range
    // allows.
    EXPECT_NE(run.out.find("\"count\":139"), std::string::npos) << run.out;
    const std::vector<std::string> uuids = JsonStrings(run.out, "uuids");
    // The captured page's entries that are whole (no cut title, no citation-only entry).
    ASSERT_GE(uuids.size(), 1u) << run.out;
    EXPECT_LE(uuids.size(), 10u) << run.out;
    Outcome first = Bibliant({"show", "--json", uuids[0]});
    EXPECT_NE(first.out.find("\"Title\":\"Learning deep architectures for AI\""), std::string::npos)
        << first.out;
    for (const std::string& saved : uuids) {
        Outcome shown = Bibliant({"show", "--json", saved});
        EXPECT_EQ(shown.code, 0);
        EXPECT_NE(shown.out.find("\"folder\":\"Google Scholar ("), std::string::npos) << shown.out;
    }
    const std::vector<LoopbackRequest> requests = server.Requests();
    // At least the title search and the citing list were requested, with the title search first
    // and the citing list last.
    ASSERT_GE(requests.size(), 3u);
    EXPECT_NE(requests[0].query.find("allintitle:"), std::string::npos);
    EXPECT_NE(requests.back().query.find("cites=1290425714414184502"), std::string::npos);

    // Without --json: the lookup's completion text (the same results again in the same hour's
    // folder are discarded).
    Outcome plain = Bibliant({"online", "cited-by", "--quiet", "--range", "1-10", uuid});
    EXPECT_EQ(plain.code, 0) << plain.err;
    EXPECT_EQ(plain.out, "139 item(s) were found, 0 item(s) imported\n");

    // Scholar's results always start at the first one.
    Outcome locked = Bibliant({"online", "cited-by", "--quiet", "--range", "5-10", uuid});
    // A range that does not start at 1 is refused with code 1, not the usage code 2.
    EXPECT_EQ(locked.code, 1);
    EXPECT_EQ(locked.err, "bibliant: Google Scholar results always start at the first one: give "
                          "--range 1-10\n");

    // The captcha page instead of results: what the service answered and what to do.
    server.ServeFile("/scholar", CorpusDir("scholar") / "geomap_scholar_blocked.html",
                     "text/html; charset=UTF-8");
    Outcome blocked = Bibliant({"online", "cited-by", "--quiet", uuid});
    EXPECT_EQ(blocked.code, 1);
    EXPECT_NE(blocked.err.find("bibliant: Google Scholar answered with its page for automated "
                               "traffic"),
              std::string::npos)
        << blocked.err;
    // Even when blocked, the completion line is printed, with 0 found.
    EXPECT_EQ(blocked.out, "0 item(s) were found, 0 item(s) imported\n");
}

} // namespace
