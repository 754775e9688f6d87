// Bibliant - personal reference manager.
// The literature search dialog's logic and the E-utilities run of PubMed, PMC and OMIM,
// against a real HTTP server on 127.0.0.1 and a library in a temporary folder: the checks of
// Search, the settings, counts, ranges and batches, lookups, cancelling, the failures and
// refusals of the service, and the records stored field by field.
#include "import/ImportDialog.h"
#include "online/literature_search.h"
#include "online/pubmed_searchdlg.h"
#include "platform/config_store.h"
#include "platform/main_thread.h"
#include "platform/messages.h"
#include "platform/text_convert.h"
#include "store/CTitle.h"
#include "store/field_table.h"
#include "store/library_file.h"
#include "store/save_title.h"
#include "support/loopback_server.h"
#include "support/scripted_ui.h"
#include "support/test_support.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace vellox {
namespace {

using test::CorpusDir;
using test::IsolatedEnvironment;
using test::LoopbackAnswer;
using test::LoopbackRequest;
using test::LoopbackServer;
using test::QueryParam;
using test::TempDir;
using test::U16;
using test::Utf8;

// These are the two E-utilities paths the loopback server answers. Requests are told apart by path
// in RequestsFor and in the server's routes.
constexpr char kEsearch[] = "/entrez/eutils/esearch.fcgi";
constexpr char kEfetch[] = "/entrez/eutils/efetch.fcgi";
// The settings pass this address to the readers. Notes of every stored PubMed record begin with
// it.
constexpr char16_t kArticleAddress[] = u"https://pubmed.example/pubmed/";

// Splits a comma-separated id list. "" gives no entries and a trailing comma adds no empty one, so
// "1,2," gives two, while "1,,2" keeps an empty middle entry.
std::vector<std::string> SplitIds(const std::string& text) {
    std::vector<std::string> ids;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(',', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        ids.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return ids;
}

// This is the count-only answer with an empty IdList. Esearch sends it for any request carrying
// rettype=count.
std::string CountAnswer(long long count) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<!DOCTYPE eSearchResult>\n"
           "<eSearchResult><Count>" +
           std::to_string(count) +
           "</Count><RetMax>0</RetMax><RetStart>0</RetStart>\n"
           "<IdList/></eSearchResult>\n";
}

// esearch as NCBI answers it: the count, or the identifiers of results retstart to
// retstart+retmax-1 ("1000000" plus the result's number).
test::LoopbackServer::Handler Esearch(long long count) {
    return [count](const LoopbackRequest& request) {
        // A count request gets only the count. Every other request is read as an id batch from its
        // retstart and retmax parameters.
        if (request.query.find("rettype=count") != std::string::npos) {
            return LoopbackAnswer::Text(CountAnswer(count), "text/xml");
        }
        const long long start = std::stoll(QueryParam(request.query, "retstart"));
        const long long size = std::stoll(QueryParam(request.query, "retmax"));
        std::string body = "<?xml version=\"1.0\" ?>\n<eSearchResult><Count>" +
                           std::to_string(count) + "</Count><RetMax>" + std::to_string(size) +
                           "</RetMax><IdList>\n";
        // Ids stop at the count. With count 25, retstart 20 and retmax 10, the loop yields 1000020
        // to 1000024, five ids.
        for (long long i = start; i < std::min(count, start + size); ++i) {
            body += "\t\t<Id>" + std::to_string(1000000 + i) + "</Id>\n";
        }
        return LoopbackAnswer::Text(body + "\t</IdList></eSearchResult>\n", "text/xml");
    };
}

// A PubmedArticle of the identifier, as efetch writes them.
std::string PubmedArticle(const std::string& id) {
    // Each record is titled "Article <id>" with one author, year 2020 and volume 7. Tests identify
    // stored records by this title.
    return "<PubmedArticle><MedlineCitation Status=\"MEDLINE\"><PMID Version=\"1\">" + id +
           "</PMID>\n<Article PubModel=\"Print\"><Journal><JournalIssue><Volume>7</Volume>"
           "<PubDate><Year>2020</Year></PubDate></JournalIssue><Title>Journal of Tests</Title>"
           "</Journal>\n<ArticleTitle>Article " +
           id +
           "</ArticleTitle><AuthorList><Author><LastName>Tester</LastName><ForeName>Ann</ForeName>"
           "<Initials>A</Initials></Author></AuthorList>\n<PublicationTypeList><PublicationType>"
           "Journal Article</PublicationType></PublicationTypeList></Article></MedlineCitation>"
           "</PubmedArticle>\n";
}

// efetch: the records of exactly the identifiers asked for.
LoopbackAnswer PubmedRecords(const LoopbackRequest& request) {
    // The records follow the id parameter exactly and in its order. The stored titles therefore
    // show which ids each efetch asked for.
    std::string body =
        "<?xml version=\"1.0\" ?>\n<!DOCTYPE PubmedArticleSet>\n<PubmedArticleSet>\n";
    for (const std::string& id : SplitIds(QueryParam(request.query, "id"))) {
        body += PubmedArticle(id);
    }
    return LoopbackAnswer::Text(body + "</PubmedArticleSet>\n", "text/xml");
}

std::u16string Today() {
    // Today's local date as yyyy/mm/dd, the form of the dialog's maxDate and of the request's
    // maxdate.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[16];
    // strftime returns the count of characters it wrote, and that count sizes the string. The ten
    // characters fit in the 16-byte buffer.
    return FromUtf8(std::string(buffer, std::strftime(buffer, sizeof buffer, "%Y/%m/%d", &local)));
}

// The local time, taken just before and just after a run. The result folder's hour can then be
// matched even if the hour changes during the run.
std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// The reports of the library's titles meant for the log (the main window writes them there).
class LogRecorder : public LibraryTitlesObserver {
public:
    // Every report but LogLine is ignored. The two that return a value answer true.
    bool FolderLoaded(const std::u16string&) override { return true; }
    bool TitleAdded(int, TitleArrival) override { return true; }
    void TitleChanged(int, bool) override {}
    void TitleMoved(int) override {}
    void TitleRemoved(int) override {}
    void LoadingStateChanged(bool) override {}
    void TitlesLoaded(long) override {}
    // Keeps only lines marked for the log and drops the rest. lines then holds exactly what the
    // main window would write to its log.
    void LogLine(const std::u16string& text, bool toLog) override {
        if (toLog) {
            lines.push_back(text);
        }
    }
    std::vector<std::u16string> lines;
};

class EutilsSearchTest : public ::testing::Test {
protected:
    // Each test starts with a listening server, a new library file in the temporary folder, and an
    // empty files folder that the titles are reset to.
    void SetUp() override {
        ASSERT_TRUE(server.Listening());
        std::u16string error;
        ASSERT_TRUE(WriteLibraryFile(dir.path() / "Bib.library", error)) << Utf8(error);
        std::filesystem::create_directory(FilesRoot());
        titles.Reset(FilesRoot());
    }
    // The empty last component gives the path a trailing separator.
    std::filesystem::path FilesRoot() const { return dir.path() / "Bib.library.files" / ""; }

