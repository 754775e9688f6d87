// Bibliant - personal reference manager.
// The fields whose values are taken apart when they are set: journal citations, page ranges,
// edition statements, imprints and degree statements.
#include "store/CTitle.h"
#include "store/journal_lookup.h"
#include "styles/text/string_tools.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <map>

namespace vellox {
namespace {

using test::Utf8;

// Fixture shared by every test here: SetUp resets the technical words before each test and
// TearDown clears any journal lookup a test installed.
class TitleFieldTest : public ::testing::Test {
protected:
    void SetUp() override { ResetTechnicalWords(); }
    // Clearing the lookup after every test means an ASSERT that ends
    // JournalListCompletesTheJournalFields early still leaves no lookup behind for later tests.
    void TearDown() override { SetJournalLookup({}); }
};

using Fields = std::map<std::u16string, std::u16string>;

// Only the named fields are compared, so a case lists just the fields it cares about. EXPECT_EQ
// lets every mismatch be reported, each tagged with the field name in UTF-8.
void ExpectFields(const CTitle& title, const Fields& expected) {
    for (const auto& [name, value] : expected) {
        EXPECT_EQ(title.GetField(name), value) << Utf8(name);
    }
}

// Setting Journal to a whole citation spreads it over Journal, Year, Volume, Issue and Pages. A
// short page end is completed from the start: "345-51" becomes "345-351".
TEST_F(TitleFieldTest, JournalCitationIsTakenApart) {
    struct Case {
        std::u16string_view value;
        Fields expected;
    };
    // A case expecting Year 1950, Volume 7 or Pages 1-2 shows that the citation left that preset
    // alone. "Lancet" has nothing after the name, so all three presets survive.
    const Case cases[] = {
        {u"Br J Surg 1995; 82(3): 345-51",
         {{u"Journal", u"Br J Surg"},
          {u"Year", u"1995"},
          {u"Volume", u"82"},
          {u"Issue", u"3"},
          {u"Pages", u"345-351"}}},
        // The volume after the year is not a second year; without an issue it is still read.
        {u"N Engl J Med 2001;344:1200-5",
         {{u"Journal", u"N Engl J Med"},
          {u"Year", u"2001"},
          {u"Volume", u"344"},
          {u"Pages", u"1200-1205"}}},
        {u"J Biol Chem 1995;270:345-51",
         {{u"Journal", u"J Biol Chem"},
          {u"Year", u"1995"},
          {u"Volume", u"270"},
          {u"Issue", u""},
          {u"Pages", u"345-351"}}},
        {u"Nature 12(3", {{u"Journal", u"Nature"}, {u"Volume", u"12"}, {u"Issue", u"3"}}},
        {u"Lancet", {{u"Journal", u"Lancet"}, {u"Year", u"1950"}, {u"Pages", u"1-2"}}},
        // Punctuation goes; letters after the colon are no page numbers.
        {u"Physics D: Applied Physics",
         {{u"Journal", u"Physics D Applied Physics"}, {u"Pages", u"1-2"}}},
        // A token whose number is 0 still belongs to the name.
        {u"Journal 0 Studies 2004", {{u"Journal", u"Journal 0 Studies"}, {u"Year", u"2004"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.value));
        CJournalArticle article;
        // These presets are set before each case so the expectations can show which fields a
        // citation replaces and which it leaves.
        article.SetStoredText(u"Year", u"1950");
        article.SetStoredText(u"Volume", u"7");
        article.SetStoredText(u"Pages", u"1-2");
        std::u16string error;
        // Every value in this table is accepted; the cases differ only in how the value is split.
        EXPECT_TRUE(article.SetField(u"Journal", c.value, error));
        ExpectFields(article, c.expected);
    }
}

// Journal citations, issues and page ranges as MEDLINE and reference lists write them.
TEST_F(TitleFieldTest, CitationFormsOfExports) {
    struct Case {
        std::u16string_view field, value;
        Fields expected;
    };
    // Each case names the field it sets, so one table covers Journal, Issue and Pages. Only the
    // fields listed are checked; for example, the "J. Biol. Chem." case checks just the name.
    const Case cases[] = {
        // MEDLINE source lines: the full stop that ends the abbreviation goes.
        {u"Journal",
         u"Bioinformatics. 2006 Mar 1;22(5):616-7. Epub 2005 Dec 23.",
         {{u"Journal", u"Bioinformatics"},
          {u"Year", u"2006"},
          {u"Volume", u"22"},
          {u"Issue", u"5"}}},
        {u"Journal",
         u"Brief Bioinform. 2002 Sep;3(3):296-302.",
         {{u"Journal", u"Brief Bioinform"}, {u"Volume", u"3"}, {u"Issue", u"3"}}},
        {u"Journal", u"J. Biol. Chem. 1995;270:345-51", {{u"Journal", u"J. Biol. Chem."}}},
        {u"Journal", u"Bioinformatics.", {{u"Journal", u"Bioinformatics."}}}, // no citation
        // Supplements and parts are the issue, whole.
        {u"Journal",
         u"Int J Obes (Lond). 2008 Dec;32(6 Suppl):S1-5",
         {{u"Journal", u"Int J Obes (Lond)"}, {u"Volume", u"32"}, {u"Issue", u"6 Suppl"}}},
        {u"Journal",
         u"Pediatrics. 2009 Dec;124 Suppl 2:S1-S7",
         {{u"Journal", u"Pediatrics"},
          {u"Year", u"2009"},
          {u"Volume", u"124"},
          {u"Issue", u"Suppl 2"},
          {u"Pages", u"S1-S7"}}},
        {u"Journal",
         u"Radiology 2000;215(4 Pt 1):100-9",
         {{u"Volume", u"215"}, {u"Issue", u"4 Pt 1"}, {u"Pages", u"100-109"}}},
        {u"Issue", u"6 Suppl", {{u"Issue", u"6 Suppl"}}},
        {u"Issue", u"Suppl 2", {{u"Issue", u"Suppl 2"}}},
        {u"Issue", u"4 Pt 1", {{u"Issue", u"4 Pt 1"}}},
        // Page ranges: each range completed, no text repeated; article numbers as written.
        {u"Pages", u"183-93; quiz 193-4", {{u"Pages", u"183-193; quiz 193-194"}}},
        {u"Pages", u"1-5, 9-12", {{u"Pages", u"1-5, 9-12"}}},
        {u"Pages", u"e200283", {{u"Pages", u"e200283"}}},
        {u"Pages", u"e169-71", {{u"Pages", u"e169-e171"}}},
        {u"Pages", u"704-704", {{u"Pages", u"704-704"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.field) + ": " + Utf8(c.value));
        // A fresh article with no presets, so any field a case does not list is simply not
        // checked.
        CJournalArticle article;
        std::u16string error;
        EXPECT_TRUE(article.SetField(c.field, c.value, error));
        ExpectFields(article, c.expected);
    }
}

// The third argument appends to the stored name with one space between, rather than replacing it.
TEST_F(TitleFieldTest, JournalAppendAddsToTheName) {
    CJournalArticle article;
    ASSERT_TRUE(article.SetFieldQuiet(u"Journal", u"Journal of"));
    ASSERT_TRUE(article.SetFieldQuiet(u"Journal", u"Surgery", true));
    EXPECT_EQ(article.GetField(u"Journal"), u"Journal of Surgery");
}

// The lookup records the name it is asked about. It must receive only the journal part of the
// citation ("Br J Surg"), not the whole value. A match fills the full name and ISSN, replaces the
// preset abbreviation "Old", and still applies Volume and Year from the citation.
TEST_F(TitleFieldTest, JournalListCompletesTheJournalFields) {
    std::u16string asked;
    SetJournalLookup([&asked](std::u16string_view name, JournalMatch& match) {
        asked = name;
        // The name is compared ignoring case. Any other name returns false with match untouched,
        // which is the "not in the list" path tested below.
        if (!EqualsNoCase(name, u"Br J Surg")) {
            return false;
        }
        // As the expectations below show, the three values end up as Journal, Journal Abbreviation
        // and ISSN in that order.
        match = {u"British Journal of Surgery", u"Br J Surg", u"0007-1323"};
        return true;
    });
    CJournalArticle article;
    article.SetStoredText(u"Journal Abbreviation", u"Old");
    ASSERT_TRUE(article.SetFieldQuiet(u"Journal", u"Br J Surg 1995; 82(3): 345-51"));
    EXPECT_EQ(asked, u"Br J Surg");
    ExpectFields(article, {{u"Journal", u"British Journal of Surgery"},
                           {u"Journal Abbreviation", u"Br J Surg"},
                           {u"ISSN", u"0007-1323"},
                           {u"Volume", u"82"},
                           {u"Year", u"1995"}});

    // When the lookup finds nothing, Journal keeps the name as given and the preset abbreviation
    // is not replaced.
    CJournalArticle unknown;
    unknown.SetStoredText(u"Journal Abbreviation", u"Old");
    ASSERT_TRUE(unknown.SetFieldQuiet(u"Journal", u"Lancet"));
    ExpectFields(unknown, {{u"Journal", u"Lancet"}, {u"Journal Abbreviation", u"Old"}});

    // An empty function removes the lookup, so the same abbreviation is no longer expanded.
    SetJournalLookup({});
    CJournalArticle afterRemoval;
    ASSERT_TRUE(afterRemoval.SetFieldQuiet(u"Journal", u"Br J Surg"));
    EXPECT_EQ(afterRemoval.GetField(u"Journal"), u"Br J Surg");
}

// The stored "9-10" shows what a refused value leaves behind. "-" and "--..--" are refused and
// keep "9-10". The empty value is accepted and clears the field. A trailing dash, spaces and a
// final full stop are dropped. A letter prefix is copied to the completed end: "S12-5" becomes
// "S12-S15".
TEST_F(TitleFieldTest, Pages) {
    struct Case {
        std::u16string_view value;
        bool ok;
        std::u16string_view pages;
    };
    const Case cases[] = {
        {u"e1234", true, u"e1234"},
        {u"12-", true, u"12"},
        {u"-", false, u"9-10"},
        {u"1234-45", true, u"1234-1245"},
        {u" 345 - 351. ", true, u"345-351"},
        {u"S12-5", true, u"S12-S15"},
        {u"", true, u""},
        {u"--..--", false, u"9-10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.value));
        CJournalArticle article;
        article.SetStoredText(u"Pages", u"9-10");
        std::u16string error;
        EXPECT_EQ(article.SetField(u"Pages", c.value, error), c.ok);
        EXPECT_EQ(article.GetField(u"Pages"), c.pages);
    }
}

// ISSN values are trimmed and appended one per line. A line break in the abbreviation becomes a
// space, and words are capitalised except "of". An Abstract append adds no second line feed after
// "Line one\n". Volume is trimmed and appended with a space.
TEST_F(TitleFieldTest, ArticleTextFields) {
    CJournalArticle article;
    ASSERT_TRUE(article.SetFieldQuiet(u"ISSN", u" 0007-1323 ", true));
    ASSERT_TRUE(article.SetFieldQuiet(u"ISSN", u"1365-2168", true));
    EXPECT_EQ(article.GetField(u"ISSN"), u"0007-1323\n1365-2168");

    ASSERT_TRUE(article.SetFieldQuiet(u"Journal Abbreviation", u"british journal\nof surgery"));
    EXPECT_EQ(article.GetField(u"Journal Abbreviation"), u"British Journal of Surgery");

    ASSERT_TRUE(article.SetFieldQuiet(u"Abstract", u"Line one\n"));
    ASSERT_TRUE(article.SetFieldQuiet(u"Abstract", u"Line two", true));
    EXPECT_EQ(article.GetField(u"Abstract"), u"Line one\nLine two");

    ASSERT_TRUE(article.SetFieldQuiet(u"Volume", u" 12\n"));
    ASSERT_TRUE(article.SetFieldQuiet(u"Volume", u"Suppl", true));
    EXPECT_EQ(article.GetField(u"Volume"), u"12 Suppl");
}

// A refused edition keeps the preset 7. Roman numerals become digits ("xii" to 12). The first item
// gives the edition; "345 p." gives the page count. 998 is accepted while 999 is refused. In
// "viii, 50150 p." the edition is taken but the page count stays empty.
TEST_F(TitleFieldTest, Edition) {
    struct Case {
        std::u16string_view value;
        bool ok;
        std::u16string_view edition;
        std::u16string_view pageCount;
    };
    const Case cases[] = {
        {u"2nd ed., xii, 345 p. ; 24 cm", true, u"2", u"345"},
        {u"iv", true, u"4", u""},
        {u"xii", true, u"12", u""},
        {u"ix ed.", false, u"7", u""}, // "ix ed" has other letters: neither numeral nor number
        {u"ix, 3rd", true, u"9", u""},
        {u"Rev. ed.", false, u"7", u""},
        {u"24 cm", false, u"7", u""},
        {u"998", true, u"998", u""},
        {u"999", false, u"7", u""},
        {u"viii, 50150 p.", true, u"8", u""},
        {u"", true, u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.value));
        CBook book;
        book.SetStoredText(u"Edition", u"7");
        std::u16string error;
        EXPECT_EQ(book.SetField(u"Edition", c.value, error), c.ok);
        ExpectFields(book, {{u"Edition", std::u16string(c.edition)},
                            {u"Page Count", std::u16string(c.pageCount)}});
    }
}

// The imprint is split at the colon into City and Publisher, with a trailing year, bare or in
// parentheses, going to Year. A comma inside the publisher stays, and the final full stop goes.
// Without a colon the preset City "Old" is kept, and the lower-case publisher is capitalised.
TEST_F(TitleFieldTest, BookPublisher) {
    struct Case {
        std::u16string_view value;
        Fields expected;
    };
    const Case cases[] = {
        {u"New York: Springer-Verlag, 1998",
         {{u"City", u"New York"}, {u"Publisher", u"Springer-Verlag"}, {u"Year", u"1998"}}},
        {u"London : Smith & Sons Ltd.",
         {{u"City", u"London"}, {u"Publisher", u"Smith & Sons Ltd"}, {u"Year", u""}}},
        {u"Boston: Little, Brown (1999)",
         {{u"City", u"Boston"}, {u"Publisher", u"Little, Brown"}, {u"Year", u"1999"}}},
        {u"oxford university press, 2001.",
         {{u"City", u"Old"}, {u"Publisher", u"Oxford University Press"}, {u"Year", u"2001"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.value));
        CBook book;
        book.SetStoredText(u"City", u"Old");
        std::u16string error;
        EXPECT_TRUE(book.SetField(u"Publisher", c.value, error));
        ExpectFields(book, c.expected);
    }
}

// Line breaks and outer spaces fold to single spaces. Unlike journal pages, proceedings pages keep
// the spaces around the dash rather than being rewritten as "1-9".
TEST_F(TitleFieldTest, ConferencePublisherIsTitleCased) {
    CConfPro proceedings;
    ASSERT_TRUE(proceedings.SetFieldQuiet(u"Publisher", u"springer\nverlag "));
    EXPECT_EQ(proceedings.GetField(u"Publisher"), u"Springer Verlag");
    ASSERT_TRUE(proceedings.SetFieldQuiet(u"Pages", u" 1 -\n 9 "));
    EXPECT_EQ(proceedings.GetField(u"Pages"), u"1 - 9");
}

// A trailing year goes to Year, and a bracketed degree is taken from inside the brackets. "thesis"
// alone keeps the preset MSc. An empty value clears Degree but leaves Year.
TEST_F(TitleFieldTest, Degree) {
    struct Case {
        std::u16string_view value;
        std::u16string_view degree;
        std::u16string_view year;
    };
    const Case cases[] = {
        {u"PhD Thesis 1999", u"PhD", u"1999"},
        {u"Ph.D.", u"Ph.D.", u"1950"},
        {u"Thesis (M.D.)", u"M.D.", u"1950"},
        {u"thesis", u"MSc", u"1950"},
        {u"", u"", u"1950"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.value));
        CThesis thesis;
        thesis.SetStoredText(u"Degree", u"MSc");
        thesis.SetStoredText(u"Year", u"1950");
        std::u16string error;
        EXPECT_TRUE(thesis.SetField(u"Degree", c.value, error));
        ExpectFields(thesis,
                     {{u"Degree", std::u16string(c.degree)}, {u"Year", std::u16string(c.year)}});
    }
}

// The extra data cannot be set through SetField: both names are refused and the value set by
// SetExtraData stays. CloneTitle carries it over; the reference dynamic_cast throws std::bad_cast
// if the clone is not a CData.
TEST_F(TitleFieldTest, DataExtraFieldHasNoName) {
    CData data;
    data.SetExtraData(u"kept");
    std::u16string error;
    EXPECT_FALSE(data.SetField(u"Extra Data", u"x", error));
    EXPECT_FALSE(data.SetField(u"Journal", u"x", error));
    EXPECT_EQ(data.ExtraData(), u"kept");
    std::unique_ptr<CTitle> copy = CloneTitle(data);
    EXPECT_EQ(dynamic_cast<CData&>(*copy).ExtraData(), u"kept");
}

} // namespace
} // namespace vellox
