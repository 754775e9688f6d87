// Bibliant - personal reference manager.
// The CrossRef client: work records written from CrossRef's documented JSON shape read into
// titles field by field, and the request against the loopback server (the address and the
// contact sent, an unknown DOI, answers that are not work records, failures, the rate the
// answers announce).
#include "online/CMyInternetSession.h"
#include "online/crossref.h"
#include "online/online_settings.h"
#include "online/pdf_import.h"
#include "store/CTitle.h"
#include "support/loopback_server.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace vellox {
namespace {

using test::LoopbackAnswer;
using test::LoopbackServer;
using test::U16;
using test::Utf8;

// Tests the CrossRef client in two layers. First, CrossrefWorkToTitle reads work answers, taken
// from JSON fixtures in tests/online/data and from small messages wrapped in the status/message
// envelope. Each resulting CTitle is checked for its kind and field values, or for the error text
// when the answer is not a work. Second, FetchCrossrefWork runs through a CMyInternetSession
// against a LoopbackServer whose base address replaces the configured CrossRef address. These
// tests inspect the request target, query and User-Agent, the per-host rate stored in RateLimits
// from the answer's headers, the error for each failure, and that a cancelled session sends
// nothing.
std::string Fixture(const char* name) {
    return test::ReadFile(test::SourceDir() / "tests/online/data" / name);
}

std::unique_ptr<CTitle> Read(const std::string& json) {
    std::u16string error;
    // The checks use EXPECT rather than ASSERT because gtest's ASSERT macros only work in
    // functions returning void. The title may therefore come back null, and callers ASSERT on it
    // before using it.
    std::unique_ptr<CTitle> title = CrossrefWorkToTitle(json, error);
    EXPECT_TRUE(title) << Utf8(error);
    EXPECT_TRUE(error.empty()) << Utf8(error);
    return title;
}

std::vector<std::u16string> Names(std::initializer_list<const char16_t*> names) {
    // The list is copied into a vector so it compares with Authors() and Editors() by ==.
    return {names.begin(), names.end()};
}

// ---- The work message ----------------------------------------------------------------------

TEST(CrossrefWorkTest, AJournalArticleFillsEveryArticleField) {
    const std::unique_ptr<CTitle> title = Read(Fixture("crossref_article.json"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->GetTypeName(), u"Journal Article");
    // Markup in the title goes; the subtitle follows after a colon.
    EXPECT_EQ(title->GetField(u"Title"),
              u"Phonon transport in layered transition-metal dichalcogenides: a first-principles "
              u"study");
    // Two people in the store's form (initials of the first given name only), and the
    // organisation as it is written.
    EXPECT_EQ(title->Authors(),
              Names({u"Lovelace, A. M.", u"Dupont, J.", u"The Phonon Modelling Consortium"}));
    EXPECT_EQ(title->GetField(u"Journal"), u"Journal of Applied Physics");
    EXPECT_EQ(title->GetField(u"Journal Abbreviation"), u"J. Appl. Phys.");
    // The print ISSN, although the electronic one comes first.
    EXPECT_EQ(title->GetField(u"ISSN"), u"0021-8979");
    EXPECT_EQ(title->GetField(u"Volume"), u"125");
    EXPECT_EQ(title->GetField(u"Issue"), u"7");
    EXPECT_EQ(title->GetField(u"Pages"), u"1021-1034");
    EXPECT_EQ(title->GetField(u"Year"), u"2019");
    // The JATS abstract as text: no heading, tags gone, entities decoded, white space
    // collapsed, one paragraph break between the two paragraphs.
    EXPECT_EQ(title->GetField(u"Abstract"),
              u"We compute the thermal conductivity of MoS2 & WS2 layers from first principles."
              u"\r\n\r\nThe ab initio values agree with experiment within 5%.");
    // The store ends plain notes with a line feed.
    EXPECT_EQ(title->GetField(u"Notes"), u"https://doi.org/10.5555/jap.2019.125.074301\n");
    // Validate runs the store's own check, so a read title must be accepted as it is.
    std::u16string error;
    EXPECT_TRUE(title->Validate(error)) << Utf8(error);
}

TEST(CrossrefWorkTest, AMonographIsABookWithItsImprintAndPrintIsbn) {
    const std::unique_ptr<CTitle> title = Read(Fixture("crossref_book.json"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->GetTypeName(), u"Book");
    EXPECT_EQ(title->GetField(u"Title"), u"Numerical Methods for Engineers");
    EXPECT_EQ(title->Authors(), Names({u"Chapra, S. C."}));
    EXPECT_EQ(title->GetField(u"Publisher"), u"Springer International Publishing");
    EXPECT_EQ(title->GetField(u"City"), u"Cham");
    // The ISBN is stored as digits only, without hyphens.
    EXPECT_EQ(title->GetField(u"ISBN"), u"9783030123456");
    EXPECT_EQ(title->GetField(u"Edition"), u"3");
    EXPECT_EQ(title->GetField(u"Year"), u"2020");
    EXPECT_EQ(title->GetField(u"Notes"), u"https://doi.org/10.5555/978-3-030-12345-6\n");
}

// The store has no kind for a chapter: a Book titled after the chapter, with the book's
// editors and imprint, and the book's title and the pages in the notes.
TEST(CrossrefWorkTest, AChapterIsABookTitledAfterTheChapter) {
    const std::unique_ptr<CTitle> title = Read(Fixture("crossref_chapter.json"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->GetTypeName(), u"Book");
    EXPECT_EQ(title->GetField(u"Title"), u"Fundamentals of Boundary-Layer Theory");
    EXPECT_EQ(title->Authors(), Names({u"Schlichting, H."}));
    EXPECT_EQ(title->Editors(), Names({u"Gersten, K."}));
    EXPECT_EQ(title->GetField(u"Publisher"), u"Springer Berlin Heidelberg");
    EXPECT_EQ(title->GetField(u"City"), u"Berlin, Heidelberg");
    EXPECT_EQ(title->GetField(u"ISBN"), u"9783662529171");
    EXPECT_EQ(title->GetField(u"Year"), u"2017");
    // The note lines are joined with CRLF, and only the last one ends with a bare line feed.
    EXPECT_EQ(title->GetField(u"Notes"), u"https://doi.org/10.5555/978-3-662-52919-5_2\r\n"
                                         u"In: Boundary-Layer Theory, pages 29-49\n");
}

TEST(CrossrefWorkTest, AProceedingsPaperIsAConferenceProceeding) {
    const std::unique_ptr<CTitle> title = Read(Fixture("crossref_proceedings.json"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->GetTypeName(), u"Conference Proceeding");
    EXPECT_EQ(title->GetField(u"Title"), u"Deep Residual Learning for Image Recognition");
    // The authors keep the order in which CrossRef lists them.
    EXPECT_EQ(title->Authors(), Names({u"He, K.", u"Zhang, X.", u"Ren, S.", u"Sun, J."}));
    EXPECT_EQ(title->GetField(u"Conference"),
              u"2016 IEEE Conference on Computer Vision and Pattern Recognition (CVPR)");
    EXPECT_EQ(title->GetField(u"Conference Location"), u"Las Vegas, NV, USA");
    EXPECT_EQ(title->GetField(u"Pages"), u"770-778");
    EXPECT_EQ(title->GetField(u"Publisher"), u"IEEE");
    EXPECT_EQ(title->GetField(u"Year"), u"2016");
    EXPECT_EQ(title->GetField(u"Notes"), u"https://doi.org/10.5555/cvpr.2016.90\n");
}

// Small messages for the rules the fixtures above do not reach.
TEST(CrossrefWorkTest, FallbacksAndOtherTypes) {
    struct Case {
        const char* name;
        const char* message; // the value of "message"
        const char16_t* kind;
        const char16_t* field;
        const char16_t* value;
    };
    // The cases cover several rules. "&amp;lt;" is decoded once, to "&lt;". A title that is only
    // markup comes out empty, but the record stands because it has an author. "KIM"/"y" matches
    // "Kim"/"Y" without regard to case, so one author remains. Values of the wrong JSON type are
    // ignored, while a plain-string title is still read.
    const Case cases[] = {
        {"the event names the conference when there is no container",
         R"({"type":"proceedings-article","title":["T"],"event":{"name":"ICML 2020"}})",
         u"Conference Proceeding", u"Conference", u"ICML 2020"},
        {"an unknown issue date falls back to the online date",
         R"({"type":"journal-article","title":["T"],"issued":{"date-parts":[[null]]},
             "published-online":{"date-parts":[[2021,4]]}})",
         u"Journal Article", u"Year", u"2021"},
        {"the article number stands in for missing pages",
         R"({"type":"journal-article","title":["T"],"article-number":"e0123456"})",
         u"Journal Article", u"Pages", u"e0123456"},
        {"a volume deposited as a number",
         R"({"type":"journal-article","title":["T"],"volume":12})", u"Journal Article", u"Volume",
         u"12"},
        {"a data set is a generic title with its container in the notes",
         R"({"type":"dataset","DOI":"10.5555/d1","title":["Survey data"],
             "container-title":["Data Archive"]})",
         u"Generic Title", u"Notes", u"https://doi.org/10.5555/d1\r\nIn: Data Archive\n"},
        {"a book's abstract goes into its notes",
         R"({"type":"book","title":["T"],"abstract":"<jats:p>About &lt;it&gt;.</jats:p>"})",
         u"Book", u"Notes", u"About <it>.\n"},
        {"a lone '<' in a title is text", R"({"type":"journal-article","title":["p < 0.05"]})",
         u"Journal Article", u"Title", u"p < 0.05"},
        {"references in a title are decoded once",
         R"({"type":"journal-article","title":["A &amp;lt; B &#x3B1;-decay"]})", u"Journal Article",
         u"Title", u"A &lt; B \u03B1-decay"},
        {"a title written only as markup is empty, the authors carry the record",
         R"({"type":"journal-article","title":["<i></i>"],"author":[{"family":"Kim","given":"Y"}]})",
         u"Journal Article", u"Title", u""},
        {"a person with a family name only is kept as written",
         R"({"type":"journal-article","title":["T"],"author":[{"family":"Plato"}]})",
         u"Journal Article", u"Authors", u"Plato"},
        {"the same person twice is one author",
         R"({"type":"journal-article","title":["T"],"author":[{"family":"Kim","given":"Y"},
             {"family":"KIM","given":"y"}]})",
         u"Journal Article", u"Authors", u"Kim, Y."},
        {"values of the wrong type count as missing",
         R"({"type":"journal-article","title":"Plain","volume":[1],"issue":{"a":1},
             "author":"nobody","issued":{"date-parts":"2020"}})",
         u"Journal Article", u"Title", u"Plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string json =
            std::string(R"({"status":"ok","message-type":"work","message":)") + c.message + "}";
        const std::unique_ptr<CTitle> title = Read(json);
        ASSERT_TRUE(title);
        EXPECT_EQ(title->GetTypeName(), c.kind);
        EXPECT_EQ(title->GetField(c.field), c.value);
    }
}