    // Every request goes to the loopback server. The e-mail and API key are the values the
    // request-shape tests expect in each query.
    OnlineSettings Settings() const {
        OnlineSettings settings;
        settings.eutilsUrl = U16(server.BaseUrl());
        settings.pubmedArticleUrl = kArticleAddress;
        settings.ncbiEmail = u"ann@example.org";
        // The rate NCBI allows with a key keeps the longer runs short.
        settings.ncbiApiKey = u"testkey";
        return settings;
    }

    std::unique_ptr<Cpubmed_searchdlg> Dialog(OnlineSettings settings) {
        auto dialog = std::make_unique<Cpubmed_searchdlg>(ui, loop, titles, std::move(settings));
        Cpubmed_searchdlg* d = dialog.get();
        // Records the status text on every state change but skips a repeat of the last one.
        // statuses is then the sequence of distinct texts as shown.
        dialog->onStateChanged = [this, d] {
            if (statuses.empty() || statuses.back() != d->StatusText()) {
                statuses.push_back(d->StatusText());
            }
        };
        // Counts close requests. Lookups ask to close when their run ends, while plain searches do
        // not.
        dialog->onCloseRequested = [this] { ++closeRequests; };
        return dialog;
    }
    std::unique_ptr<Cpubmed_searchdlg> Dialog() { return Dialog(Settings()); }

    // Types the query, presses Search and waits for the run to end.
    void Run(Cpubmed_searchdlg& dialog, std::u16string query, int database = kDatabasePubMed) {
        // Search returns false when a check refuses the query, and the assertion turns such a
        // refusal into a test failure.
        dialog.query = std::move(query);
        dialog.database = database;
        ASSERT_TRUE(dialog.Search());
        Wait(dialog);
    }
    void Wait(Cpubmed_searchdlg& dialog) {
        // WaitForSearch waits for the run's work. RunPending then lets the loop deliver whatever
        // the run posted, and only after both is the run over with the caption back to "&Hide".
        dialog.WaitForSearch();
        loop.RunPending();
        EXPECT_FALSE(dialog.IsRunning());
        EXPECT_EQ(dialog.CancelCaption(), u"&Hide");
    }

    // Message texts in UTF-8, so gtest can print them readably when a check fails.
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto& text : ui.Texts("message")) {
            out.push_back(Utf8(text));
        }
        return out;
    }
    // The library's titles in stored order, which follows the order the results were fetched.
    std::vector<const CTitle*> Saved() const {
        std::vector<const CTitle*> out;
        for (int i = 0; i < titles.Titles().GetCount(); ++i) {
            out.push_back(titles.Titles().GetAt(i));
        }
        return out;
    }
    // The requests the server received for one path, in arrival order.
    std::vector<LoopbackRequest> RequestsFor(const std::string& path) const {
        std::vector<LoopbackRequest> out;
        for (const LoopbackRequest& request : server.Requests()) {
            if (request.path == path) {
                out.push_back(request);
            }
        }
        return out;
    }
    bool SawStatus(std::u16string_view text) const {
        return std::find(statuses.begin(), statuses.end(), text) != statuses.end();
    }

    IsolatedEnvironment env;
    TempDir dir;
    ManualLoop loop;
    ScriptedUi ui;
    // titles is built from loop, so loop must be declared before it; members are initialised in
    // declaration order.
    LibraryTitles titles{loop};
    LoopbackServer server;
    std::vector<std::u16string> statuses;
    int closeRequests = 0;
};

// ---- The dialog's logic -------------------------------------------------------------------------

