// Bibliant - personal reference manager.
// The search run and its report: evaluation, the 50-title cap, Deleted Items, the count line,
// occurrences, link positions and highlighting that keeps the report valid rich text.
#include "search/local_search.h"
#include "store/CTitle.h"
#include "store/TitleMan.h"
#include "styles/Style.h"
#include "styles/rtf.h"
#include "styles/text/string_tools.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <map>

namespace vellox::test {
namespace {

// Only the name, separator, et-al text and article template are filled; the other style fields
// stay empty strings. With the template "AU YEAR. TITLE." a record appears in the report as
// "Jones, K. 2001. Heart To Heart: a Heart Story.", which is the form the expected report text is
// written in.
CStyle TestStyle() {
    std::vector<std::u16string> fields(CStyle::kFieldCount);
    fields[CStyle::kName] = u"Test";
    fields[CStyle::kNameSeparator] = u", ";
    fields[CStyle::kEtAlText] = u" et al.";
    fields[CStyle::kArticleTemplate] = u"AU YEAR. TITLE.";
    return CStyle(std::move(fields));
}

// Each test fills the store through Add and then runs queries through Search, so every expected
// result is an index into that store in the order the records were added.
class LocalSearchTest : public ::testing::Test {
protected:
    // Adds an article; returns its index.
    int Add(std::u16string title, std::u16string authors = u"Jones, K.",
            std::u16string folder = u"") {
        auto record = CreateTitleByKeyword(u"article");
        std::u16string error;
        EXPECT_TRUE(record->SetField(u"Title", title, error));
        EXPECT_TRUE(record->SetField(u"Authors", authors, error));
        EXPECT_TRUE(record->SetField(u"Year", u"2001", error));
        // The folder decides whether a record counts as deleted, so the tests pass full folder
        // paths that end in a backslash.
        record->SetFolder(std::move(folder));
        // The report labels a record "Title N" with N being this index plus one, so index 2 shows
        // as "Title 3".
        return titles.Add(std::move(record));
    }

    SearchReport Search(std::u16string_view query) {
        SearchTermList list;
        std::u16string error;
        // If parsing fails, the search still runs on whatever the list holds, and the parser's
        // error text is added to the failure message.
        EXPECT_TRUE(ParseLocal(query, list, error)) << Utf8(error);
        return RunLocalSearch(list, titles, &style);
    }

    // Expectations are written against the plain text of the RTF, so colour and format codes do
    // not affect them; link offsets are measured in this same text.
    std::string Visible(const SearchReport& report) { return Utf8(RtfToPlainText(report.rtf)); }