TEST(CrossrefWorkTest, TextsThatAreNotAWorkGiveNoTitle) {
    struct Case {
        const char* json;
        const char16_t* error;
    };
    // The errors fall into three groups. Truncated JSON, plain text and empty text are not JSON.
    // JSON of the wrong shape is not a work. A work is refused when it has neither a title nor an
    // author.
    const Case cases[] = {
        {R"({"status":"ok","message-type":"work","message":{"type":"journal-artic)",
         u"CrossRef's answer could not be read: the text is not JSON."},
        {"Resource not found.", u"CrossRef's answer could not be read: the text is not JSON."},
        {"", u"CrossRef's answer could not be read: the text is not JSON."},
        {R"({"status":"ok","message-type":"work-list","message":{"items":[]}})",
         u"CrossRef's answer is not the record of a work."},
        {R"({"status":"ok","message-type":"work","message":["x"]})",
         u"CrossRef's answer is not the record of a work."},
        {R"([1,2,3])", u"CrossRef's answer is not the record of a work."},
        {R"({"status":"ok","message-type":"work","message":{"type":"journal-article"}})",
         u"CrossRef's record of the work has neither a title nor an author."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::u16string error;
        EXPECT_FALSE(CrossrefWorkToTitle(c.json, error));
        EXPECT_EQ(error, c.error);
    }
}

