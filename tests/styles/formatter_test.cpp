// Bibliant - personal reference manager.
// The formatter: reference entries from templates, the reference list, in-text citations.
#include "platform/messages.h"
#include "platform/notify.h"
#include "store/CTitle.h"
#include "store/TitleMan.h"
#include "store/journal_lookup.h"
#include "styles/Style.h"
#include "styles/formatter.h"
#include "styles/formatter_detail.h"
#include "styles/rtf.h"
#include "styles/text/string_tools.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <map>
#include <utility>
#include <vector>

using namespace vellox;
using test::Utf8;

namespace {

using Fields = std::vector<std::pair<std::u16string, std::u16string>>;

// Stores each value with SetStoredText and expects every name to belong to the kind. The result is
// not checked for null.
std::unique_ptr<CTitle> Make(std::u16string_view keyword, const Fields& fields) {
    auto title = CreateTitleByKeyword(keyword);
    for (const auto& [name, value] : fields) {
        EXPECT_TRUE(title->SetStoredText(name, value)) << Utf8(name);
    }
    return title;
}

// Every style field starts empty except the name, ", " between names and " et al.". The map is
// applied afterwards, so its entries also override these three.
CStyle MakeStyle(std::u16string name, const std::map<int, std::u16string>& fields) {
    std::vector<std::u16string> all(CStyle::kFieldCount);
    all[CStyle::kName] = std::move(name);
    all[CStyle::kNameSeparator] = u", ";
    all[CStyle::kEtAlText] = u" et al.";
    for (const auto& [index, text] : fields) {
        all[static_cast<size_t>(index)] = text;
    }
    return CStyle(std::move(all));
}

// Sorts by authors, then year, then title. Every formatted citation or list begins with the
// header, and the tests close it with "}".
constexpr char16_t kSortKey[] = u"SORT_BY_Authors_Year_Title";
constexpr char16_t kHeader[] = u"{\\rtf1\\ansi\\ansicpg1252 ";

class Formatter : public ::testing::Test {
protected:
    void SetUp() override { ResetTechnicalWords(); }
    void TearDown() override {
        // Drops the journal lookup and the balloon and log sinks that a test may install, so later
        // tests format without them.
        SetJournalLookup({});
        SetBalloonSink({});
        SetLogSink({});
        ResetTechnicalWords();
    }

