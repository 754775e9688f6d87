// Bibliant - personal reference manager.
// The Google Scholar and PLoS runs against the loopback server: counts, the range, paging,
// the citation mode, Scholar's page for automated traffic, HTTP errors, PLoS error answers,
// cancellation mid-answer, and the titles they deliver.
#include "online/literature_search.h"
#include "online/run_fetch.h"
#include "platform/messages.h"
#include "store/CTitle.h"
#include "support/loopback_server.h"
#include "support/test_support.h"

#include <atomic>
#include <deque>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace vellox {
namespace {

using test::CorpusDir;
using test::LoopbackAnswer;
using test::LoopbackRequest;
using test::LoopbackServer;
using test::ReadFile;
using test::U16;
using test::Utf8;

// What the dialog would show and answer, kept for the test; the range chooser answers from a
// script (the proposal is taken when the script is empty).
class RecordingHost : public OnlineRunHost {
public:
    // One scripted answer of the range chooser. ok == false stands for the user leaving the
    // chooser, and first and last overwrite the proposal.
    struct RangeAnswer {
        bool ok = true;
        long long first = 0;
        long long last = 0;
    };
    // The arguments of one ChooseRange call, recorded before any scripted answer changes first and
    // last.
    struct RangeAsked {
        std::u16string message;
        long long first = 0;
        long long last = 0;
        long long largest = 0;
        bool lockFirst = false;
    };

    // statuses is the only list guarded by m_mutex. SetStatus and ShowedInOrder lock it, while the
    // other lists are used without the lock.
    void SetStatus(const std::u16string& text) override {
        std::lock_guard lock(m_mutex);
        statuses.push_back(text);
    }
    void Tell(const std::u16string& text) override { messages.push_back(text); }
    // Every call is recorded first. With an empty script, first and last stay as the run proposed
    // and the answer is OK. Otherwise the front answer replaces both bounds and its ok is
    // returned.
    bool ChooseRange(const std::u16string& message, long long& first, long long& last,
                     long long largest, bool lockFirst) override {
        ranges.push_back({message, first, last, largest, lockFirst});
        if (rangeScript.empty()) {
            return true;
        }
        const RangeAnswer answer = rangeScript.front();
        rangeScript.pop_front();
        first = answer.first;
        last = answer.last;
        return answer.ok;
    }
    // Takes ownership of each title. When cancelAfterStores is nonzero and that many titles are
    // held, cancel is raised, and the run sees it on its next Cancelled() check. The store itself
    // always succeeds.
    bool StoreTitle(std::unique_ptr<CTitle> title) override {
        titles.push_back(std::move(title));
        if (cancelAfterStores > 0 && titles.size() >= cancelAfterStores) {
            cancel = true;
        }
        return true;
    }
    bool Cancelled() const override { return cancel.load(); }
    void Log(const std::u16string& text) override { logged.push_back(text); }

    // Whether the status line showed `expected` in this order (other texts in between).
    bool ShowedInOrder(const std::vector<std::u16string>& expected) const {
        std::lock_guard lock(m_mutex);
        size_t next = 0;
        for (const std::u16string& text : statuses) {
            if (next < expected.size() && text == expected[next]) {
                ++next;
            }
        }
        return next == expected.size();
    }