// ---- The request ---------------------------------------------------------------------------

class CrossrefFetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // If the server could not listen, ASSERT stops the test here before any request.
        ASSERT_TRUE(m_server.Listening());
        m_settings.crossrefUrl = U16(m_server.BaseUrl());
        // eutilsUrl points to the reserved .invalid domain, so the settings cannot reach another
        // real service. ncbiEmail is the contact that the CrossRef request carries.
        m_online.eutilsUrl = u"https://eutils.invalid";
        m_online.ncbiEmail = u"ann+lab@example.org";
    }

    std::unique_ptr<CTitle> Fetch(std::u16string_view doi, std::u16string& error) {
        // Each call gets a fresh session sharing m_limits, so rate changes persist across calls in
        // one test. The second constructor argument is the cancel check, which is left empty here.
        CMyInternetSession session({}, {}, &m_limits, m_online);
        std::unique_ptr<CTitle> title =
            FetchCrossrefWork(session, m_settings, m_online, doi, error);
        // The session's own agent is back for the requests that follow.
        EXPECT_EQ(session.UserAgent(), "Bibliant");
        return title;
    }
    // Host and port of the loopback server, the key under which RateLimits keeps a rate.
    std::string Host() const { return UrlHostAndPort(m_server.BaseUrl()); }

    LoopbackServer m_server;
    RateLimits m_limits;
    PdfImportSettings m_settings;
    OnlineSettings m_online;
};

