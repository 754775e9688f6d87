// Bibliant - personal reference manager.
// CrossRef's work records as titles, and the request that fetches one. The JSON is read by
// nlohmann's parser without exceptions: a value of an unexpected type counts as missing, so
// no answer, however malformed, can throw out of here.
#include "online/crossref.h"

#include "online/CMyInternetSession.h"
#include "online/ResponseReader.h"
#include "online/eutils_readers.h"
#include "online/online_settings.h"
#include "online/pdf_import.h"
#include "platform/messages.h"
#include "platform/text_convert.h"
#include "store/CTitle.h"
#include "styles/text/stan_tools.h"
#include "styles/text/string_tools.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

namespace vellox {
namespace {

using Json = nlohmann::json;

constexpr char16_t kDoiAddress[] = u"https://doi.org/";
// Paragraphs of an abstract are separated as in the abstracts of the PubMed reader.
constexpr char16_t kParagraphBreak[] = u"\r\n\r\n";

// ---- Values of the work message ----------------------------------------------------------

// The member `key` of `object` when it is a string (a number is written out: a few
// publishers deposit a volume or an issue as one); empty otherwise.
std::u16string StringOf(const Json& object, const char* key) {
    if (!object.is_object()) {
        return {};
    }
    const auto it = object.find(key);
    if (it == object.end()) {
        return {};
    }
    if (it->is_string()) {
        return FromUtf8(it->get_ref<const std::string&>());
    }
    if (it->is_number_integer() || it->is_number_unsigned()) {
        return FromUtf8(it->dump());
    }
    return {};
}

// The first non-blank string of the array `key` (or the string itself, when it is one).
std::u16string FirstOf(const Json& object, const char* key) {
    if (!object.is_object()) {
        return {};
    }
    const auto it = object.find(key);
    if (it == object.end()) {
        return {};
    }
    if (it->is_string()) {
        return FromUtf8(it->get_ref<const std::string&>());
    }
    if (it->is_array()) {
        for (const Json& item : *it) {
            if (item.is_string() && !Trim(FromUtf8(item.get_ref<const std::string&>())).empty()) {
                return FromUtf8(item.get_ref<const std::string&>());
            }
        }
    }
    return {};
}

// The year of a date object ({"date-parts": [[2019, 3, 5]]}); empty when it has none (CrossRef
// writes [[null]] for an unknown date).
std::u16string YearOf(const Json& object, const char* key) {
    if (!object.is_object()) {
        return {};
    }
    const auto date = object.find(key);
    if (date == object.end() || !date->is_object()) {
        return {};
    }
    const auto parts = date->find("date-parts");
    if (parts == date->end() || !parts->is_array() || parts->empty()) {
        return {};
    }
    const Json& first = parts->front();
    if (!first.is_array() || first.empty()) {
        return {};
    }
    const Json& year = first.front();
    if (year.is_number_integer() || year.is_number_unsigned()) {
        const long long value = year.get<long long>();
        return value > 0 && value < 10000 ? FromUtf8(std::to_string(value)) : std::u16string();
    }
    if (year.is_string()) {
        return FromUtf8(year.get_ref<const std::string&>());
    }
    return {};
}

// The value of `typeKey` whose "type" is `preferred` ("print"), else the first of `listKey`.
std::u16string PreferredIdentifier(const Json& message, const char* listKey, const char* typeKey,
                                   std::u16string_view preferred) {
    const auto typed = message.find(typeKey);
    if (typed != message.end() && typed->is_array()) {
        for (const Json& item : *typed) {
            if (StringOf(item, "type") == preferred) {
                std::u16string value = StringOf(item, "value");
                if (!Trim(value).empty()) {
                    return value;
                }
            }
        }
    }
    return FirstOf(message, listKey);
}

// ---- Markup ------------------------------------------------------------------------------

bool IsAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The elements of JATS (and of the HTML some publishers deposit) that end a paragraph.
bool IsBlockElement(std::u16string_view name) {
    for (const std::u16string_view block : {u"p", u"title", u"sec", u"list", u"list-item",
                                            u"abstract", u"disp-quote", u"caption", u"br"}) {
        if (EqualsNoCase(name, block)) {
            return true;
        }
    }
    return false;
}

// The element name of the tag that starts at `text[at]` ("<jats:p>" gives "p", "</jats:p>"
// too), with the tag's length in `length`; empty when no tag starts there (a "<" before a
// space or digit is text: "p < 0.05").
std::u16string_view TagAt(std::u16string_view text, size_t at, size_t& length) {
    size_t start = at + 1;
    if (start < text.size() && text[start] == u'/') {
        ++start;
    }
    if (start >= text.size() || !IsAsciiLetter(text[start])) {
        return {};
    }
    const size_t end = text.find(u'>', start);
    if (end == std::u16string_view::npos) {
        return {};
    }
    length = end + 1 - at;
    std::u16string_view name = text.substr(start, end - start);
    name = name.substr(0, std::min(name.find_first_of(u" \t\r\n/"), name.size()));
    if (const size_t colon = name.find(u':'); colon != std::u16string_view::npos) {
        name.remove_prefix(colon + 1);
    }
    return name;
}

// Adds `text` to `out` with each run of white space as one space.
void AppendCollapsed(std::u16string& out, std::u16string_view text) {
    for (const char16_t c : text) {
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
            if (!out.empty() && out.back() != u' ') {
                out += u' ';
            }
        } else {
            out += c;
        }
    }
}

// The paragraphs of a text with markup (JATS in abstracts, <i> or <sub> in titles): tags
// removed, white space collapsed, a block element ending a paragraph, then the references of
// XML ("&amp;", "&#233;") decoded, so that "&lt;" becomes text and never a tag.
std::vector<std::u16string> StripMarkup(std::u16string_view text) {
    std::vector<std::u16string> paragraphs;
    std::u16string current;
    const auto endParagraph = [&] {
        std::u16string paragraph = Trim(DecodeXmlReferences(current));
        if (!paragraph.empty()) {
            paragraphs.push_back(std::move(paragraph));
        }
        current.clear();
    };
    size_t plain = 0;
    for (size_t at = text.find(u'<'); at != std::u16string_view::npos;
         at = text.find(u'<', at + 1)) {
        size_t length = 0;
        const std::u16string_view name = TagAt(text, at, length);
        if (name.empty()) {
            continue;
        }
        AppendCollapsed(current, text.substr(plain, at - plain));
        if (IsBlockElement(name)) {
            endParagraph();
        }
        plain = at + length;
        at = plain - 1;
    }
    AppendCollapsed(current, text.substr(plain));
    endParagraph();
    return paragraphs;
}

std::u16string PlainText(std::u16string_view text) {
    std::u16string joined;
    for (const std::u16string& paragraph : StripMarkup(text)) {
        if (!joined.empty()) {
            joined += u' ';
        }
        joined += paragraph;
    }
    return joined;
}

// An abstract as paragraphs, without the heading "Abstract" that many deposits start with.
std::u16string AbstractText(std::u16string_view text) {
    std::vector<std::u16string> paragraphs = StripMarkup(text);
    if (!paragraphs.empty() && EqualsNoCase(paragraphs.front(), u"Abstract")) {
        paragraphs.erase(paragraphs.begin());
    }
    std::u16string joined;
    for (const std::u16string& paragraph : paragraphs) {
        if (!joined.empty()) {
            joined += kParagraphBreak;
        }
        joined += paragraph;
    }
    return joined;
}

// ---- Names -------------------------------------------------------------------------------

// The names of the contributor list `key` in the store's form: a person's "family, given"
// made canonical as every reader makes it; an organisation ("name" alone) kept as it is
// written, since reading it as a person's name would turn "World Health Organization" into
// a surname with initials. A person whose name the rules cannot read is kept as written too.
std::vector<std::u16string> NamesOf(const Json& message, const char* key) {
    std::vector<std::u16string> names;
    const auto list = message.find(key);
    if (list == message.end() || !list->is_array()) {
        return names;
    }
    for (const Json& person : *list) {
        const std::u16string family = PlainText(StringOf(person, "family"));
        const std::u16string given = PlainText(StringOf(person, "given"));
        std::u16string name;
        if (!family.empty()) {
            std::u16string written = family;
            if (!given.empty()) {
                written.append(u", ").append(given);
            }
            std::vector<std::u16string> parsed;
            std::u16string error;
            const bool single = StandardiseAuthorList(written, false, parsed, error) &&
                                parsed.size() == 1 && !Trim(parsed.front()).empty();
            name = single ? parsed.front() : written;
        } else {
            name = PlainText(StringOf(person, "name"));
        }
        if (name.empty()) {
            continue;
        }
        const bool known = std::any_of(names.begin(), names.end(), [&name](const auto& other) {
            return EqualsNoCase(other, name);
        });
        if (!known) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

// ---- Kinds -------------------------------------------------------------------------------

enum class WorkKind { Article, Book, Chapter, Proceedings, Other };

WorkKind KindOf(std::u16string_view type) {
    if (type == u"journal-article") {
        return WorkKind::Article;
    }
    for (const std::u16string_view book :
         {u"book", u"monograph", u"edited-book", u"reference-book", u"book-set"}) {
        if (type == book) {
            return WorkKind::Book;
        }
    }
    for (const std::u16string_view part :
         {u"book-chapter", u"book-section", u"book-part", u"reference-entry"}) {
        if (type == part) {
            return WorkKind::Chapter;
        }
    }
    if (type == u"proceedings-article") {
        return WorkKind::Proceedings;
    }
    return WorkKind::Other;
}

// The store has no kind for a part of a book: a chapter becomes a Book titled after the
// chapter (its authors, the book's editors, publisher and ISBN), and the book's title and
// the chapter's pages go into the notes.
std::u16string_view KeywordOf(WorkKind kind) {
    switch (kind) {
    case WorkKind::Article:
        return u"article";
    case WorkKind::Book:
    case WorkKind::Chapter:
        return u"book";
    case WorkKind::Proceedings:
        return u"confpro";
    case WorkKind::Other:
        break;
    }
    return u"title";
}

// Sets a field through the kind's own rules. JSON holds plain text, and the texts with
// markup have had their references decoded already: the store decodes nothing more.
void Set(CTitle& title, std::u16string_view name, const std::u16string& value) {
    if (!Trim(value).empty()) {
        std::u16string error;
        title.SetField(name, value, error, false, true);
    }
}

std::u16string TitleOf(const Json& message) {
    std::u16string title = PlainText(FirstOf(message, "title"));
    const std::u16string subtitle = PlainText(FirstOf(message, "subtitle"));
    if (!subtitle.empty() &&
        (title.size() < subtitle.size() ||
         !EqualsNoCase(std::u16string_view(title).substr(title.size() - subtitle.size()),
                       subtitle))) {
        title += title.empty() ? subtitle : u": " + subtitle;
    }
    return title;
}

std::u16string YearOfWork(const Json& message) {
    for (const char* key : {"issued", "published-print", "published-online", "published"}) {
        std::u16string year = YearOf(message, key);
        if (!year.empty()) {
            return year;
        }
    }
    return {};
}

std::u16string PagesOf(const Json& message) {
    std::u16string pages = Trim(StringOf(message, "page"));
    return pages.empty() ? Trim(StringOf(message, "article-number")) : pages;
}

void SetArticleFields(CTitle& title, const Json& message) {
    // The journal first: a journal the journal list knows brings its own abbreviation and
    // ISSN, which CrossRef's values then replace where it gives them.
    Set(title, field::kJournal, PlainText(FirstOf(message, "container-title")));
    Set(title, field::kJournalAbbreviation, PlainText(FirstOf(message, "short-container-title")));
    Set(title, field::kIssn, PreferredIdentifier(message, "ISSN", "issn-type", u"print"));
    Set(title, field::kVolume, Trim(StringOf(message, "volume")));
    Set(title, field::kIssue, Trim(StringOf(message, "issue")));
    Set(title, field::kPages, PagesOf(message));
}

void SetBookFields(CTitle& title, const Json& message) {
    // The publisher first: an imprint it holds gives a city that publisher-location replaces.
    Set(title, field::kPublisher, StringOf(message, "publisher"));
    Set(title, field::kCity, StringOf(message, "publisher-location"));
    Set(title, field::kIsbn, PreferredIdentifier(message, "ISBN", "isbn-type", u"print"));
    Set(title, field::kEdition, Trim(StringOf(message, "edition-number")));
}

void SetProceedingsFields(CTitle& title, const Json& message) {
    static const Json kNoEvent;
    const auto event = message.find("event");
    const Json& meeting = event != message.end() ? *event : kNoEvent;
    std::u16string conference = PlainText(FirstOf(message, "container-title"));
    if (conference.empty()) {
        conference = PlainText(StringOf(meeting, "name"));
    }
    Set(title, field::kConference, conference);
    Set(title, field::kConferenceLocation, PlainText(StringOf(meeting, "location")));
    Set(title, field::kPages, PagesOf(message));
    Set(title, field::kPublisher, StringOf(message, "publisher"));
    Set(title, field::kCity, StringOf(message, "publisher-location"));
}

// "In: Book title, pages 45-67" for a part of a larger work the kind has no field for.
std::u16string ContainerLine(const Json& message) {
    const std::u16string container = PlainText(FirstOf(message, "container-title"));
    const std::u16string pages = PagesOf(message);
    std::u16string line;
    if (!container.empty()) {
        line = u"In: " + container;
    }
    if (!pages.empty()) {
        line += (line.empty() ? u"Pages " : u", pages ") + pages;
    }
    return line;
}

std::u16string NotesOf(const Json& message, WorkKind kind, bool abstractInNotes) {
    std::u16string notes;
    const std::u16string doi = Trim(StringOf(message, "DOI"));
    if (!doi.empty()) {
        notes = kDoiAddress + doi;
    }
    if (kind == WorkKind::Chapter || kind == WorkKind::Other) {
        const std::u16string line = ContainerLine(message);
        if (!line.empty()) {
            notes += (notes.empty() ? u"" : u"\r\n") + line;
        }
    }
    if (abstractInNotes) {
        const std::u16string abstract = AbstractText(StringOf(message, "abstract"));
        if (!abstract.empty()) {
            notes += (notes.empty() ? u"" : kParagraphBreak) + abstract;
        }
    }
    return notes;
}

// ---- The request -------------------------------------------------------------------------

// The DOI as one path segment: UTF-8, letters, digits and "-._~" kept, every other byte as
// %XX. "/" too: a DOI holding "/../" must not climb out of "/works/" (and CrossRef reads
// "%2F" as "/").
std::string EncodePathSegment(std::u16string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const unsigned char c : ToUtf8(text)) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0xF];
        }
    }
    return encoded;
}

