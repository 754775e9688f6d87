// Bibliant - personal reference manager.
// The common part of every title record: the fields all kinds share, the record text, the
// display texts and the creation of records by kind.
#include "store/CTitle.h"

#include "platform/messages.h"
#include "store/title_rules.h"
#include "styles/text/stan_tools.h"
#include "styles/text/string_tools.h"

#include <algorithm>
#include <typeindex>
#include <typeinfo>
#include <utility>

namespace vellox {

namespace {

// The position of each kind here is the index CreateKind switches on, so the two must keep the
// same order; entry 0 is the generic record that CTitle itself reports. Keywords are looked up
// without regard to case, names exactly.
constexpr TitleKindInfo kKinds[] = {
    {u"title", u"Generic Title"},
    {u"book", u"Book"},
    {u"thesis", u"Thesis"},
    {u"article", u"Journal Article"},
    {u"confpro", u"Conference Proceeding"},
    {u"traport", u"Training Portfolio"},
    {u"data", u"Research Data"},
};

// Builds an empty record of the kind at `index` in kKinds. Any index past the seven kinds gives
// null, so callers pass only indices taken from kKinds.
std::unique_ptr<CTitle> CreateKind(std::size_t index) {
    switch (index) {
    case 0:
        return std::make_unique<CTitle>();
    case 1:
        return std::make_unique<CBook>();
    case 2:
        return std::make_unique<CThesis>();
    case 3:
        return std::make_unique<CJournalArticle>();
    case 4:
        return std::make_unique<CConfPro>();
    case 5:
        return std::make_unique<CTraPort>();
    case 6:
        return std::make_unique<CData>();
    default:
        return nullptr;
    }
}

// Handed to detail::SelectFields with the short-list choice; the order of the fields it selects is
// the order of the field lines in ToRecordText and FromRecordText.
constexpr detail::ListEntry kGenericFields[] = {
    {field::kTitle, false},   {field::kAuthors, false},     {field::kYear, false},
    {field::kEditors, false}, {field::kAffiliations, true}, {field::kNotes, true},
    {field::kPdf, true},
};

// Stands for an empty field in the record text, so every field still has a line of its own;
// FromRecordText recognises it without regard to case.
constexpr char16_t kEmptyRecordLine[] = u"<BR>";

// Puts `separator` only between names, never after the last; an empty list gives an empty text.
// Example: {"Smith J", "Lee K"} with "; " gives "Smith J; Lee K".
std::u16string JoinNames(const std::vector<std::u16string>& names, std::u16string_view separator) {
    std::u16string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            text += separator;
        }
        text += names[i];
    }
    return text;
}

// Reverses a join with line feeds, but empty pieces are dropped: "A\n\nB\n" gives {"A", "B"} and
// an empty text gives no names. The loop ends once start passes the size, which also takes a last
// piece with no line feed after it.
std::vector<std::u16string> SplitNames(std::u16string_view text) {
    std::vector<std::u16string> names;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string_view::npos) {
            end = text.size();
        }
        if (end > start) {
            names.emplace_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return names;
}

// The field names are constants: their lengths are known when compiling, so a name of another
// length is told apart without measuring the constant each time.
template <std::size_t N> bool Is(std::u16string_view name, const char16_t (&fieldName)[N]) {
    // N counts the terminating zero of the literal, so a five-letter name has N = 6 and the view
    // spans N - 1 characters.
    return EqualsNoCase(name, std::u16string_view(fieldName, N - 1));
}

} // namespace

// A view of the static table, valid for the whole run of the program.
std::span<const TitleKindInfo> TitleKinds() {
    return kKinds;
}

// Null when no kind has the keyword, whatever its case.
std::unique_ptr<CTitle> CreateTitleByKeyword(std::u16string_view keyword) {
    for (std::size_t i = 0; i < std::size(kKinds); ++i) {
        if (EqualsNoCase(kKinds[i].keyword, keyword)) {
            return CreateKind(i);
        }
    }
    return nullptr;
}

// Unlike the keyword, the name must match exactly, case included.
std::unique_ptr<CTitle> CreateTitleByName(std::u16string_view name) {
    for (std::size_t i = 0; i < std::size(kKinds); ++i) {
        if (kKinds[i].name == name) {
            return CreateKind(i);
        }
    }
    return nullptr;
}