    std::vector<std::u16string> statuses;
    std::vector<std::u16string> messages;
    std::vector<std::u16string> logged;
    std::deque<RangeAnswer> rangeScript;
    std::vector<RangeAsked> ranges;
    std::vector<std::unique_ptr<CTitle>> titles;
    // 0 leaves StoreTitle from ever raising cancel.
    size_t cancelAfterStores = 0;
    // Atomic because a second thread sets it in the mid-page cancel test while the run reads it.
    std::atomic<bool> cancel{false};

private:
    mutable std::mutex m_mutex;
};

std::string ScholarFile(const char* name) {
    return ReadFile(CorpusDir("scholar") / name);
}
std::string PlosFile(const char* name) {
    return ReadFile(test::SourceDir() / "tests/online/data" / name);
}

// A Scholar page with `count` as its result count (such as "About 12 results") put in front
// of the body of `page`.
std::string WithCount(std::string page, const std::string& count) {
    // The count line goes just after the '>' that closes the body tag, or at offset 0 when the
    // page has no body tag. For example, "<body class=x>" gets the line right after "<body
    // class=x>".
    const std::string line = "<div class=\"gs_ab_mdw\">" + count + " (<b>0.02</b> sec)</div>";
    const size_t body = page.find("<body");
    const size_t at = body == std::string::npos ? 0 : page.find('>', body) + 1;
    page.insert(at, line);
    return page;
}

// One entry in Scholar's markup: a marker ("BOOK", "CITATION") in the title when given.
std::string Entry(const std::string& title, const std::string& authors,
                  const std::string& marker = "") {
    // With a marker, both the full marker and its first letter are written, as two spans. The link
    // ends in the title's length, so titles of different lengths get different addresses.
    std::string head;
    if (!marker.empty()) {
        head = "<span class=\"gs_ctc\"><span class=\"gs_ct1\">[" + marker +
               "]</span><span class=\"gs_ct2\">[" + marker.substr(0, 1) + "]</span></span> ";
    }
    return "<div class=\"gs_r gs_or gs_scl\"><div class=\"gs_ri\"><h3 class=\"gs_rt\">" + head +
           "<a href=\"https://example.org/" + std::to_string(title.size()) + "\">" + title +
           "</a></h3><div class=\"gs_a\">" + authors + "</div></div></div>";
}

// A page of ten made-up entries numbered from `start`.
std::string GeneratedPage(long long start, const std::string& count) {
    // The entries are numbered start through start + 9. An offset of 140 thus yields "Result
    // number 140" through "Result number 149".
    std::string page = "<html><head><meta http-equiv=\"Content-Type\" "
                       "content=\"text/html;charset=UTF-8\"></head><body>";
    for (long long i = start; i < start + 10; ++i) {
        page += Entry("Result number " + std::to_string(i),
                      "A Author, B Writer - Journal of Tests, 2001 - example.org");
    }
    return WithCount(page + "</body></html>", count);
}

// The offset a Scholar page request asks for ("start=10&" gives 10), 0 for the first page.
long long PageOffset(const LoopbackRequest& request) {
    // rfind at position 0 is a prefix test, so "start=" counts only at the front of the query.
    // stoll reads the digits and stops at the '&', so "start=10&q=x" gives 10.
    if (request.query.rfind("start=", 0) != 0) {
        return 0;
    }
    return std::stoll(request.query.substr(6));
}

// The PLoS search API: the page of tests/online/data when a start is asked for, else the count.
void ServePlos(LoopbackServer& server) {
    // Any "start=" in the query selects the page file. The count request carries no start, so it
    // gets the count file.
    server.ServeWith("/search", [](const LoopbackRequest& request) {
        const bool page = request.query.find("start=") != std::string::npos;
        return LoopbackAnswer::Text(PlosFile(page ? "plos_page.xml" : "plos_count.xml"),
                                    "text/xml; charset=UTF-8");
    });
}

class OnlineRunTest : public ::testing::Test {
protected:
    // The API key holds an '&' so the tests can see it sent as %26, not as a parameter separator.
    void SetUp() override {
        ASSERT_TRUE(m_server.Listening());
        m_settings.eutilsUrl = u"https://eutils.invalid"; // no NCBI request rate here
        m_settings.scholarUrl = U16(m_server.BaseUrl());
        m_settings.plosApiUrl = U16(m_server.BaseUrl());
        m_settings.plosArticleUrl = u"https://journals.plos.example/article/info%3Adoi%2F";
        m_settings.plosApiKey = u"local-key&42";
    }

    OnlineSearchJob Job(int database, std::u16string query) const {
        OnlineSearchJob job;
        job.database = database;
        job.query = std::move(query);
        return job;
    }

    // Runs `job` through `entry` (the worker's dispatch unless a test names the database's
    // run), with the folders named after a fixed hour.
    bool Run(OnlineSearchJob job, OnlineRunCounts* counts = nullptr,
             OnlineSearchJob* after = nullptr, bool (*entry)(OnlineRun&) = RunOnlineSearch) {
        // Every run shares the fixture's m_limits. The folder time is fixed so that the expected
        // folder names, which carry an hour, stay the same. tm_year counts from 1900 and tm_mon
        // from 0.
        OnlineRun run(std::move(job), m_host, m_settings, &m_limits);
        std::tm time{};
        time.tm_year = 2026 - 1900;
        time.tm_mon = 11;
        time.tm_mday = 13;
        time.tm_hour = 11;
        run.SetFolderTime(time);
        // Counts and the job are read only after the entry returns. `after` is how a test sees
        // fields the run filled in, such as citingId.
        const bool ok = entry(run);
        if (counts != nullptr) {
            *counts = run.Counts();
        }
        if (after != nullptr) {
            *after = run.Job();
        }
        return ok;
    }

    // Request targets (path and query), in the order the server received them.
    std::vector<std::string> Targets() const {
        std::vector<std::string> targets;
        for (const LoopbackRequest& request : m_server.Requests()) {
            targets.push_back(request.target);
        }
        return targets;
    }

