// Bibliant - personal reference manager.
// Service addresses from the settings, and the encoding of URLs and query terms.
#include "online/online_settings.h"

#include "platform/config_store.h"
#include "platform/text_convert.h"

#include <algorithm>
#include <cctype>

namespace vellox {
namespace {

// An empty text counts as blank, because all_of over nothing is true.
bool IsBlank(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) {
        return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
    });
}

// When the value cannot be read or is blank, `value` keeps its default.
void ReadSetting(std::u16string_view name, std::u16string& value) {
    std::u16string stored;
    if (ReadConfigValue(kOnlineSettingsKey, name, stored) && !IsBlank(stored)) {
        value = std::move(stored);
    }
}

// Hex digits are upper case: the byte 0xC3 gives "%C3".
void AppendEscaped(std::string& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

// The byte is taken as unsigned char, which keeps bytes above 0x7F within the range std::isalnum
// accepts.
bool IsUnreserved(unsigned char c) {
    return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~';
}

} // namespace

// The stall timeout is read as text and then parsed, so a stored value that is not usable leaves
// the 60-second default.
OnlineSettings OnlineSettings::Load() {
    OnlineSettings settings;
    ReadSetting(kSettingEutilsUrl, settings.eutilsUrl);
    ReadSetting(kSettingPubmedArticleUrl, settings.pubmedArticleUrl);
    ReadSetting(kSettingScholarUrl, settings.scholarUrl);
    ReadSetting(kSettingPlosApiUrl, settings.plosApiUrl);
    ReadSetting(kSettingPlosArticleUrl, settings.plosArticleUrl);
    ReadSetting(kSettingPlosApiKey, settings.plosApiKey);
    ReadSetting(kSettingNcbiTool, settings.ncbiTool);
    ReadSetting(kSettingNcbiEmail, settings.ncbiEmail);
    ReadSetting(kSettingNcbiApiKey, settings.ncbiApiKey);
    std::u16string stall;
    ReadSetting(kSettingStallTimeout, stall);
    ParseSecondsSetting(stall, settings.stallTimeout);
    return settings;
}

// "90" gives 90 s, and "100000" is capped at 86400. "0", "12a" and "" leave `seconds` as it was.
// At most 12 digits are allowed, which keeps value below 10^12, well inside long long.
void ParseSecondsSetting(std::u16string_view text, std::chrono::seconds& seconds) {
    constexpr long long kADay = 24LL * 60 * 60;
    if (text.empty() || text.size() > 12) {
        return;
    }
    long long value = 0;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9') {
            return;
        }
        value = value * 10 + (c - u'0');
    }
    if (value > 0) {
        seconds = std::chrono::seconds(std::min(value, kADay));
    }
}

// The tool parameter is always sent. Load never leaves it blank, because a blank stored value
// keeps the default. An "@" in the address is sent as %40.
std::string OnlineSettings::NcbiIdentity() const {
    std::string out = "&tool=" + EncodeQueryValue(ncbiTool);
    if (!ncbiEmail.empty()) {
        out += "&email=" + EncodeQueryValue(ncbiEmail);
    }
    if (!ncbiApiKey.empty()) {
        out += "&api_key=" + EncodeQueryValue(ncbiApiKey);
    }
    return out;
}

// The result is 3 without an API key and 10 with one.
int OnlineSettings::NcbiRequestsPerSecond() const {
    return ncbiApiKey.empty() ? kNcbiRequestsPerSecond : kNcbiRequestsPerSecondWithKey;
}

// The term is encoded byte by byte after conversion to UTF-8, so each byte of a multi-byte
// character becomes its own %XX. "+" is kept because it joins the words of a translated term,
// while brackets are escaped: "ischemia[title]" gives "ischemia%5Btitle%5D".
std::string EncodeQueryTerm(std::u16string_view term) {
    const std::string bytes = ToUtf8(term);
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ') {
            out += '+';
        } else if (IsUnreserved(c) ||
                   std::string_view("+!$'()*,;:@/?").find(ch) != std::string_view::npos) {
            out += ch;
        } else {
            AppendEscaped(out, c);
        }
    }
    return out;
}

// Unlike EncodeQueryTerm, "+" becomes %2B here, so a key or address that contains one is not read
// as a space.
std::string EncodeQueryValue(std::u16string_view value) {
    const std::string bytes = ToUtf8(value);
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ') {
            out += '+';
        } else if (IsUnreserved(c)) {
            out += ch;
        } else {
            AppendEscaped(out, c);
        }
    }
    return out;
}

std::string EncodeRequestUrl(std::u16string_view url) {
    const std::string bytes = ToUtf8(url);
    std::string out;
    out.reserve(bytes.size());
    bool inQuery = false;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '?') {
            inQuery = true;
        }
        if (c == ' ' && inQuery) {
            out += '+';
        } else if (c <= 0x20 || c >= 0x7F ||
                   std::string_view("\"<>\\^`{|}").find(ch) != std::string_view::npos) {
            AppendEscaped(out, c);
        } else {
            out += ch;
        }
    }
    return out;
}

namespace {

// The authority of a URL without the user: "host", "host:port", "[::1]:port".
std::string_view Authority(std::string_view url) {
    const size_t scheme = url.find("://");
    std::string_view rest = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const size_t at = rest.rfind('@'); at != std::string_view::npos) {
        rest.remove_prefix(at + 1);
    }
    return rest;
}

// Each byte is lowered on its own, so only ASCII letters change.
std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

} // namespace

// Lower case lets "EUTILS.example" and "eutils.example" share one rate entry.
std::string UrlHostAndPort(std::string_view url) {
    return Lower(Authority(url));
}

std::string UrlHost(std::string_view url) {
    std::string_view rest = Authority(url);
    if (!rest.empty() && rest.front() == '[') { // an IPv6 address
        const size_t end = rest.find(']');
        rest = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
    } else {
        rest = rest.substr(0, rest.find(':'));
    }
    return Lower(rest);
}

} // namespace vellox