std::unique_ptr<CTitle> CloneTitle(const CTitle& title) {
    return title.Clone();
}

std::unique_ptr<CTitle> CTitle::Clone() const {
    return std::unique_ptr<CTitle>(new CTitle(*this));
}

// The generic record reports the first entry of kKinds.
std::u16string CTitle::GetTypeKeyword() const {
    return std::u16string(kKinds[0].keyword);
}

std::u16string CTitle::GetTypeName() const {
    return std::u16string(kKinds[0].name);
}

// shortList chooses between the fields stored in the record text and the full list that FieldViews
// uses.
std::vector<std::u16string> CTitle::GetFieldNames(bool shortList) const {
    return detail::SelectFields(kGenericFields, shortList);
}

// ---- Own fields of the kinds ------------------------------------------------------------------

const std::u16string* CTitle::OwnFieldAt(std::size_t, std::u16string_view*) const {
    // The generic record has no fields of its own: null at index 0 ends each loop over own fields
    // (FindOwnField, IsBlank, Clear, StoredPlace, FieldViews) at once.
    return nullptr;
}

// Goes through the const lookup, so that lookup is the only place where the own fields are listed.
std::u16string* CTitle::MutableOwnFieldAt(std::size_t index, std::u16string_view* name) {
    // The record is not const here, so handing out its member for writing is sound.
    return const_cast<std::u16string*>(std::as_const(*this).OwnFieldAt(index, name));
}

// Walks the indices until OwnFieldAt returns null and compares names without regard to case; the
// first match wins, and null means the record has no such field.
const std::u16string* CTitle::FindOwnField(std::u16string_view name) const {
    std::u16string_view fieldName;
    for (std::size_t i = 0; const std::u16string* value = OwnFieldAt(i, &fieldName); ++i) {
        if (EqualsNoCase(fieldName, name)) {
            return value;
        }
    }
    return nullptr;
}

std::u16string* CTitle::FindOwnField(std::u16string_view name) {
    return const_cast<std::u16string*>(std::as_const(*this).FindOwnField(name));
}

// The error text is not touched; false only when no own field has the name, which is how SetField
// reports an unknown field for a record without own fields.
bool CTitle::SetOwnField(std::u16string_view name, std::u16string_view value, std::u16string&,
                         bool append) {
    std::u16string* field = FindOwnField(name);
    if (!field) {
        return false;
    }
    detail::AssignSingleLine(*field, value, append);
    return true;
}

// The generic record adds no lines to its display text.
void CTitle::AppendDisplayLines(std::u16string&) const {}

// ---- Content ------------------------------------------------------------------------------------

bool CTitle::IsBlank() const {
    // The uuid and the colour are not looked at, so a record that holds only a uuid counts as
    // blank.
    if (!m_title.empty() || !m_authors.empty() || !m_editors.empty() || !m_year.empty() ||
        !m_affiliations.empty() || !m_notes.empty() || !m_pdf.empty()) {
        return false;
    }
    for (std::size_t i = 0; const std::u16string* value = OwnFieldAt(i, nullptr); ++i) {
        if (!value->empty()) {
            return false;
        }
    }
    return true;
}

bool CTitle::Validate(std::u16string& error) const {
    // A title counts only once it is trimmed, while any author at all is enough. Example: title "
    // " and no authors fails with kTitleOrAuthorRequired.
    if (!Trim(m_title).empty() || !m_authors.empty()) {
        error.clear();
        return true;
    }
    error = text::kTitleOrAuthorRequired;
    return false;
}

void CTitle::Clear() {
    // The uuid is kept: Clear empties the content, not the identity. FromRecordText sets the uuid
    // again from its own line afterwards.
    m_title.clear();
    m_authors.clear();
    m_editors.clear();
    m_year.clear();
    m_affiliations.clear();
    m_notes.clear();
    m_pdf.clear();
    m_colour = kDefaultTitleColour;
    for (std::size_t i = 0; std::u16string* value = MutableOwnFieldAt(i, nullptr); ++i) {
        value->clear();
    }
}

// ---- Setting fields -----------------------------------------------------------------------------

bool CTitle::SetFieldQuiet(std::u16string_view name, std::u16string_view value, bool append) {
    // Goes through entity decoding (raw is false) and throws the error text away; only the result
    // tells of a failure.
    std::u16string ignored;
    return SetField(name, value, ignored, append, false);
}

