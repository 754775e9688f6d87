// Bibliant - personal reference manager.
// EndNote XML export files: journal articles, books and theses; every other record type is
// skipped. The tags and their fields are in the tables below.
#include "import/importers.h"
#include "import/xml_import.h"
#include "platform/messages.h"
#include "store/field_table.h"
#include "styles/text/string_tools.h"

namespace vellox {
namespace {

// Tags that open a field, compared whole; database and source-app elements carry attributes
// and are known by their first characters.
constexpr std::u16string_view kOpeningTags[] = {
    u"Author",       u"Title",        u"Secondary-Title", u"Pages",        u"Volume",
    u"Year",         u"auth-address", u"Notes",           u"Abstract",     u"Pdf-URLs",
    u"Related-URLs", u"Publisher",    u"Edition",         u"Pub-location", u"Isbn",
    u"Work-type",    u"Number"};

bool IsOpeningTag(std::u16string_view tag) {
    for (std::u16string_view name : kOpeningTags) {
        if (EqualsNoCase(tag, name)) {
            return true;
        }
    }
    return StartsWithNoCase(tag, u"Database") || StartsWithNoCase(tag, u"source-app");
}

// The type names are EndNote's own and compared exactly.
std::unique_ptr<CTitle> CreateTitle(std::u16string_view typeName) {
    if (typeName == u"Journal Article") {
        return CreateTitleByKeyword(u"article");
    }
    if (typeName == u"Book") {
        return CreateTitleByKeyword(u"book");
    }
    if (typeName == u"Thesis") {
        return CreateTitleByKeyword(u"thesis");
    }
    return nullptr;
}

std::u16string ApplicationName(std::u16string_view text) {
    return TrimToLetters(text);
}

// "EndNote" followed by anything, such as a version.
bool IsEndNote(std::u16string_view name) {
    return StartsWithNoCase(name, u"EndNote");
}

using enum XmlFieldAction;
using namespace field;

// clang-format off
constexpr XmlFieldRule kFields[] = {
    // closing tag         action      journal article  book        thesis
    {u"/AUTHOR",           AddAuthors, kAuthors,        kAuthors,   kAuthors},
    {u"/TITLE",            Set,        kTitle,          kTitle,     kTitle},
    {u"/SECONDARY-TITLE",  Set,        kJournal,        {},         kDepartment},
    {u"/PAGES",            Set,        kPages,          {},         kPageCount},
    {u"/VOLUME",           Set,        kVolume,         kVolume,    {}},
    {u"/NUMBER",           Set,        kIssue,          {},         {}},
    {u"/ABSTRACT",         Set,        kAbstract,       {},         {}},
    {u"/PUBLISHER",        Set,        {},              kPublisher, kInstitution},
    {u"/PUB-LOCATION",     Set,        {},              kCity,      kCity},
    {u"/WORK-TYPE",        Set,        {},              {},         kDegree},
    {u"/EDITION",          Set,        {},              kEdition,   {}},
    {u"/ISBN",             Set,        {},              kIsbn,      {}},
    {u"/YEAR",             Set,        kYear,           kYear,      kYear},
    {u"/AUTH-ADDRESS",     Set,        kAffiliations, kAffiliations, kAffiliations},
    {u"/NOTES",            Set,        kNotes,          kNotes,     kNotes},
    {u"/PDF-URLS",         Link,       kPdf,            kPdf,       kPdf},
    {u"/RELATED-URLS",     Link,       kPdf,            kPdf,       kPdf},
};
// clang-format on

constexpr XmlFormat kEndNote{u"EndNote\\",    kMsgNotEndNote, IsOpeningTag, CreateTitle,
                             ApplicationName, IsEndNote,      kFields};

} // namespace

std::uint32_t ImportEndNote(ImportJob& job) {
    return RunXmlImport(job, kEndNote);
}

} // namespace vellox
