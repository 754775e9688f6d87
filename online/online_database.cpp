// Bibliant - personal reference manager.
#include "online/online_database.h"

#include "platform/messages.h"
#include "styles/text/string_tools.h"

#include <array>

namespace vellox {
namespace {

// Every database offers the same fields; the tags are those of the E-utilities.
constexpr std::array<OnlineSearchField, 12> kFields{{
    {u"Any Field", u""},
    {u"Authors", u"au"},
    {u"Correspondence Address/Affiliations", u"ad"},
    {u"Year", u"dp"},
    {u"Title", u"title"},
    {u"Journal", u"ta"},
    {u"ISSN", u"isbn"},
    {u"Journal Abbreviation", u"ta"},
    {u"Volume", u"vi"},
    {u"Issue", u"ip"},
    {u"Pages", u"pg"},
    {u"Abstract", u"tiab"},
}};

// Each example is a query line, a line saying what it finds and an empty line, with "\r\n" line
// ends.
constexpr char16_t kEutilsExamples[] =
    u"ischemia and cognitive decline\r\nsearches for articles related to ischemia and cognitive "
    u"decline\r\n\r\nischemia[ti] and cognitive decline\r\nsearches for articles related to "
    u"ischemia and cognitive decline with ischemia in the title\r\n\r\nischemia[ti] and cognitive "
    u"decline Radez\r\nsearches for articles related to ischemia and cognitive decline by Radez "
    u"with ischemia in the title\r\n\r\n";
constexpr char16_t kScholarExamples[] =
    u"polar cap variations\r\nsearches for articles containing polar cap variations in the "
    u"title\r\n\r\npolar cap variations author:dizo\r\nsearches for articles by Dizo containing "
    u"polar cap variations in the title\r\n\r\n";
constexpr char16_t kPlosExamples[] =
    u"aircraft visibility\r\nperforms a default search for aircraft visibility\r\n\r\nspindle "
    u"microtubules\r\nperforms a default search for spindle microtubules\r\n\r\n";

// Row positions must match kDatabasePubMed through kDatabasePlos and the index the settings keep.
// PubMed has an empty display name, so ShownName shows its key. The keys decide which run is used
// and, in lower case, give the E-utilities database names.
const std::array<OnlineDatabase, 5> kDatabases{{
    {u"PubMed", u"", u"abstract", kEutilsExamples, kFields},
    {u"PMC", u"PubMed Central (PMC)", u"abstract", kEutilsExamples, kFields},
    {u"OMIM", u"OMIM\u2122 \u00A9Johns Hopkins University", u"full", kEutilsExamples, kFields},
    {u"Google Scholar", u"Google Scholar", u"full", kScholarExamples, kFields},
    {u"PLoS", u"Public Library of Science (PLoS)", u"full", kPlosExamples, kFields},
}};

// Positions must match kSortAsIs and kSortAuthor. The "+" in "pub+date" already stands for a space
// as it will be sent.
constexpr std::array<OnlineSortChoice, 4> kSortChoices{{
    {u"As is", u""},
    {u"Author", u"author"},
    {u"Journal", u"journal"},
    {u"Date", u"pub+date"},
}};

} // namespace

std::span<const OnlineDatabase> OnlineDatabases() {
    return kDatabases;
}

// An index of -1, which is what no selection gives, or 5 both return PubMed.
const OnlineDatabase& OnlineDatabaseAt(int index) {
    if (index < 0 || index >= static_cast<int>(kDatabases.size())) {
        return kDatabases[0];
    }
    return kDatabases[static_cast<std::size_t>(index)];
}

std::span<const OnlineSortChoice> OnlineSortChoices() {
    return kSortChoices;
}

// "PubMed" gives "pubmed" and "PMC" gives "pmc". The result is a database name only for the three
// E-utilities rows.
std::u16string EutilsDatabaseName(const OnlineDatabase& row) {
    return ToLower(row.key);
}

// The test compares the key rather than the index. The error is cleared first so that a message
// from an earlier failure is not left behind on success.
bool CheckSortChoice(int databaseIndex, int sortIndex, std::u16string& error) {
    error.clear();
    if (sortIndex == kSortAuthor && OnlineDatabaseAt(databaseIndex).key == u"PMC") {
        error = text::kPmcNoAuthorSort;
        return false;
    }
    return true;
}

} // namespace vellox