bool CTitle::SetField(std::u16string_view name, std::u16string_view value, std::u16string& error,
                      bool append, bool raw) {
    error.clear();
    // Without `raw`, entities in the value are decoded before any field sees it.
    const std::u16string decoded = raw ? std::u16string(value) : DecodeEntities(value);
    bool handled = false;
    // `handled` tells a common field that refused its value (a year not understood, say) from a
    // name no common field has; only the latter is offered to the kind's own fields.
    const bool result = SetCommonField(name, decoded, error, append, handled);
    if (handled) {
        return result;
    }
    return SetOwnField(name, decoded, error, append);
}

bool CTitle::SetCommonField(std::u16string_view name, std::u16string_view value,
                            std::u16string& error, bool append, bool& handled) {
    handled = true;
    // The uuid is always replaced, even when appending.
    if (Is(name, field::kUuid)) {
        m_uuid = value;
        return true;
    }
    if (Is(name, field::kTitle)) {
        detail::AssignSingleLine(m_title, value, append);
        return true;
    }
    if (Is(name, field::kAuthors)) {
        return SetNames(m_authors, value, error, append);
    }
    if (Is(name, field::kEditors)) {
        return SetNames(m_editors, value, error, append);
    }
    if (Is(name, field::kYear)) {
        return SetYear(value, error);
    }
    if (Is(name, field::kAffiliations)) {
        // Appended parts are separated by an empty line, and the old text is trimmed first.
        // Example: old "Univ A " and new "Univ B" give "Univ A\n\nUniv B"; with nothing left of
        // the old text, the new part stands alone.
        std::u16string part = detail::SingleLine(value);
        const std::u16string old = append ? Trim(m_affiliations) : std::u16string();
        m_affiliations = old.empty() ? std::move(part) : old + u"\n\n" + part;
        return true;
    }
    if (Is(name, field::kNotes)) {
        SetNotes(value, append);
        return true;
    }
    if (Is(name, field::kPdf)) {
        // When appending, the two texts are joined with nothing between them before
        // TrimToPrintable.
        m_pdf = TrimToPrintable(append ? m_pdf + std::u16string(value) : std::u16string(value));
        return true;
    }
    handled = false;
    return false;
}

bool CTitle::SetNames(std::vector<std::u16string>& names, std::u16string_view value,
                      std::u16string& error, bool append) {
    // Parsing into a list of its own first is what lets a failure leave the stored names
    // untouched.
    std::vector<std::u16string> parsed;
    std::u16string parseError;
    if (!StandardiseAuthorList(value, false, parsed, parseError)) {
        // The list is left as it was: a value that was not understood must not cost the
        // names the record already holds.
        error = parseError + u"\n" + Message(kMsgEnterSurnameAndInitial);
        return false;
    }
    // When appending, the names already held come first, then the parsed ones.
    if (!append) {
        names.clear();
    }
    names.insert(names.end(), std::make_move_iterator(parsed.begin()),
                 std::make_move_iterator(parsed.end()));
    return true;
}

// A blank value clears the year and succeeds. A value that cannot be read also clears the year,
// unlike a name list, which keeps its old names on failure.
bool CTitle::SetYear(std::u16string_view value, std::u16string& error) {
    const std::u16string trimmed = Trim(value);
    if (trimmed.empty()) {
        m_year.clear();
        return true;
    }
    std::u16string year;
    if (detail::ParseYear(trimmed, year)) {
        m_year = std::move(year);
        return true;
    }
    m_year.clear();
    error = text::kYearNotUnderstood;
    return false;
}

// Every non-empty value ends with a line end, placed inside the document when the notes are rich
// text. Example: plain notes "a\n" with "b" appended give "a\nb\n".
void CTitle::SetNotes(std::u16string_view value, bool append) {
    if (!append) {
        m_notes.assign(value);
    } else if (m_notes.find(u"\\rtf") != std::u16string::npos &&
               value.find(u"\\rtf") == std::u16string_view::npos) {
        // Plain text added to rich notes goes inside the document; after its closing brace
        // it would be outside the document and no reader would show it.
        AppendTextToRtf(m_notes, value);
    } else {
        m_notes += value;
    }
    // An empty value adds no line end, so replacing the notes with an empty value leaves them
    // empty.
    if (value.empty()) {
        return;
    }
    if (m_notes.find(u"\\rtf") != std::u16string::npos) {
        AppendTextToRtf(m_notes, u"\n");
    } else {
        m_notes += u'\n';
    }
}

