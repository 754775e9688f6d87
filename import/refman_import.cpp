// Bibliant - personal reference manager.
// Reference Manager XML export files: journal articles (generic references too), books and
// theses; every other record type is skipped. The tags and their fields are in the tables
// below.
#include "import/importers.h"
#include "import/xml_import.h"
#include "platform/messages.h"
#include "store/field_table.h"
#include "styles/text/string_tools.h"

namespace vellox {
namespace {

constexpr std::u16string_view kOpeningTags[] = {
    u"Author",       u"Title",    u"Secondary-Title", u"Volume",   u"auth-address",
    u"notes",        u"abstract", u"pdf-urls",        u"web-urls", u"Publisher",
    u"Pub-location", u"isbn",     u"edition",         u"num-vols", u"number"};

// Pages, years, databases and source applications are known by their first characters.
constexpr std::u16string_view kOpeningPrefixes[] = {u"Pages", u"Year", u"Database", u"source-app"};

bool IsOpeningTag(std::u16string_view tag) {
    for (std::u16string_view name : kOpeningTags) {
        if (EqualsNoCase(tag, name)) {
            return true;
        }
    }
    for (std::u16string_view prefix : kOpeningPrefixes) {
        if (StartsWithNoCase(tag, prefix)) {
            return true;
        }
    }
    return false;
}

// Type names are known by their first characters ("Journal, Full", "Book, Whole"); generic
// references are taken as journal articles.
std::unique_ptr<CTitle> CreateTitle(std::u16string_view typeName) {
    if (StartsWithNoCase(typeName, u"Generic") || StartsWithNoCase(typeName, u"Journal")) {
        return CreateTitleByKeyword(u"article");
    }
    if (StartsWithNoCase(typeName, u"Book")) {
        return CreateTitleByKeyword(u"book");
    }
    if (StartsWithNoCase(typeName, u"Thesis")) {
        return CreateTitleByKeyword(u"thesis");
    }
    return nullptr;
}

std::u16string ApplicationName(std::u16string_view text) {
    return std::u16string(text);
}

bool IsReferenceManager(std::u16string_view name) {
    return StartsWithNoCase(name, u"Reference Manager");
}

using enum XmlFieldAction;
using namespace field;

// clang-format off
constexpr XmlFieldRule kFields[] = {
    // closing tag         action         journal article  book        thesis
    {u"/AUTHOR",           AddAuthors,    kAuthors,        kAuthors,   kAuthors},
    {u"/TITLE",            Set,           kTitle,          kTitle,     kTitle},
    {u"/SECONDARY-TITLE",  Set,           kJournal,        {},         {}},
    {u"/PAGES",            Set,           kPages,          {},         kPageCount},
    {u"/VOLUME",           Set,           kVolume,         kEdition,   {}},
    {u"/NUMBER",           Set,           kIssue,          kVolume,    {}},
    {u"/ABSTRACT",         Set,           kAbstract,       {},         {}},
    {u"/PUBLISHER",        Set,           {},              kPublisher, kInstitution},
    {u"/PUB-LOCATION",     Set,           {},              kCity,      kCity},
    {u"/NUM-VOLS",         Set,           {},              {},         kDegree},
    {u"/EDITION",          Set,           {},              kEdition,   {}},
    {u"/ISBN",             Set,           kIssn,           kIsbn,      {}},
    {u"/YEAR",             Set,           kYear,           kYear,      kYear},
    {u"/AUTH-ADDRESS",     Set,           kAffiliations, kAffiliations, kAffiliations},
    {u"/NOTES",            Set,           kNotes,          kNotes,     kNotes},
    {u"/PDF-URLS",         Link,          kPdf,            kPdf,       kPdf},
    {u"/web-urls",         AppendToNotes, kNotes,          kNotes,     kNotes},
};
// clang-format on

constexpr XmlFormat kReferenceManager{u"RefMan\\", kMsgNotReferenceManager, IsOpeningTag,
                                      CreateTitle, ApplicationName,         IsReferenceManager,
                                      kFields};

} // namespace

std::uint32_t ImportReferenceManager(ImportJob& job) {
    return RunXmlImport(job, kReferenceManager);
}

} // namespace vellox