    LoopbackServer m_server;
    RateLimits m_limits;
    OnlineSettings m_settings;
    RecordingHost m_host;
};

// ---- Google Scholar -----------------------------------------------------------------------

TEST_F(OnlineRunTest, ScholarCountOfOneResultFetchesThePage) {
    // Scholar asks for the count and then the first page at the same address. It passes lockFirst
    // = true with the count as `largest`. With an empty script the proposed range is taken, and
    // one result means one save.
    const std::string page = WithCount(ScholarFile("goscholar_parse_test_case1.html"), "1 result");
    m_server.Serve("/scholar", LoopbackAnswer::Text(page, "text/html; charset=UTF-8"));
    OnlineRunCounts counts;
    EXPECT_TRUE(Run(Job(kDatabaseScholar, u"(deep+AND+architectures)"), &counts));
    EXPECT_TRUE(m_host.messages.empty());
    EXPECT_EQ(counts.reported, 1);
    EXPECT_EQ(counts.saved, 1);
    ASSERT_EQ(m_host.ranges.size(), 1u);
    EXPECT_EQ(m_host.ranges[0].message, u"1 result returned.\nClick OK to continue");
    EXPECT_EQ(m_host.ranges[0].largest, 1);
    EXPECT_TRUE(m_host.ranges[0].lockFirst);
    // The count request and the first page ask for the same address.
    const std::string target = "/scholar?q=allintitle:(deep+AND+architectures)";
    EXPECT_EQ(Targets(), (std::vector<std::string>{target, target}));
    EXPECT_TRUE(m_host.ShowedInOrder({u"Establishing connection",
                                      u"Initiating communication with Google Scholar", u"",
                                      u"Preparing to acquire the search results"}));

    ASSERT_EQ(m_host.titles.size(), 1u);
    const CTitle& title = *m_host.titles[0];
    EXPECT_EQ(title.GetTypeName(), u"Journal Article");
    EXPECT_EQ(title.GetField(u"Title"), u"Learning deep architectures for AI");
    EXPECT_EQ(title.GetField(u"Authors"), u"Bengio, Y.");
    EXPECT_EQ(Utf8(title.GetField(u"Journal")),
              "Foundations and Trends\xC2\xAE in Machine Learning");
    EXPECT_EQ(title.GetField(u"Year"), u"2009");
    EXPECT_EQ(Utf8(title.GetField(u"Notes")), "http://dl.acm.org/citation.cfm?id=1658424\n");
    EXPECT_EQ(title.Colour(), kOnlineResultColour);
    EXPECT_EQ(title.Folder(), u"Google Scholar (December 13, 2026 11h)\\");
}

// Offset 0 serves the first file and any other offset the second. The book entry is inserted
// before the second file's first title heading. Two titles are saved, one per page. The
// citation-only entry is neither saved nor counted as discarded.
TEST_F(OnlineRunTest, ScholarPagesFollowOneAnother) {
    // Page 0: a journal article; page 1: a book and a citation-only entry, which is not saved.
    std::string second = ScholarFile("goscholar_parse_test_case2.html");
    second.insert(
        second.find("<h3 class=\"gs_rt\">"),
        Entry("Deep learning", "I Goodfellow, Y Bengio, A Courville - 2016 - MIT press", "BOOK"));
    const std::string first =
        WithCount(ScholarFile("goscholar_parse_test_case1.html"), "About 12 results");
    m_server.ServeWith("/scholar", [&](const LoopbackRequest& request) {
        return LoopbackAnswer::Text(PageOffset(request) == 0 ? first : second, "text/html");
    });
    OnlineRunCounts counts;
    EXPECT_TRUE(Run(Job(kDatabaseScholar, u"deep learning"), &counts));
    EXPECT_TRUE(m_host.messages.empty());
    const std::string query = "q=allintitle:deep+learning";
    EXPECT_EQ(Targets(), (std::vector<std::string>{"/scholar?" + query, "/scholar?" + query,
                                                   "/scholar?start=10&" + query}));
    EXPECT_EQ(counts.reported, 12);
    EXPECT_EQ(counts.saved, 2);
    EXPECT_EQ(counts.discarded, 0);
    ASSERT_EQ(m_host.titles.size(), 2u);
    EXPECT_EQ(m_host.titles[0]->GetField(u"Title"), u"Learning deep architectures for AI");
    const CTitle& book = *m_host.titles[1];
    EXPECT_EQ(book.GetTypeName(), u"Book");
    EXPECT_EQ(book.GetField(u"Title"), u"Deep learning");
    EXPECT_EQ(Utf8(book.GetField(u"Authors")), "Goodfellow, I.\nBengio, Y.\nCourville, A.");
    EXPECT_EQ(book.GetField(u"Year"), u"2016");
    EXPECT_EQ(book.GetField(u"Publisher"), u"MIT Press");
    EXPECT_EQ(book.Folder(), u"Google Scholar (December 13, 2026 11h)\\");
}

// The script asks for results 0 to 999 of 1230, and only 150 are saved. That takes fifteen pages
// at offsets 0 to 140, plus the count request: 16 in all. The last title is number 149.
TEST_F(OnlineRunTest, ScholarRangeIsCutTo150) {
    m_server.ServeWith("/scholar", [](const LoopbackRequest& request) {
        return LoopbackAnswer::Text(GeneratedPage(PageOffset(request), "About 1,230 results"),
                                    "text/html");
    });
    m_host.rangeScript.push_back({true, 0, 999});
    OnlineRunCounts counts;
    EXPECT_TRUE(Run(Job(kDatabaseScholar, u"tests"), &counts));
    ASSERT_EQ(m_host.ranges.size(), 1u);
    EXPECT_EQ(m_host.ranges[0].largest, 1230);
    EXPECT_EQ(m_host.ranges[0].message, u"1230 results returned.\nClick OK to continue");
    EXPECT_EQ(counts.reported, 1230);
    EXPECT_EQ(counts.saved, 150);
    // The count, then fifteen pages of ten.
    const std::vector<std::string> targets = Targets();
    ASSERT_EQ(targets.size(), 16u);
    EXPECT_EQ(targets[15], "/scholar?start=140&q=allintitle:tests");
    EXPECT_EQ(m_host.titles.back()->GetField(u"Title"), u"Result number 149");
}

// The range 0–12 is 13 results. The page at offset 10 holds 10 to 19, and reading stops after
// result 12. So 13 are saved instead of 20, and only the count and two pages are requested.
TEST_F(OnlineRunTest, ScholarReadingStopsOnceTheRangeIsSaved) {
    m_server.ServeWith("/scholar", [](const LoopbackRequest& request) {
        return LoopbackAnswer::Text(GeneratedPage(PageOffset(request), "About 80 results"),
                                    "text/html");
    });
    m_host.rangeScript.push_back({true, 0, 12});
    OnlineRunCounts counts;
    EXPECT_TRUE(Run(Job(kDatabaseScholar, u"tests"), &counts));
    EXPECT_EQ(counts.saved, 13);
    EXPECT_EQ(Targets().size(), 3u);
}

// A lookup skips the range chooser and saves the first page's ten. It makes two requests: the
// count and that page.
TEST_F(OnlineRunTest, ScholarLookupTakesTheFirstTenWithoutAsking) {
    m_server.ServeWith("/scholar", [](const LoopbackRequest& request) {
        return LoopbackAnswer::Text(GeneratedPage(PageOffset(request), "About 80 results"),
                                    "text/html");
    });
    OnlineSearchJob job = Job(kDatabaseScholar, u"tests");
    job.lookup = true;
    OnlineRunCounts counts;
    EXPECT_TRUE(Run(job, &counts));
    EXPECT_TRUE(m_host.ranges.empty());
    EXPECT_EQ(counts.saved, 10);
    EXPECT_EQ(Targets().size(), 2u);
}

// Four requests are made: the count, the found title's page, the citing list, and its page at
// offset 10. The chosen range 0–14 gives 15 titles, and title 14 comes from the second page of the
// list, which starts at 10. The id the run found is read back through `after`.
TEST_F(OnlineRunTest, ScholarCitationModeListsTheCitingWorks) {
    // The title is found once; its entry links to the list of its 2441 citing works.
    const std::string found = WithCount(ScholarFile("goscholar_parse_test_case1.html"), "1 result");
    m_server.ServeWith("/scholar", [&](const LoopbackRequest& request) {
        if (request.query.find("cites=") == std::string::npos) {
            return LoopbackAnswer::Text(found, "text/html");
        }
        return LoopbackAnswer::Text(GeneratedPage(PageOffset(request), "About 2,441 results"),
                                    "text/html");
    });
    OnlineSearchJob job =
        Job(kDatabaseScholar, u"Learning deep architectures for AI author:Bengio");
    job.lookup = true;
    job.citation = true;
    m_host.rangeScript.push_back({true, 0, 14});
    OnlineRunCounts counts;
    OnlineSearchJob after;
    EXPECT_TRUE(Run(job, &counts, &after, RunScholarSearch));
    EXPECT_TRUE(m_host.messages.empty());
    EXPECT_EQ(after.citingId, u"5331804836605365413");
    EXPECT_EQ(counts.reported, 2441);
    ASSERT_EQ(m_host.ranges.size(), 1u);
    EXPECT_EQ(m_host.ranges[0].largest, 2441);
    EXPECT_EQ(counts.saved, 15);
    const std::string count =
        "/scholar?q=allintitle:Learning+deep+architectures+for+AI+author:Bengio";
    const std::string cites = "cites=5331804836605365413&as_sdt=2005&sciodt=0,5&hl=en";
    EXPECT_EQ(Targets(), (std::vector<std::string>{count, count, "/scholar?" + cites,
                                                   "/scholar?start=10&" + cites}));
    EXPECT_TRUE(
        m_host.ShowedInOrder({u"Checking citations", u"Preparing to acquire the search results"}));
    EXPECT_EQ(m_host.titles[14]->GetField(u"Title"), u"Result number 14");
}

// In citation mode a count other than one reports zero results. Nothing is fetched beyond the
// count request, and no range is asked for.
TEST_F(OnlineRunTest, ScholarCitationModeWithTwoMatchesFindsNothing) {
    m_server.Serve(
        "/scholar",
        LoopbackAnswer::Text(WithCount(ScholarFile("goscholar_parse_test_case1.html"), "2 results"),
                             "text/html"));
    OnlineSearchJob job = Job(kDatabaseScholar, u"Learning deep architectures");
    job.lookup = true;
    job.citation = true;
    OnlineRunCounts counts;
    EXPECT_TRUE(Run(job, &counts));
    EXPECT_EQ(m_host.messages,
              std::vector<std::u16string>{u"0 results were returned for this query"});
    EXPECT_EQ(counts.reported, 0);
    EXPECT_EQ(counts.saved, 0);
    EXPECT_EQ(m_server.RequestCount(), 1u);
    EXPECT_TRUE(m_host.ranges.empty());
}

// Each run makes a single request because the count is not found, so two runs give 2 requests.
TEST_F(OnlineRunTest, ScholarZeroResults) {
    // A lookup that finds nothing says nothing; a search from the dialog says so.
    const std::string none = "<html><body><div>Your search did not match any articles.</div>"
                             "</body></html>";
    m_server.Serve("/scholar", LoopbackAnswer::Text(none, "text/html"));
    for (const bool lookup : {false, true}) {
        SCOPED_TRACE(lookup);
        m_host.messages.clear();
        OnlineSearchJob job = Job(kDatabaseScholar, u"nothing");
        job.lookup = lookup;
        EXPECT_TRUE(Run(job));
        EXPECT_EQ(m_host.messages.size(), lookup ? 0u : 1u);
        EXPECT_TRUE(m_host.titles.empty());
    }
    EXPECT_EQ(m_server.RequestCount(), 2u);
}

// Each case gets its own server so that RequestCount covers only that case. A block on the count
// ends the run after 1 request; a block on the page ends it after 2. The run returns false in
// both.
TEST_F(OnlineRunTest, ScholarBlockedPageEndsTheRunWithItsMessage) {
    // The captcha page carries a stale count ("About 31 results"): it must not be taken for one.
    const std::string blocked = ScholarFile("geomap_scholar_blocked.html");
    const std::string counted =
        WithCount(ScholarFile("goscholar_parse_test_case1.html"), "About 12 results");
    struct Case {
        const char* name;
        bool onCount;
    };
    for (const Case c : {Case{"count", true}, Case{"page", false}}) {
        SCOPED_TRACE(c.name);
        LoopbackServer server;
        m_settings.scholarUrl = U16(server.BaseUrl());
        server.ServeSequence("/scholar", {LoopbackAnswer::Text(c.onCount ? blocked : counted),
                                          LoopbackAnswer::Text(blocked)});
        m_host.messages.clear();
        OnlineRunCounts counts;
        EXPECT_FALSE(Run(Job(kDatabaseScholar, u"geomap"), &counts));
        EXPECT_EQ(m_host.messages, std::vector<std::u16string>{text::kScholarBlocked});
        EXPECT_EQ(counts.saved, 0);
        EXPECT_EQ(server.RequestCount(), c.onCount ? 1u : 2u);
    }
}

// Each case gets a fresh server that serves its answers in order. rfind at 0 checks that the
// message starts with the expected text. The "cut short" message ends in '\n', so the checks below
// require a reason after it.
TEST_F(OnlineRunTest, ScholarHttpErrorsAreReported) {
    const std::string counted =
        WithCount(ScholarFile("goscholar_parse_test_case1.html"), "About 12 results");
    struct Case {
        const char* name;
        std::vector<LoopbackAnswer> answers;
        std::string message;
    };
    const Case cases[] = {
        {"count",
         {LoopbackAnswer::Status(503)},
         "Could not communicate with Google Scholar\nThe server answered with HTTP status 503"},
        {"page",
         {LoopbackAnswer::Text(counted), LoopbackAnswer::Status(500)},
         "There was an error retrieving the search results\nThe server answered with HTTP "
         "status 500"},
        {"too many requests, after the one retry",
         {LoopbackAnswer::Status(429).WithHeader("Retry-After", "0")},
         "Could not communicate with Google Scholar\nThe server answered with HTTP status 429 "
         "Too Many Requests.\n\nGoogle Scholar refuses requests it takes for automated "
         "traffic. Please try again later, or search Google Scholar in a web browser."},
        {"page cut short",
         {LoopbackAnswer::Text(counted), LoopbackAnswer::Text(counted).CutShortAfter(3000)},
         "There was an error retrieving the search results\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server;
        m_settings.scholarUrl = U16(server.BaseUrl());
        server.ServeSequence("/scholar", c.answers);
        m_host.messages.clear();
        EXPECT_FALSE(Run(Job(kDatabaseScholar, u"x")));
        ASSERT_EQ(m_host.messages.size(), 1u);
        EXPECT_EQ(Utf8(m_host.messages[0]).rfind(c.message, 0), 0u) << Utf8(m_host.messages[0]);
        const std::u16string& message = m_host.messages[0];
        EXPECT_NE(message.find(u'\n'), std::u16string::npos);
        EXPECT_GT(message.size(), message.find(u'\n') + 1); // the reason follows the first line
        EXPECT_TRUE(m_host.titles.empty());
    }
}

TEST_F(OnlineRunTest, ScholarUnresolvableNameAsksForAConnection) {
    // The .invalid name cannot resolve, so the failure comes before any HTTP answer. The message
    // then adds a request to check the connection.
    m_settings.scholarUrl = u"http://no-such-host.invalid";
    EXPECT_FALSE(Run(Job(kDatabaseScholar, u"x")));
    ASSERT_EQ(m_host.messages.size(), 1u);
    const std::u16string& message = m_host.messages[0];
    EXPECT_EQ(message.rfind(u"Could not communicate with Google Scholar\n", 0), 0u);
    EXPECT_NE(message.find(u"\nPlease make sure that you have an active internet connection."),
              std::u16string::npos)
        << Utf8(message);
}

// A PDF lookup skips the chooser. With exactly one result, the page is fetched and the title gets
// pdfPath as its Pdf field. Its folder is built from the path's directory names joined with
// backslashes. With two results, only the count is requested and nothing is saved.
TEST_F(OnlineRunTest, ScholarPdfLookupNeedsExactlyOneResult) {
    const std::string page = ScholarFile("goscholar_parse_test_case1.html");
    for (const char* count : {"1 result", "2 results"}) {
        SCOPED_TRACE(count);
        LoopbackServer server;
        m_settings.scholarUrl = U16(server.BaseUrl());
        server.Serve("/scholar", LoopbackAnswer::Text(WithCount(page, count), "text/html"));
        m_host.titles.clear();
        OnlineSearchJob job = Job(kDatabaseScholar, u"Learning deep architectures for AI");
        job.lookup = true;
        job.pdfPath = u"/home/ann/papers/bengio.pdf";
        OnlineRunCounts counts;
        EXPECT_TRUE(Run(job, &counts));
        EXPECT_TRUE(m_host.messages.empty());
        EXPECT_TRUE(m_host.ranges.empty());
        const bool one = count[0] == '1';
        EXPECT_EQ(counts.reported, one ? 1 : 2);
        ASSERT_EQ(m_host.titles.size(), one ? 1u : 0u);
        EXPECT_EQ(server.RequestCount(), one ? 2u : 1u);
        if (one) {
            EXPECT_EQ(m_host.titles[0]->GetField(u"Pdf"), u"/home/ann/papers/bengio.pdf");
            EXPECT_EQ(m_host.titles[0]->Folder(), u"home\\ann\\papers\\");
        }
    }
}

// The second answer is served slowly. The canceller waits until that request has arrived, or
// cancel is already set, then 100 ms more, so the cancel lands while the page is being read. join
// comes before the checks so the thread cannot outlive the fixture.
TEST_F(OnlineRunTest, ScholarCancelMidPageSavesNothingAndSucceeds) {
    // The page's only entry comes after the first kilobytes: a run that reads on after the
    // cancel would save it.
    const std::string page = WithCount(ScholarFile("goscholar_parse_test_case1.html"), "1 result");
    m_server.ServeSequence(
        "/scholar",
        {LoopbackAnswer::Text(page, "text/html"),
         LoopbackAnswer::Text(page, "text/html").Slowly(2000, std::chrono::milliseconds(30))});
    std::thread canceller([this] {
        while (m_server.RequestCount() < 2 && !m_host.cancel) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        m_host.cancel = true;
    });
    OnlineRunCounts counts;
    const bool ok = Run(Job(kDatabaseScholar, u"deep"), &counts);
    canceller.join();
    EXPECT_TRUE(ok);
    EXPECT_TRUE(m_host.messages.empty());
    EXPECT_EQ(counts.saved, 0);
    EXPECT_EQ(m_server.RequestCount(), 2u);
}

// cancel is set before the run starts. Both databases then return true without a single request,
// message or range question.
TEST_F(OnlineRunTest, CancelledBeforeTheFirstRequestAsksNothing) {
    m_server.Serve("/scholar", LoopbackAnswer::Text("<div>1 result (0.01 sec)</div>"));
    ServePlos(m_server);
    m_host.cancel = true;
    for (const int database : {kDatabaseScholar, kDatabasePlos}) {
        SCOPED_TRACE(database);
        EXPECT_TRUE(Run(Job(database, u"anything")));
    }
    EXPECT_EQ(m_server.RequestCount(), 0u);
    EXPECT_TRUE(m_host.messages.empty());
    EXPECT_TRUE(m_host.ranges.empty());
}

// The last case's meta names UTF-8, but its bytes are Latin. The answer's windows-1252 header
// wins, so all four pages give the same title.
TEST_F(OnlineRunTest, ScholarPageDecodedAsItDeclares) {
    // A page in ISO-8859-1 (read as windows-1252) and one in UTF-8 give the same title.
    const std::string latin = "<html><head><meta http-equiv=\"Content-Type\" "
                              "content=\"text/html;charset=ISO-8859-1\"></head><body>" +
                              Entry("Caf\xE9 society", "A Author - Journal, 2001 - x") +
                              "</body></html>";
    const std::string utf8 = "<html><head><meta charset=\"utf-8\"></head><body>" +
                             Entry("Caf\xC3\xA9 society", "A Author - Journal, 2001 - x") +
                             "</body></html>";
    // The answer's Content-Type, when it names a charset, goes before the page's own.
    const std::string bare = "<html><body>" +
                             Entry("Caf\xE9 society", "A Author - Journal, 2001 - x") +
                             "</body></html>";
    const std::string wrong = "<html><head><meta charset=\"utf-8\"></head><body>" +
                              Entry("Caf\xE9 society", "A Author - Journal, 2001 - x") +
                              "</body></html>";
    const std::pair<std::string, std::string> answers[] = {
        {latin, "text/html"},
        {utf8, "text/html"},
        {bare, "text/html; charset=ISO-8859-1"},
        {wrong, "text/html; charset=windows-1252"},
    };
    for (const auto& [page, type] : answers) {
        LoopbackServer server;
        m_settings.scholarUrl = U16(server.BaseUrl());
        server.Serve("/scholar", LoopbackAnswer::Text(WithCount(page, "1 result"), type));
        m_host.titles.clear();
        EXPECT_TRUE(Run(Job(kDatabaseScholar, u"cafe")));
        ASSERT_EQ(m_host.titles.size(), 1u);
        EXPECT_EQ(Utf8(m_host.titles[0]->GetField(u"Title")), "Caf\xC3\xA9 society");
    }
}

// Returns whether a charset is named. ISO-8859-1, Windows-1252 and US-ASCII are read as
// Windows1252. Any other named charset, such as shift_jis, counts as declared but is read as Utf8.
// Undeclared text leaves `encoding` as it was. Matching ignores case, and it allows spaces around
// '=' and single quotes.
TEST(DeclaredEncoding, CharsetOfThePage) {
    using Encoding = ResponseReader::ChunkEncoding;
    struct Case {
        std::string_view text;
        bool declared;
        Encoding encoding;
    };
    const Case cases[] = {
        {"<meta http-equiv=\"Content-Type\" content=\"text/html;charset=ISO-8859-1\">", true,
         Encoding::Windows1252},
        {"<META CHARSET = 'Windows-1252'>", true, Encoding::Windows1252},
        {"text/html; charset=US-ASCII", true, Encoding::Windows1252},
        {"<meta charset=\"UTF-8\">", true, Encoding::Utf8},
        {"<meta charset=\"shift_jis\">", true, Encoding::Utf8},
        {"<p>charsets are hard</p>", false, Encoding::Utf8},
        {"text/html", false, Encoding::Utf8},
        {"", false, Encoding::Utf8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Encoding encoding = Encoding::Utf8;
        EXPECT_EQ(DeclaredEncoding(c.text, encoding), c.declared);
        EXPECT_EQ(encoding, c.encoding);
    }
}

// The query is sent as UTF-8 with percent escapes. Spaces become '+', and '&' and '#' are escaped
// so they cannot split the query or cut the address.
TEST_F(OnlineRunTest, ScholarQueryIsEncodedForTheAddress) {
    m_server.Serve("/scholar", LoopbackAnswer::Text("<div>no match</div>", "text/html"));
    EXPECT_TRUE(Run(Job(kDatabaseScholar, u"M\u00fcller & sons #1")));
    EXPECT_EQ(Targets(),
              std::vector<std::string>{"/scholar?q=allintitle:M%C3%BCller+%26+sons+%231"});
}

// ---- PLoS ---------------------------------------------------------------------------------

TEST_F(OnlineRunTest, PlosCountAndPage) {
    // The range 0–2 becomes start=0&rows=3. PLoS passes lockFirst = false, and the query is sent
    // in quotes. The Notes field joins the article type and the article address, which is
    // plosArticleUrl followed by the DOI.
    ServePlos(m_server);
    m_host.rangeScript.push_back({true, 0, 2});
    OnlineRunCounts counts;
    EXPECT_TRUE(Run(Job(kDatabasePlos, u"spindle microtubules"), &counts));
    EXPECT_TRUE(m_host.messages.empty());
    EXPECT_EQ(counts.reported, 1742);
    EXPECT_EQ(counts.saved, 2);
    ASSERT_EQ(m_host.ranges.size(), 1u);
    EXPECT_EQ(m_host.ranges[0].message, u"1742 results returned.\nClick OK to continue");
    EXPECT_FALSE(m_host.ranges[0].lockFirst);
    // The key of the settings reaches the server, encoded.
    EXPECT_EQ(Targets(),
              (std::vector<std::string>{
                  "/search?api_key=local-key%2642&q=%22spindle+microtubules%22",
                  "/search?api_key=local-key%2642&start=0&rows=3&q=%22spindle+microtubules%22"}));
    EXPECT_TRUE(m_host.ShowedInOrder(
        {u"Establishing connection", u"Initiating communication with PLoS", u""}));

    ASSERT_EQ(m_host.titles.size(), 2u);
    const CTitle& first = *m_host.titles[0];
    EXPECT_EQ(first.GetTypeName(), u"Journal Article");
    EXPECT_EQ(first.GetField(u"Journal"), u"PLoS ONE");
    EXPECT_EQ(first.GetField(u"Year"), u"2012");
    EXPECT_EQ(Utf8(first.GetField(u"Authors")), "Goshima, G.\nScholey, J. M.");
    EXPECT_EQ(Utf8(first.GetField(u"Notes")),
              "Research Article\r\nhttps://journals.plos.example/article/info%3Adoi%2F10.1371/"
              "journal.pone.0037215\n");
    EXPECT_EQ(first.Colour(), kOnlineResultColour);
    EXPECT_EQ(first.Folder(), u"Public Library of Science (PLoS) (December 13, 2026 11h)\\");
    EXPECT_EQ(m_host.titles[1]->GetField(u"Year"), u"2008");
}

// A PLoS lookup still asks for a range. The range 100–999 is cut to start=100 with 150 rows.
TEST_F(OnlineRunTest, PlosRangeIsAskedEvenForALookupAndCut) {
    ServePlos(m_server);
    m_host.rangeScript.push_back({true, 100, 999});
    OnlineSearchJob job = Job(kDatabasePlos, u"spindle");
    job.lookup = true;
    EXPECT_TRUE(Run(job));
    ASSERT_EQ(m_host.ranges.size(), 1u);
    ASSERT_EQ(Targets().size(), 2u);
    EXPECT_EQ(Targets()[1], "/search?api_key=local-key%2642&start=100&rows=150&q=%22spindle%22");
}

// Leaving the chooser ends the run with success after the count request alone, with nothing saved
// and no message.
TEST_F(OnlineRunTest, PlosLeavingTheRangeChooserEndsTheRun) {
    ServePlos(m_server);
    m_host.rangeScript.push_back({false, 0, 0});
    EXPECT_TRUE(Run(Job(kDatabasePlos, u"spindle")));
    EXPECT_EQ(m_server.RequestCount(), 1u);
    EXPECT_TRUE(m_host.titles.empty());
    EXPECT_TRUE(m_host.messages.empty());
}

TEST_F(OnlineRunTest, PlosErrorAnswersAreReportedNotZero) {
    const std::string solrError =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response>\n<lst name=\"responseHeader\">"
        "<int name=\"status\">400</int></lst><lst name=\"error\"><str name=\"msg\">undefined "
        "field &quot;foo&quot;</str><int name=\"code\">400</int></lst>\n</response>\n";
    struct Case {
        const char* name;
        std::vector<LoopbackAnswer> answers;
        std::string message;
    };
    const Case cases[] = {
        {"error answer to the count",
         {LoopbackAnswer::Text(solrError, "text/xml")},
         "Could not communicate with PLoS\nPLoS answered: undefined field \"foo\"\n"},
        {"not a Solr answer",
         {LoopbackAnswer::Text("<html><body>Service unavailable</body></html>", "text/html")},
         "Could not communicate with PLoS\nPLoS did not answer with search results."},
        {"HTTP error",
         {LoopbackAnswer::Status(400, solrError)},
         "Could not communicate with PLoS\nThe server answered with HTTP status 400"},
        {"error answer to the page",
         {LoopbackAnswer::Text(PlosFile("plos_count.xml")),
          LoopbackAnswer::Text(solrError, "text/xml")},
         "There was an error retrieving the search results\nPLoS answered: undefined field"},
        {"HTTP error on the page",
         {LoopbackAnswer::Text(PlosFile("plos_count.xml")), LoopbackAnswer::Status(502)},
         "There was an error retrieving the search results\nThe server answered with HTTP "
         "status 502"},
    };
    // rangeScript is filled per case and cleared at the end, because cases that fail on the count
    // never consume it. The &quot; entities in the error text come out as plain quotes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server;
        m_settings.plosApiUrl = U16(server.BaseUrl());
        server.ServeSequence("/search", c.answers);
        m_host.messages.clear();
        m_host.rangeScript.push_back({true, 0, 9});
        EXPECT_FALSE(Run(Job(kDatabasePlos, u"foo:bar")));
        ASSERT_EQ(m_host.messages.size(), 1u);
        EXPECT_EQ(Utf8(m_host.messages[0]).rfind(c.message, 0), 0u) << Utf8(m_host.messages[0]);
        const std::u16string& message = m_host.messages[0];
        EXPECT_NE(message.find(u'\n'), std::u16string::npos);
        EXPECT_GT(message.size(), message.find(u'\n') + 1); // the reason follows the first line
        EXPECT_TRUE(m_host.titles.empty());
        m_host.rangeScript.clear();
    }
}

TEST_F(OnlineRunTest, PlosZeroResults) {
    m_server.Serve("/search",
                   LoopbackAnswer::Text("<response><result name=\"response\" numFound=\"0\" "
                                        "start=\"0\"></result></response>",
                                        "text/xml"));
    OnlineRunCounts counts;
    // Calls RunPlosSearch directly instead of the dispatch, so the zero-results path is checked on
    // that function itself.
    EXPECT_TRUE(Run(Job(kDatabasePlos, u"nothing"), &counts, nullptr, RunPlosSearch));
    EXPECT_EQ(m_host.messages,
              std::vector<std::u16string>{u"0 results were returned for this query"});
    EXPECT_TRUE(m_host.ranges.empty());
    EXPECT_EQ(m_server.RequestCount(), 1u);
}

TEST_F(OnlineRunTest, PlosCancelledRunSucceedsWithWhatWasSaved) {
    ServePlos(m_server);
    // cancel is raised as the first title is stored. The run still succeeds and counts that one
    // save, with no message.
    m_host.cancelAfterStores = 1;
    OnlineRunCounts counts;
    EXPECT_TRUE(Run(Job(kDatabasePlos, u"spindle"), &counts));
    EXPECT_EQ(counts.saved, 1);
    EXPECT_TRUE(m_host.messages.empty());
}

} // namespace
} // namespace vellox