    TitleMan titles;
    CStyle style = TestStyle();
};

TEST_F(LocalSearchTest, PhrasesOperatorsAndFieldTags) {
    Add(u"House prices in London"); // 0
    Add(u"Prices of the house");    // 1
    Add(u"House building");         // 2
    Add(u"Price indexes");          // 3
    Add(u"Prices alone");           // 4
    Add(u"Smith and Wesson");       // 5, by Jones
    Add(u"Forging", u"Smith, J.");  // 6
    // Words without an operator form one phrase, so "house prices" needs the two words next to
    // each other and finds only 0, while "house and prices" also finds 1. "smith[ti]" finds 5
    // through its title even though Jones is the author, and an empty tag searches as if there
    // were none.
    const std::map<std::u16string, std::vector<int>> cases = {
        {u"house prices", {0}},
        {u"house and prices", {0, 1}},
        {u"house or prices", {0, 1, 2, 4}},
        {u"house not prices", {0, 1, 2, 3, 5, 6}}, // NOT alone joins by OR
        {u"house and not prices", {2}},
        {u"not house", {3, 4, 5, 6}},
        {u"smith[au]", {6}},
        {u"smith[Authors]", {6}},
        {u"smith[ti]", {5}},
        {u"smith[]", {5, 6}},
        {u"smith", {5, 6}},
        {u"(house or prices) and london", {0}},
        {u"nothing like this", {}},
    };
    for (const auto& [query, expected] : cases) {
        // Names the query in the failure output, because all cases share one loop.
        SCOPED_TRACE(Utf8(query));
        EXPECT_EQ(Search(query).titles, expected);
    }
}

TEST_F(LocalSearchTest, WordsOfAHotTermGroupCombineByTheirOwnOperators) {
    Add(u"Heart failure");    // 0
    Add(u"Heart of the rat"); // 1
    Add(u"Rat behaviour");    // 2
    std::u16string error;
    SearchTermList list;
    // With neither flag, the word starts the first term, since the list is empty.
    AddHotTerm(list, u"Heart", false, false, error);
    AddHotTerm(list, u"Rat", false, true, error); // Shift: heart AND NOT rat
    EXPECT_EQ(RunLocalSearch(list, titles, &style).titles, std::vector<int>{0});
    // Ctrl opens a new term; the heading joins it to the earlier group by OR, while words inside a
    // group are joined by AND.
    AddHotTerm(list, u"Behaviour", true, false, error); // Ctrl: OR behaviour
    EXPECT_EQ(RunLocalSearch(list, titles, &style).titles, (std::vector<int>{0, 2}));
    // rfind with a start of 0 checks that the report begins with these lines. "criteria" is used
    // because the query has more than one word.
    EXPECT_EQ(Visible(RunLocalSearch(list, titles, &style))
                  .rfind("Search results for titles containing (Heart AND not Rat) OR Behaviour\n"
                         "2 titles match this criteria\n",
                         0),
              0u);
}

TEST_F(LocalSearchTest, CountLineAndOccurrences) {
    Add(u"Heart to heart: a heart story");
    // Occurrences add up every match of the query words in the record's fields: three in the title
    // and none in "Jones, K." or "2001".
    SearchReport one = Search(u"heart");
    EXPECT_EQ(Visible(one), "Search results for titles containing heart\n"
                            "1 title matches this criterion\n"
                            "\n"
                            "Title 1 3 occurences\n"
                            "Jones, K. 2001. Heart To Heart: a Heart Story.\n"
                            "\n");
    Add(u"Second heart");
    // On the first title this counts 3 "heart" plus 1 "story", giving 4. The second title has no
    // "story" and is not listed.
    const std::string two = Visible(Search(u"heart and story"));
    EXPECT_NE(two.find("\n1 title matches this criteria\n"), std::string::npos) << two;
    EXPECT_NE(two.find("Title 1 4 occurences\n"), std::string::npos) << two;
    const std::string both = Visible(Search(u"heart"));
    // A one-word query reads "criterion" even with two titles; the second title has a single
    // heart, so the word stays singular.
    EXPECT_NE(both.find("\n2 titles match this criterion\n"), std::string::npos) << both;
    EXPECT_NE(both.find("Title 2 1 occurence\n"), std::string::npos) << both;
    const std::string none = Visible(Search(u"lung or liver"));
    EXPECT_NE(none.find("\nNo titles matching this criteria were found\n"), std::string::npos);
    // A negated word is counted for no occurrences.
    EXPECT_NE(Visible(Search(u"not lung")).find("Title 1 \n"), std::string::npos);
}

TEST_F(LocalSearchTest, StopsAtTheFiftyFirstMatch) {
    // Every title matches both words; the letter suffix cycles through a to z.
    for (int i = 0; i < 51; ++i) {
        Add(u"Stroke risk " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)));
    }
    // The search stops when it meets the 51st match, sets tooMany and lists only the first 50.
    const SearchReport report = Search(u"stroke or risk");
    EXPECT_TRUE(report.tooMany);
    EXPECT_EQ(report.TitlesListed(), 50);
    EXPECT_NE(Visible(report).find("\nToo many titles match this criteria, showing the first 50\n"),
              std::string::npos);
    // The capped line uses the same criterion/criteria wording as the count line.
    EXPECT_NE(Visible(Search(u"stroke")).find("this criterion, showing the first 50"),
              std::string::npos);
    // Fifty matches are not too many.
    titles.RemoveAt(50);
    EXPECT_FALSE(Search(u"stroke").tooMany);
    EXPECT_NE(Visible(Search(u"stroke")).find("\n50 titles match this criterion\n"),
              std::string::npos);
}

