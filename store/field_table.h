// Bibliant - personal reference manager.
// The field vocabulary shared by every part of the program: display names, the short search
// keys of the online query language and the kind of each field.
#pragma once

#include <span>
#include <string_view>

namespace vellox {

// Display names of the fields. Everything that reads or writes a record names its fields
// with these texts; they are compared without regard to case.
namespace field {
inline constexpr char16_t kAnyField[] = u"Any Field";
inline constexpr char16_t kUuid[] = u"Uuid";
inline constexpr char16_t kTitle[] = u"Title";
inline constexpr char16_t kAuthors[] = u"Authors";
inline constexpr char16_t kYear[] = u"Year";
inline constexpr char16_t kAffiliations[] = u"Correspondence Address/Affiliations";
inline constexpr char16_t kNotes[] = u"Notes";
inline constexpr char16_t kPdf[] = u"Pdf";
inline constexpr char16_t kJournal[] = u"Journal";
inline constexpr char16_t kJournalAbbreviation[] = u"Journal Abbreviation";
inline constexpr char16_t kIssn[] = u"ISSN";
inline constexpr char16_t kIsbn[] = u"ISBN";
inline constexpr char16_t kVolume[] = u"Volume";
inline constexpr char16_t kIssue[] = u"Issue";
inline constexpr char16_t kPages[] = u"Pages";
inline constexpr char16_t kAbstract[] = u"Abstract";
inline constexpr char16_t kPublisher[] = u"Publisher";
inline constexpr char16_t kEdition[] = u"Edition";
inline constexpr char16_t kCity[] = u"City";
inline constexpr char16_t kInstitution[] = u"Institution";
inline constexpr char16_t kDepartment[] = u"Department";
inline constexpr char16_t kDegree[] = u"Degree";
inline constexpr char16_t kPageCount[] = u"Page Count";
inline constexpr char16_t kConference[] = u"Conference";
inline constexpr char16_t kSeriesTitle[] = u"Series Title";
inline constexpr char16_t kSubjectArea[] = u"Subject Area";
inline constexpr char16_t kTrainingCentre[] = u"Training Centre";
inline constexpr char16_t kEditors[] = u"Editors";
inline constexpr char16_t kConferenceLocation[] = u"Conference Location";
} // namespace field

// The kind of a field, as FieldKind reports it. The numbers are part of the contract: the
// title file naming and the search dialogs test them.
enum FieldKindValue : int {
    kFieldKindNone = 0,
    kFieldKindShortText = 1,
    kFieldKindLongText = 2,
    kFieldKindYear = 3,
};

struct FieldInfo {
    std::u16string_view name;      // display name
    std::u16string_view searchKey; // key of the online query language; empty when none
    FieldKindValue kind;
};

// The 28 fields in table order ("Any Field" first). "Uuid" is a field name but is not listed.
std::span<const FieldInfo> FieldTable();

// The table entry whose display name equals `name` without regard to case; nullptr if none.
const FieldInfo* FindFieldInfo(std::u16string_view name);

// The kind of the named field (case ignored); kFieldKindNone for "Uuid", "Any Field" and
// unknown names.
FieldKindValue FieldKind(std::u16string_view name);

} // namespace vellox