TEST_F(CrossrefFetchTest, AsksForTheDoiWithTheContactAndAppliesTheAnnouncedRate) {
    m_server.Serve("/works/10.5555%2Fjap.2019.125.074301",
                   LoopbackAnswer::Text(Fixture("crossref_article.json"), "application/json")
                       .WithHeader("X-Rate-Limit-Limit", "50")
                       .WithHeader("X-Rate-Limit-Interval", "1s"));
    std::u16string error;
    // The spaces around the DOI are trimmed. Its '/' is sent as %2F, and the contact is sent
    // percent-encoded in the query and plain in the User-Agent.
    const std::unique_ptr<CTitle> title = Fetch(u" 10.5555/jap.2019.125.074301 ", error);
    ASSERT_TRUE(title) << Utf8(error);
    EXPECT_EQ(title->GetTypeName(), u"Journal Article");
    EXPECT_EQ(title->GetField(u"Journal"), u"Journal of Applied Physics");
    const auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target,
              "/works/10.5555%2Fjap.2019.125.074301?mailto=ann%2Blab%40example.org");
    EXPECT_EQ(requests[0].Header("User-Agent"), "Bibliant (mailto:ann+lab@example.org)");
    // A limit of 50 per "1s" is stored as 50 requests a second.
    EXPECT_EQ(m_limits.Limit(Host()), 50);
}

TEST_F(CrossrefFetchTest, EveryOtherCharacterOfTheDoiIsEncodedAndNoContactMeansNoMailto) {
    m_online.ncbiEmail.clear();
    m_settings.crossrefUrl += u"/"; // a trailing "/" in the setting is not doubled
    // Letters, digits, '.' and '-' stay as they are; '/', the parentheses, ':', '<', '>' and ';'
    // are percent-encoded.
    m_server.ServeWith("/works/10.1002%2F%28SICI%291097-4636%28199812%2943%3A4%3C472%3A%3AAID-"
                       "JBM15%3E3.0.CO%3B2-0",
                       [](const test::LoopbackRequest&) {
                           return LoopbackAnswer::Text(Fixture("crossref_book.json"));
                       });
    std::u16string error;
    const std::unique_ptr<CTitle> title =
        Fetch(u"10.1002/(SICI)1097-4636(199812)43:4<472::AID-JBM15>3.0.CO;2-0", error);
    ASSERT_TRUE(title) << Utf8(error);
    ASSERT_EQ(m_server.RequestCount(), 1u);
    EXPECT_TRUE(m_server.Requests()[0].query.empty());
    EXPECT_EQ(m_server.Requests()[0].Header("User-Agent"), "Bibliant");
    // No rate-limit headers: no limit.
    EXPECT_EQ(m_limits.Limit(Host()), 0);
}

TEST_F(CrossrefFetchTest, TheRateIsTheLimitOverTheInterval) {
    struct Case {
        const char* limit;
        const char* interval;
        int perSecond; // -1: the limit set before stays
    };
    // The rate is the limit over the interval in seconds: 3000 per 60s gives 50, and 120 per 2m
    // gives 1, as does 3600 per 1h. Half a request a second, 5 per 10s, is also stored as 1. A
    // missing interval keeps the limit as given. A zero, non-numeric or missing limit, or an
    // interval that is negative, unreadable or too large, leaves the earlier rate.
    const Case cases[] = {
        {"3000", "60s", 50},
        {"10", "1s", 10},
        {"5", "10s", 1},
        {"20", "", 20},
        {"50", "soon", -1},
        {"many", "1s", -1},
        {"0", "1s", -1},
        {"", "", -1},
        {"120", "2m", 1},
        {"3600", "1h", 1},
        {"50", "9223372036854775807h", -1},
        {"50", "-1s", -1},
        {"50 ", "1s", 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.limit) + " / " + c.interval);
        // Resetting to 7 before each case shows an ignored header as 7 rather than as a value left
        // over from the case before.
        m_limits.Set(Host(), 7);
        LoopbackAnswer answer = LoopbackAnswer::Text(Fixture("crossref_book.json"));
        // An empty string means the header is left out altogether, not sent empty.
        if (*c.limit != '\0') {
            answer = std::move(answer).WithHeader("X-Rate-Limit-Limit", c.limit);
        }
        if (*c.interval != '\0') {
            answer = std::move(answer).WithHeader("X-Rate-Limit-Interval", c.interval);
        }
        m_server.Serve("/works/10.5555%2Fb", std::move(answer));
        std::u16string error;
        EXPECT_TRUE(Fetch(u"10.5555/b", error)) << Utf8(error);
        EXPECT_EQ(m_limits.Limit(Host()), c.perSecond < 0 ? 7 : c.perSecond);
    }
}