TEST_F(EutilsSearchTest, SearchChecksStopBeforeAnyRequestWithTheirTexts) {
    // Each case is a query the dialog refuses before any request is made. told is matched against
    // the start of the message box. addedToRecent says whether the query reached the recent list
    // despite the refusal.
    struct Case {
        const char16_t* query;
        int database;
        int sort;
        std::u16string told; // the message, or its start
        bool addedToRecent;
    } cases[] = {
        {u"", kDatabasePubMed, kSortAsIs,
         u"Please enter the search terms you would like to look for.", false},
        {u"   ", kDatabasePubMed, kSortAsIs,
         u"Please enter the search terms you would like to look for.", false},
        {u"ischemia", kDatabasePmc, kSortAuthor,
         u"The PubMed Central (PMC) database does not allow sorting of the results by author "
         u"name.",
         true},
        // A field the search table does not know: the parser's own message.
        {u"smith[xyz]", kDatabasePubMed, kSortAsIs,
         u"'xyz' is not a field name you can search on\n\n", true},
        // A field the search table knows but the databases do not search on, named by its
        // tag or by its name (which the parser turns into the tag).
        {u"ischemia[ed] and stroke", kDatabasePubMed, kSortAsIs,
         u"'ed' is not a field you can search on with PubMed\n\nFields you can use "
         u"include:\nAny Field [all]\nAuthors [au]\n",
         true},
        {u"smith[Editors]", kDatabaseOmim, kSortAsIs,
         u"'ed' is not a field you can search on with OMIM\u2122 \u00A9Johns Hopkins "
         u"University\n\nFields you can use include:\nAny Field [all]\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.query));
        // Events are cleared for each case, so exactly one message belongs to it.
        ui.ClearEvents();
        auto dialog = Dialog();
        dialog->Open();
        dialog->query = c.query;
        dialog->database = c.database;
        dialog->sort = c.sort;
        EXPECT_FALSE(dialog->Search());
        EXPECT_FALSE(dialog->IsRunning());
        const std::vector<std::u16string> told = ui.Texts("message");
        ASSERT_EQ(told.size(), 1u);
        // Only the prefix is compared, so the field lists that follow may grow without breaking
        // the test.
        EXPECT_EQ(Utf8(told[0].substr(0, c.told.size())), Utf8(c.told));
        // Empty or blank queries never enter the recent list. The other refused queries are added
        // before their check fails.
        EXPECT_EQ(!dialog->RecentQueries().empty() && dialog->RecentQueries()[0] == c.query,
                  c.addedToRecent);
    }
    // The field list names every field the database searches on.
    const std::u16string last = ui.Texts("message").back();
    EXPECT_TRUE(last.ends_with(u"\nAbstract [abstract]")) << Utf8(last);
    // None of the refusals sent anything to the server.
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(EutilsSearchTest, OpenReadsTheSettingsAndCloseWritesThemBack) {
    // Recent queries are read up to the first one missing.
    WriteConfigValue(kOnlineSettingsKey, u"ST_0", u"stroke risk");
    WriteConfigValue(kOnlineSettingsKey, u"ST_1", u"ischemia[ti]");
    WriteConfigValue(kOnlineSettingsKey, u"ST_3", u"never read");
    // DB_ID and SB_ID are read as whole numbers, with surrounding spaces and leading zeros
    // allowed. "x", "-1", "2x" and out-of-range values such as database 5 or sort 4 fall back to
    // PubMed and sort 0.
    struct Case {
        const char16_t* databaseValue;
        const char16_t* sortValue;
        int database;
        int sort;
    } cases[] = {
        {u"2", u"3", kDatabaseOmim, 3},    {u"4", u"1", kDatabasePlos, kSortAuthor},
        {u"5", u"4", kDatabasePubMed, 0},  {u"x", u"-1", kDatabasePubMed, 0},
        {u"", u" 2 ", kDatabasePubMed, 2}, {u"03", u"2x", kDatabaseScholar, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.databaseValue));
        WriteConfigValue(kOnlineSettingsKey, u"DB_ID", c.databaseValue);
        WriteConfigValue(kOnlineSettingsKey, u"SB_ID", c.sortValue);
        auto dialog = Dialog();
        dialog->Open();
        EXPECT_EQ(dialog->database, c.database);
        EXPECT_EQ(dialog->sort, c.sort);
        EXPECT_EQ(dialog->RecentQueries(),
                  (std::vector<std::u16string>{u"stroke risk", u"ischemia[ti]"}));
        // Each Open resets the dates to the range from 1900/01/01 to today.
        EXPECT_EQ(dialog->minDate, u"1900/01/01");
        EXPECT_EQ(dialog->maxDate, Today());
        // The examples shown follow the database just read.
        EXPECT_EQ(dialog->ExamplesText(), OnlineDatabaseAt(c.database).examples);
    }

    // Ten recent queries at most, the newest first; one already listed stays where it is.
    for (int i = 0; i < 10; ++i) {
        // Ten stored queries fill the recent list to its limit.
        WriteConfigValue(kOnlineSettingsKey, u"ST_" + FromNumber(i), u"query " + FromNumber(i));
    }
    {
        auto dialog = Dialog();
        dialog->Open();
        ASSERT_EQ(dialog->RecentQueries().size(), 10u);
        // PMC refuses the author sort after the query went into the list, before any request.
        dialog->database = kDatabasePmc;
        dialog->sort = kSortAuthor;
        // "query 4" is already listed, so it keeps its place and "query 0" stays first.
        dialog->query = u"query 4";
        EXPECT_FALSE(dialog->Search());
        EXPECT_EQ(dialog->RecentQueries()[0], u"query 0");
        dialog->query = u"heart failure";
        // A new query goes to the front and pushes out the oldest, "query 9", leaving "query 8"
        // last.
        EXPECT_FALSE(dialog->Search());
        ASSERT_EQ(dialog->RecentQueries().size(), 10u);
        EXPECT_EQ(dialog->RecentQueries()[0], u"heart failure");
        EXPECT_EQ(dialog->RecentQueries()[9], u"query 8");
        dialog->database = kDatabasePlos;
        dialog->sort = 3;
        EXPECT_TRUE(dialog->Cancel()); // idle: the settings are saved and the dialog may close
        // Close writes the recent queries back as ST_0 to ST_9, and the database and sort as
        // numbers.
        dialog->Close();
    }
    std::u16string value;
    ASSERT_TRUE(ReadConfigValue(kOnlineSettingsKey, u"ST_0", value));
    EXPECT_EQ(value, u"heart failure");
    ASSERT_TRUE(ReadConfigValue(kOnlineSettingsKey, u"ST_9", value));
    EXPECT_EQ(value, u"query 8");
    // There is no ST_10, because the stored list is capped at ten entries.
    EXPECT_FALSE(ReadConfigValue(kOnlineSettingsKey, u"ST_10", value));
    ASSERT_TRUE(ReadConfigValue(kOnlineSettingsKey, u"DB_ID", value));
    EXPECT_EQ(value, u"4");
    ASSERT_TRUE(ReadConfigValue(kOnlineSettingsKey, u"SB_ID", value));
    EXPECT_EQ(value, u"3");
    auto reopened = Dialog();
    reopened->Open();
    EXPECT_EQ(reopened->database, kDatabasePlos);
    EXPECT_EQ(reopened->RecentQueries().front(), u"heart failure");
    // Opening, refusing and closing never touched the server.
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(EutilsSearchTest, TheScholarFlagAndAnInitialQueryChooseTheDatabase) {
    WriteConfigValue(kOnlineSettingsKey, u"DB_ID", u"2");
    {
        auto dialog = Dialog();
        LiteratureSearchRequest request;
        // The flag set here picks kDatabaseScholar over the stored DB_ID of 2.
        request.googleScholar = true;
        dialog->Open(request);
        EXPECT_EQ(dialog->database, kDatabaseScholar);
        EXPECT_FALSE(dialog->IsRunning()); // no query: nothing starts
    }
    server.ServeWith(kEsearch, Esearch(0));
    {
        auto dialog = Dialog();
        // A request that carries a query starts the run inside Open and uses PubMed, ignoring the
        // stored DB_ID.
        dialog->Open({u"ischemia", u"", false, false});
        EXPECT_EQ(dialog->database, kDatabasePubMed);
        EXPECT_EQ(dialog->query, u"ischemia");
        EXPECT_TRUE(dialog->IsRunning()); // started at once
        Wait(*dialog);
        // A lookup that finds nothing says so only on the status line, and closes.
        EXPECT_TRUE(ui.Texts("message").empty());
        EXPECT_EQ(dialog->StatusText(), u"0 item(s) were found, 0 item(s) imported");
        EXPECT_EQ(closeRequests, 1);
        dialog->Close();
    }
    // A dialog opened with a query leaves the stored database alone.
    std::u16string value;
    ASSERT_TRUE(ReadConfigValue(kOnlineSettingsKey, u"DB_ID", value));
    EXPECT_EQ(value, u"2");
}

// ---- The E-utilities run ------------------------------------------------------------------------

TEST_F(EutilsSearchTest, ARangeOfAThousandFetchesTheFirst150InBatchesOfTen) {
    server.ServeWith(kEsearch, Esearch(1000));
    server.ServeWith(kEfetch, PubmedRecords);
    // The range chooser is answered with results 0 to 999, all thousand. Only the first 150 are
    // fetched, as checked below.
    ui.PushRange(std::make_pair(0LL, 999LL));
    auto dialog = Dialog();
    dialog->Open();
    const std::tm before = LocalNow();
    Run(*dialog, u"ischemia[ti]");
    const std::tm after = LocalNow();

    EXPECT_EQ(ui.Texts("range"), std::vector<std::u16string>{u"1000 results returned.\nClick OK to "
                                                             u"continue"});
    EXPECT_TRUE(ui.Texts("message").empty()) << Messages().front();
    // The count request, exactly; the typed field tag reaches NCBI as the database's own.
    const std::vector<LoopbackRequest> searches = RequestsFor(kEsearch);
    // One esearch request asks for the count. Each of the 15 efetches has one before it asking for
    // that batch of ten ids, so there are 16 in all.
    ASSERT_EQ(searches.size(), 16u);
    // The parameters come in a fixed order. "[ti]" typed by the user is sent as the database's
    // "[title]", percent-encoded, and the "@" of the e-mail is sent as "%40".
    EXPECT_EQ(searches[0].target,
              std::string(kEsearch) +
                  "?&tool=BIBLIANT_VELLOX&email=ann%40example.org&api_key="
                  "testkey&db=pubmed&rettype=count&mindate=1900/01/01&maxdate=" +
                  Utf8(Today()) + "&term=ischemia%5Btitle%5D");
    const std::vector<LoopbackRequest> fetches = RequestsFor(kEfetch);
    ASSERT_EQ(fetches.size(), 15u);
    for (size_t i = 0; i < 15; ++i) {
        // Id request i asks for results 10*i to 10*i+9 through retstart and retmax, with no
        // rettype. For example, i = 3 has retstart 30, and its efetch starts at id 1000030.
        const std::string& ids = searches[i + 1].query;
        EXPECT_EQ(QueryParam(ids, "retstart"), std::to_string(10 * i));
        EXPECT_EQ(QueryParam(ids, "retmax"), "10");
        EXPECT_EQ(QueryParam(ids, "rettype"), "");
        EXPECT_EQ(QueryParam(ids, "term"), "ischemia%5Btitle%5D");
        const std::string& fetch = fetches[i].query;
        EXPECT_EQ(SplitIds(QueryParam(fetch, "id")).size(), 10u);
        EXPECT_EQ(SplitIds(QueryParam(fetch, "id")).front(), std::to_string(1000000 + 10 * i));
        EXPECT_NE(fetch.find("&db=pubmed&id="), std::string::npos) << fetch;
        // efetch lists the ids explicitly. It always asks retstart 0 and retmax 10 with the
        // abstract rettype.
        EXPECT_TRUE(fetch.ends_with("&retstart=0&retmax=10&retmode=xml&rettype=abstract")) << fetch;
        EXPECT_TRUE(fetch.starts_with("&tool=BIBLIANT_VELLOX&email=ann%40example.org&api_key="
                                      "testkey&db=pubmed"))
            << fetch;
    }

    // Every result is stored, in a folder of the search's hour, with the colour of new titles.
    const std::vector<const CTitle*> saved = Saved();
    ASSERT_EQ(saved.size(), 150u);
    EXPECT_EQ(saved.front()->GetField(u"Title"), u"Article 1000000");
    EXPECT_EQ(saved.back()->GetField(u"Title"), u"Article 1000149");
    const std::u16string folder = saved.front()->Folder();
    // The folder name carries the hour of the search, so it must match the hour taken before or
    // after the run.
    EXPECT_TRUE(folder == ResultFolder(OnlineDatabaseAt(kDatabasePubMed), before) ||
                folder == ResultFolder(OnlineDatabaseAt(kDatabasePubMed), after))
        << Utf8(folder);
    EXPECT_TRUE(folder.starts_with(u"PubMed (") && folder.ends_with(u"h)\\")) << Utf8(folder);
    for (const CTitle* title : saved) {
        // Every new title gets colour 0xC0C0C0 and the same result folder.
        EXPECT_EQ(title->Colour(), 0xC0C0C0u);
        EXPECT_EQ(title->Folder(), folder);
    }
    EXPECT_EQ(dialog->StatusText(), u"150 item(s) imported");
    EXPECT_EQ(dialog->Result(), 150);
    EXPECT_EQ(dialog->LastCounts().reported, 1000);
    EXPECT_EQ(closeRequests, 0); // not a lookup: the dialog stays open

    // The status texts come in their order.
    const std::vector<std::u16string> expected = {
        u"Establishing connection",
        u"Initiating communication with PubMed",
        u"Preparing to acquire the search results",
        u"Getting result 2 of 1000",
        u"Getting result 150 of 1000",
        u"150 item(s) imported",
    };
    // Each expected text must appear after the one before it. Other statuses may come in between.
    auto at = statuses.begin();
    for (const std::u16string& text : expected) {
        at = std::find(at, statuses.end(), text);
        EXPECT_NE(at, statuses.end()) << "missing or out of order: " << Utf8(text);
    }
    // The line never counts past the results asked for.
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), u"Getting result 151 of 1000"), 0);
}