// ---- Reading fields -----------------------------------------------------------------------------

std::u16string CTitle::GetField(std::u16string_view name) const {
    // Only the title is trimmed here; every other field comes back as stored.
    if (Is(name, field::kTitle)) {
        return Trim(m_title);
    }
    return StoredText(name);
}

// The view points into the record or into `joined` and stays valid only while neither changes. A
// name that no field has gives an empty view.
std::u16string_view CTitle::FieldView(std::u16string_view name, std::u16string& joined) const {
    if (Is(name, field::kTitle)) {
        // Trimmed as Trim trims, without the copy.
        std::u16string_view title = m_title;
        while (!title.empty() && IsSpaceChar(title.front())) {
            title.remove_prefix(1);
        }
        while (!title.empty() && IsSpaceChar(title.back())) {
            title.remove_suffix(1);
        }
        return title;
    }
    if (Is(name, field::kUuid)) {
        return m_uuid;
    }
    // Joined in place, so that a buffer kept from record to record is allocated once.
    auto join = [&joined](const std::vector<std::u16string>& names) {
        joined.clear();
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i > 0) {
                joined += u'\n';
            }
            joined += names[i];
        }
        return std::u16string_view(joined);
    };
    if (Is(name, field::kAuthors)) {
        return join(m_authors);
    }
    if (Is(name, field::kEditors)) {
        return join(m_editors);
    }
    if (Is(name, field::kYear)) {
        return m_year;
    }
    if (Is(name, field::kAffiliations)) {
        return m_affiliations;
    }
    if (Is(name, field::kNotes)) {
        return m_notes;
    }
    if (Is(name, field::kPdf)) {
        return m_pdf;
    }
    const std::u16string* own = FindOwnField(name);
    return own ? std::u16string_view(*own) : std::u16string_view();
}

// The stored form: the title untrimmed, and names joined by line feeds, which SplitNames takes
// apart again.
std::u16string CTitle::StoredText(std::u16string_view name) const {
    if (Is(name, field::kUuid)) {
        return m_uuid;
    }
    if (Is(name, field::kTitle)) {
        return m_title;
    }
    if (Is(name, field::kAuthors)) {
        return JoinNames(m_authors, u"\n");
    }
    if (Is(name, field::kEditors)) {
        return JoinNames(m_editors, u"\n");
    }
    if (Is(name, field::kYear)) {
        return m_year;
    }
    if (Is(name, field::kAffiliations)) {
        return m_affiliations;
    }
    if (Is(name, field::kNotes)) {
        return m_notes;
    }
    if (Is(name, field::kPdf)) {
        return m_pdf;
    }
    const std::u16string* own = FindOwnField(name);
    return own ? *own : std::u16string();
}

// Authors and editors are lists, not texts, so they have no slot; TakeStoredText deals with them
// before asking for one.
std::u16string* CTitle::StoredSlot(std::u16string_view name) {
    if (Is(name, field::kUuid)) {
        return &m_uuid;
    }
    if (Is(name, field::kTitle)) {
        return &m_title;
    }
    if (Is(name, field::kYear)) {
        return &m_year;
    }
    if (Is(name, field::kAffiliations)) {
        return &m_affiliations;
    }
    if (Is(name, field::kNotes)) {
        return &m_notes;
    }
    if (Is(name, field::kPdf)) {
        return &m_pdf;
    }
    return FindOwnField(name);
}

// Stores the value as it stands, without the parsing SetField applies.
bool CTitle::SetStoredText(std::u16string_view name, std::u16string_view value) {
    return TakeStoredText(name, std::u16string(value));
}

bool CTitle::TakeStoredText(std::u16string_view name, std::u16string&& value) {
    if (Is(name, field::kAuthors)) {
        m_authors = SplitNames(value);
        return true;
    }
    if (Is(name, field::kEditors)) {
        m_editors = SplitNames(value);
        return true;
    }
    std::u16string* target = StoredSlot(name);
    if (!target) {
        return false;
    }
    *target = std::move(value);
    return true;
}

namespace {

// The places of the common members; a kind's own member at index i is kOwnPlace + i.
enum StoredPlaces : int {
    kUuidPlace,
    kTitlePlace,
    kAuthorsPlace,
    kEditorsPlace,
    kYearPlace,
    kAffiliationsPlace,
    kNotesPlace,
    kPdfPlace,
    // Far above the common places, so own field i (at 100 + i) can never be confused with a common
    // member.
    kOwnPlace = 100,
};

} // namespace