TEST_F(CrossrefFetchTest, FailuresGiveNoTitleAndSayWhy) {
    m_server.Serve("/works/10.5555%2Fbroken",
                   LoopbackAnswer::Text(R"({"status":"ok","message-type":"work","mess)"));
    m_server.Serve("/works/10.5555%2Fbusy", LoopbackAnswer::Status(500, "Internal error"));
    m_server.Serve("/works/10.5555%2Fcut",
                   LoopbackAnswer::Text(Fixture("crossref_book.json")).CutShortAfter(100));
    struct Case {
        const char16_t* doi;
        const char16_t* error; // the start of the error
    };
    const Case cases[] = {
        // Not served: the loopback server answers 404, as CrossRef does for a DOI it does not
        // have.
        {u"10.5555/none", u"CrossRef does not know the DOI 10.5555/none."},
        {u"10.5555/broken", u"CrossRef's answer could not be read: the text is not JSON."},
        {u"10.5555/busy", u"Could not communicate with CrossRef\nThe server answered with HTTP "
                          u"status 500"},
        // The transfer library's reason follows.
        {u"10.5555/cut", u"Could not communicate with CrossRef\ntransfer closed"},
        {u"  ", u"There is no DOI to ask CrossRef about."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.doi));
        std::u16string error;
        EXPECT_FALSE(Fetch(c.doi, error));
        // Only the start is compared, because the reason the transfer library appends after it
        // varies.
        EXPECT_EQ(error.substr(0, std::u16string_view(c.error).size()), c.error) << Utf8(error);
    }
}

// A contact address holding a line break cannot add a header line to the request.
TEST_F(CrossrefFetchTest, TheContactCannotAddAHeader) {
    m_online.ncbiEmail = u"ann@example.org\r\nX-Injected: 1";
    m_server.Serve("/works/10.5555%2Fb", LoopbackAnswer::Text(Fixture("crossref_book.json")));
    std::u16string error;
    EXPECT_TRUE(Fetch(u"10.5555/b", error)) << Utf8(error);
    ASSERT_EQ(m_server.RequestCount(), 1u);
    const test::LoopbackRequest request = m_server.Requests()[0];
    EXPECT_EQ(request.Header("X-Injected"), "");
    // CR and LF are dropped from the User-Agent value while the rest of the contact stays. In the
    // query they are encoded as %0D%0A, with the space as '+'.
    EXPECT_EQ(request.Header("User-Agent"), "Bibliant (mailto:ann@example.orgX-Injected: 1)");
    EXPECT_EQ(request.query, "mailto=ann%40example.org%0D%0AX-Injected%3A+1");
}

TEST_F(CrossrefFetchTest, ACancelledRunAsksNothingAndSaysNothing) {
    m_server.Serve("/works/10.5555%2Fb", LoopbackAnswer::Text(Fixture("crossref_book.json")));
    // The cancel check always answers true; the Fetch helper is bypassed so the session is built
    // with it.
    CMyInternetSession session(
        {}, [] { return true; }, &m_limits, m_online);
    // A failed call with nothing to say clears an earlier error rather than leaving "old".
    std::u16string error = u"old";
    EXPECT_FALSE(FetchCrossrefWork(session, m_settings, m_online, u"10.5555/b", error));
    EXPECT_TRUE(error.empty()) << Utf8(error);
    EXPECT_EQ(m_server.RequestCount(), 0u);
}

TEST_F(CrossrefFetchTest, AnUnreachableServiceSaysSo) {
    // Nothing is expected to listen on port 1 of the loopback address, so the connection fails.
    m_settings.crossrefUrl = u"http://127.0.0.1:1";
    std::u16string error;
    EXPECT_FALSE(Fetch(u"10.5555/x", error));
    // rfind with position 0 serves as a starts-with test: the fixed prefix and a line break, then
    // the transfer library's reason.
    EXPECT_EQ(error.rfind(u"Could not communicate with CrossRef\n", 0), 0u) << Utf8(error);
}

} // namespace
} // namespace vellox