TEST_F(EutilsSearchTest, ZeroResultsAreToldAndNothingMoreIsAsked) {
    server.ServeWith(kEsearch, Esearch(0));
    auto dialog = Dialog();
    dialog->Open();
    Run(*dialog, u"no such thing");
    // With zero results the run ends after the count request. There is no range prompt and no
    // efetch.
    EXPECT_EQ(Messages(), std::vector<std::string>{"0 results were returned for this query"});
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_TRUE(ui.Texts("range").empty());
    EXPECT_EQ(dialog->StatusText(), u"0 item(s) imported");
    EXPECT_EQ(dialog->Result(), 0);
}

TEST_F(EutilsSearchTest, WithoutAContactAddressTheFirstSearchOfTheRunSaysWhereToSetIt) {
    server.ServeWith(kEsearch, Esearch(0));
    LogRecorder log;
    titles.SetObserver(&log);
    // The notice is shown once per program run. Resetting it first lets this test see it whatever
    // ran earlier.
    detail::ResetNcbiContactNotice();
    OnlineSettings anonymous = Settings();
    // Without an e-mail, the requests carry an empty email parameter.
    anonymous.ncbiEmail.clear();
    {
        auto dialog = Dialog(anonymous);
        dialog->Open();
        Run(*dialog, u"stroke");
        ASSERT_EQ(log.lines.size(), 1u);
        // The notice goes to the log as a single line, not into a message box.
        EXPECT_EQ(log.lines[0], text::kNcbiContactNotice);
        EXPECT_NE(log.lines[0].find(u"Online Settings"), std::u16string::npos);
        EXPECT_NE(log.lines[0].find(u"NCBI_EMAIL"), std::u16string::npos);
        EXPECT_TRUE(QueryParam(server.Requests().back().query, "email").empty());
        // The search itself went on as ever, and no box interrupted it.
        EXPECT_EQ(Messages(), std::vector<std::string>{"0 results were returned for this query"});
        // A second search in the same dialog adds no second notice.
        Run(*dialog, u"ischemia");
    }
    // Once per run of the program, not once per dialog.
    auto another = Dialog(anonymous);
    another->Open();
    Run(*another, u"heart failure", kDatabasePmc);
    // Each of the three runs found zero results, so each made only its count request.
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(server.RequestCount(), 3u);

    // With an address there is nothing to say.
    detail::ResetNcbiContactNotice();
    auto identified = Dialog();
    identified->Open();
    Run(*identified, u"stroke");
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(QueryParam(server.Requests().back().query, "email"), "ann%40example.org");
    // The observer is detached before log goes out of scope at the end of the test.
    titles.SetObserver(nullptr);
}

