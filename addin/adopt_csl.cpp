// Bibliant - personal reference manager.
// CSL citations of other reference managers as titles. The JSON is read by nlohmann's parser
// without exceptions, and every value is checked for its type before it is used: a value of
// an unexpected type counts as missing, so no field code, however malformed, can throw out of
// here.
#include "addin/adopt_csl.h"

#include "platform/messages.h"
#include "platform/text_convert.h"
#include "store/CTitle.h"
#include "styles/text/stan_tools.h"
#include "styles/text/string_tools.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace vellox {
namespace {

using Json = nlohmann::json;

constexpr char16_t kDoiAddress[] = u"https://doi.org/";
constexpr char16_t kPubmedAddress[] = u"https://www.ncbi.nlm.nih.gov/pubmed/";
constexpr char16_t kLineBreak[] = u"\r\n";
constexpr char16_t kParagraphBreak[] = u"\r\n\r\n";

// ---- Values ------------------------------------------------------------------------------

// The member `key` of `object` as text: a string as it stands, a number written out (CSL
// allows numbers for volume, issue, edition and the like); empty otherwise.
std::u16string StringOf(const Json& object, const char* key) {
    if (!object.is_object()) {
        return {};
    }
    const auto it = object.find(key);
    if (it == object.end()) {
        return {};
    }
    if (it->is_string()) {
        return Trim(FromUtf8(it->get_ref<const std::string&>()));
    }
    if (it->is_number_integer() || it->is_number_unsigned()) {
        return FromUtf8(it->dump());
    }
    return {};
}

// The first part of a list value ("0930-7575, 1432-0894" gives the first ISSN): CSL keeps
// several identifiers in one string, separated by commas or spaces.
std::u16string FirstOfList(std::u16string_view value) {
    const std::vector<std::u16string> parts = SplitAny(value, u", ;");
    for (const std::u16string& part : parts) {
        if (!Trim(part).empty()) {
            return Trim(part);
        }
    }
    return {};
}

// Zotero keeps the formatting of titles as a few HTML elements (<i>, <b>, <sup>, <sub>,
// <span style=...>, <sc>); they are taken out. Any other "<" is text ("p < 0.05").
std::u16string WithoutMarkup(std::u16string_view text) {
    static constexpr std::u16string_view kElements[] = {u"i", u"b", u"sup", u"sub", u"span", u"sc"};
    std::u16string out;
    size_t at = 0;
    while (at < text.size()) {
        if (text[at] == u'<') {
            const size_t close = text.find(u'>', at);
            if (close != std::u16string_view::npos) {
                std::u16string_view tag = text.substr(at + 1, close - at - 1);
                if (!tag.empty() && tag.front() == u'/') {
                    tag.remove_prefix(1);
                }
                const std::u16string_view name =
                    tag.substr(0, std::min(tag.find(u' '), tag.size()));
                if (std::any_of(std::begin(kElements), std::end(kElements),
                                [&](std::u16string_view e) { return EqualsNoCase(name, e); })) {
                    at = close + 1;
                    continue;
                }
            }
        }
        out += text[at++];
    }
    return CollapseSpaces(Trim(out));
}

// The year of a CSL date: the first date part, else the year in its "raw" or "literal" text.
std::u16string YearText(const Json& item, const char* key) {
    const auto date = item.find(key);
    if (date == item.end() || !date->is_object()) {
        return {};
    }
    const auto parts = date->find("date-parts");
    if (parts != date->end() && parts->is_array() && !parts->empty() && parts->front().is_array() &&
        !parts->front().empty()) {
        const Json& year = parts->front().front();
        if (year.is_number_integer() || year.is_number_unsigned()) {
            return FromUtf8(year.dump());
        }
        if (year.is_string()) {
            return Trim(FromUtf8(year.get_ref<const std::string&>()));
        }
    }
    for (const char* text : {"raw", "literal"}) {
        std::u16string value = StringOf(*date, text);
        if (!value.empty()) {
            return value;
        }
    }
    return {};
}

// ---- Names -------------------------------------------------------------------------------

// An organisation or any other name the rules cannot split is kept as written, in double
// quotes, which is how the store marks a name that is not a person's.
std::u16string QuotedName(std::u16string_view name) {
    std::u16string inner(name);
    std::erase(inner, u'"');
    inner = CollapseSpaces(Trim(inner));
    return inner.empty() ? std::u16string() : u"\"" + inner + u"\"";
}

// One CSL name in the store's form. A person is "family, given" with the particles before
// the family name ("van Gogh, V.") and the suffix after the initials ("King, M. L., Jr."),
// made canonical by the rules every reader uses; "literal" names and family names without a
// given name that the rules cannot read (a one-word organisation) are quoted.
std::u16string StoredName(const Json& person) {
    if (person.is_string()) {
        return QuotedName(FromUtf8(person.get_ref<const std::string&>()));
    }
    const std::u16string literal = WithoutMarkup(StringOf(person, "literal"));
    if (!literal.empty()) {
        return QuotedName(literal);
    }
    std::u16string family = WithoutMarkup(StringOf(person, "family"));
    const std::u16string given = WithoutMarkup(StringOf(person, "given"));
    if (family.empty()) {
        return given.empty() ? std::u16string() : QuotedName(given);
    }
    for (const char* particle : {"non-dropping-particle", "dropping-particle"}) {
        const std::u16string value = StringOf(person, particle);
        if (!value.empty()) {
            std::u16string joined = value;
            if (value.back() != u'\'') {
                joined += u' ';
            }
            joined += family;
            family = std::move(joined);
        }
    }
    std::u16string written = family;
    if (!given.empty()) {
        written += u", " + given;
        const std::u16string suffix = StringOf(person, "suffix");
        if (!suffix.empty()) {
            written += u", " + suffix;
        }
    }
    // A semicolon would split the name in two.
    std::replace(written.begin(), written.end(), u';', u',');
    std::vector<std::u16string> parsed;
    std::u16string error;
    if (!given.empty() && StandardiseAuthorList(written, false, parsed, error) &&
        parsed.size() == 1 && !Trim(parsed.front()).empty()) {
        return parsed.front();
    }
    return QuotedName(given.empty() ? family : family + u", " + given);
}

std::vector<std::u16string> NamesOf(const Json& item, const char* key) {
    std::vector<std::u16string> names;
    const auto list = item.find(key);
    if (list == item.end() || !list->is_array()) {
        return names;
    }
    for (const Json& person : *list) {
        std::u16string name = StoredName(person);
        if (name.empty()) {
            continue;
        }
        const bool known = std::any_of(names.begin(), names.end(), [&](const auto& other) {
            return EqualsNoCase(other, name);
        });
        if (!known) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

// ---- Kinds and fields --------------------------------------------------------------------

bool IsOneOf(std::u16string_view value, std::initializer_list<std::u16string_view> list) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Sets a field through the kind's own rules. JSON holds plain text: the store decodes no
// entities in it. A value the rules refuse (an edition that is no number) is left out.
void Set(CTitle& title, std::u16string_view name, std::u16string_view value) {
    if (!Trim(value).empty()) {
        std::u16string error;
        title.SetField(name, value, error, false, true);
    }
}

// Page ranges with an en or em dash ("3325–3338") are written with a hyphen, the only range
// mark the page rules read.
std::u16string PagesOf(const Json& item) {
    std::u16string pages = StringOf(item, "page");
    std::replace_if(
        pages.begin(), pages.end(), [](char16_t c) { return c == u'\u2013' || c == u'\u2014'; },
        u'-');
    return pages;
}

std::u16string ContainerOf(const Json& item) {
    return WithoutMarkup(StringOf(item, "container-title"));
}

// The conference of a paper: the proceedings' title, else the event's.
std::u16string ConferenceOf(const Json& item) {
    std::u16string conference = ContainerOf(item);
    if (conference.empty()) {
        conference = WithoutMarkup(StringOf(item, "event-title"));
    }
    if (conference.empty()) {
        conference = WithoutMarkup(StringOf(item, "event"));
    }
    return conference;
}

void SetKindFields(CTitle& title, std::u16string_view keyword, const Json& item) {
    if (keyword == u"article") {
        // The journal first: one the journal list knows brings its own abbreviation and ISSN,
        // which the item's values then replace where it has them.
        Set(title, field::kJournal, ContainerOf(item));
        std::u16string abbreviation = StringOf(item, "container-title-short");
        if (abbreviation.empty()) {
            abbreviation = StringOf(item, "journalAbbreviation");
        }
        Set(title, field::kJournalAbbreviation, abbreviation);
        Set(title, field::kIssn, FirstOfList(StringOf(item, "ISSN")));
        Set(title, field::kVolume, StringOf(item, "volume"));
        Set(title, field::kIssue, StringOf(item, "issue"));
        Set(title, field::kPages, PagesOf(item));
        Set(title, field::kAbstract, StringOf(item, "abstract"));
    } else if (keyword == u"book") {
        // The publisher first: an imprint "City: Publisher" gives a city that
        // publisher-place then replaces.
        Set(title, field::kPublisher, StringOf(item, "publisher"));
        Set(title, field::kCity, StringOf(item, "publisher-place"));
        Set(title, field::kIsbn, FirstOfList(StringOf(item, "ISBN")));
        Set(title, field::kEdition, StringOf(item, "edition"));
        Set(title, field::kVolume, StringOf(item, "volume"));
        Set(title, field::kPageCount, StringOf(item, "number-of-pages"));
    } else if (keyword == u"thesis") {
        Set(title, field::kInstitution, StringOf(item, "publisher"));
        Set(title, field::kCity, StringOf(item, "publisher-place"));
        Set(title, field::kDegree, StringOf(item, "genre"));
        Set(title, field::kPageCount, StringOf(item, "number-of-pages"));
    } else if (keyword == u"confpro") {
        Set(title, field::kConference, ConferenceOf(item));
        Set(title, field::kConferenceLocation, StringOf(item, "event-place"));
        Set(title, field::kSeriesTitle, WithoutMarkup(StringOf(item, "collection-title")));
        Set(title, field::kPages, PagesOf(item));
        Set(title, field::kPublisher, StringOf(item, "publisher"));
        Set(title, field::kCity, StringOf(item, "publisher-place"));
        Set(title, field::kAbstract, StringOf(item, "abstract"));
    }
}

// "In: Book title, pages 45-67" for a part of a larger work whose kind has no field for it.
std::u16string ContainerLine(const Json& item) {
    const std::u16string container = ContainerOf(item);
    const std::u16string pages = PagesOf(item);
    std::u16string line;
    if (!container.empty()) {
        line = u"In: " + container;
    }
    if (!pages.empty()) {
        line += (line.empty() ? u"Pages " : u", pages ") + pages;
    }
    return line;
}

// The notes: identifiers, the larger work, a report's number, the item's own note and, for
// kinds without an abstract field, the abstract.
std::u16string NotesOf(const Json& item, std::u16string_view type, std::u16string_view keyword) {
    std::vector<std::u16string> lines;
    std::u16string doi = StringOf(item, "DOI");
    for (std::u16string_view prefix : {u"https://doi.org/", u"http://dx.doi.org/", u"doi:"}) {
        if (StartsWithNoCase(doi, prefix)) {
            doi = Trim(std::u16string_view(doi).substr(prefix.size()));
        }
    }
    if (!doi.empty()) {
        lines.push_back(kDoiAddress + doi);
    }
    const std::u16string pmid = StringOf(item, "PMID");
    if (!pmid.empty()) {
        lines.push_back(kPubmedAddress + pmid);
    }
    const std::u16string pmcid = StringOf(item, "PMCID");
    if (!pmcid.empty()) {
        lines.push_back(u"PMCID: " + pmcid);
    }
    const std::u16string url = StringOf(item, "URL");
    if (!url.empty() && (doi.empty() || !EqualsNoCase(url, kDoiAddress + doi))) {
        lines.push_back(url);
    }
    const bool ownContainer = keyword == u"article" || keyword == u"confpro";
    if (!ownContainer) {
        const std::u16string line = ContainerLine(item);
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    if (type == u"report") {
        std::u16string line = StringOf(item, "genre");
        const std::u16string number = StringOf(item, "number");
        if (!number.empty()) {
            line += (line.empty() ? u"Report " : u" ") + number;
        }
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    const std::u16string note = StringOf(item, "note");
    if (!note.empty()) {
        lines.push_back(note);
    }
    std::u16string notes;
    for (const std::u16string& line : lines) {
        notes += (notes.empty() ? u"" : kLineBreak) + line;
    }
    if (!ownContainer) {
        const std::u16string abstract = StringOf(item, "abstract");
        if (!abstract.empty()) {
            notes += (notes.empty() ? u"" : kParagraphBreak) + abstract;
        }
    }
    return notes;
}

std::unique_ptr<CTitle> ItemToTitle(const Json& item) {
    if (!item.is_object()) {
        return nullptr;
    }
    const std::u16string type = StringOf(item, "type");
    const std::u16string_view keyword = KindForCslType(type);
    std::unique_ptr<CTitle> title = CreateTitleByKeyword(keyword);
    if (!title) {
        return nullptr;
    }
    std::u16string name = WithoutMarkup(StringOf(item, "title"));
    if (name.empty()) {
        name = WithoutMarkup(StringOf(item, "title-short"));
    }
    Set(*title, field::kTitle, name);
    title->SetAuthors(NamesOf(item, "author"));
    title->SetEditors(NamesOf(item, "editor"));
    SetKindFields(*title, keyword, item);
    // The year after the kind's fields: a journal or imprint text may hold a year of its own,
    // and the item's date is the one that counts.
    Set(*title, field::kYear, YearText(item, "issued"));
    Set(*title, field::kNotes, NotesOf(item, type, keyword));
    if (Trim(title->GetField(field::kTitle)).empty() && title->Authors().empty()) {
        return nullptr;
    }
    return title;
}

// The first URI of a cited item: the address of the item in the library it came from.
std::u16string ItemUri(const Json& citationItem) {
    const auto uris = citationItem.find("uris");
    if (uris != citationItem.end() && uris->is_array()) {
        for (const Json& uri : *uris) {
            if (uri.is_string() && !uri.get_ref<const std::string&>().empty()) {
                return FromUtf8(uri.get_ref<const std::string&>());
            }
        }
    }
    return {};
}

std::u16string ItemId(const Json& citationItem) {
    std::u16string id = StringOf(citationItem, "id");
    if (id.empty()) {
        const auto data = citationItem.find("itemData");
        if (data != citationItem.end()) {
            id = StringOf(*data, "id");
        }
    }
    return id;
}

// The item's name in messages: its URI, else its id, else its place in the citation.
std::u16string ItemName(const Json& citationItem, size_t position) {
    std::u16string name = ItemUri(citationItem);
    if (name.empty()) {
        name = ItemId(citationItem);
    }
    return name.empty() ? FromNumber(static_cast<long long>(position) + 1) : name;
}

} // namespace

std::u16string_view KindForCslType(std::u16string_view type) {
    if (IsOneOf(type, {u"article-journal", u"article-magazine", u"article-newspaper", u"article",
                       u"review", u"review-book", u"periodical"})) {
        return u"article";
    }
    if (IsOneOf(type, {u"book", u"chapter", u"entry", u"entry-dictionary", u"entry-encyclopedia",
                       u"report", u"classic", u"collection", u"pamphlet", u"standard"})) {
        return u"book";
    }
    if (type == u"thesis") {
        return u"thesis";
    }
    if (type == u"paper-conference") {
        return u"confpro";
    }
    if (type == u"dataset") {
        return u"data";
    }
    return u"title";
}

ForeignFieldKind ClassifyForeignField(std::u16string_view code) {
    const std::u16string text = CollapseSpaces(Trim(code));
    if (StartsWithNoCase(text, u"ADDIN ZOTERO_ITEM") ||
        StartsWithNoCase(text, u"ADDIN CSL_CITATION")) {
        return ForeignFieldKind::Citation;
    }
    if (StartsWithNoCase(text, u"ADDIN ZOTERO_BIBL") ||
        StartsWithNoCase(text, u"ADDIN Mendeley Bibliography")) {
        return ForeignFieldKind::Bibliography;
    }
    return ForeignFieldKind::None;
}

bool ReadForeignCitation(std::u16string_view code, std::vector<ForeignItem>& items,
                         std::u16string& error) {
    items.clear();
    error.clear();
    // The object runs from the first "{" to the last "}": Zotero has written words after it
    // in some versions. A code cut short runs to its end, and does not parse.
    const size_t open = code.find(u'{');
    if (open == std::u16string_view::npos) {
        error = FormatMessage(text::kAdoptNotJson, {u"there is no JSON object in the field code."});
        return false;
    }
    size_t close = code.rfind(u'}');
    close = close == std::u16string_view::npos || close < open ? code.size() : close + 1;
    const std::string json = ToUtf8(code.substr(open, close - open));
    const Json root = Json::parse(json, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        error = FormatMessage(text::kAdoptNotJson, {u"the text is not JSON."});
        return false;
    }
    const auto cited = root.find("citationItems");
    if (cited == root.end() || !cited->is_array() || cited->empty()) {
        error = text::kAdoptNoItems;
        return false;
    }
    const bool zotero = StartsWithNoCase(CollapseSpaces(Trim(code)), u"ADDIN ZOTERO_ITEM");
    for (size_t i = 0; i < cited->size(); ++i) {
        const Json& citationItem = (*cited)[i];
        if (!citationItem.is_object()) {
            error = text::kAdoptNoItems;
            items.clear();
            return false;
        }
        ForeignItem item;
        // Zotero's ids are its library's item numbers; Mendeley numbers the items of each
        // citation afresh ("ITEM-1"), so only its URIs say which item it is.
        item.key = ItemUri(citationItem);
        if (item.key.empty() && zotero) {
            item.key = ItemId(citationItem);
        }
        const auto data = citationItem.find("itemData");
        if (data == citationItem.end() || !data->is_object()) {
            error = FormatMessage(text::kAdoptNoItemData, {ItemName(citationItem, i)});
            items.clear();
            return false;
        }
        item.title = ItemToTitle(*data);
        if (!item.title) {
            error = FormatMessage(text::kAdoptEmptyItem, {ItemName(citationItem, i)});
            items.clear();
            return false;
        }
        items.push_back(std::move(item));
    }
    return true;
}

std::unique_ptr<CTitle> CslItemToTitle(std::string_view json, std::u16string& error) {
    error.clear();
    const Json item = Json::parse(json, nullptr, false);
    if (item.is_discarded() || !item.is_object()) {
        error = FormatMessage(text::kAdoptNotJson, {u"the text is not JSON."});
        return nullptr;
    }
    std::unique_ptr<CTitle> title = ItemToTitle(item);
    if (!title) {
        error = FormatMessage(text::kAdoptEmptyItem, {StringOf(item, "id")});
    }
    return title;
}

} // namespace vellox
