// Bibliant - personal reference manager.
// CSL items of other reference managers as titles: kinds, fields, dates, names, identifiers;
// and the citation objects of their fields.
#include "addin/adopt_csl.h"
#include "platform/messages.h"
#include "store/CTitle.h"
#include "support/test_support.h"

#include <cctype>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace vellox {
namespace {

using test::U16;
using test::Utf8;

// Checks how a CSL item from another reference manager becomes a title, and how such managers'
// field codes are classified and read into items. A parameterised test runs CslItemToTitle on a
// table of cases, each a JSON item with its expected kind and field values, and names each test
// after the case's description. Separate tests cover refused items and wrong-typed values, telling
// citation and bibliography fields from all others, and the keys and error messages of
// ReadForeignCitation.
struct MappingCase {
    const char* what;
    const char* json;                                        // the CSL item
    const char* kind;                                        // our display name
    std::vector<std::pair<const char*, const char*>> fields; // field name, expected value
};

// Lets test output show a case by its description instead of its bytes.
void PrintTo(const MappingCase& c, std::ostream* out) {
    *out << c.what;
}

class CslMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(CslMapping, GivesTheKindAndFields) {
    const MappingCase& c = GetParam();
    SCOPED_TRACE(c.what);
    std::u16string error;
    // The error text is printed only on failure, to say why no title came back.
    const std::unique_ptr<CTitle> title = CslItemToTitle(c.json, error);
    ASSERT_NE(title, nullptr) << Utf8(error);
    // The kind is the display name: a chapter or report becomes a Book, a web page or an item
    // without a type a Generic Title, and a dataset Research Data.
    EXPECT_EQ(Utf8(title->GetTypeName()), c.kind);
    // Only the listed fields are checked, and any other field the title has is ignored.
    for (const auto& [name, value] : c.fields) {
        // Values compare as UTF-8, so the "Müller" case checks that non-ASCII letters survive the
        // conversion.
        EXPECT_EQ(Utf8(title->GetField(U16(name))), value) << name;
    }
    // Conversion alone gives the title no uuid.
    EXPECT_TRUE(title->Uuid().empty());
}

// Worked examples from the table: "Doug M." becomes "D. M." and "G.J." becomes "G. J."; the en
// dash in the pages becomes a hyphen; only the first of two ISSNs or ISBNs is kept; "2nd" gives
// edition "2" and the raw date "c1998" gives year 1998; a DOI goes into the notes as a resolver
// address, once even when the URL repeats it; literal and family-only names are quoted; "SMITH",
// "J" after "Smith", "J." is dropped as the same author. Notes lines are joined by carriage return
// and line feed, and the last ends in a line feed.
const MappingCase kMappingCases[] = {
    {"journal article, en dash in the pages, year and month as numbers",
     R"({"id":109,"type":"article-journal","container-title":"Climate Dynamics",
         "DOI":"10.1007/s00382-013-1683-2","ISSN":"0930-7575, 1432-0894","issue":"11-12",
         "page":"3325–3338","title":"A comparison of full-field and anomaly initialization",
         "volume":"41","author":[{"family":"Smith","given":"Doug M."},
         {"family":"Eade","given":"Rosie"}],"issued":{"date-parts":[["2013",12]]},
         "abstract":"We compare."})",
     "Journal Article",
     {{"Title", "A comparison of full-field and anomaly initialization"},
      {"Authors", "Smith, D. M.\nEade, R."},
      {"Year", "2013"},
      {"Journal", "Climate Dynamics"},
      {"ISSN", "0930-7575"},
      {"Volume", "41"},
      {"Issue", "11-12"},
      {"Pages", "3325-3338"},
      {"Abstract", "We compare."},
      {"Notes", "https://doi.org/10.1007/s00382-013-1683-2\n"}}},
    {"article with PMID, PMCID, URL, a numeric volume and markup in the title",
     R"({"type":"article-journal","title":"<i>Escherichia coli</i> in CO<sub>2</sub>",
         "container-title":"Nature","container-title-short":"Nat","volume":12,"issue":3,
         "PMID":"12345678","PMCID":"PMC765432","URL":"https://example.org/a",
         "author":[{"family":"Jones","given":"Anne Beth"}],"issued":{"date-parts":[[1999]]}})",
     "Journal Article",
     {{"Title", "Escherichia coli in CO2"},
      {"Journal Abbreviation", "Nat"},
      {"Volume", "12"},
      {"Issue", "3"},
      {"Year", "1999"},
      {"Authors", "Jones, A. B."},
      {"Notes", "https://www.ncbi.nlm.nih.gov/pubmed/12345678\r\nPMCID: PMC765432\r\n"
                "https://example.org/a\n"}}},
    {"a DOI given as an address is written once",
     R"({"type":"article-magazine","title":"T","DOI":"https://doi.org/10.1000/XYZ",
         "URL":"https://doi.org/10.1000/XYZ","author":[{"family":"Lee","given":"K"}]})",
     "Journal Article",
     {{"Notes", "https://doi.org/10.1000/XYZ\n"}}},
    {"book with publisher, place, edition, ISBN, pages and editors; date as raw text",
     R"({"type":"book","title":"Statistics","publisher":"Wiley","publisher-place":"New York",
         "edition":"2nd","ISBN":"9780471000000 0471000000","number-of-pages":"345",
         "author":[{"family":"Brown","given":"Carl"}],
         "editor":[{"family":"Green","given":"Dora E."}],"issued":{"raw":"c1998"}})",
     "Book",
     {{"Publisher", "Wiley"},
      {"City", "New York"},
      {"Edition", "2"},
      {"ISBN", "9780471000000"},
      {"Page Count", "345"},
      {"Editors", "Green, D. E."},
      {"Year", "1998"}}},
    {"chapter: a book titled after the chapter, the book and pages in the notes",
     R"({"type":"chapter","title":"Methods","container-title":"Handbook of Things",
         "page":"45-67","publisher":"Springer","author":[{"family":"White","given":"Eve"}],
         "issued":{"date-parts":[["2005"]]}})",
     "Book",
     {{"Title", "Methods"},
      {"Publisher", "Springer"},
      {"Year", "2005"},
      {"Notes", "In: Handbook of Things, pages 45-67\n"}}},
    {"report: a book of the institution, its number in the notes",
     R"({"type":"report","title":"Annual figures","publisher":"Met Office","genre":"Technical report",
         "number":"17","author":[{"literal":"Met Office"}],"issued":{"date-parts":[[2020]]}})",
     "Book",
     {{"Publisher", "Met Office"},
      {"Authors", "\"Met Office\""},
      {"Notes", "Technical report 17\n"}}},
    {"thesis",
     R"({"type":"thesis","title":"On fields","publisher":"University of Leeds",
         "publisher-place":"Leeds","genre":"PhD","author":[{"family":"Grey","given":"Fay"}],
         "issued":{"date-parts":[[2011,5,3]]}})",
     "Thesis",
     {{"Institution", "University of Leeds"},
      {"City", "Leeds"},
      {"Degree", "PhD"},
      {"Year", "2011"}}},
    {"conference paper",
     R"({"type":"paper-conference","title":"Fast sorting","container-title":"Proc. of SODA",
         "event-place":"Paris","collection-title":"LNCS","page":"10-20","publisher":"ACM",
         "publisher-place":"New York","author":[{"family":"Hall","given":"Gus"}],
         "issued":{"date-parts":[[2019]]}})",
     "Conference Proceeding",
     {{"Conference", "Proc. of SODA"},
      {"Conference Location", "Paris"},
      {"Series Title", "LNCS"},
      {"Pages", "10-20"},
      {"Publisher", "ACM"},
      {"City", "New York"}}},
    {"conference paper without proceedings title: the event names the conference",
     R"({"type":"paper-conference","title":"P","event-title":"ICML 2020",
         "author":[{"family":"Ito","given":"Hana"}]})",
     "Conference Proceeding",
     {{"Conference", "ICML 2020"}}},
    {"dataset",
     R"({"type":"dataset","title":"Ocean temperatures","author":[{"literal":"NOAA"}],
         "DOI":"10.5065/D6","issued":{"date-parts":[[2018]]}})",
     "Research Data",
     {{"Title", "Ocean temperatures"},
      {"Authors", "\"NOAA\""},
      {"Notes", "https://doi.org/10.5065/D6\n"}}},
    {"web page: a generic title with its address and note",
     R"({"type":"webpage","title":"Home","URL":"https://example.org","note":"Seen twice",
         "container-title":"Example site","author":[{"family":"Kim","given":"Jo"}]})",
     "Generic Title",
     {{"Notes", "https://example.org\r\nIn: Example site\r\nSeen twice\n"}}},
    {"no type at all: a generic title",
     R"({"title":"Untyped"})",
     "Generic Title",
     {{"Title", "Untyped"}, {"Authors", ""}}},
    {"names: particles, suffix, organisation, family only, duplicate",
     R"({"type":"article-journal","title":"Names","author":[
         {"family":"Gogh","given":"Vincent","non-dropping-particle":"van"},
         {"family":"Fontaine","given":"Jean","dropping-particle":"de la"},
         {"family":"King","given":"Martin Luther","suffix":"Jr."},
         {"literal":"World Health Organization"},
         {"family":"Plato"},
         {"family":"Smith","given":"J."},{"family":"SMITH","given":"J"}]})",
     "Journal Article",
     {{"Authors", "van Gogh, V.\nde la Fontaine, J.\nKing, M. L., Jr.\n"
                  "\"World Health Organization\"\n\"Plato\"\nSmith, J."}}},
    {"initials without spaces and hyphenated given names",
     R"({"type":"article-journal","title":"I","author":[{"family":"Boer","given":"G.J."},
         {"family":"Doblas-Reyes","given":"F."},{"family":"Müller","given":"W.A."}]})",
     "Journal Article",
     {{"Authors", "Boer, G. J.\nDoblas-Reyes, F.\nMüller, W. A."}}},
};

