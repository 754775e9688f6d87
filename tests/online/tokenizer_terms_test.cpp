// Bibliant - personal reference manager.
// The markup tokenizer, the database table and the E-utilities term translation.
#include "online/eutils_terms.h"
#include "online/markup_tokenizer.h"
#include "online/online_database.h"
#include "platform/messages.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vellox {
namespace {

using test::U16;
using test::Utf8;

// Tokens as "<tag>" and "text", in order.
std::vector<std::string> Tokens(std::initializer_list<std::u16string_view> pieces) {
    // Every token the handler receives is recorded, and returning true lets the tokenizer go on.
    // The pieces are fed one by one with no end signal, so the tokenizer's state carries across
    // pieces.
    std::vector<std::string> tokens;
    MarkupTokenizer tokenizer([&tokens](const std::u16string& token, bool isTag) {
        tokens.push_back(isTag ? "<" + Utf8(token) + ">" : Utf8(token));
        return true;
    });
    for (const std::u16string_view piece : pieces) {
        tokenizer.Feed(piece);
    }
    return tokens;
}

TEST(MarkupTokenizer, SplitsTagsAndTexts) {
    struct Case {
        const char* name;
        std::u16string input;
        std::vector<std::string> tokens;
    };
    // Besides splitting, the cases show that a '>' in text ends the text token and is itself
    // dropped ("1 > 0" gives "1 " and " 0"), and that a token still open when input runs out is
    // never delivered.
    const Case cases[] = {
        {"touching tags give no empty text", u"<a><b>", {"<a>", "<b>"}},
        {"attributes and end tags stay whole",
         u"<ISSN IssnType=\"Print\">0011-2240</ISSN>",
         {"<ISSN IssnType=\"Print\">", "0011-2240", "</ISSN>"}},
        {"declarations keep their question marks",
         u"<?xml version=\"1.0\" ?><r/>",
         {"<?xml version=\"1.0\" ?>", "<r/>"}},
        {"white space belongs to the text", u"<a>  x y \t</a>", {"<a>", "  x y \t", "</a>"}},
        {"a '>' ends a text there", u"<a>1 > 0<b>", {"<a>", "1 ", " 0", "<b>"}},
        {"a '<' inside a tag starts the next tag", u"<a<b>", {"<a>", "<b>"}},
        {"nothing is unescaped", u"<t>P &lt; 0.001</t>", {"<t>", "P &lt; 0.001", "</t>"}},
        {"a token open at the end is dropped", u"<a>tail", {"<a>"}},
        {"a tag open at the end is dropped", u"text<unfinished", {"text"}},
        {"a stray '>' outside a token is ignored", u"><a>", {"<a>"}},
    };
    // SCOPED_TRACE puts the case's name into any failure message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Tokens({c.input}), c.tokens);
    }
}

TEST(MarkupTokenizer, CarriesItsStateFromLineToLine) {
    // Line mode hands over lines without their line feeds; a carriage return stays and is
    // text like any other character.
    EXPECT_EQ(Tokens({u"<Article", u"Title>Heart", u" failure\r", u"</ArticleTitle>"}),
              (std::vector<std::string>{"<ArticleTitle>", "Heart failure\r", "</ArticleTitle>"}));
    // A carriage return just before a tag ends up inside the text token.
    EXPECT_EQ(Tokens({u"<a>x\r", u"<b>"}), (std::vector<std::string>{"<a>", "x\r", "<b>"}));
}

// The handler answers false on its second call, so Feed stops after "<b>" and returns false.
TEST(MarkupTokenizer, StopsWhenTheHandlerAsks) {
    int calls = 0;
    MarkupTokenizer tokenizer([&calls](const std::u16string&, bool) { return ++calls < 2; });
    EXPECT_FALSE(tokenizer.Feed(u"<a><b><c>"));
    EXPECT_EQ(calls, 2);
    // A stopped tokenizer refuses further characters until Reset clears the stop.
    EXPECT_TRUE(tokenizer.Stopped());
    EXPECT_FALSE(tokenizer.Put(u'<'));
    tokenizer.Reset();
    // After Reset, the unfinished "<d" yields no token, so nothing can stop Feed and it returns
    // true.
    EXPECT_TRUE(tokenizer.Feed(u"<d"));
}

// ---- Databases and sort choices ---------------------------------------------------------------

TEST(OnlineDatabase, TableAndSortRefusal) {
    // The table has five rows; index 7 lies outside them.
    ASSERT_EQ(OnlineDatabases().size(), 5u);
    EXPECT_EQ(OnlineDatabaseAt(kDatabasePubMed).ShownName(), u"PubMed");
    EXPECT_EQ(OnlineDatabaseAt(kDatabasePmc).ShownName(), u"PubMed Central (PMC)");
    // The E-utilities name is the lower-case form of the database.
    EXPECT_EQ(EutilsDatabaseName(OnlineDatabaseAt(kDatabaseOmim)), u"omim");
    EXPECT_EQ(OnlineDatabaseAt(kDatabaseOmim).fetchFormat, u"full");
    EXPECT_EQ(OnlineDatabaseAt(7).key, u"PubMed"); // outside the table: the first row
    EXPECT_EQ(OnlineSortChoices()[3].key, u"pub+date");

    // The three E-utilities databases share their examples; Scholar and PLoS have their own.
    EXPECT_EQ(OnlineDatabaseAt(kDatabasePmc).examples, OnlineDatabaseAt(kDatabasePubMed).examples);
    EXPECT_TRUE(
        OnlineDatabaseAt(kDatabaseOmim)
            .examples.starts_with(
                u"ischemia and cognitive decline\r\nsearches for articles related to ischemia"));
    EXPECT_TRUE(
        OnlineDatabaseAt(kDatabaseScholar).examples.starts_with(u"polar cap variations\r\n"));
    EXPECT_TRUE(
        OnlineDatabaseAt(kDatabasePlos)
            .examples.ends_with(u"performs a default search for spindle microtubules\r\n\r\n"));

    std::u16string error;
    // PMC refuses sorting by author and fills error with a sentence naming the database.
    EXPECT_FALSE(CheckSortChoice(kDatabasePmc, kSortAuthor, error));
    EXPECT_EQ(error, u"The PubMed Central (PMC) database does not allow sorting of the results by "
                     u"author name.");
    // Error still holds the PMC text here, so its being empty afterwards shows that a successful
    // check clears it.
    EXPECT_TRUE(CheckSortChoice(kDatabasePubMed, kSortAuthor, error));
    EXPECT_TRUE(error.empty());
    // Sort choice 3, which is "pub+date", is allowed for PMC.
    EXPECT_TRUE(CheckSortChoice(kDatabasePmc, 3, error));
}