// CrossRef's polite pool knows a client by the contact address in its User-Agent too. The
// session's own agent is given back when the request is done: the session goes on serving
// other services.
class CrossrefUserAgent {
public:
    CrossrefUserAgent(CMyInternetSession& session, std::u16string_view email)
        : m_session(session), m_saved(session.UserAgent()) {
        if (!email.empty()) {
            session.SetUserAgent(m_saved + " (mailto:" + ToUtf8(email) + ")");
        }
    }
    ~CrossrefUserAgent() { m_session.SetUserAgent(m_saved); }
    CrossrefUserAgent(const CrossrefUserAgent&) = delete;
    CrossrefUserAgent& operator=(const CrossrefUserAgent&) = delete;

private:
    CMyInternetSession& m_session;
    std::string m_saved;
};

// The seconds of an interval header ("1s", "60s", "1"); 0 when it cannot be read.
long long IntervalSeconds(std::string_view text) {
    long long seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // A day is the longest interval a rate per second can sensibly come from.
    constexpr long long kLongest = 86400;
    if (error != std::errc() || seconds <= 0 || seconds > kLongest) {
        return 0;
    }
    const std::string_view unit(end, static_cast<size_t>(text.data() + text.size() - end));
    if (unit.empty() || unit == "s") {
        return seconds;
    }
    if (unit == "m") {
        return std::min(seconds * 60, kLongest);
    }
    if (unit == "h") {
        return std::min(seconds * 3600, kLongest);
    }
    return 0;
}