// Each case is named after its description: letters and digits, the rest dropped.
std::string CaseName(const ::testing::TestParamInfo<MappingCase>& info) {
    // For example, "no type at all: a generic title", the twelfth case, gives
    // NoTypeAtAllAGenericTitle_11.
    std::string name;
    bool upper = true;
    for (const char* c = info.param.what; *c; ++c) {
        // The cast keeps bytes above 127 from reaching isalnum as negative values, and in the
        // default locale such bytes count as separators and are dropped.
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
            upper = false;
        } else {
            upper = true;
        }
    }
    // The index keeps names unique even where two descriptions reduce to the same letters.
    return name + "_" + std::to_string(info.index);
}

// Each table case becomes one test of the Items instance, named by CaseName.
INSTANTIATE_TEST_SUITE_P(Items, CslMapping, ::testing::ValuesIn(kMappingCases), CaseName);

TEST(CslMapping, RefusesWhatIsNoItem) {
    std::u16string error;
    EXPECT_EQ(CslItemToTitle("not json", error), nullptr);
    EXPECT_EQ(Utf8(error), "The citation's data could not be read: the text is not JSON.");
    // The refusal names the item by its id, "x1".
    EXPECT_EQ(CslItemToTitle(R"({"id":"x1","type":"book","publisher":"P"})", error), nullptr);
    EXPECT_EQ(Utf8(error), "Cited item x1 has neither a title nor an author.");
    // Values of the wrong type count as missing, they do not stop the item.
    const std::unique_ptr<CTitle> title = CslItemToTitle(
        R"({"type":7,"title":"T","author":{"family":"X"},"issued":[2000],"volume":[1]})", error);
    ASSERT_NE(title, nullptr);
    // type 7 is no string, so the kind falls back to Generic Title; the author object is no list,
    // so there are no authors; and an issued list without date-parts gives no year.
    EXPECT_EQ(title->GetTypeName(), u"Generic Title");
    EXPECT_TRUE(title->Authors().empty());
    EXPECT_EQ(title->GetField(u"Year"), u"");
}

