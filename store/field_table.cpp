// Bibliant - personal reference manager.
// The field table. Its order is fixed: the search dialogs list the fields in this order and
// the online query language maps its keys through it.
#include "store/field_table.h"

#include "styles/text/string_tools.h"

namespace vellox {

namespace {

// Each entry ties a display name to its query key and kind; "Pdf" and "Page Count" have an empty
// key, so the online query language has no key for them. Moving an entry changes the order the
// search dialogs list.
constexpr FieldInfo kFields[] = {
    {field::kAnyField, u"all", kFieldKindNone},
    {field::kTitle, u"ti", kFieldKindShortText},
    {field::kAuthors, u"au", kFieldKindShortText},
    {field::kYear, u"year", kFieldKindYear},
    {field::kAffiliations, u"aff", kFieldKindShortText},
    {field::kNotes, u"notes", kFieldKindLongText},
    {field::kPdf, u"", kFieldKindShortText},
    {field::kJournal, u"jo", kFieldKindShortText},
    {field::kJournalAbbreviation, u"ja", kFieldKindShortText},
    {field::kIssn, u"issn", kFieldKindShortText},
    {field::kIsbn, u"isbn", kFieldKindShortText},
    {field::kVolume, u"vol", kFieldKindShortText},
    {field::kIssue, u"issue", kFieldKindShortText},
    {field::kPages, u"pages", kFieldKindShortText},
    {field::kAbstract, u"abstract", kFieldKindLongText},
    {field::kPublisher, u"publisher", kFieldKindShortText},
    {field::kEdition, u"edition", kFieldKindShortText},
    {field::kCity, u"city", kFieldKindShortText},
    {field::kInstitution, u"in", kFieldKindShortText},
    {field::kDepartment, u"dep", kFieldKindShortText},
    {field::kDegree, u"deg", kFieldKindShortText},
    {field::kPageCount, u"", kFieldKindShortText},
    {field::kConference, u"conf", kFieldKindShortText},
    {field::kSeriesTitle, u"st", kFieldKindShortText},
    {field::kSubjectArea, u"subj", kFieldKindShortText},
    {field::kTrainingCentre, u"trc", kFieldKindShortText},
    {field::kEditors, u"ed", kFieldKindShortText},
    {field::kConferenceLocation, u"cl", kFieldKindShortText},
};

} // namespace

// The span views the static array, so it stays valid for the whole run of the program.
std::span<const FieldInfo> FieldTable() {
    return kFields;
}

// A linear scan over the entries; the display names differ even without regard to case, so at most
// one entry can match.
const FieldInfo* FindFieldInfo(std::u16string_view name) {
    for (const FieldInfo& info : kFields) {
        if (EqualsNoCase(info.name, name)) {
            return &info;
        }
    }
    return nullptr;
}

// "Uuid" is not in the table and falls to the nullptr branch, while "Any Field" reaches
// kFieldKindNone through its own entry; both give the same kind.
FieldKindValue FieldKind(std::u16string_view name) {
    const FieldInfo* info = FindFieldInfo(name);
    return info ? info->kind : kFieldKindNone;
}

} // namespace vellox