TEST_F(EutilsSearchTest, LeavingTheRangeChooserEndsTheRun) {
    server.ServeWith(kEsearch, Esearch(12));
    // nullopt stands for leaving the range chooser without choosing a range.
    ui.PushRange(std::nullopt);
    auto dialog = Dialog();
    dialog->Open();
    Run(*dialog, u"stroke");
    EXPECT_EQ(ui.Texts("range").size(), 1u);
    // Only the count request was made.
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_TRUE(Saved().empty());
    EXPECT_EQ(dialog->StatusText(), u"0 item(s) imported");
}

TEST_F(EutilsSearchTest, ALookupWithoutAPdfTakesTheFirstTenAndCloses) {
    server.ServeWith(kEsearch, Esearch(25));
    server.ServeWith(kEfetch, PubmedRecords);
    auto dialog = Dialog();
    // This lookup has a query and no PDF path. It shows no range prompt, fetches the first ten of
    // the 25 results in one efetch, and then asks to close.
    dialog->Open({u"heart failure", u"", false, false});
    Wait(*dialog);
    EXPECT_TRUE(ui.Texts("range").empty());
    ASSERT_EQ(RequestsFor(kEfetch).size(), 1u);
    EXPECT_EQ(SplitIds(QueryParam(RequestsFor(kEfetch)[0].query, "id")).size(), 10u);
    EXPECT_EQ(Saved().size(), 10u);
    EXPECT_EQ(dialog->StatusText(), u"25 item(s) were found, 10 item(s) imported");
    // For a lookup, Result is the number found, 25, while after the plain search above it was the
    // number stored.
    EXPECT_EQ(dialog->Result(), 25);
    EXPECT_EQ(closeRequests, 1);
    EXPECT_EQ(dialog->RecentQueries(), std::vector<std::u16string>{u"heart failure"});
    // A run of plain words is one phrase; its space is sent as "+".
    EXPECT_EQ(QueryParam(RequestsFor(kEsearch)[0].query, "term"), "heart+failure");
}

TEST_F(EutilsSearchTest, APdfLookupWithExactlyOneResultStoresItWithThePdf) {
    const std::filesystem::path pdf =
        dir.path() / "papers" / "smith &amp; jones 2001.pdf"; // "&amp;" is part of the name
    std::filesystem::create_directories(pdf.parent_path());
    test::WriteFile(pdf, "%PDF-1.4\n%%EOF\n");
    server.ServeWith(kEsearch, Esearch(1));
    server.ServeWith(kEfetch, PubmedRecords);
    auto dialog = Dialog();
    // The second member is the PDF path. It is stored in the title's PDF field, and the result
    // folder is derived from the PDF's location.
    dialog->Open({u"Smith cryopreservation", U16(pdf.string()), false, false});
    Wait(*dialog);
    const std::vector<const CTitle*> saved = Saved();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]->GetField(u"Title"), u"Article 1000000");
    EXPECT_EQ(saved[0]->GetField(field::kPdf), U16(pdf.string()));
    EXPECT_EQ(saved[0]->Folder(), PdfResultFolder(U16(pdf.string())));
    EXPECT_TRUE(saved[0]->Folder().ends_with(u"\\papers\\")) << Utf8(saved[0]->Folder());
    EXPECT_EQ(saved[0]->Colour(), 0xC0C0C0u);
    EXPECT_EQ(dialog->StatusText(), u"1 item(s) were found, 1 item(s) imported");
    EXPECT_EQ(dialog->Result(), 1);
    EXPECT_EQ(closeRequests, 1);
    EXPECT_TRUE(dialog->RecentQueries().empty()); // a PDF's query is not kept
    EXPECT_TRUE(ui.Texts("message").empty());
}

TEST_F(EutilsSearchTest, APdfLookupWithTwoResultsStoresNothing) {
    // A PDF lookup with two results fetches nothing: the count request is the only one made.
    server.ServeWith(kEsearch, Esearch(2));
    server.ServeWith(kEfetch, PubmedRecords);
    auto dialog = Dialog();
    dialog->Open({u"Smith", (dir.path() / "x.pdf").u16string(), false, false});
    Wait(*dialog);
    EXPECT_TRUE(Saved().empty());
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(dialog->StatusText(), u"2 item(s) were found, 0 item(s) imported");
    EXPECT_EQ(dialog->Result(), 2);
    EXPECT_EQ(closeRequests, 1);
    EXPECT_TRUE(ui.Texts("message").empty());
}

TEST_F(EutilsSearchTest, CancellingMidAnswerKeepsWhatWasStoredAndSaysHowMany) {
    server.ServeWith(kEsearch, Esearch(40));
    server.ServeWith(kEfetch, [](const LoopbackRequest& request) {
        LoopbackAnswer answer = PubmedRecords(request);
        // The first batch's id list begins with "1000000,", so it is served at once. Later batches
        // trickle in, so the cancel lands in the middle of the second.
        if (QueryParam(request.query, "id").starts_with("1000000,")) {
            return answer;
        }
        // Later batches trickle in: 20 bytes every 50 ms.
        return std::move(answer).Slowly(20, std::chrono::milliseconds(50));
    });
    // Results 0 to 39 make four batches of ten.
    ui.PushRange(std::make_pair(0LL, 39LL));
    auto dialog = Dialog();
    dialog->Open();
    dialog->query = u"stroke";
    ASSERT_TRUE(dialog->Search());
    // While a run is going, the button reads Cancel and Search is disabled.
    EXPECT_EQ(dialog->CancelCaption(), u"Cancel");
    EXPECT_FALSE(dialog->SearchEnabled());
    // Waits until the second efetch has begun, giving up after 20 seconds.
    ASSERT_TRUE(
        loop.RunUntil([&] { return server.RequestCount(kEfetch) >= 2; }, std::chrono::seconds(20)));
    // The confirmation box that Cancel shows will be answered OK.
    ui.PushAnswer(Answer::Ok);
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_FALSE(dialog->Cancel()); // the run stops; the dialog stays
    EXPECT_EQ(ui.Texts("okcancel"),
              std::vector<std::u16string>{u"Press OK to cancel importing references."});
    Wait(*dialog);
    // The slow answer alone would take seconds; the run stopped at the next character.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(3));
    // The cancel came before a third batch was asked for.
    EXPECT_EQ(server.RequestCount(kEfetch), 2u);
    const size_t saved = Saved().size();
    // Ten titles come from the first batch, plus fewer than ten from the second, which was cut off
    // mid-answer.
    EXPECT_GE(saved, 10u);
    EXPECT_LT(saved, 20u);
    // The message gives the number of titles that were stored.
    EXPECT_EQ(Messages(), std::vector<std::string>{"The number of titles successfully imported "
                                                   "were\n" +
                                                   std::to_string(saved)});
    EXPECT_EQ(Utf8(dialog->StatusText()), std::to_string(saved) + " item(s) imported");
}