// Common names are tried first, so an own field named like a common one is never reached here.
// Example: the own field at index 2 gives 102; a name that no field has gives -1.
int CTitle::StoredPlace(std::u16string_view name) const {
    static constexpr std::pair<std::u16string_view, int> kCommon[] = {
        {field::kAuthors, kAuthorsPlace}, {field::kEditors, kEditorsPlace},
        {field::kUuid, kUuidPlace},       {field::kTitle, kTitlePlace},
        {field::kYear, kYearPlace},       {field::kAffiliations, kAffiliationsPlace},
        {field::kNotes, kNotesPlace},     {field::kPdf, kPdfPlace},
    };
    for (const auto& [fieldName, place] : kCommon) {
        if (EqualsNoCase(name, fieldName)) {
            return place;
        }
    }
    std::u16string_view fieldName;
    for (std::size_t i = 0; OwnFieldAt(i, &fieldName) != nullptr; ++i) {
        if (EqualsNoCase(fieldName, name)) {
            return kOwnPlace + static_cast<int>(i);
        }
    }
    return -1;
}

// A place of -1, or any other value below 100 that names no common member, falls to default and
// gives false, as does an own index past the last own field.
bool CTitle::TakeStoredTextAt(int place, std::u16string&& value) {
    std::u16string* target = nullptr;
    switch (place) {
    case kUuidPlace:
        target = &m_uuid;
        break;
    case kTitlePlace:
        target = &m_title;
        break;
    case kAuthorsPlace:
        m_authors = SplitNames(value);
        return true;
    case kEditorsPlace:
        m_editors = SplitNames(value);
        return true;
    case kYearPlace:
        target = &m_year;
        break;
    case kAffiliationsPlace:
        target = &m_affiliations;
        break;
    case kNotesPlace:
        target = &m_notes;
        break;
    case kPdfPlace:
        target = &m_pdf;
        break;
    default:
        if (place >= kOwnPlace) {
            target = MutableOwnFieldAt(static_cast<std::size_t>(place - kOwnPlace), nullptr);
        }
        break;
    }
    if (!target) {
        return false;
    }
    *target = std::move(value);
    return true;
}

namespace {

// The places (CTitle::StoredPlace) of the full field list of each kind, found once.
struct KindPlaces {
    // The record's dynamic type, as typeid gives it.
    std::type_index kind;
    std::vector<int> places;
};

// Built on first use by making one empty record of each kind and finding the place of each of its
// full-list fields; a name with no storage keeps the place -1 and later gives an empty view.
const std::vector<KindPlaces>& FullListPlaces() {
    static const std::vector<KindPlaces> table = [] {
        std::vector<KindPlaces> kinds;
        for (std::size_t i = 0; i < std::size(kKinds); ++i) {
            const std::unique_ptr<CTitle> title = CreateKind(i);
            const CTitle& kind = *title;
            KindPlaces entry{typeid(kind), {}};
            for (const std::u16string& name : title->GetFieldNames(false)) {
                entry.places.push_back(title->StoredPlace(name));
            }
            kinds.push_back(std::move(entry));
        }
        return kinds;
    }();
    return table;
}

} // namespace