// ---- Term translation -------------------------------------------------------------------------

std::u16string Translate(std::u16string_view typed, int database, std::u16string& error) {
    // Failures come back as marker strings, so a comparison shows whether parsing or translation
    // went wrong, next to the error check.
    SearchTermList list;
    if (!ParseOnline(typed, list, error)) {
        return u"(parse error)";
    }
    std::u16string term;
    if (!TranslateEutilsTerm(list, OnlineDatabaseAt(database), term, error)) {
        return u"(translation error)";
    }
    return term;
}

TEST(EutilsTerm, TranslatesTypedQueries) {
    struct Case {
        std::u16string typed;
        int database;
        std::u16string term;
    };
    // Field tags are matched without regard to case and translated to the request's field name
    // ("ti" and "Title" both give "title"), and "[all]" drops the tag.
    const Case cases[] = {
        {u"ischemia", kDatabasePubMed, u"ischemia"},
        {u"ischemia[ti]", kDatabasePubMed, u"ischemia[title]"},
        {u"ischemia[Title]", kDatabasePmc, u"ischemia[title]"},
        {u"smith[au]", kDatabaseOmim, u"smith[au]"},
        {u"0011-2240[ISSN]", kDatabasePubMed, u"0011-2240[isbn]"},
        // A run of plain words is one phrase of the parsed query; its spaces become "+" in
        // the request.
        {u"polar cap variations", kDatabaseScholar, u"polar cap variations"},
        {u"ischemia[ti] and cognitive decline", kDatabasePubMed,
         u"(ischemia[title]+and+cognitive decline)"},
        {u"smith[all]", kDatabasePubMed, u"smith"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.typed));
        std::u16string error;
        EXPECT_EQ(Utf8(Translate(c.typed, c.database, error)), Utf8(c.term));
        EXPECT_EQ(Utf8(error), "");
    }
}

TEST(EutilsTerm, GroupsAreJoinedByTheirOperatorsOrOr) {
    // Each group is an operator plus its words. The words of a group are joined by AND and put in
    // parentheses; a group with an empty operator joins the previous one with OR, and "NOT" joins
    // with NOT. Trace: "(heart+AND+failure)", then "+OR+stroke", then "+NOT+mouse".
    SearchTermList list{{u"", {u"heart", u"failure"}}, {u"", {u"stroke"}}, {u"NOT", {u"mouse"}}};
    std::u16string term;
    std::u16string error;
    ASSERT_TRUE(TranslateEutilsTerm(list, OnlineDatabaseAt(kDatabasePubMed), term, error));
    EXPECT_EQ(Utf8(term), "(heart+AND+failure)+OR+stroke+NOT+mouse");
}

TEST(EutilsTerm, AFieldTheDatabaseCannotSearchStopsWithTheFieldList) {
    // A field the search table does not know, and one it knows but the database does not.
    for (const std::u16string word : {u"smith[xyz]", u"smith[Editors]"}) {
        SCOPED_TRACE(Utf8(word));
        SearchTermList list{{u"", {word}}};
        // The term starts non-empty to show that a failed translation clears it.
        std::u16string term = u"old";
        std::u16string error;
        EXPECT_FALSE(TranslateEutilsTerm(list, OnlineDatabaseAt(kDatabasePmc), term, error));
        EXPECT_TRUE(term.empty());
        // Strips "smith[" (6 characters) and the closing bracket: "smith[xyz]" has 10 characters,
        // so substr(6, 3) gives "xyz".
        const std::u16string typed = word.substr(6, word.size() - 7);
        const std::u16string head = u"'" + typed +
                                    u"' is not a field you can search on with PubMed Central "
                                    u"(PMC)\n\nFields you can use include:\nAny Field [";
        EXPECT_EQ(Utf8(error.substr(0, head.size())), Utf8(head));
        EXPECT_NE(error.find(u"\nAuthors [au]\n"), std::u16string::npos) << Utf8(error);
        EXPECT_TRUE(error.ends_with(u"\nAbstract [abstract]")) << Utf8(error);
        // The head holds 3 line feeds. The 12 fields follow one per line, from "Any Field" to
        // "Abstract" with no line feed after the last, which adds 11: 3 + 12 - 1 = 14.
        EXPECT_EQ(std::count(error.begin(), error.end(), u'\n'), 3 + 12 - 1);
    }
}

} // namespace
} // namespace vellox