TEST_F(EutilsSearchTest, CancelWhileRunningCanBeTakenBack) {
    server.ServeWith(kEsearch, [](const LoopbackRequest&) {
        // The count answer is sent slowly, so the run is still reading it when Cancel is pressed.
        return LoopbackAnswer::Text(CountAnswer(0), "text/xml")
            .Slowly(10, std::chrono::milliseconds(20));
    });
    auto dialog = Dialog();
    dialog->Open();
    dialog->query = u"stroke";
    ASSERT_TRUE(dialog->Search());
    EXPECT_FALSE(dialog->Search()); // running: nothing happens
    // The confirmation box will be answered Cancel, so the run goes on.
    ui.PushAnswer(Answer::Cancel);
    EXPECT_FALSE(dialog->Cancel());
    Wait(*dialog);
    // Not cancelled: the run read the whole answer.
    EXPECT_EQ(Messages(), std::vector<std::string>{"0 results were returned for this query"});
}

TEST_F(EutilsSearchTest, HttpFailuresEndTheRunWithTheirMessages) {
    struct Case {
        const char* failing;
        std::string firstLine;
    } cases[] = {
        {kEsearch, "Could not communicate with the PubMed database"},
        {kEfetch, "There was an error retrieving the search results"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        // Each case has a server of its own with both routes set. The failing path is then
        // answered with status 500.
        LoopbackServer failing;
        failing.ServeWith(kEsearch, Esearch(3));
        failing.ServeWith(kEfetch, PubmedRecords);
        failing.Serve(c.failing, LoopbackAnswer::Status(500));
        ui.ClearEvents();
        // The range chooser appears only after a successful count, so it is prepared only for the
        // efetch case.
        if (c.failing == std::string(kEfetch)) {
            ui.PushRange(std::make_pair(0LL, 2LL));
        }
        OnlineSettings settings = Settings();
        settings.eutilsUrl = U16(failing.BaseUrl());
        auto dialog = Dialog(settings);
        dialog->Open();
        Run(*dialog, u"stroke");
        ASSERT_EQ(Messages().size(), 1u);
        // The first line names the step that failed, and the second gives the HTTP status.
        EXPECT_EQ(Messages()[0], c.firstLine +
                                     "\nThe server answered with HTTP status 500 Internal Server "
                                     "Error.");
        EXPECT_TRUE(Saved().empty());
        EXPECT_EQ(dialog->StatusText(), u"0 item(s) imported");
    }
}

// A service that goes silent fails the run after the stall timeout with a message that names
// it, in the place of the transfer library's own: before its count, or in the middle of the
// records, where what came before the silence is kept.
TEST_F(EutilsSearchTest, AServiceThatStopsAnsweringEndsTheRunWithItsName) {
    const std::string records = test::ReadFile(CorpusDir("ncbi") / "biopython_efetch_pubmed2.xml");
    // This is the offset of the second record's PMID. Stopping 200 bytes past it leaves the first
    // record complete and the second begun.
    const size_t second = records.find("<PMID Version=\"1\">11700088");
    ASSERT_NE(second, std::string::npos);
    const std::string stalled = "The service 127.0.0.1 stopped answering for 1 second.";
    struct Case {
        const char* silent;
        std::string message;
        size_t saved;
    } cases[] = {
        {kEsearch, "Could not communicate with the PubMed database\n" + stalled, 0},
        {kEfetch,
         "There was an error retrieving the search results\nThere was a file access error.\n" +
             stalled,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.silent);
        LoopbackServer silent;
        silent.ServeWith(kEsearch, Esearch(2));
        // The efetch answer stops sending at that point without closing the connection.
        silent.Serve(kEfetch, LoopbackAnswer::Text(records, "text/xml").StallAfter(second + 200));
        if (c.silent == std::string(kEsearch)) {
            // In the esearch case, the count request is never answered at all.
            silent.Serve(kEsearch, LoopbackAnswer::Silent());
        } else {
            ui.PushRange(std::make_pair(0LL, 1LL));
        }
        ui.ClearEvents();
        OnlineSettings settings = Settings();
        settings.eutilsUrl = U16(silent.BaseUrl());
        // A one-second stall timeout keeps the test short, and the message names it as "1 second".
        settings.stallTimeout = std::chrono::seconds(1);
        auto dialog = Dialog(settings);
        dialog->Open();
        // Titles from earlier cases stay in the library, so only those added by this run are
        // counted.
        const size_t before = Saved().size();
        Run(*dialog, u"stroke");
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0], c.message);
        EXPECT_EQ(Saved().size() - before, c.saved);
    }
}

TEST_F(EutilsSearchTest, ATooManyRequestsAnswerIsAskedAgainOnce) {
    server.ServeWith(kEsearch, Esearch(3));
    server.ServeWith(kEfetch, PubmedRecords);
    // Only requests containing "rettype=count" get this sequence: first a 429 with Retry-After of
    // one second, then the count. The id requests still go to Esearch.
    server.ServeSequence(kEsearch,
                         {LoopbackAnswer::Status(429).WithHeader("Retry-After", "1"),
                          LoopbackAnswer::Text(CountAnswer(3), "text/xml")},
                         {"rettype=count"});
    ui.PushRange(std::make_pair(0LL, 2LL));
    auto dialog = Dialog();
    dialog->Open();
    Run(*dialog, u"stroke");
    EXPECT_TRUE(ui.Texts("message").empty()) << Messages().front();
    EXPECT_EQ(Saved().size(), 3u);
    ASSERT_GE(RequestsFor(kEsearch).size(), 2u);
    // The retry repeats exactly the same target.
    EXPECT_EQ(RequestsFor(kEsearch)[0].target, RequestsFor(kEsearch)[1].target);
}

TEST_F(EutilsSearchTest, ATooManyRequestsAnswerThatStaysSaysToTryAgainInAMinute) {
    // Every esearch is answered 429, so after its one retry the run gives up.
    server.Serve(kEsearch, LoopbackAnswer::Status(429).WithHeader("Retry-After", "1"));
    auto dialog = Dialog();
    dialog->Open();
    Run(*dialog, u"stroke");
    EXPECT_EQ(server.RequestCount(), 2u); // the one retry
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0],
              "Could not communicate with the PubMed database\nThe server answered with HTTP "
              "status 429 Too Many Requests.\n\n" +
                  Utf8(text::kOnlineNcbiTooManyRequests));
    EXPECT_NE(Messages()[0].find("try again in a minute"), std::string::npos);
}

TEST_F(EutilsSearchTest, AnErrorAnswerSaysWhatNcbiAnswered) {
    // The captured error answer is served for every esearch request.
    server.ServeFile(kEsearch, CorpusDir("ncbi") / "eutilsjson_esearch.baderror.xml", "text/xml");
    auto dialog = Dialog();
    dialog->Open();
    Run(*dialog, u"stroke");
    // The message quotes the text of NCBI's error and asks the user to check the terms.
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "The PubMed database refused the search and answered: Invalid db "
                              "name specified: fleegle\n\nPlease check the search terms and try "
                              "again later."});
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(dialog->StatusText(), u"0 item(s) imported");
}