TEST_F(LocalSearchTest, DeletedItemsAreNeverListed) {
    // The Deleted Items folder is recognised without regard to case, and its subfolders are left
    // out too.
    Add(u"Heart one", u"Jones, K.", u"Deleted Items\\");
    Add(u"Heart two", u"Jones, K.", u"deleted items\\Old\\");
    Add(u"Heart three", u"Jones, K.", u"Reviews\\");
    const SearchReport report = Search(u"heart");
    EXPECT_EQ(report.titles, std::vector<int>{2});
    // "Title 3" is the record's place in the store, not its rank in the report.
    EXPECT_NE(Visible(report).find("\n1 title matches this criterion\n\nTitle 3 "),
              std::string::npos);
    // The 51st-match test comes first: deleted matches after 50 listed still stop the search.
    for (int i = 0; i < 49; ++i) {
        // Together with the Reviews record this gives exactly 50 listable matches.
        Add(u"Heart more");
    }
    EXPECT_FALSE(Search(u"heart").tooMany);
    Add(u"Heart gone", u"Jones, K.", u"Deleted Items\\");
    EXPECT_TRUE(Search(u"heart").tooMany);
}

TEST_F(LocalSearchTest, LinksCountVisibleCharacters) {
    Add(u"Economics of {braces} and back\\slash");
    Add(u"Other");
    Add(u"Economics again");
    SearchTermList list;
    std::u16string error;
    // In C++ source "x\\y" is x, one backslash, y. Braces and the backslash have to reach the RTF
    // escaped.
    ASSERT_TRUE(ParseLocal(u"economics or {braces}[ti] or x\\y", list, error));
    const SearchReport report = RunLocalSearch(list, titles, &style);
    const std::u16string visible = RtfToPlainText(report.rtf);
    // The first three links are the query words in the heading, and the last two are the matched
    // titles. "Other" does not match, so it gets no link.
    ASSERT_EQ(report.links.size(), 5u);
    for (const ReportLink& link : report.links) {
        SCOPED_TRACE(Utf8(link.text));
        // start and end are offsets into the plain text, with end exclusive, so each link's text
        // must be found at those offsets.
        ASSERT_LE(link.end, static_cast<long>(visible.size()));
        EXPECT_EQ(Utf8(visible.substr(link.start, link.end - link.start)), Utf8(link.text));
    }
    EXPECT_EQ(Utf8(report.links[1].text), "{braces}[ti]");
    EXPECT_EQ(Utf8(report.links[3].text), "Title 1");
    EXPECT_EQ(Utf8(report.links[4].text), "Title 3");
    // titleIndex is the zero-based store index behind the "Title 3" label.
    EXPECT_EQ(report.links[4].titleIndex, 2);
    // The matched words are coloured when the report is shown.
    EXPECT_NE(RtfToHtml(report.rtf).find(u"<span style=\"color:#0040c0\">Economics</span>"),
              std::u16string::npos)
        << Utf8(RtfToHtml(report.rtf));
    // Typed braces and backslashes cannot break the report.
    EXPECT_NE(report.rtf.find(u"\\{braces\\}[ti]"), std::u16string::npos);
    // The typed backslash appears doubled in the RTF.
    EXPECT_NE(report.rtf.find(u"x\\\\y"), std::u16string::npos);
}