TEST(ForeignFields, AreToldByTheirCode) {
    // Only the code decides: leading spaces, lower case and doubled spaces still give a citation,
    // and the bibliography marker gives Bibliography. The program's own fields, other tools'
    // fields and plain fields such as PAGE give None.
    const std::pair<const char16_t*, ForeignFieldKind> cases[] = {
        {u" ADDIN ZOTERO_ITEM CSL_CITATION {}", ForeignFieldKind::Citation},
        {u"ADDIN CSL_CITATION {\"citationItems\":[]}", ForeignFieldKind::Citation},
        {u"addin  zotero_item {}", ForeignFieldKind::Citation},
        {u" ADDIN ZOTERO_BIBL {\"uncited\":[]} CSL_BIBLIOGRAPHY ", ForeignFieldKind::Bibliography},
        {u"ADDIN Mendeley Bibliography CSL_BIBLIOGRAPHY ", ForeignFieldKind::Bibliography},
        {u"ADDIN BLNT Field \\* MERGEFORMAT ", ForeignFieldKind::None},
        {u"ADDIN EN.CITE <EndNote/>", ForeignFieldKind::None},
        {u"PAGE", ForeignFieldKind::None},
    };
    for (const auto& [code, kind] : cases) {
        EXPECT_EQ(ClassifyForeignField(code), kind) << Utf8(code);
    }
}