TEST_F(EutilsSearchTest, AnErrorAnswerToEfetchEndsTheRunToo) {
    server.ServeWith(kEsearch, Esearch(2));
    // efetch answers with an ERROR element and no records, which ends the run like a refused
    // search.
    server.Serve(kEfetch, LoopbackAnswer::Text("<?xml version=\"1.0\" ?>\n<eFetchResult>\n\t<ERROR>"
                                               "Empty id list - nothing todo</ERROR>\n"
                                               "</eFetchResult>\n",
                                               "text/xml"));
    ui.PushRange(std::make_pair(0LL, 1LL));
    auto dialog = Dialog();
    dialog->Open();
    Run(*dialog, u"stroke");
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "The PubMed database refused the search and answered: Empty id "
                              "list - nothing todo\n\nPlease check the search terms and try "
                              "again later."});
    EXPECT_TRUE(Saved().empty());
}

TEST_F(EutilsSearchTest, ANameThatDoesNotResolveAsksForAConnection) {
    OnlineSettings settings = Settings();
    // A name under .invalid never resolves, so the failure comes before any connection is made.
    settings.eutilsUrl = u"http://nonexistent.invalid";
    auto dialog = Dialog(settings);
    dialog->Open();
    Run(*dialog, u"stroke");
    ASSERT_EQ(Messages().size(), 1u);
    const std::string told = Messages()[0];
    EXPECT_TRUE(told.starts_with("Could not communicate with the PubMed database\n")) << told;
    EXPECT_TRUE(told.ends_with("\nPlease make sure that you have an active internet connection."))
        << told;
    EXPECT_EQ(dialog->StatusText(), u"0 item(s) imported");
}

TEST_F(EutilsSearchTest, AnAnswerCutShortStoresTheRecordsBeforeTheBreak) {
    const std::string records = test::ReadFile(CorpusDir("ncbi") / "biopython_efetch_pubmed2.xml");
    const size_t second = records.find("<PMID Version=\"1\">11700088");
    ASSERT_NE(second, std::string::npos);
    server.ServeWith(kEsearch, Esearch(2));
    // Unlike the stall case, the answer closes at the cut, which gives the file access error at
    // once.
    server.Serve(kEfetch, LoopbackAnswer::Text(records, "text/xml").CutShortAfter(second + 200));
    ui.PushRange(std::make_pair(0LL, 1LL));
    auto dialog = Dialog();
    dialog->Open();
    Run(*dialog, u"stroke");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(Messages()[0].starts_with(
        "There was an error retrieving the search results\nThere was a file access error.\n"))
        << Messages()[0];
    // The first record was complete when the second began; the broken one is not stored.
    const std::vector<const CTitle*> saved = Saved();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(
        saved[0]->GetField(u"Notes").starts_with(u"https://pubmed.example/pubmed/11748933"));
    EXPECT_EQ(dialog->StatusText(), u"1 item(s) imported");
}

TEST_F(EutilsSearchTest, PubmedRecordsAreStoredFieldByField) {
    // A fixed esearch answer with two real ids. The efetch file is served only to a query
    // containing "id=11748933,11700088&", so the ids must be sent in this order.
    server.Serve(kEsearch,
                 LoopbackAnswer::Text("<eSearchResult><Count>2</Count><IdList><Id>11748933</Id>"
                                      "<Id>11700088</Id></IdList></eSearchResult>",
                                      "text/xml"));
    server.ServeFile(kEfetch, CorpusDir("ncbi") / "biopython_efetch_pubmed2.xml", "text/xml",
                     {"id=11748933,11700088&"});
    ui.PushRange(std::make_pair(0LL, 1LL));
    auto dialog = Dialog();
    dialog->Open();
    Run(*dialog, u"cryopreservation");
    EXPECT_TRUE(ui.Texts("message").empty()) << Messages().front();
    const std::vector<const CTitle*> saved = Saved();
    ASSERT_EQ(saved.size(), 2u);
    const CTitle& first = *saved[0];
    EXPECT_EQ(first.GetTypeName(), u"Journal Article");
    EXPECT_EQ(Utf8(first.GetField(u"Title")),
              "Is cryopreservation a homogeneous process? Ultrastructure and motility of "
              "untreated, prefreezing, and postthawed spermatozoa of Diplodus puntazzo (Cetti).");
    EXPECT_EQ(Utf8(first.GetField(u"Authors")),
              "Taddei, A. R.\nBarbato, F.\nAbelli, L.\nCanese, S.\nMoretti, F.\nRana, K. J.\n"
              "Fausto, A. M.\nMazzini, M.");
    EXPECT_EQ(first.GetField(u"Journal"), u"Cryobiology");
    EXPECT_EQ(first.GetField(u"Year"), u"2001");
    EXPECT_EQ(first.GetField(u"Volume"), u"42");
    EXPECT_EQ(first.GetField(u"Issue"), u"4");
    EXPECT_EQ(first.GetField(u"Pages"), u"244-255");
    EXPECT_EQ(first.GetField(u"ISSN"), u"0011-2240");
    EXPECT_TRUE(first.GetField(u"Notes").starts_with(u"https://pubmed.example/pubmed/11748933"));
    EXPECT_EQ(Utf8(first.GetField(u"Correspondence Address/Affiliations")),
              "Dipartimento di Scienze Ambientali, Universit\xC3\xA0 degli Studi della Tuscia, "
              "01100 Viterbo, Italy.");
    EXPECT_TRUE(first.GetField(u"Abstract").starts_with(u"This study subdivides"));
    EXPECT_EQ(first.Colour(), 0xC0C0C0u);
    EXPECT_TRUE(first.Folder().starts_with(u"PubMed (")) << Utf8(first.Folder());
    // Each stored title gets a uuid.
    EXPECT_FALSE(first.Uuid().empty());
    const CTitle& second = *saved[1];
    EXPECT_EQ(second.GetField(u"Journal Abbreviation"), u"J Magn Reson");
    EXPECT_EQ(Utf8(second.GetField(u"Title")),
              "Proton MRI of (13)C distribution by J and chemical shift editing.");
    // The progress line reached the second of the two results.
    EXPECT_TRUE(SawStatus(u"Getting result 2 of 2"));
}

