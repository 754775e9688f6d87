// Bibliant - personal reference manager.
// The six kinds beside the generic title: their fields, field lists, display lines and the
// fields whose values are taken apart when they are set.
#include "store/CTitle.h"
#include "store/journal_lookup.h"
#include "store/title_rules.h"
#include "styles/text/string_tools.h"

namespace vellox {

namespace {

using detail::ListEntry;

// The field names are constants: their lengths are known when compiling, so a name of another
// length is told apart without measuring the constant each time.
template <std::size_t N> bool Is(std::u16string_view name, const char16_t (&fieldName)[N]) {
    // N includes the terminating NUL, so N - 1 is the name's length. The comparison ignores case,
    // so a name that differs only in case still matches.
    return EqualsNoCase(name, std::u16string_view(fieldName, N - 1));
}

void AddLine(std::u16string& text, std::u16string_view line) {
    // Empty lines are skipped, so unset fields add no blank lines. Each added line is preceded by
    // a newline, which makes it follow whatever text is already there.
    if (!line.empty()) {
        text += u'\n';
        text += line;
    }
}

std::u16string KindKeyword(std::size_t index) {
    // The index is not checked here; the callers in this file pass only KindIndex values.
    return std::u16string(TitleKinds()[index].keyword);
}

std::u16string KindName(std::size_t index) {
    return std::u16string(TitleKinds()[index].name);
}

// Positions in TitleKinds().
enum KindIndex : std::size_t {
    // The values run from 1 to 6; index 0 of TitleKinds is not named here.
    kBook = 1,
    kThesis = 2,
    kArticle = 3,
    kConfPro = 4,
    kTraPort = 5,
    kData = 6
};

// Fields whose rule cannot make sense of an empty value: an empty value empties them.
bool ClearedByEmptyValue(std::u16string& field, std::u16string_view value, bool append) {
    // Example: the value "  " with append false empties the field and returns true. With append
    // true, or any non-blank value, it returns false and leaves the field for the caller's own
    // rule.
    if (append || !Trim(value).empty()) {
        return false;
    }
    field.clear();
    return true;
}

} // namespace

// ---- CJournalArticle ----------------------------------------------------------------------------

std::u16string CJournalArticle::GetTypeKeyword() const {
    return KindKeyword(kArticle);
}
std::u16string CJournalArticle::GetTypeName() const {
    return KindName(kArticle);
}

std::vector<std::u16string> CJournalArticle::GetFieldNames(bool shortList) const {
    // The order of this table is the order of the returned names. The flag beside each name is
    // read by SelectFields together with shortList.
    static constexpr ListEntry kFields[] = {
        {field::kTitle, false},
        {field::kAuthors, false},
        {field::kYear, false},
        {field::kJournal, false},
        {field::kJournalAbbreviation, false},
        {field::kIssn, true},
        {field::kVolume, false},
        {field::kIssue, false},
        {field::kPages, false},
        {field::kEditors, false},
        {field::kAffiliations, true},
        {field::kAbstract, true},
        {field::kNotes, true},
        {field::kPdf, true},
    };
    return detail::SelectFields(kFields, shortList);
}

const std::u16string* CJournalArticle::OwnFieldAt(std::size_t index,
                                                  std::u16string_view* name) const {
    // Maps an own-field index to a member pointer. The order differs from the field list, and
    // fields such as Title, Authors and Year have no slot because they are not the article's own.
    static constexpr detail::FieldSlot<CJournalArticle> kSlots[] = {
        {field::kJournal, &CJournalArticle::m_journal},
        {field::kJournalAbbreviation, &CJournalArticle::m_journalAbbreviation},
        {field::kIssn, &CJournalArticle::m_issn},
        {field::kVolume, &CJournalArticle::m_volume},
        {field::kIssue, &CJournalArticle::m_issue},
        {field::kPages, &CJournalArticle::m_pages},
        {field::kAbstract, &CJournalArticle::m_abstract},
    };
    return detail::SlotAt(*this, kSlots, index, name);
}

bool CJournalArticle::SetOwnField(std::u16string_view name, std::u16string_view value,
                                  std::u16string& error, bool append) {
    // Names are tried in order and the first match wins. Volume and Issue have slots but no branch
    // here, so setting them goes to CTitle::SetOwnField like any unmatched name.
    if (Is(name, field::kJournal)) {
        SetJournal(value, append);
        return true;
    }
    if (Is(name, field::kJournalAbbreviation)) {
        // The work is done on a copy so that the joined text is trimmed and title-cased before it
        // replaces the member.
        std::u16string abbreviation = m_journalAbbreviation;
        detail::AssignSingleLine(abbreviation, value, append);
        m_journalAbbreviation = MakeTitleCase(TrimToPrintable(abbreviation));
        return true;
    }
    if (Is(name, field::kIssn)) {
        std::u16string part = detail::SingleLine(value);
        // Example: appending "B" to an existing "A" gives "A\nB". Without append, or when the old
        // value trims to empty, only the new single-line part is kept.
        const std::u16string old = append ? Trim(m_issn) : std::u16string();
        m_issn = old.empty() ? std::move(part) : old + u"\n" + part;
        return true;
    }
    if (Is(name, field::kPages)) {
        if (ClearedByEmptyValue(m_pages, value, append)) {
            return true;
        }
        // NormalisePages decides the stored text, and its result is returned, so a value it
        // rejects reaches the caller as false.
        return detail::NormalisePages(value, m_pages);
    }
    if (Is(name, field::kAbstract)) {
        // The abstract is kept as given, line breaks included; appending adds no separator or
        // trimming.
        m_abstract = append ? m_abstract + std::u16string(value) : std::u16string(value);
        return true;
    }
    return CTitle::SetOwnField(name, value, error, append);
}

// A citation typed or imported into "Journal" ("Br J Surg 1995; 82(3): 345-51") is taken
// apart into the journal name, year, volume, issue and pages; the journal list then supplies
// the full name, abbreviation and ISSN of a known journal.
void CJournalArticle::SetJournal(std::u16string_view value, bool append) {
    // The whole value is title-cased before parsing, so the stored journal name comes out
    // title-cased.
    const detail::JournalParts parts = detail::ParseJournal(MakeTitleCase(value));
    if (append) {
        detail::AssignSingleLine(m_journal, parts.name, true);
    } else {
        m_journal = parts.name;
    }
    // Only the parts the parser found overwrite fields; parts it did not find leave the earlier
    // values in place.
    if (parts.volume) {
        m_volume = *parts.volume;
    }
    if (parts.issue) {
        m_issue = *parts.issue;
    }
    if (parts.year) {
        SetStoredText(field::kYear, *parts.year);
    }
    if (parts.pages) {
        SetFieldQuiet(field::kPages, *parts.pages);
    }
    JournalMatch match;
    // The lookup runs on the name just stored. A match replaces name, abbreviation and ISSN,
    // including an ISSN typed earlier; no match leaves all three as they are.
    if (LookUpJournal(m_journal, match)) {
        m_journal = std::move(match.name);
        m_journalAbbreviation = std::move(match.abbreviation);
        m_issn = std::move(match.issn);
    }
}

// "Journal 82(3):345-351." - the punctuation depends on which of the parts are set.
void CJournalArticle::AppendDisplayLines(std::u16string& text) const {
    // Traces: journal J, volume 82, issue 3, pages 345-351 gives "J 82(3):345-351."; journal alone
    // gives "J."; journal and pages give "J 345-351."; volume alone gives "82.". With nothing set
    // the line is empty and AddLine adds nothing.
    std::u16string line = m_journal;
    if (!m_journal.empty()) {
        line += (!m_volume.empty() || !m_pages.empty()) ? u" " : u".";
    }
    if (!m_volume.empty()) {
        line += m_volume;
        // The issue is shown only together with a volume.
        if (!m_issue.empty()) {
            line += u"(" + m_issue + u")";
        }
    }
    if (!m_pages.empty()) {
        if (!m_volume.empty()) {
            line += u':';
        }
        line += m_pages + u".";
    } else if (!m_volume.empty()) {
        line += u'.';
    }
    AddLine(text, line);
}

std::unique_ptr<CTitle> CJournalArticle::Clone() const {
    // Copy-constructs the whole object, so the caller gets the same kind with all its own fields
    // behind a CTitle pointer.
    return std::make_unique<CJournalArticle>(*this);
}

// ---- CBook --------------------------------------------------------------------------------------

std::u16string CBook::GetTypeKeyword() const {
    return KindKeyword(kBook);
}
std::u16string CBook::GetTypeName() const {
    return KindName(kBook);
}

std::vector<std::u16string> CBook::GetFieldNames(bool shortList) const {
    static constexpr ListEntry kFields[] = {
        {field::kTitle, false},       {field::kAuthors, false},   {field::kYear, false},
        {field::kPublisher, false},   {field::kEdition, false},   {field::kVolume, false},
        {field::kCity, false},        {field::kIsbn, false},      {field::kEditors, false},
        {field::kAffiliations, true}, {field::kPageCount, false}, {field::kNotes, true},
        {field::kPdf, true},
    };
    return detail::SelectFields(kFields, shortList);
}

const std::u16string* CBook::OwnFieldAt(std::size_t index, std::u16string_view* name) const {
    static constexpr detail::FieldSlot<CBook> kSlots[] = {
        {field::kPublisher, &CBook::m_publisher}, {field::kIsbn, &CBook::m_isbn},
        {field::kEdition, &CBook::m_edition},     {field::kVolume, &CBook::m_volume},
        {field::kPageCount, &CBook::m_pageCount}, {field::kCity, &CBook::m_city},
    };
    return detail::SlotAt(*this, kSlots, index, name);
}

bool CBook::SetOwnField(std::u16string_view name, std::u16string_view value, std::u16string& error,
                        bool append) {
    // Only Publisher and Edition have rules here; every other name goes to CTitle::SetOwnField.
    if (Is(name, field::kPublisher)) {
        SetPublisher(value, append);
        return true;
    }
    if (Is(name, field::kEdition)) {
        if (ClearedByEmptyValue(m_edition, value, append)) {
            return true;
        }
        return SetEdition(value);
    }
    return CTitle::SetOwnField(name, value, error, append);
}

// An imprint ("New York: Springer-Verlag, 1998") gives the city, the publisher and the year.
void CBook::SetPublisher(std::u16string_view value, bool append) {
    const detail::PublisherParts parts = detail::ParsePublisher(value);
    // Year and city are taken before the publisher test, so they are kept whether or not a
    // publisher was recognised.
    if (parts.year) {
        SetStoredText(field::kYear, *parts.year);
    }
    if (parts.city) {
        m_city = *parts.city;
    }
    if (parts.publisher) {
        // A recognised publisher replaces the member even when append is set, and the remaining
        // text is then ignored.
        m_publisher = *parts.publisher;
        return;
    }
    // Otherwise the remaining text is reduced to one line, trimmed to letters and title-cased
    // before it is assigned or appended.
    std::u16string publisher = MakeTitleCase(TrimToLetters(detail::SingleLine(parts.remaining)));
    if (append) {
        detail::AssignSingleLine(m_publisher, publisher, true);
    } else {
        m_publisher = std::move(publisher);
    }
}

// A catalogue edition statement ("2nd ed., xii, 345 p. ; 24 cm") gives the edition as a plain
// number and the page count.
bool CBook::SetEdition(std::u16string_view value) {
    const detail::EditionParts parts = detail::ParseEdition(value);
    // The page count is stored even when no edition is found, so a false result can still leave
    // m_pageCount changed.
    if (parts.pageCount) {
        m_pageCount = *parts.pageCount;
    }
    if (!parts.edition) {
        return false;
    }
    m_edition = *parts.edition;
    return true;
}

void CBook::AppendDisplayLines(std::u16string& text) const {
    // Shown in the order publisher, edition, city, ISBN; empty ones are skipped, and the ISBN
    // alone gets a label.
    AddLine(text, m_publisher);
    AddLine(text, m_edition);
    AddLine(text, m_city);
    if (!m_isbn.empty()) {
        AddLine(text, u"ISBN: " + m_isbn);
    }
}

std::unique_ptr<CTitle> CBook::Clone() const {
    return std::make_unique<CBook>(*this);
}

// ---- CThesis ------------------------------------------------------------------------------------

std::u16string CThesis::GetTypeKeyword() const {
    return KindKeyword(kThesis);
}
std::u16string CThesis::GetTypeName() const {
    return KindName(kThesis);
}

std::vector<std::u16string> CThesis::GetFieldNames(bool shortList) const {
    static constexpr ListEntry kFields[] = {
        {field::kTitle, false},       {field::kAuthors, false},    {field::kYear, false},
        {field::kInstitution, false}, {field::kDepartment, false}, {field::kCity, false},
        {field::kDegree, false},      {field::kEditors, false},    {field::kAffiliations, true},
        {field::kPageCount, false},   {field::kNotes, true},       {field::kPdf, true},
    };
    return detail::SelectFields(kFields, shortList);
}

const std::u16string* CThesis::OwnFieldAt(std::size_t index, std::u16string_view* name) const {
    static constexpr detail::FieldSlot<CThesis> kSlots[] = {
        {field::kInstitution, &CThesis::m_institution},
        {field::kDepartment, &CThesis::m_department},
        {field::kDegree, &CThesis::m_degree},
        {field::kCity, &CThesis::m_city},
        {field::kPageCount, &CThesis::m_pageCount},
    };
    return detail::SlotAt(*this, kSlots, index, name);
}

// A degree statement ("PhD Thesis 1999") gives the degree and the year.
bool CThesis::SetOwnField(std::u16string_view name, std::u16string_view value,
                          std::u16string& error, bool append) {
    // Degree is the only field with a rule here; all other names go to the base class.
    if (!Is(name, field::kDegree)) {
        return CTitle::SetOwnField(name, value, error, append);
    }
    if (ClearedByEmptyValue(m_degree, value, append)) {
        return true;
    }
    const detail::DegreeParts parts = detail::ParseDegree(value);
    // When the parser finds no degree, m_degree keeps its old value but the call still returns
    // true.
    if (parts.degree) {
        m_degree = *parts.degree;
    }
    if (parts.year) {
        SetStoredText(field::kYear, *parts.year);
    }
    return true;
}

void CThesis::AppendDisplayLines(std::u16string& text) const {
    // The page count is shown as its raw text, with no label.
    AddLine(text, m_department);
    AddLine(text, m_institution);
    AddLine(text, m_city);
    AddLine(text, m_degree);
    AddLine(text, m_pageCount);
}

std::unique_ptr<CTitle> CThesis::Clone() const {
    return std::make_unique<CThesis>(*this);
}

// ---- CConfPro -----------------------------------------------------------------------------------

std::u16string CConfPro::GetTypeKeyword() const {
    return KindKeyword(kConfPro);
}
std::u16string CConfPro::GetTypeName() const {
    return KindName(kConfPro);
}

std::vector<std::u16string> CConfPro::GetFieldNames(bool shortList) const {
    static constexpr ListEntry kFields[] = {
        {field::kTitle, false},
        {field::kAuthors, false},
        {field::kYear, false},
        {field::kConference, false},
        {field::kConferenceLocation, false},
        {field::kSeriesTitle, false},
        {field::kEditors, false},
        {field::kPages, false},
        {field::kCity, false},
        {field::kPublisher, false},
        {field::kAffiliations, true},
        {field::kAbstract, true},
        {field::kNotes, true},
        {field::kPdf, true},
    };
    return detail::SelectFields(kFields, shortList);
}

const std::u16string* CConfPro::OwnFieldAt(std::size_t index, std::u16string_view* name) const {
    static constexpr detail::FieldSlot<CConfPro> kSlots[] = {
        {field::kConference, &CConfPro::m_conference},
        {field::kConferenceLocation, &CConfPro::m_conferenceLocation},
        {field::kSeriesTitle, &CConfPro::m_seriesTitle},
        {field::kCity, &CConfPro::m_city},
        {field::kPublisher, &CConfPro::m_publisher},
        {field::kPages, &CConfPro::m_pages},
        {field::kAbstract, &CConfPro::m_abstract},
    };
    return detail::SlotAt(*this, kSlots, index, name);
}

bool CConfPro::SetOwnField(std::u16string_view name, std::u16string_view value,
                           std::u16string& error, bool append) {
    // Only Publisher is handled here. On append, the joined text is title-cased as a whole, old
    // part included.
    if (!Is(name, field::kPublisher)) {
        return CTitle::SetOwnField(name, value, error, append);
    }
    detail::AssignSingleLine(m_publisher, value, append);
    m_publisher = MakeTitleCase(m_publisher);
    return true;
}

void CConfPro::AppendDisplayLines(std::u16string& text) const {
    // Only the conference and city appear in the display; the other own fields are edited but not
    // shown.
    AddLine(text, m_conference);
    AddLine(text, m_city);
}

std::unique_ptr<CTitle> CConfPro::Clone() const {
    return std::make_unique<CConfPro>(*this);
}

// ---- CTraPort -----------------------------------------------------------------------------------

std::u16string CTraPort::GetTypeKeyword() const {
    return KindKeyword(kTraPort);
}
std::u16string CTraPort::GetTypeName() const {
    return KindName(kTraPort);
}

std::vector<std::u16string> CTraPort::GetFieldNames(bool shortList) const {
    static constexpr ListEntry kFields[] = {
        {field::kTitle, false},       {field::kAuthors, false},        {field::kYear, false},
        {field::kSubjectArea, false}, {field::kTrainingCentre, false}, {field::kEditors, false},
        {field::kAffiliations, true}, {field::kPageCount, false},      {field::kNotes, true},
        {field::kPdf, true},
    };
    return detail::SelectFields(kFields, shortList);
}

const std::u16string* CTraPort::OwnFieldAt(std::size_t index, std::u16string_view* name) const {
    // The page count is the only own field in this table that the display lines below do not show.
    static constexpr detail::FieldSlot<CTraPort> kSlots[] = {
        {field::kSubjectArea, &CTraPort::m_subjectArea},
        {field::kTrainingCentre, &CTraPort::m_trainingCentre},
        {field::kPageCount, &CTraPort::m_pageCount},
    };
    return detail::SlotAt(*this, kSlots, index, name);
}

void CTraPort::AppendDisplayLines(std::u16string& text) const {
    AddLine(text, m_subjectArea);
    AddLine(text, m_trainingCentre);
}

std::unique_ptr<CTitle> CTraPort::Clone() const {
    return std::make_unique<CTraPort>(*this);
}

// ---- CData --------------------------------------------------------------------------------------

std::u16string CData::GetTypeKeyword() const {
    return KindKeyword(kData);
}
std::u16string CData::GetTypeName() const {
    return KindName(kData);
}

std::vector<std::u16string> CData::GetFieldNames(bool shortList) const {
    // Only four fields are listed; m_extraData is not among them.
    static constexpr ListEntry kFields[] = {
        {field::kTitle, false},
        {field::kAuthors, false},
        {field::kNotes, true},
        {field::kPdf, true},
    };
    return detail::SelectFields(kFields, shortList);
}

// The extra text counts: a record that holds it is not blank, so it is never refused as one.
bool CData::IsBlank() const {
    // The extra text is tested first, and the base test runs only when it is empty.
    return m_extraData.empty() && CTitle::IsBlank();
}

void CData::Clear() {
    // The base fields are cleared first, then the extra text, so both parts end empty.
    CTitle::Clear();
    m_extraData.clear();
}

std::unique_ptr<CTitle> CData::Clone() const {
    return std::make_unique<CData>(*this);
}

} // namespace vellox