TEST(ForeignCitation, ReadsEveryItemWithItsKey) {
    const std::u16string code =
        uR"js( ADDIN CSL_CITATION {"citationItems":[{"id":"ITEM-1","uris":["http://www.mendeley.com/documents/?uuid=abc"],"itemData":{"id":"ITEM-1","type":"article-journal","title":"One","author":[{"family":"Ann","given":"B"}]}},{"id":7,"itemData":{"type":"book","title":"Two"}}],"mendeley":{"formattedCitation":"(Ann; Two)"},"properties":{"noteIndex":0},"schema":"https://github.com/citation-style-language/schema/raw/master/csl-citation.json"} )js";
    std::vector<ForeignItem> items;
    std::u16string error;
    // Both items are read even though only the first carries a uri, and that uri becomes its key.
    ASSERT_TRUE(ReadForeignCitation(code, items, error)) << Utf8(error);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].key, u"http://www.mendeley.com/documents/?uuid=abc");
    EXPECT_EQ(items[0].title->GetTypeName(), u"Journal Article");
    EXPECT_EQ(items[1].key, u""); // Mendeley numbers the items of each citation afresh
    EXPECT_EQ(items[1].title->GetField(u"Title"), u"Two");
}

TEST(ForeignCitation, ZoteroItemsWithoutUrisAreKnownByTheirId) {
    std::vector<ForeignItem> items;
    std::u16string error;
    // The item has no uris, only the id 109, and under this marker the id becomes the key, unlike
    // the id-only item of the previous test. Text after the JSON object is ignored.
    ASSERT_TRUE(ReadForeignCitation(
        u"ADDIN ZOTERO_ITEM CSL_CITATION {\"citationItems\":[{\"id\":109,\"itemData\":{\"id\":109,"
        u"\"title\":\"T\"}}]} RND1x2",
        items, error))
        << Utf8(error);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].key, u"109");
}

TEST(ForeignCitation, SaysWhyItCannotBeRead) {
    // An item with uris but no itemData is refused and named by its first uri. An item with
    // neither id nor uris is named by its position, counted from 1, so the second item is "2".
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"ADDIN CSL_CITATION", "The citation's data could not be read: there is no JSON object "
                                "in the field code."},
        {u"ADDIN CSL_CITATION {\"citationItems\":[{\"id\":1,}]}",
         "The citation's data could not be read: the text is not JSON."},
        {u"ADDIN CSL_CITATION {\"citationItems\":[]}", "The citation names no cited item."},
        {u"ADDIN ZOTERO_ITEM {\"citationItems\":[{\"uris\":[\"http://zotero.org/users/1/items/"
         u"AB\"]}]}",
         "Cited item http://zotero.org/users/1/items/AB carries no record (only a link to the "
         "library it came from)."},
        {u"ADDIN CSL_CITATION {\"citationItems\":[{\"itemData\":{\"title\":\"A\"}},"
         u"{\"itemData\":{\"type\":\"book\"}}]}",
         "Cited item 2 has neither a title nor an author."},
    };
    for (const auto& [code, reason] : cases) {
        std::vector<ForeignItem> items;
        std::u16string error;
        EXPECT_FALSE(ReadForeignCitation(code, items, error)) << Utf8(code);
        EXPECT_EQ(Utf8(error), reason);
        // Reading is all or nothing: the first item of the last case is valid, yet no item is
        // returned.
        EXPECT_TRUE(items.empty());
    }
}

} // namespace
} // namespace vellox