TEST_F(EutilsSearchTest, TodaysPubmedAnswerKeepsEveryAuthorsAffiliation) {
    server.Serve(kEsearch, LoopbackAnswer::Text("<eSearchResult><Count>1</Count><IdList><Id>"
                                                "27797938</Id></IdList></eSearchResult>",
                                                "text/xml"));
    server.ServeFile(kEfetch, CorpusDir("ncbi") / "biopython_efetch_pubmed4.xml", "text/xml",
                     {"id=27797938&"});
    // A range of 0 to 0 fetches only the single result.
    ui.PushRange(std::make_pair(0LL, 0LL));
    auto dialog = Dialog();
    dialog->Open();
    Run(*dialog, u"telomere length");
    EXPECT_TRUE(ui.Texts("message").empty()) << Messages().front();
    const std::vector<const CTitle*> saved = Saved();
    ASSERT_EQ(saved.size(), 1u);
    const CTitle& record = *saved[0];
    EXPECT_EQ(Utf8(record.GetField(u"Title")),
              "Leucocyte telomere length, genetic variants at the TERT gene region and risk of "
              "pancreatic cancer.");
    EXPECT_EQ(record.GetField(u"Year"), u"2017");
    EXPECT_EQ(record.GetField(u"ISSN"), u"1468-3288");
    EXPECT_EQ(record.GetField(u"Pages"), u"1116-1122");
    EXPECT_TRUE(record.GetField(u"Notes").starts_with(u"https://pubmed.example/pubmed/27797938"));
    EXPECT_TRUE(record.GetField(u"Authors").starts_with(u"Bao, Y.\n"));
    const std::u16string affiliations = record.GetField(u"Correspondence Address/Affiliations");
    EXPECT_TRUE(affiliations.starts_with(u"Channing Division of Network Medicine"))
        << Utf8(affiliations);
    EXPECT_NE(affiliations.find(u"\n\nDepartment of Epidemiology, Harvard T.H. Chan"),
              std::u16string::npos);
    EXPECT_EQ(dialog->StatusText(), u"1 item(s) imported");
}

TEST_F(EutilsSearchTest, EmptyRecordsAreCountedAsDiscarded) {
    server.ServeWith(kEsearch, Esearch(3));
    // The middle article is empty. It is counted as discarded rather than stored, and the progress
    // line reports it.
    server.Serve(kEfetch, LoopbackAnswer::Text("<PubmedArticleSet>\n" + PubmedArticle("1") +
                                                   "<PubmedArticle></PubmedArticle>\n" +
                                                   PubmedArticle("3") + "</PubmedArticleSet>\n",
                                               "text/xml"));
    ui.PushRange(std::make_pair(0LL, 2LL));
    auto dialog = Dialog();
    dialog->Open();
    Run(*dialog, u"stroke");
    EXPECT_EQ(Saved().size(), 2u);
    EXPECT_EQ(dialog->LastCounts().discarded, 1);
    EXPECT_TRUE(SawStatus(u"Getting result 3 of 3 (1 discarded)"));
    EXPECT_EQ(dialog->StatusText(), u"2 item(s) imported");
}

TEST_F(EutilsSearchTest, PmcArticlesAreStoredFieldByField) {
    server.ServeWith(kEsearch, Esearch(1));
    server.ServeFile(kEfetch, CorpusDir("ncbi") / "biopython_efetch_pmc.xml", "text/xml",
                     {"db=pmc", "rettype=abstract"});
    ui.PushRange(std::make_pair(0LL, 0LL));
    auto dialog = Dialog();
    dialog->Open();
    dialog->sort = 3; // "Date"
    Run(*dialog, u"nitric oxide", kDatabasePmc);
    EXPECT_TRUE(ui.Texts("message").empty()) << Messages().front();
    EXPECT_EQ(QueryParam(RequestsFor(kEsearch)[0].query, "db"), "pmc");
    // The date sort is sent to esearch as "pub+date".
    EXPECT_EQ(QueryParam(RequestsFor(kEsearch)[0].query, "sort"), "pub+date");
    EXPECT_TRUE(SawStatus(u"Initiating communication with PubMed Central (PMC)"));
    const std::vector<const CTitle*> saved = Saved();
    ASSERT_EQ(saved.size(), 1u);
    const CTitle& record = *saved[0];
    EXPECT_EQ(record.GetTypeName(), u"Journal Article");
    EXPECT_EQ(record.GetField(u"Journal"), u"ERJ Open Research");
    EXPECT_EQ(record.GetField(u"Journal Abbreviation"), u"ERJ Open Res");
    EXPECT_EQ(record.GetField(u"ISSN"), u"2312-0541 (e)");
    EXPECT_EQ(record.GetField(u"Volume"), u"7");
    EXPECT_EQ(record.GetField(u"Issue"), u"3");
    EXPECT_EQ(record.GetField(u"Year"), u"2021");
    EXPECT_TRUE(record.GetField(u"Title").starts_with(u"\u201CLung diffusing capacity"));
    EXPECT_TRUE(record.Folder().starts_with(u"PubMed Central (PMC) (")) << Utf8(record.Folder());
}

TEST_F(EutilsSearchTest, OmimEntriesAreStoredFieldByField) {
    server.ServeWith(kEsearch, Esearch(1));
    server.ServeFile(kEfetch, CorpusDir("ncbi") / "biopython_ncbi_mim.xml", "text/xml",
                     {"db=omim", "rettype=full"});
    ui.PushRange(std::make_pair(0LL, 0LL));
    auto dialog = Dialog();
    dialog->Open();
    Run(*dialog, u"chaperone", kDatabaseOmim);
    EXPECT_TRUE(ui.Texts("message").empty()) << Messages().front();
    const std::vector<const CTitle*> saved = Saved();
    ASSERT_EQ(saved.size(), 1u);
    const CTitle& record = *saved[0];
    EXPECT_EQ(record.GetTypeName(), u"Generic Title");
    EXPECT_EQ(Utf8(record.GetField(u"Title")),
              "STRESS 70 PROTEIN CHAPERONE, MICROSOME-ASSOCIATED, 60-KD; STCH");
    EXPECT_EQ(Utf8(record.GetField(u"Authors")), "Johns Hopkins University, C.");
    EXPECT_EQ(record.GetField(u"Year"), u"1999");
    EXPECT_TRUE(record.GetField(u"Notes").starts_with(
        u"Copyright (c) 1966-2008 Johns Hopkins University\nTEXT\n"));
    EXPECT_TRUE(record.Folder().starts_with(u"OMIM\u2122 \u00A9Johns Hopkins University ("))
        << Utf8(record.Folder());
}

TEST_F(EutilsSearchTest, ClosingWhileARunWaitsStopsItWithoutAWord) {
    server.ServeWith(kEsearch, [](const LoopbackRequest&) {
        // A slow count answer keeps the run waiting on the network while the dialog is closed.
        return LoopbackAnswer::Text(CountAnswer(5), "text/xml")
            .Slowly(5, std::chrono::milliseconds(50));
    });
    auto dialog = Dialog();
    dialog->Open();
    dialog->query = u"stroke";
    ASSERT_TRUE(dialog->Search());
    ASSERT_TRUE(
        loop.RunUntil([&] { return server.RequestCount() >= 1; }, std::chrono::seconds(10)));
    dialog->Close();
    // The dialog is destroyed while its run waits. RunPending then runs whatever was posted, which
    // must show nothing and store nothing.
    dialog.reset();
    loop.RunPending();
    EXPECT_TRUE(ui.Texts("message").empty());
    EXPECT_TRUE(ui.Texts("range").empty());
    EXPECT_TRUE(Saved().empty());
}

} // namespace
} // namespace vellox