// The report is one document: its references are groups without headers of their own, and
// the one colour table of the highlighted words stands in the document header.
TEST_F(LocalSearchTest, ReportHasOneHeaderWithTheColourTable) {
    Add(u"Economics of fish");
    Add(u"Economics again");
    const SearchReport report = Search(u"economics");
    ASSERT_EQ(report.TitlesListed(), 2);
    // The report must begin with the RTF header followed straight away by the colour table.
    const std::u16string header = std::u16string(kRtfHeader) + kHighlightColourTable;
    EXPECT_EQ(Utf8(report.rtf.substr(0, header.size())), Utf8(header));
    // Counts every place where the string starts; the search restarts one unit after each hit, so
    // overlapping hits would also be counted.
    auto count = [&](std::u16string_view what) {
        size_t n = 0;
        for (size_t at = report.rtf.find(what); at != std::u16string::npos;
             at = report.rtf.find(what, at + 1)) {
            ++n;
        }
        return n;
    };
    EXPECT_EQ(count(u"\\rtf1"), 1u) << Utf8(report.rtf);
    EXPECT_EQ(count(u"\\colortbl"), 1u) << Utf8(report.rtf);
    // Matching ignores case, so the query "economics" colours "Economics" in both references,
    // using entry 2 of the table.
    EXPECT_EQ(count(u"\\cf2 Economics\\cf0"), 2u) << Utf8(report.rtf);
    // The style puts "fish" in title case, and highlighting leaves that visible text unchanged.
    EXPECT_NE(Visible(report).find("Economics of Fish."), std::string::npos) << Visible(report);
    // Without a highlighted word there is no colour table.
    EXPECT_EQ(Search(u"fish[au]").rtf.find(u"\\colortbl"), std::u16string::npos);
}

TEST_F(LocalSearchTest, NoWordsGiveNoReport) {
    Add(u"Anything");
    // "()" gives only empty terms and "and or" gives only operators, so neither leaves a word to
    // search for.
    EXPECT_TRUE(Search(u"()").rtf.empty());
    EXPECT_TRUE(Search(u"and or").rtf.empty());
    EXPECT_TRUE(Search(u"").links.empty());
}

TEST(HighlightReference, WrapsTextNeverControlWords) {
    // The first term holds a negated word and a tagged word; the second term is negated as a
    // whole.
    const SearchTermList list{{u"", {u"par", u"not Line", u"i[ti]"}}, {u"not", {u"story"}}};
    const std::u16string rtf = u"\\i Par values \\i0 on the line: a story\\par ";
    const std::u16string out = HighlightReference(rtf, list);
    // With no RTF header, the colour table goes at the front. "Par" is coloured despite the case
    // difference, but \par is not. The tag is stripped from "i[ti]" and "i" is coloured inside
    // "line", while \i and \i0 are skipped. "not Line" and the negated term's "story" stay plain.
    EXPECT_EQ(Utf8(out), Utf8(std::u16string(kHighlightColourTable) +
                              u"\\i \\cf2 Par\\cf0  values \\i0 on the l\\cf2 i\\cf0 ne: a "
                              u"story\\par "));
    // The text is unchanged and the words are coloured.
    EXPECT_EQ(RtfToPlainText(out), RtfToPlainText(rtf));
    EXPECT_NE(RtfToHtml(out).find(u"color"), std::u16string::npos);

    // Control words, \uN with its fallback and \'hh escapes are never cut into.
    const std::u16string document = u"{\\rtf1\\ansi\\ansicpg1252 \\u233?t\\'e9 ansi rtf}";
    const SearchTermList words{{u"", {u"ansi", u"rtf", u"233", u"e9", u"?"}}};
    const std::u16string highlighted = HighlightReference(document, words);
    EXPECT_EQ(Utf8(highlighted),
              Utf8(u"{\\rtf1\\ansi\\ansicpg1252 " + std::u16string(kHighlightColourTable) +
                   u"\\u233?t\\'e9 \\cf2 ansi\\cf0  \\cf2 rtf\\cf0 }"));
    EXPECT_EQ(RtfToPlainText(highlighted), RtfToPlainText(document));
    // Nothing to colour: the text comes back as it was, without a colour table.
    EXPECT_EQ(HighlightReference(rtf, {{u"", {u"zebra"}}}), rtf);
}

} // namespace
} // namespace vellox::test
