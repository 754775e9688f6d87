// Bibliant - personal reference manager.
// The addresses and identities of the online services, kept as settings under the
// "OnDB_PUBMED" key so that a user (or a test) can point the clients elsewhere. A setting
// that is missing or blank gives the real service over https.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace vellox {

// The settings key of the literature search.
inline constexpr char16_t kOnlineSettingsKey[] = u"OnDB_PUBMED";

// Value names under kOnlineSettingsKey.
inline constexpr char16_t kSettingEutilsUrl[] = u"EUTILS_URL";
inline constexpr char16_t kSettingPubmedArticleUrl[] = u"PUBMED_ARTICLE_URL";
inline constexpr char16_t kSettingScholarUrl[] = u"SCHOLAR_URL";
inline constexpr char16_t kSettingPlosApiUrl[] = u"PLOS_API_URL";
inline constexpr char16_t kSettingPlosArticleUrl[] = u"PLOS_ARTICLE_URL";
inline constexpr char16_t kSettingPlosApiKey[] = u"PLOS_API_KEY";
inline constexpr char16_t kSettingNcbiTool[] = u"NCBI_TOOL";
inline constexpr char16_t kSettingNcbiEmail[] = u"NCBI_EMAIL";
inline constexpr char16_t kSettingNcbiApiKey[] = u"NCBI_API_KEY";
// Seconds a request may go without receiving a byte before it fails (default 60).
inline constexpr char16_t kSettingStallTimeout[] = u"STALL_TIMEOUT";

// Defaults. The service addresses have no trailing "/": callers append the fixed paths
// ("/entrez/eutils/esearch.fcgi?", "/scholar?", "/search?"). The article addresses are
// prefixes that an identifier completes.
inline constexpr char16_t kDefaultEutilsUrl[] = u"https://eutils.ncbi.nlm.nih.gov";
inline constexpr char16_t kDefaultPubmedArticleUrl[] = u"https://www.ncbi.nlm.nih.gov/pubmed/";
inline constexpr char16_t kDefaultScholarUrl[] = u"https://scholar.google.com";
inline constexpr char16_t kDefaultPlosApiUrl[] = u"https://api.plos.org";
inline constexpr char16_t kDefaultPlosArticleUrl[] =
    u"https://journals.plos.org/plosone/article/info%3Adoi%2F";
// The key the program has always sent to the PLoS search API.
inline constexpr char16_t kDefaultPlosApiKey[] = u"Tq7pLw2vXe9mBc4nRsJd";
inline constexpr char16_t kDefaultNcbiTool[] = u"BIBLIANT_VELLOX";
inline constexpr int kDefaultStallTimeoutSeconds = 60;

// NCBI's published limits for one client: requests a second without and with an API key.
inline constexpr int kNcbiRequestsPerSecond = 3;
inline constexpr int kNcbiRequestsPerSecondWithKey = 10;

struct OnlineSettings {
    std::u16string eutilsUrl = kDefaultEutilsUrl;
    std::u16string pubmedArticleUrl = kDefaultPubmedArticleUrl;
    std::u16string scholarUrl = kDefaultScholarUrl;
    std::u16string plosApiUrl = kDefaultPlosApiUrl;
    std::u16string plosArticleUrl = kDefaultPlosArticleUrl;
    std::u16string plosApiKey = kDefaultPlosApiKey;
    std::u16string ncbiTool = kDefaultNcbiTool;
    std::u16string ncbiEmail;  // empty: the email parameter is left out
    std::u16string ncbiApiKey; // empty: no api_key parameter, the lower request rate
    // How long a request may go without a byte from the service before it fails; a service
    // that accepts the connection and then stops sending must not hold a search or an
    // import for good. A value that is not a positive number of seconds takes the default.
    std::chrono::seconds stallTimeout{kDefaultStallTimeoutSeconds};

    // The settings as stored now; every value missing or blank takes its default (for the
    // contact address and the NCBI key the default is empty).
    static OnlineSettings Load();

    // The parameters NCBI asks every E-utilities request to carry: "&tool=...", then
    // "&email=..." and "&api_key=..." when they are set, each value encoded by
    // EncodeQueryValue.
    std::string NcbiIdentity() const;
    // The requests a second NCBI allows this client.
    int NcbiRequestsPerSecond() const;
};

// A setting that holds a number of seconds: `text` made only of digits and above zero
// replaces `seconds` (at most a day); anything else leaves it as it was.
void ParseSecondsSetting(std::u16string_view text, std::chrono::seconds& seconds);

// A query term made fit for the query part of a URL: UTF-8, with a space as "+", "+" kept
// (it stands for a space in a translated term), letters, digits, "-._~" and the characters a
// query may hold ("!$'()*,;:@/?") kept, and every other byte as %XX (so "&", "=", "#", "%",
// "[", "]" and the double quote are escaped, and "Müller" gives "M%C3%BCller").
std::string EncodeQueryTerm(std::u16string_view term);
// A parameter value (an address, a key) made fit for the query part of a URL: UTF-8, a space
// as "+", letters, digits and "-._~" kept, every other byte as %XX ("+" too).
std::string EncodeQueryValue(std::u16string_view value);

// A URL made fit to send: UTF-8, with the bytes no URL may hold (controls, non-ASCII bytes
// and the characters space, double quote, "<>\^`{|}") as %XX, except that a space in the
// query part becomes "+". Everything else, "%" escapes included, is left as the caller wrote
// it.
std::string EncodeRequestUrl(std::u16string_view url);

// The host name of a URL ("eutils.ncbi.nlm.nih.gov" of "https://eutils.ncbi.nlm.nih.gov/x"),
// in lower case, without port or user; empty when there is none.
std::string UrlHost(std::string_view url);
// The host name followed by ":" and the port when the URL names one ("127.0.0.1:8080"): what
// request rates are kept by, so that two servers on one machine keep theirs apart.
std::string UrlHostAndPort(std::string_view url);

} // namespace vellox