    // Entry of a lone title formatted with `pattern` as its type's template.
    std::pair<std::string, std::string> Entry(std::unique_ptr<CTitle> title, std::u16string pattern,
                                              std::map<int, std::u16string> fields = {}) {
        // A collection with no sort key. Its single title gets number 1 and is formatted by index.
        TitleMan collection;
        const int index = collection.Add(std::move(title));
        for (int template_field = CStyle::kGenericTemplate;
             template_field <= CStyle::kTraPortTemplate; ++template_field) {
            // emplace leaves any template the caller gave in `fields`. Only the types left unset
            // take `pattern`.
            fields.emplace(template_field, pattern);
        }
        const CStyle style = MakeStyle(u"Test", fields);
        std::u16string plain, warning;
        std::u16string rich = FormatReferenceAt(collection, index, &style, &plain, &warning);
        return {Utf8(rich), Utf8(plain)};
    }
};

std::unique_ptr<CTitle> Article(std::u16string authors, std::u16string year,
                                std::u16string issue = {}) {
    // Title and journal are lower case, so the expected entries show how the templates capitalise
    // them.
    return Make(u"article", {{u"Authors", std::move(authors)},
                             {u"Year", std::move(year)},
                             {u"Title", u"the effect of treatment"},
                             {u"Journal", u"british journal of surgery"},
                             {u"Volume", u"82"},
                             {u"Issue", std::move(issue)},
                             {u"Pages", u"345-351"}});
}

// ---- In-text citations ---------------------------------------------------------------------

TEST_F(Formatter, AuthorDateCitationsOfTheStyleFamilies) {
    TitleMan collection;
    collection.Add(Article(u"Smith, J.\nJones, A.", u"2001"));
    collection.Add(
        Article(u"Brown, C.\nGreen, D.\nBlack, E.\nWhite, F.\nGrey, G.\nRed, H.", u"2003"));
    // Cited as {1, 0}, yet Smith's title comes first in every style below.
    const std::vector<int> cited = {1, 0};
    const struct {
        std::u16string style;
        bool narrative;
        std::u16string expected;
    } cases[] = {
        {u"APA", false, u"(Smith & Jones, 2001; Brown et al., 2003)"},
        {u"apa", true, u"Smith and Jones (2001) and Brown et al. (2003)"},
        {u"Harvard", false, u"(Smith and Jones 2001; Brown et al. 2003)"},
        {u"Harvard", true, u"Smith and Jones (2001) and Brown et al. (2003)"},
        {u"Vancouver", false, u"(Smith and Jones, 2001; Brown et al., 2003)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.style));
        const CStyle style = MakeStyle(c.style, {});
        EXPECT_EQ(Utf8(FormatCitation(collection, cited, {}, c.narrative, &style)),
                  Utf8(kHeader + c.expected + u"}"));
    }
}

TEST_F(Formatter, ApaShortensARepeatedFourAuthorTitleAndAlwaysASixAuthorOne) {
    TitleMan collection;
    const int four =
        collection.Add(Article(u"Smith, J.\nJones, A.\nBrown, C.\nWhite, Q.", u"2001"));
    const int six = collection.Add(
        Article(u"Brown, C.\nGreen, D.\nBlack, E.\nWhite, F.\nGrey, G.\nRed, H.", u"2003"));
    const CStyle apa = MakeStyle(u"APA", {});
    const struct {
        int cited;
        std::vector<int> earlier;
        std::u16string expected;
    } cases[] = {
        {four, {}, u"(Smith, Jones, Brown, & White, 2001)"},
        {four, {six, four}, u"(Smith et al., 2001)"},
        {six, {}, u"(Brown et al., 2003)"},
    };
    for (const auto& c : cases) {
        const std::vector<int> cited = {c.cited};
        EXPECT_EQ(Utf8(FormatCitation(collection, cited, c.earlier, false, &apa)),
                  Utf8(kHeader + c.expected + u"}"));
    }
    // Harvard has no repeat rule.
    const CStyle harvard = MakeStyle(u"Harvard", {});
    const std::vector<int> cited = {four}, earlier = {four};
    EXPECT_EQ(Utf8(FormatCitation(collection, cited, earlier, false, &harvard)),
              Utf8(kHeader + std::u16string(u"(Smith et al. 2001)}")));
}

TEST_F(Formatter, TitlesWithoutAuthorsOrYear) {
    TitleMan collection;
    const int longTitle = collection.Add(
        Make(u"title", {{u"Title", u"A very long title that exceeds the thirty characters"},
                        {u"Year", u"2001"}}));
    // The braces in the title must come out escaped in the rich text.
    const int shortTitle = collection.Add(Make(u"title", {{u"Title", u"short {title}"}}));
    const struct {
        std::u16string style;
        int cited;
        std::u16string expected;
    } cases[] = {
        {u"APA", longTitle, u"(\"A Very Long Title That Exceeds,\" 2001)"},
        {u"APA", shortTitle, u"(\\i Short \\{Title\\}\\i0 , n.d.)"},
        {u"Harvard", longTitle, u"(Anon 2001)"},
        {u"Harvard", shortTitle, u"(Anon no date)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.expected));
        const CStyle style = MakeStyle(c.style, {});
        const std::vector<int> cited = {c.cited};
        EXPECT_EQ(Utf8(FormatCitation(collection, cited, {}, false, &style)),
                  Utf8(kHeader + c.expected + u"}"));
    }
}

TEST_F(Formatter, CitationsSkipTitlesThatAreMissing) {
    TitleMan collection;
    collection.Add(Article(u"Smith, J.", u"2001"));
    collection.Add(Article(u"Jones, A.", u"2002"));
    collection.RemoveAt(0);
    const CStyle apa = MakeStyle(u"APA", {});
    // Index 0 was removed and 7 never existed, so only index 1 is cited.
    const std::vector<int> cited = {0, 7, 1};
    EXPECT_EQ(Utf8(FormatCitation(collection, cited, {}, false, &apa)),
              Utf8(kHeader + std::u16string(u"(Jones, 2002)}")));
    // No titles still give the brackets, and no style gives an empty string without the header.
    EXPECT_EQ(Utf8(FormatCitation(collection, {}, {}, false, &apa)),
              Utf8(kHeader + std::u16string(u"()}")));
    EXPECT_EQ(FormatCitation(collection, cited, {}, false, nullptr), u"");
}

TEST_F(Formatter, NumberedCitationsWriteRuns) {
    TitleMan collection;
    for (int i = 0; i < 6; ++i) {
        collection.Add(Article(u"Smith, J.", u"2001"));
    }
    // Five titles remain. With no sort key each number is its index + 1, and index 5 has none.
    collection.RemoveAt(5);
    // The citation kind matches " cit_num " despite its case and spaces.
    const CStyle plain = MakeStyle(u"Vancouver", {{CStyle::kCitationKind, u" cit_num "}});
    const CStyle framed = MakeStyle(u"Vancouver", {{CStyle::kCitationKind, u"CIT_NUM"},
                                                   {CStyle::kNumberPrefix, u"\\super "},
                                                   {CStyle::kNumberSuffix, u"\\nosupersub "}});
    const struct {
        std::vector<int> cited; // indexes; numbers are index + 1 (no sort key)
        const CStyle* style;
        std::u16string expected;
    } cases[] = {
        {{2, 0, 1, 4}, &plain, u"[1-3,5]"},
        {{3, 4}, &plain, u"[4-5]"},
        {{4, 4, 0}, &plain, u"[1,5]"},
        {{3}, &framed, u"\\super [4]\\nosupersub "},
        // No title to number: the brackets stay empty.
        {{}, &framed, u"\\super []\\nosupersub "},
        {{5, 9}, &plain, u"[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.expected));
        EXPECT_EQ(Utf8(FormatCitation(collection, c.cited, {}, false, c.style)),
                  Utf8(kHeader + c.expected + u"}"));
    }
    // The narrative form of a numbered style is author-number.
    const std::vector<int> cited = {3};
    EXPECT_EQ(Utf8(FormatCitation(collection, cited, {}, true, &plain)),
              Utf8(kHeader + std::u16string(u"Smith (4)}")));
}

// ---- Year letters --------------------------------------------------------------------------

TEST_F(Formatter, YearLettersOnlyInSortedCollections) {
    // The "AU YEAR. TITLE." article template is shared by both collections below.
    const CStyle style = MakeStyle(u"APA", {{CStyle::kArticleTemplate, u"AU YEAR. TITLE."}});
    auto fill = [](TitleMan& collection) {
        collection.Add(Make(u"article",
                            {{u"Authors", u"Smith, J."}, {u"Year", u"2001"}, {u"Title", u"beta"}}));
        collection.Add(Make(
            u"article", {{u"Authors", u"SMITH, J."}, {u"Year", u"2001"}, {u"Title", u"alpha"}}));
        collection.Add(Make(
            u"article", {{u"Authors", u"Smith, J."}, {u"Year", u"2002"}, {u"Title", u"gamma"}}));
    };
    TitleMan unsorted;
    fill(unsorted);
    // Without a sort key, titles list in insertion order and get no year letters.
    EXPECT_EQ(
        Utf8(FormatReferenceList(unsorted, &style)),
        Utf8(kHeader + std::u16string(u"Smith, J. 2001. Beta.\\par SMITH, J. 2001. Alpha.\\par "
                                      u"Smith, J. 2002. Gamma.\\par \\par }")));
    TitleMan sorted(kSortKey);
    fill(sorted);
    // Sorted, "SMITH, J." and "Smith, J." count as the same authors, so the two 2001 titles get
    // "a" and "b" in sorted order (Alpha before Beta). The 2002 title needs no letter.
    EXPECT_EQ(
        Utf8(FormatReferenceList(sorted, &style)),
        Utf8(kHeader + std::u16string(u"SMITH, J. 2001a. Alpha.\\par Smith, J. 2001b. Beta.\\par "
                                      u"Smith, J. 2002. Gamma.\\par \\par }")));
    // Index 0 is Beta and index 1 is Alpha. The citation shows each title with its letter, Alpha
    // first.
    const std::vector<int> cited = {0, 1};
    EXPECT_EQ(Utf8(FormatCitation(sorted, cited, {}, false, &style)),
              Utf8(kHeader + std::u16string(u"(SMITH, 2001a; Smith, 2001b)}")));
    // The unsorted collection cites the same titles in index order, with no letters.
    EXPECT_EQ(Utf8(FormatCitation(unsorted, cited, {}, false, &style)),
              Utf8(kHeader + std::u16string(u"(Smith, 2001; SMITH, 2001)}")));
}

// A title's own year is extracted, the others' are only trimmed: a title dated "15/03/2001"
// (sorted first: its year reads as 15) shares "2001" with a title of 2001, but not the other
// way round.
TEST_F(Formatter, YearLettersCompareExtractedWithTrimmedYears) {
    TitleMan collection(kSortKey);
    collection.Add(
        Make(u"title", {{u"Authors", u"Smith, J."}, {u"Year", u"2001"}, {u"Title", u"a"}}));
    collection.Add(
        Make(u"title", {{u"Authors", u"Smith, J."}, {u"Year", u"15/03/2001"}, {u"Title", u"b"}}));
    // PAR_YR writes the year in brackets. The dated title is sorted first and gets the "a".
    const CStyle style = MakeStyle(u"APA", {{CStyle::kGenericTemplate, u"PAR_YR"}});
    EXPECT_EQ(Utf8(FormatReferenceList(collection, &style)),
              Utf8(kHeader + std::u16string(u"(2001a)\\par (2001)\\par \\par }")));
}

// Titles without a year have no year to tell apart: no letter stands in for it.
TEST_F(Formatter, NoYearLetterWithoutAYear) {
    TitleMan collection(kSortKey);
    collection.Add(Make(u"title", {{u"Authors", u"Doe, J."}, {u"Title", u"one"}}));
    collection.Add(Make(u"title", {{u"Authors", u"Doe, J."}, {u"Title", u"two"}}));
    const CStyle style = MakeStyle(u"APA", {{CStyle::kGenericTemplate, u"AU~ YEAR~ TITLE."}});
    // The empty year takes its "~"-delimited segment away, and no letter is added.
    EXPECT_EQ(Utf8(FormatReferenceList(collection, &style)),
              Utf8(kHeader + std::u16string(u"Doe, J. One.\\par Doe, J. Two.\\par \\par }")));
    const std::vector<int> cited = {0, 1};
    EXPECT_EQ(Utf8(FormatCitation(collection, cited, {}, false, &style)),
              Utf8(kHeader + std::u16string(u"(Doe, n.d.; Doe, n.d.)}")));
}

// The list works the letters out once; every entry must still equal the entry formatted on
// its own. Many titles share authors and year, some slots are empty, some years are odd.
TEST_F(Formatter, ListEntriesEqualSingleEntries) {
    TitleMan collection(kSortKey);
    // 60 titles cycle through 4 author texts (two differ only by case), 5 years (one padded, one a
    // range, one empty) and 7 titles. Many entries therefore share authors and year.
    const std::u16string authors[] = {u"Smith, J.", u"smith, j.", u"Jones, A.\nBrown, C.", u""};
    const std::u16string years[] = {u"2001", u" 2001 ", u"2001/02", u"", u"1999"};
    for (int i = 0; i < 60; ++i) {
        collection.Add(Make(u"title", {{u"Authors", authors[i % 4]},
                                       {u"Year", years[i % 5]},
                                       {u"Title", u"T" + FromNumber(i % 7)}}));
    }
    // Removing three indexes leaves empty slots inside the sorted order.
    for (int index : {3, 17, 40}) {
        collection.RemoveAt(index);
    }
    const CStyle style = MakeStyle(u"APA", {{CStyle::kGenericTemplate, u"NUM~ AU~ YEAR~ TITLE."}});
    std::u16string expected = kHeader;
    for (int position = 0; position < collection.GetSortedCount(); ++position) {
        // Each sorted position is formatted on its own, numbered position + 1, to build the list
        // the whole-list call must equal.
        expected +=
            FormatReference(collection, collection.GetAt(collection.GetSortedIndex(position)),
                            position + 1, &style);
    }
    expected += u"\\par }";
    const std::u16string list = FormatReferenceList(collection, &style);
    EXPECT_EQ(Utf8(list), Utf8(expected));
    EXPECT_NE(list.find(u"2001c"), std::u16string::npos); // letters are really in play
}

TEST_F(Formatter, YearLetterSequence) {
    // Letters count in bijective base 26: 0 is "a", 25 is "z", 26 is "aa", 701 (26 + 26 × 26 − 1)
    // is "zz", and 702 is "aaa".
    const std::pair<int, std::u16string> cases[] = {
        {0, u"a"}, {1, u"b"}, {25, u"z"}, {26, u"aa"}, {27, u"ab"}, {701, u"zz"}, {702, u"aaa"}};
    for (const auto& [before, letter] : cases) {
        EXPECT_EQ(detail::YearLetter(before), letter) << before;
    }
}

// ---- Reference entries ---------------------------------------------------------------------

TEST_F(Formatter, SegmentsVanishWithTheirEmptyCodes) {
    // "~" splits the template into segments. A segment whose code is empty is dropped whole, so
    // the missing issue takes "(ISS)" with it.
    const std::u16string pattern = u"AU (YEAR) TITLE. ~JOUR~, VOLID~(ISS)~: P_FULL.";
    const std::string withoutIssue =
        "Smith, J., Jones, A. B. (2001) The Effect of Treatment. British Journal of Surgery, 82: "
        "345-351.";
    EXPECT_EQ(Entry(Article(u"Smith, J.\nJones, A. B.", u"2001"), pattern),
              std::make_pair(withoutIssue + "\\par ", withoutIssue + "\n"));
    EXPECT_EQ(
        Entry(Article(u"Smith, J.", u"2001", u"4"), pattern).second,
        "Smith, J. (2001) The Effect of Treatment. British Journal of Surgery, 82(4): 345-351.\n");
    // A book has no journal, issue or pages; its volume still prints.
    auto book = Make(u"book", {{u"Authors", u"Smith, J."},
                               {u"Year", u"2001"},
                               {u"Title", u"a history of surgery"},
                               {u"Volume", u"2"}});
    // The book's empty JOUR segment vanishes, but ", VOLID" lies in the next segment, so ", 2."
    // remains.
    EXPECT_EQ(Entry(std::move(book), pattern).first,
              "Smith, J. (2001) A History of Surgery. , 2.\\par ");
    // An empty code takes its whole segment with it, so optional parts stand between "~".
    EXPECT_EQ(Entry(Article(u"Smith, J.", u""), pattern).second,
              "British Journal of Surgery, 82: 345-351.\n");
    EXPECT_EQ(Entry(Article(u"Smith, J.", u""), u"AU ~(YEAR)~ TITLE.").second,
              "Smith, J. The Effect of Treatment.\n");
    // An opening bracket may start an entry: its partner is written anyway.
    EXPECT_EQ(Entry(Article(u"Smith, J.", u"2001"), u"(YEAR) AU.").first, "(2001) Smith, J.\\par ");
    // Same with square brackets around the number: the closing "]" appears.
    EXPECT_EQ(Entry(Article(u"Smith, J.", u"2001"), u"[NUM] AU.").first, "[1] Smith, J.\\par ");
}

TEST_F(Formatter, TidiedPunctuationInEntries) {
    // The template leaves ",." where the year is missing; the rich text is tidied, the plain
    // text keeps what the template produced.
    EXPECT_EQ(Entry(Article(u"Smith, J.", u""), u"AU,~ YEAR~. TITLE.",
                    {{CStyle::kNameForm, u"White QQ"}}),
              std::make_pair(std::string("Smith J. The Effect of Treatment.\\par "),
                             std::string("Smith J,. The Effect of Treatment.\n")));
}

TEST_F(Formatter, TemplateMarkedAsBorrowedWarns) {
    TitleMan collection;
    const int index =
        collection.Add(Make(u"book", {{u"Authors", u"Smith, J."}, {u"Title", u"surgery"}}));
    // Leading spaces and a "*" mark the template as borrowed. Both are stripped from the entry,
    // and a warning names the style and the kind.
    const CStyle style = MakeStyle(u"Harvard", {{CStyle::kBookTemplate, u"  *AU. TITLE."}});
    // The warning starts as "stale" to show that each call overwrites it, here with text and below
    // with nothing.
    std::u16string plain, warning = u"stale";
    EXPECT_EQ(Utf8(FormatReferenceAt(collection, index, &style, &plain, &warning)),
              "Smith, J. Surgery.\\par ");
    EXPECT_EQ(Utf8(warning),
              "Harvard style does specify a citation format for titles of type 'Book'.");
    const CStyle own = MakeStyle(u"Harvard", {{CStyle::kBookTemplate, u"AU. TITLE."}});
    FormatReferenceAt(collection, index, &own, &plain, &warning);
    EXPECT_EQ(warning, u"");
}

TEST_F(Formatter, BlankMissingAndEmptyTitles) {
    TitleMan collection;
    collection.Add(Make(u"article", {}));
    collection.Add(Article(u"Smith, J.", u"2001"));
    collection.RemoveAt(1);
    const CStyle style = MakeStyle(u"APA", {{CStyle::kArticleTemplate, u"AU."}});
    std::u16string plain;
    // A title with no content formats as "BLANK TITLE", in rich and plain text.
    EXPECT_EQ(FormatReferenceAt(collection, 0, &style, &plain), u"BLANK TITLE\\par ");
    EXPECT_EQ(plain, u"BLANK TITLE\n");
    // The removed slot gives empty rich and plain text. No style also gives an empty result.
    EXPECT_EQ(FormatReferenceAt(collection, 1, &style, &plain), u"");
    EXPECT_EQ(plain, u"");
    EXPECT_EQ(FormatReference(collection, collection.GetAt(0), 1, nullptr), u"");
    bool isEmpty = false;
    TitleMan none;
    // An empty collection still gives the header and a final "\par ", and reports itself empty.
    EXPECT_EQ(Utf8(FormatReferenceList(none, &style, &isEmpty)),
              Utf8(kHeader + std::u16string(u"\\par }")));
    EXPECT_TRUE(isEmpty);
    FormatReferenceList(collection, &style, &isEmpty);
    EXPECT_FALSE(isEmpty);
}

// A removed title leaves a slot; the list must neither skip numbers of the sorted order nor
// print a title twice.
TEST_F(Formatter, ListAfterARemovalHasEveryTitleOnce) {
    const CStyle style = MakeStyle(u"APA", {{CStyle::kArticleTemplate, u"NUM. AU."}});
    TitleMan sorted(kSortKey);
    TitleMan unsorted;
    for (const char16_t* name : {u"Cole, C.", u"Abel, A.", u"Bell, B."}) {
        sorted.Add(Article(name, u"2001"));
        unsorted.Add(Article(name, u"2001"));
    }
    sorted.RemoveAt(0);
    unsorted.RemoveAt(0);
    // Sorted, numbers follow the sorted positions of the two remaining titles.
    EXPECT_EQ(Utf8(FormatReferenceList(sorted, &style)),
              Utf8(kHeader + std::u16string(u"1. Abel, A.\\par 2. Bell, B.\\par \\par }")));
    // Unsorted, numbers stay index + 1, so the list starts at 2.
    EXPECT_EQ(Utf8(FormatReferenceList(unsorted, &style)),
              Utf8(kHeader + std::u16string(u"2. Abel, A.\\par 3. Bell, B.\\par \\par }")));
}

TEST_F(Formatter, FieldCodes) {
    auto article = [] {
        return Make(u"article", {{u"Title", u"the {effect}\\x"},
                                 {u"Year", u"2001"},
                                 {u"Journal", u"british journal"},
                                 {u"Volume", u"82"},
                                 {u"Issue", u" 4 "},
                                 {u"Pages", u"117-119"}});
    };
    auto book = [](std::u16string edition) {
        return Make(u"book", {{u"Title", u"surgery"},
                              {u"Edition", std::move(edition)},
                              {u"Volume", u"3"},
                              {u"City", u"new york"},
                              {u"Publisher", u"springer"}});
    };
    const struct {
        // Each case builds its own title, since Entry takes ownership.
        std::unique_ptr<CTitle> (*make)();
        std::u16string pattern;
        std::string rich;
    } cases[] = {
        {+article, u"P117 / P117_9 / P117_19 / P117_999.", "117 / 117-9 / 117-19 / 117-119."},
        {+article, u"B_TITLE. I_JOUR B_VOL_PAR_ISS~ PAR_ISS|ISS|",
         "\\b The \\{Effect\\}\\\\x\\b0 . \\i British Journal\\i0  \\b 82\\b0 (4) (4)| 4 |"},
        {+article, u"VOL_PAR_ISS~ I_CONF.", "82(4)."},
        {+article, u"I_YEAR PAR_YR B_NUM", "\\i 2001\\i0  (2001) B_NUM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.pattern));
        EXPECT_EQ(Entry(c.make(), c.pattern).first, c.rich + "\\par ");
    }
    // Edition "2" becomes "2nd", "0" drops its segment, and a word stays as written before " ed.".
    const std::pair<std::u16string, std::string> editions[] = {
        {u"2", "Surgery. 2nd ed. New York: Springer."},
        {u"0", "Surgery. New York: Springer."},
        {u"Revised", "Surgery. Revised ed. New York: Springer."},
    };
    // A book has no issue, and only one "3" appears.
    EXPECT_EQ(Entry(book(u"2"), u"TITLE.~ VOL_PAR_ISS~ VOLID.").second, "Surgery. 3.\n");
    for (const auto& [edition, expected] : editions) {
        EXPECT_EQ(Entry(book(edition), u"TITLE. ~Editionth ed.~ CITY: PUBLISHER.").second,
                  expected + "\n");
    }
}

// A page is no title: pages print as stored, electronic article numbers in their own case,
// and a range whose two ends are the same page as that page.
TEST_F(Formatter, PagesPrintAsStored) {
    const struct {
        std::u16string pages;
        std::string full, abbreviated;
    } cases[] = {
        {u"e200283", "pp. e200283.", "e200283."},
        {u"n805", "pp. n805.", "n805."},
        {u"e169-e171", "pp. e169-e171.", "e169-71."},
        {u"704-704", "pp. 704.", "704."},
        {u"S12-S12", "pp. S12.", "S12."},
        {u"183-193; quiz 193-194", "pp. 183-193; quiz 193-194.", "183-93."},
        {u"117-119", "pp. 117-119.", "117-19."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.pages));
        auto article = [&] { return Make(u"article", {{u"Title", u"t"}, {u"Pages", c.pages}}); };
        EXPECT_EQ(Entry(article(), u"~pp. P_FULL.").second, c.full + "\n");
        EXPECT_EQ(Entry(article(), u"~P117_99.").second, c.abbreviated + "\n");
    }
}

TEST_F(Formatter, SentenceCapsAndTheNoAuthorField) {
    auto untitled = [] {
        // A book with no authors, so the AU segment is empty unless the no-author rule fills it.
        return Make(u"book", {{u"Title", u"the DNA of mice"}, {u"Year", u"2001"}});
    };
    const struct {
        std::map<int, std::u16string> fields;
        std::string plain;
    } cases[] = {
        {{}, "The DNA of Mice. 2001.\n"},
        {{{CStyle::kBookSentenceCaps, u"book_sentence_caps"}}, "the DNA of mice. 2001.\n"},
        {{{CStyle::kSentenceCaps, u"SENTENCE_CAPS"}}, "The DNA of Mice. 2001.\n"},
        {{{CStyle::kNoAuthor, u"Use_Title_When_NoAuthor"}}, "The DNA of Mice 2001.\n"},
        {{{CStyle::kNoAuthor, u"Anon."}}, "Anon. The DNA of Mice. 2001.\n"},
        {{{CStyle::kNoAuthor, u"no"}}, "The DNA of Mice. 2001.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(Entry(untitled(), u"AU~ TITLE.~ YEAR.", c.fields).second, c.plain);
    }
}

// The rich text reads back, through the rich-text model, as the plain text.
TEST_F(Formatter, RichTextReadsAsThePlainText) {
    // The title holds braces, a "\par" and a backslash path, which the rich text must escape for
    // the plain reading to match.
    auto title = Make(u"article", {{u"Authors", u"White, Q. Q.\nvan Dyke, J."},
                                   {u"Year", u"2001"},
                                   {u"Title", u"the {effect} of \\par on C:\\x"},
                                   {u"Journal", u"british journal"},
                                   {u"Volume", u"82"},
                                   {u"Issue", u"4"}});
    const auto [rich, plain] = Entry(std::move(title), u"AU (B_YEAR). I_TITLE. JOUR B_VOL_PAR_ISS.",
                                     {{CStyle::kNameForm, u"Q. Q. W_HITE"}});
    // Small capitals keep a word's first letter as it is ("van" gives "v" + "AN").
    EXPECT_EQ(plain, "Q. Q. WHITE, J. vAN DYKE (2001). The {Effect} of \\Par on C:\\x. "
                     "British Journal 82(4).\n");
    // The rich entry is wrapped in the header and a brace, then read back to plain text and
    // compared.
    EXPECT_EQ(Utf8(RtfToPlainText(kHeader + test::U16(rich) + u"}")), plain);
}

// ---- Names ---------------------------------------------------------------------------------

TEST_F(Formatter, NameForms) {
    const struct {
        std::u16string form, name, rich, plain;
    } cases[] = {
        {u"White QQ", u"White, Q. Q.", u"White QQ", u"White QQ"},
        {u"Q. Q. White", u"White, Q. Q.", u"Q. Q. White", u"Q. Q. White"},
        {u"Q. Q. White", u"van Dyke, J.", u"J. van Dyke", u"J. van Dyke"},
        {u"Q. Q. W_HITE", u"White, Q. Q.", u"Q. Q. W\\fs18 HITE\\fs21 ", u"Q. Q. WHITE"},
        {u"WHITE, Q. Q.", u"White, Q. Q.", u"WHITE, Q. Q.", u"WHITE, Q. Q."},
        {u"white qq", u"White, Q. Q.", u"White, Q. Q.", u"White, Q. Q."}, // stored form
        {u"Q. Q. W_HITE", u"Madonna", u"", u""},
        {u"Q. Q. W_HITE", u"\"World Health Organization\"", u"World Health Organization",
         u"World Health Organization"},
        {u"White QQ", u"{Brace}, B.", u"\\{Brace\\} B", u"{Brace} B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.form + u" / " + c.name));
        const detail::RichPlain result = detail::FormatName(c.name, c.form);
        EXPECT_EQ(Utf8(result.rich), Utf8(c.rich));
        EXPECT_EQ(Utf8(result.plain), Utf8(c.plain));
    }
}

TEST_F(Formatter, NameListsCutAndJoin) {
    const std::vector<std::u16string> two = {u"Smith, J.", u"Jones, A."};
    const std::vector<std::u16string> three = {u"Smith, J.", u"Jones, A.", u"Brown, C."};
    const std::vector<std::u16string> four = {u"Smith, J.", u"Jones, A.", u"Brown, C.", u"Ray, R."};
    const struct {
        std::u16string from, keep, last;
        const std::vector<std::u16string>* names;
        std::u16string expected;
    } cases[] = {
        {u"3", u"5", u" and ", &two, u"Smith, J. and Jones, A."},
        {u"3", u"5", u"", &two, u"Smith, J., Jones, A."},
        {u"3", u"5", u" and ", &three, u"Smith, J., Jones, A., Brown, C."},
        {u"3", u"1", u" and ", &four, u"Smith, J. et al."},
        {u"0", u"1", u" and ", &four, u"Smith, J., Jones, A., Brown, C. and Ray, R."},
        {u"three", u"1", u" and ", &four, u"Smith, J., Jones, A., Brown, C. and Ray, R."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.expected));
        const CStyle style = MakeStyle(u"S", {{CStyle::kEtAlFrom, c.from},
                                              {CStyle::kEtAlKeep, c.keep},
                                              {CStyle::kLastNameSeparator, c.last}});
        EXPECT_EQ(Utf8(detail::FormatNameList(*c.names, style).plain), Utf8(c.expected));
    }
}

// ---- Punctuation ---------------------------------------------------------------------------

TEST_F(Formatter, PunctuationTidying) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"Smith, . 2001", u"Smith. 2001"},
        {u"2001. . Title", u"2001. Title"},
        {u"( , 2001)", u"(2001)"},
        {u"Q. Q., 2001", u"Q. Q., 2001"},
        {u". , Smith", u"Smith"},
        {u"Why? . Title", u"Why? Title"},
        {u"Title. \u00BFQue?", u"Title. \u00BFQue?"},
        {u"\\b Smith\\b0 , . 2001\\par ", u"\\b Smith\\b0 . 2001\\par "},
        {u"\\{ , x\\} \\\\ , y", u"\\{x\\} \\\\ , y"},
        {u"Smith  Jones", u"Smith Jones"},
        // A mark inside brackets does not swallow the one after them.
        {u"(2nd ed.). Harbor Press.", u"(2nd ed.). Harbor Press."},
    };
    for (const auto& [input, output] : cases) {
        EXPECT_EQ(Utf8(detail::TidyPunctuation(input)), Utf8(output)) << Utf8(input);
    }
}

// ---- Journal abbreviations -----------------------------------------------------------------

TEST_F(Formatter, JournalAbbreviationsFromTheRecordOrTheList) {
    SetJournalLookup([](std::u16string_view name, JournalMatch& match) {
        if (!EqualsNoCase(name, u"British Journal of Surgery")) {
            return false;
        }
        match = {u"British Journal of Surgery", u"Br J Surg", u"0007-1323"};
        return true;
    });
    std::vector<std::u16string> balloons, log;
    // The sinks collect every balloon and log line, so the test can check which calls warn.
    SetBalloonSink([&balloons](std::u16string_view text) {
        balloons.emplace_back(text);
        return true;
    });
    SetLogSink([&log](std::u16string_view text) { log.emplace_back(text); });

    auto article = [](std::u16string journal, std::u16string abbreviation) {
        return Make(u"article", {{u"Authors", u"Smith, J.\nJones, A."},
                                 {u"Year", u"2001"},
                                 {u"Title", u"the effect"},
                                 {u"Journal", std::move(journal)},
                                 {u"Journal Abbreviation", std::move(abbreviation)}});
    };
    const struct {
        std::u16string journal, abbreviation;
        std::string rich;
    } quiet[] = {
        {u"british journal of surgery", u"", "Smith, J. \\i Br J Surg\\i0 .\\par "},
        {u"", u"british journal of surgery", "Smith, J. \\i Br J Surg\\i0 .\\par "},
        {u"Lancet", u"Lancet (Lond)", "Smith, J. \\i Lancet (Lond)\\i0 .\\par "},
        {u"", u"", "Smith, J.\\par "},
    };
    for (const auto& c : quiet) {
        SCOPED_TRACE(c.rich);
        auto title = article(c.journal, c.abbreviation);
        // Only one author is kept, so each entry starts with "Smith, J.".
        title->SetStoredText(u"Authors", u"Smith, J.");
        EXPECT_EQ(Entry(std::move(title), u"AU~ I_AJOUR.").first, c.rich);
    }
    // Entry formats with the "Test" style, and none of these cases warns.
    EXPECT_TRUE(balloons.empty());
    EXPECT_TRUE(log.empty());

    TitleMan collection;
    collection.Add(article(u"journal of rare findings", u""));
    const CStyle style = MakeStyle(u"APA", {{CStyle::kArticleTemplate, u"AJOUR."}});
    // APA wants an abbreviation. Without one, the title-cased full name prints, and one warning
    // goes to both the balloon and the log.
    EXPECT_EQ(Utf8(FormatReferenceAt(collection, 0, &style)), "Journal of Rare Findings.\\par ");
    // The warning starts with the title's short description, then the style name and the notice.
    const std::u16string warning =
        u"Smith, J. and Jones, A., 2001, the effect\nAPA style requires journal abbreviation to be "
        u"used in citations. This title does not have the journal abbreviation specified. "
        u"Currently using full journal name instead.";
    EXPECT_EQ(balloons, std::vector<std::u16string>{warning});
    EXPECT_EQ(log, std::vector<std::u16string>{warning});
}

} // namespace