void CTitle::FieldViews(std::vector<std::u16string_view>& views,
                        std::vector<std::u16string>& joined) const {
    views.clear();
    // typeid of *this is the dynamic type, so a kind made outside CreateKind finds no entry and is
    // served by field name.
    const std::type_index kind(typeid(*this));
    const auto& table = FullListPlaces();
    const auto found = std::find_if(table.begin(), table.end(), [&kind](const KindPlaces& entry) {
        return entry.kind == kind;
    });
    if (found == table.end()) {
        // Not one of the seven kinds: by name.
        const std::vector<std::u16string> names = GetFieldNames(false);
        // `joined` is only ever grown, so buffers the caller keeps are reused; each field has a
        // slot of its own, so the authors' view and the editors' view never share text.
        joined.resize(std::max(joined.size(), names.size()));
        for (std::size_t i = 0; i < names.size(); ++i) {
            views.push_back(FieldView(names[i], joined[i]));
        }
        return;
    }
    const std::vector<int>& places = found->places;
    joined.resize(std::max(joined.size(), places.size()));
    auto join = [](const std::vector<std::u16string>& names, std::u16string& into) {
        into.clear();
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i > 0) {
                into += u'\n';
            }
            into += names[i];
        }
        return std::u16string_view(into);
    };
    // The views follow the full field list in order and match what FieldView gives for each name.
    for (std::size_t i = 0; i < places.size(); ++i) {
        const int place = places[i];
        std::u16string_view view;
        switch (place) {
        case kUuidPlace:
            view = m_uuid;
            break;
        case kTitlePlace:
            view = m_title;
            while (!view.empty() && IsSpaceChar(view.front())) {
                view.remove_prefix(1);
            }
            while (!view.empty() && IsSpaceChar(view.back())) {
                view.remove_suffix(1);
            }
            break;
        case kAuthorsPlace:
            view = join(m_authors, joined[i]);
            break;
        case kEditorsPlace:
            view = join(m_editors, joined[i]);
            break;
        case kYearPlace:
            view = m_year;
            break;
        case kAffiliationsPlace:
            view = m_affiliations;
            break;
        case kNotesPlace:
            view = m_notes;
            break;
        case kPdfPlace:
            view = m_pdf;
            break;
        default:
            if (place >= kOwnPlace) {
                if (const std::u16string* own =
                        OwnFieldAt(static_cast<std::size_t>(place - kOwnPlace), nullptr)) {
                    view = *own;
                }
            }
            break;
        }
        views.push_back(view);
    }
}

// ---- Texts made from the record -----------------------------------------------------------------

std::u16string CTitle::GetDisplayText(int maxTitleLength) const {
    // Empty whenever there are no authors, even with a title. Example: authors {"Smith J", "Lee
    // K"}, year "2001" and title "X" give "Smith J; Lee K (2001)\nX" and then any lines the kind
    // adds.
    if (m_authors.empty()) {
        return {};
    }
    std::u16string text = JoinNames(m_authors, u"; ");
    if (!m_year.empty()) {
        text += u" (" + m_year + u")";
    }
    text += u'\n';
    text += ShortenWithEllipsis(detail::SingleLine(m_title), maxTitleLength);
    AppendDisplayLines(text);
    return text;
}

// Without authors only the trimmed title is given. Example: three authors, year "2001" and title
// "T" give "Smith J et al., 2001, T".
std::u16string CTitle::GetShortDescription() const {
    std::u16string title = Trim(m_title);
    if (m_authors.empty()) {
        return title;
    }
    std::u16string text = m_authors[0];
    if (m_authors.size() == 2) {
        text += u" and " + m_authors[1];
    } else if (m_authors.size() > 2) {
        text += u" et al.";
    }
    if (!m_year.empty()) {
        text += u", " + m_year;
    }
    if (!title.empty()) {
        text += u", " + title;
    }
    return text;
}

// The kind's name, then the uuid, then one line for each field of the short list, each taken
// through GetField, so the title is stored trimmed. The text is also kept in m_recordText.
std::u16string CTitle::ToRecordText() const {
    std::u16string text = GetTypeName();
    auto addLine = [&text](const std::u16string& value) {
        text += u'\n';
        text += value.empty() ? std::u16string(kEmptyRecordLine) : EscapeFieldText(value);
    };
    addLine(m_uuid);
    for (const std::u16string& name : GetFieldNames(true)) {
        addLine(GetField(name));
    }
    m_recordText = text;
    return text;
}

// Splitting keeps empty pieces, so a text ending with a line feed has one line too many and is
// refused. There must be exactly the kind's name, the uuid and one line for each short-list field,
// and the name must match exactly. Values are stored as they stand, without the parsing SetField
// applies.
bool CTitle::FromRecordText(std::u16string_view text) {
    std::vector<std::u16string_view> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(u'\n', start);
        if (end == std::u16string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<std::u16string> names = GetFieldNames(true);
    names.insert(names.begin(), field::kUuid);
    if (lines.size() != names.size() + 1 || lines[0] != GetTypeName()) {
        return false;
    }
    Clear();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::u16string_view line = lines[i + 1];
        SetStoredText(names[i], EqualsNoCase(line, kEmptyRecordLine) ? std::u16string()
                                                                     : UnescapeFieldText(line));
    }
    return true;
}

} // namespace vellox