// Keeps the session to the rate CrossRef announces ("X-Rate-Limit-Limit: 50" requests every
// "X-Rate-Limit-Interval: 1s"). A rate below one a second is kept as one a second, the
// slowest the table holds; headers that cannot be read change nothing.
void ApplyRateLimitHeaders(const CHttpFile& answer, CMyInternetSession& session,
                           const std::string& host) {
    const std::string limitText = answer.Header("X-Rate-Limit-Limit");
    long long limit = 0;
    const auto [end, error] =
        std::from_chars(limitText.data(), limitText.data() + limitText.size(), limit);
    if (error != std::errc() || end != limitText.data() + limitText.size() || limit <= 0) {
        return;
    }
    const std::string intervalText = answer.Header("X-Rate-Limit-Interval");
    const long long seconds = intervalText.empty() ? 1 : IntervalSeconds(intervalText);
    if (seconds <= 0 || host.empty()) {
        return;
    }
    const long long perSecond = std::clamp<long long>(limit / seconds, 1, 1000);
    session.Limits().Set(host, static_cast<int>(perSecond));
}

} // namespace

std::unique_ptr<CTitle> CrossrefWorkToTitle(std::string_view json, std::u16string& error) {
    error.clear();
    const Json root = Json::parse(json.begin(), json.end(), nullptr, false);
    if (root.is_discarded()) {
        error = FormatMessage(text::kCrossrefNotJson, {u"the text is not JSON."});
        return nullptr;
    }
    if (!root.is_object() || StringOf(root, "message-type") != u"work") {
        error = text::kCrossrefNotWork;
        return nullptr;
    }
    const auto found = root.find("message");
    if (found == root.end() || !found->is_object()) {
        error = text::kCrossrefNotWork;
        return nullptr;
    }
    const Json& message = *found;
    const WorkKind kind = KindOf(StringOf(message, "type"));
    std::unique_ptr<CTitle> title = CreateTitleByKeyword(KeywordOf(kind));
    if (!title) {
        error = text::kCrossrefNotWork;
        return nullptr;
    }
    Set(*title, field::kTitle, TitleOf(message));
    title->SetAuthors(NamesOf(message, "author"));
    title->SetEditors(NamesOf(message, "editor"));
    switch (kind) {
    case WorkKind::Article:
        SetArticleFields(*title, message);
        break;
    case WorkKind::Book:
    case WorkKind::Chapter:
        SetBookFields(*title, message);
        break;
    case WorkKind::Proceedings:
        SetProceedingsFields(*title, message);
        break;
    case WorkKind::Other:
        break;
    }
    // The year after the kind's fields: an imprint or a journal citation may hold a year of
    // its own, and the work's date is the one that counts.
    Set(*title, field::kYear, YearOfWork(message));
    const bool hasAbstractField = kind == WorkKind::Article || kind == WorkKind::Proceedings;
    if (hasAbstractField) {
        Set(*title, field::kAbstract, AbstractText(StringOf(message, "abstract")));
    }
    Set(*title, field::kNotes, NotesOf(message, kind, !hasAbstractField));
    if (Trim(title->GetField(field::kTitle)).empty() && title->Authors().empty()) {
        error = text::kCrossrefEmptyWork;
        return nullptr;
    }
    return title;
}

