// Bibliant - personal reference manager.
// Service settings and the encoding of query terms and URLs.
#include "online/online_settings.h"
#include "platform/config_store.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace vellox {
namespace {

// Fixture that deletes the stored online settings key after each test, so values written by one
// test do not reach Load() in the next; the key path is kConfigurationKey, a backslash, then
// kOnlineSettingsKey.
class OnlineSettingsTest : public ::testing::Test {
protected:
    void TearDown() override {
        ConfigStore().DeleteKey(std::u16string(kConfigurationKey) + u"\\" + kOnlineSettingsKey);
    }
};

// With nothing stored, Load() gives the built-in service URLs, the built-in tool name, and an
// empty NCBI e-mail and API key.
TEST_F(OnlineSettingsTest, DefaultsAreTheRealServicesOverHttps) {
    const OnlineSettings settings = OnlineSettings::Load();
    EXPECT_EQ(settings.eutilsUrl, u"https://eutils.ncbi.nlm.nih.gov");
    EXPECT_EQ(settings.pubmedArticleUrl, u"https://www.ncbi.nlm.nih.gov/pubmed/");
    EXPECT_EQ(settings.scholarUrl, u"https://scholar.google.com");
    EXPECT_EQ(settings.plosApiUrl, u"https://api.plos.org");
    EXPECT_EQ(settings.plosApiKey, u"Tq7kTa1rMc2dJm0xSlEv");
    EXPECT_EQ(settings.ncbiTool, u"BIBLIANT_VELLOX");
    EXPECT_TRUE(settings.ncbiEmail.empty());
    EXPECT_TRUE(settings.ncbiApiKey.empty());
    // An empty e-mail and API key are left out of the identity, so only the tool parameter
    // remains.
    EXPECT_EQ(settings.NcbiIdentity(), "&tool=BIBLIANT_VELLOX");
    // Without an API key the allowed rate stays at 3 requests per second.
    EXPECT_EQ(settings.NcbiRequestsPerSecond(), 3);
}

TEST_F(OnlineSettingsTest, StoredValuesReplaceTheDefaultsAndBlankOnesDoNot) {
    ASSERT_TRUE(WriteConfigValue(u"OnDB_PUBMED", u"EUTILS_URL", u"http://127.0.0.1:8080"));
    // A value of only spaces counts as blank, so the default scholar URL stays (checked below).
    ASSERT_TRUE(WriteConfigValue(u"OnDB_PUBMED", u"SCHOLAR_URL", u"  "));
    ASSERT_TRUE(WriteConfigValue(u"OnDB_PUBMED", u"PLOS_API_KEY", u"other-key"));
    // The '+' and '@' of the e-mail come out as %2B and %40 in the identity string.
    ASSERT_TRUE(WriteConfigValue(u"OnDB_PUBMED", u"NCBI_EMAIL", u"me+lit@example.org"));
    ASSERT_TRUE(WriteConfigValue(u"OnDB_PUBMED", u"NCBI_API_KEY", u"abc123"));
    const OnlineSettings settings = OnlineSettings::Load();
    EXPECT_EQ(settings.eutilsUrl, u"http://127.0.0.1:8080");
    EXPECT_EQ(settings.scholarUrl, u"https://scholar.google.com");
    EXPECT_EQ(settings.plosApiKey, u"other-key");
    EXPECT_EQ(settings.NcbiIdentity(),
              "&tool=BIBLIANT_VELLOX&email=me%2Blit%40example.org&api_key=abc123");
    // With an API key stored, the allowed rate rises from 3 to 10 requests per second.
    EXPECT_EQ(settings.NcbiRequestsPerSecond(), 10);
}

// A space becomes '+', while parentheses, '+', ':' and unreserved characters stay. Brackets, '&',
// '=', '#', '%' and quotes are percent-escaped. Non-ASCII letters become their UTF-8 bytes, so
// u00fc gives %C3%BC.
TEST(EncodeQueryTerm, KeepsWhatAQueryHoldsAndEscapesTheRest) {
    const struct {
        std::u16string term;
        std::string encoded;
    } cases[] = {
        {u"cognitive decline", "cognitive+decline"},
        {u"(ischemia+AND+decline)", "(ischemia+AND+decline)"},
        {u"ischemia[title]", "ischemia%5Btitle%5D"},
        {u"M\u00fcller", "M%C3%BCller"},
        {u"a&b=c#d", "a%26b%3Dc%23d"},
        {u"100%", "100%25"},
        {u"\"spindle microtubules\"", "%22spindle+microtubules%22"},
        {u"author:dizo", "author:dizo"},
        {u"x-y_z.~", "x-y_z.~"},
        {u"\u03b2-cell", "%CE%B2-cell"},
    };
    for (const auto& c : cases) {
        // Labels a failing check with the expected encoding, so the case can be found among the
        // others.
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(EncodeQueryTerm(c.term), c.encoded);
    }
}

// Unlike EncodeQueryTerm, a '+' in the input is escaped to %2B here, while a space still becomes
// '+'.
TEST(EncodeQueryValue, EscapesEverythingButUnreservedCharacters) {
    EXPECT_EQ(EncodeQueryValue(u"a+b c@d.org"), "a%2Bb+c%40d.org");
    EXPECT_EQ(EncodeQueryValue(u"K-1_2.3~"), "K-1_2.3~");
    EXPECT_EQ(EncodeQueryValue(u"\u00e9&="), "%C3%A9%26%3D");
}

// A space becomes '+' in the query but %20 in the path. Brackets and an existing %41 are left as
// written, while quotes, braces, '|' and non-ASCII letters are escaped.
TEST(EncodeRequestUrl, EscapesOnlyWhatNoUrlMayHold) {
    const struct {
        std::u16string url;
        std::string encoded;
    } cases[] = {
        {u"https://h/p?q=a b", "https://h/p?q=a+b"},
        {u"https://h/a b/c?x=1", "https://h/a%20b/c?x=1"},
        {u"https://h/s?q=\"a\"", "https://h/s?q=%22a%22"},
        {u"https://h/s?q=ischemia[title]&x=%41", "https://h/s?q=ischemia[title]&x=%41"},
        {u"https://h/s?q=caf\u00e9", "https://h/s?q=caf%C3%A9"},
        {u"https://h/s?q={a|b}", "https://h/s?q=%7Ba%7Cb%7D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(EncodeRequestUrl(c.url), c.encoded);
    }
}

// The scheme, user info, port, path and query are dropped and the host is lower-cased. A bracketed
// IPv6 host keeps its brackets, text without a scheme still yields its host, and empty input
// yields empty. UrlHostAndPort keeps the port only where one is written.
TEST(UrlHost, IsTheLowerCaseHostWithoutPortOrUser) {
    EXPECT_EQ(UrlHost("https://EUtils.ncbi.nlm.nih.gov/entrez/eutils"), "eutils.ncbi.nlm.nih.gov");
    EXPECT_EQ(UrlHost("http://127.0.0.1:8080/x?y"), "127.0.0.1");
    EXPECT_EQ(UrlHost("http://user:pw@host.example:1/"), "host.example");
    EXPECT_EQ(UrlHost("http://[::1]:80/"), "[::1]");
    EXPECT_EQ(UrlHost("scholar.google.com/scholar?q=a"), "scholar.google.com");
    EXPECT_EQ(UrlHost(""), "");
    EXPECT_EQ(UrlHostAndPort("http://127.0.0.1:8080/x?y"), "127.0.0.1:8080");
    EXPECT_EQ(UrlHostAndPort("https://EUtils.ncbi.nlm.nih.gov/e"), "eutils.ncbi.nlm.nih.gov");
}

} // namespace
} // namespace vellox