std::unique_ptr<CTitle> FetchCrossrefWork(CMyInternetSession& session,
                                          const PdfImportSettings& settings,
                                          const OnlineSettings& online, std::u16string_view doi,
                                          std::u16string& error) {
    error.clear();
    const std::u16string trimmed = Trim(doi);
    if (trimmed.empty()) {
        error = text::kCrossrefNoDoi;
        return nullptr;
    }
    std::u16string base = settings.crossrefUrl;
    while (!base.empty() && base.back() == u'/') {
        base.pop_back();
    }
    const std::u16string email = Trim(online.ncbiEmail);
    std::string url = ToUtf8(base) + "/works/" + EncodePathSegment(trimmed);
    if (!email.empty()) {
        url += "?mailto=" + EncodeQueryValue(email);
    }
    const CrossrefUserAgent agent(session, email);
    std::u16string failure;
    std::unique_ptr<CHttpFile> answer = session.OpenURL(FromUtf8(url), failure);
    if (!answer) {
        if (session.LastStatus() == 404) {
            error = FormatMessage(text::kCrossrefUnknownDoi, {trimmed});
        } else if (!failure.empty()) {
            error = std::u16string(text::kCrossrefNoContact) + u"\n" + failure;
        }
        return nullptr; // a cancelled run leaves `error` empty
    }
    ApplyRateLimitHeaders(*answer, session, UrlHostAndPort(url));
    ResponseReader reader(*answer, [&session] { return session.Cancelled(); });
    std::u16string text;
    if (!reader.ReadChunks(ResponseReader::ChunkEncoding::Utf8, text)) {
        if (!reader.Cancelled()) {
            error = std::u16string(text::kCrossrefNoContact) + u"\n" + reader.Error();
        }
        return nullptr;
    }
    answer->Close();
    return CrossrefWorkToTitle(ToUtf8(text), error);
}

} // namespace vellox
