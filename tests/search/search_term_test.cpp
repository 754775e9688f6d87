// Bibliant - personal reference manager.
// The query model: field tags, both parsers, the hot-term entry, counting, the query text and
// the term edits.
#include "search/search_term.h"
#include "search/search_text.h"
#include "store/CTitle.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace vellox::test {
namespace {

// "op|word1;word2" per term, terms separated by " / ".
std::string Describe(const SearchTermList& list) {
    // Empty operators are still written, so "|" marks an empty operator and a term with no words
    // shows as "op|".
    std::string out;
    for (const SearchTerm& term : list) {
        if (!out.empty()) {
            out += " / ";
        }
        out += Utf8(term.op) + "|";
        for (size_t i = 0; i < term.words.size(); ++i) {
            out += (i ? ";" : "") + Utf8(term.words[i]);
        }
    }
    return out;
}

TEST(SearchFieldTable, HasTheSearchableFieldsInOrder) {
    const auto rows = SearchFields();
    // The list starts with Any Field, has the title row at index 1 and ends with the conference
    // location.
    ASSERT_EQ(rows.size(), 26u);
    EXPECT_EQ(Utf8(rows.front().name), "Any Field");
    EXPECT_EQ(Utf8(rows[1].tag), "ti");
    EXPECT_EQ(Utf8(rows.back().tag), "cl");
    // A field can be looked up by its full name or by its tag, and letter case is ignored.
    EXPECT_EQ(FindSearchField(u"AUTHORS"), FindSearchField(u"au"));
    EXPECT_EQ(FindSearchField(u"Pdf"), nullptr); // not searchable by tag
    EXPECT_TRUE(IsTitleField(FindSearchField(u"TI")));
    // IsTitleField accepts the title row however it was found.
    EXPECT_TRUE(IsTitleField(FindSearchField(u"title")));
}

TEST(NormaliseFieldTag, RewritesDropsOrRefuses) {
    struct Case {
        const char16_t* word;
        const char* result;
    } cases[] = {
        {u"smith", "smith"},
        {u"smith[au]", "smith[au]"},
        {u"smith[Authors]", "smith[au]"},
        {u"smith[ AUTHORS ]", "smith[au]"},
        {u"smith[]", "smith"},
        {u"smith[  ", "smith"},
        {u"heart failure[Title", "heart failure[ti]"},
        {u"x[Journal Abbreviation]", "x[ja]"},
        {u"x[all]", "x[all]"},
    };
    // Every case succeeds. Full names are reduced to their tag, and spaces and case inside the
    // brackets are ignored. An empty or unclosed-empty bracket is dropped, and an unclosed bracket
    // holding a name is closed.
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.word));
        std::u16string word = c.word, error;
        EXPECT_TRUE(NormaliseFieldTag(word, error));
        EXPECT_EQ(Utf8(word), c.result);
    }
    std::u16string word = u"smith[xyz]", error;
    // An unknown tag is refused, and the error lists the usable fields one per line as "Name
    // [tag]".
    EXPECT_FALSE(NormaliseFieldTag(word, error));
    const std::string text = Utf8(error);
    EXPECT_EQ(text.rfind("'xyz' is not a field name you can search on\n\nField names you can use "
                         "are:\nTitle [ti]\nAuthors [au]\nYear [year]\n",
                         0),
              0u)
        << text;
    // Any Field is left out of the list of usable names.
    EXPECT_EQ(text.find("Any Field"), std::string::npos);
    // The message ends with the last field and no trailing newline.
    EXPECT_TRUE(text.ends_with("\nEditors [ed]\nConference Location [cl]")) << text;
}

TEST(ParseLocal, PhrasesOperatorsAndParentheses) {
    struct Case {
        const char16_t* query;
        const char* terms;
    } cases[] = {
        {u"house prices", "|house prices"},
        {u"  house    prices ", "|house prices"},
        {u"house and prices", "|house / and|prices"},
        {u"house OR prices", "|house / OR|prices"},
        {u"house prices and Vizuzazu", "|house prices / and|Vizuzazu"},
        {u"house not prices", "|house / not|prices"},
        {u"not house", "not|house"},
        {u"house and not prices", "|house / and not|prices"},
        {u"(house or prices) and smith", "| / |house / or|prices / | / and|smith"},
        {u"smith[Authors] and heart", "|smith[au] / and|heart"},
        {u"smith[] heart", "|smith"}, // the text after the tag goes with it
        {u"house and", "|house"},
        {u"and", ""},
        {u"", ""},
    };
    // Spacing collapses inside a phrase, and operators keep the case they were typed in. "and not"
    // becomes one operator. Each parenthesis becomes a term with an empty operator and no words. A
    // trailing operator is dropped, and a lone operator leaves the list empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.query));
        SearchTermList list;
        std::u16string error;
        EXPECT_TRUE(ParseLocal(c.query, list, error));
        EXPECT_EQ(Describe(list), c.terms);
    }
}

TEST(ParseLocal, UnknownFieldFailsWithTheFieldList) {
    SearchTermList list;
    std::u16string error;
    // The whole parse fails even though "heart" came before the unknown field.
    EXPECT_FALSE(ParseLocal(u"heart and smith[xyz]", list, error));
    EXPECT_EQ(Utf8(error).rfind("'xyz' is not a field name you can search on\n\n", 0), 0u);
}

TEST(ParseOnline, OperatorsGoIntoTheWords) {
    struct Case {
        const char16_t* query;
        const char* terms;
    } cases[] = {
        {u"house prices", "|house prices"},
        {u"house and prices", "|house;and prices"},
        {u"house not prices or smith[au]", "|house;not prices;or smith[au]"},
        {u"(a or b) and c", "|a;or b / |and c"},
    };
    // Online parsing keeps each operator at the start of the following word within one term. A
    // closing parenthesis ends the term, so "and c" starts a new one.
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.query));
        SearchTermList list;
        std::u16string error;
        EXPECT_TRUE(ParseOnline(c.query, list, error));
        EXPECT_EQ(Describe(list), c.terms);
    }
}

TEST(AddHotTerm, JoinsGroupsAndNegates) {
    SearchTermList list;
    std::u16string error;
    ASSERT_TRUE(AddHotTerm(list, u"Smith", false, false, error)); // empty list: a new term
    ASSERT_TRUE(AddHotTerm(list, u"Heart", false, false, error));
    // The third argument (Ctrl) starts a new term with an empty operator; the fourth (Shift) puts
    // "not" before the word in the current term.
    ASSERT_TRUE(AddHotTerm(list, u"Stroke", true, false, error));
    ASSERT_TRUE(AddHotTerm(list, u"Rat", false, true, error));
    EXPECT_EQ(Describe(list), "|Smith;Heart / |Stroke;not Rat");
    // QueryText puts parentheses around each term of several words when the list holds more than
    // one term.
    EXPECT_EQ(Utf8(QueryText(list)), "(Smith Heart) (Stroke not Rat)");
}

TEST(QueryText, WritesTheTermsBack) {
    struct Case {
        const char16_t* query;
        const char* text;
    } cases[] = {
        {u"house prices", "house prices"},
        {u"house and prices or smith[au]", "house and prices or smith[au]"},
        {u"(house)", "house"},
        {u"", ""},
    };
    for (const Case& c : cases) {
        SearchTermList list;
        std::u16string error;
        // "(house)" comes back without its parentheses, and an empty query gives empty text.
        ASSERT_TRUE(ParseLocal(c.query, list, error));
        EXPECT_EQ(Utf8(QueryText(list)), c.text);
    }
    // A single term of several words loses its parentheses.
    SearchTermList list{{u"", {u"a", u"b"}}};
    EXPECT_EQ(Utf8(QueryText(list)), "a b");
}

std::unique_ptr<CTitle> Article() {
    auto title = CreateTitleByKeyword(u"article");
    std::u16string error;
    // "smith" appears twice in this title, once in the authors and once inside "Blacksmiths" in
    // the notes, for 4 in all fields.
    EXPECT_TRUE(title->SetField(u"Title", u"Smithfield markets and the smith trade", error));
    EXPECT_TRUE(title->SetField(u"Authors", u"Smith, J.; Jones, K.", error));
    EXPECT_TRUE(title->SetField(u"Notes", u"Blacksmiths", error));
    EXPECT_TRUE(title->SetField(u"Year", u"1999", error));
    return title;
}

TEST(CountMatches, CountsInOneFieldOrInAll) {
    const auto title = Article();
    struct Case {
        const char16_t* word;
        long count;
    } cases[] = {
        {u"smith", 4}, // title twice, authors once, notes once (inside a longer word)
        {u"SMITH[au]", 1},
        {u"smith[Authors]", 1},
        {u"smith[ti]", 2},
        {u"smith[all]", 4},
        {u"not smith[ti]", 2}, // the word's own operators are not counted
        {u"smith[xyz]", 0},    // an unknown tag stays part of the word, searched everywhere
        {u"1999[year]", 1},
        {u"", 0},
        {u"ss", 0},
        {u"aa", 0},
        {u"markets and the", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.word));
        // CountMatches takes the word as typed, with an optional tag and leading operators.
        EXPECT_EQ(CountMatches(*title, c.word), c.count);
    }
    EXPECT_EQ(CountFolded(u"aaaa", u"aa"), 2); // not overlapping
    // The needle is given in lower case, and "ÄRGER" in the text is folded to match it.
    EXPECT_EQ(CountFolded(u"ÄRGER ärger", u"ärger"), 2);
}

// CountFolded looks at several units at a time for where a match may start; it must count
// what a unit-by-unit comparison of folded text counts, wherever the matches lie, next to
// units beyond ASCII, including ones that fold to an ASCII letter (KELVIN SIGN, LONG S).
TEST(CountMatches, CountFoldedCountsWhatAFoldedComparisonCounts) {
    // Folds only the text, so the needles below must already be written in folded form.
    auto reference = [](std::u16string_view text, std::u16string_view needle) {
        long count = 0;
        for (size_t i = 0; i + needle.size() <= text.size();) {
            size_t k = 0;
            while (k < needle.size() && FoldUnit(text[i + k]) == needle[k]) {
                ++k;
            }
            if (k == needle.size()) {
                ++count;
                // After a match the scan moves past the whole needle, so matches never overlap.
                i += needle.size();
            } else {
                ++i;
            }
        }
        return count;
    };
    const std::u16string pieces[] = {u"heart", u"HEART",      u"Heart", u"hEART", u"\u212Aey",
                                     u"kEY",   u"\u017Fun",   u"Sun",   u"s",     u"x",
                                     u" ",     u"\u00C4rger", u"1a",    u"\uFFFF"};
    const std::u16string needles[] = {u"heart", u"key",        u"sun",    u"s",
                                      u"1a",    u"\u00E4rger", u"\uFFFF", u"art h"};
    // A linear congruential generator with a fixed seed makes the same 400 texts on every run, so
    // a failure can be reproduced.
    unsigned state = 7;
    for (int round = 0; round < 400; ++round) {
        std::u16string text;
        // Each text has 0 to 11 pieces.
        const int count = static_cast<int>(state % 12);
        for (int i = 0; i < count; ++i) {
            state = state * 1103515245u + 12345u;
            // The upper bits are used to pick a piece, because the low bits of this generator
            // repeat with short periods.
            text += pieces[(state >> 16) % std::size(pieces)];
        }
        // Without this step, a round with count 0 would leave the state unchanged, and every later
        // round would repeat the empty text.
        state = state * 1103515245u + 12345u;
        for (const std::u16string& needle : needles) {
            SCOPED_TRACE(Utf8(text) + " / " + Utf8(needle));
            ASSERT_EQ(CountFolded(text, needle), reference(text, needle));
        }
    }
}

TEST(TermEdits, FindWordsByTextAndRank) {
    SearchTermList list{{u"", {u"smith", u"heart"}}, {u"or", {u"smith"}}, {u"and", {u"rat"}}};
    // Rank 1 is the second plain "smith", counting across terms in order, so the one in the "or"
    // term gets the tag.
    EXPECT_TRUE(RetagWord(list, u"smith", 1, u"smith[ti]"));
    EXPECT_EQ(Describe(list), "|smith;heart / or|smith[ti] / and|rat");
    EXPECT_FALSE(RetagWord(list, u"smith", 1, u"x")); // only one plain smith is left
    EXPECT_FALSE(RemoveWord(list, u"Smith", 0));      // case matters
    EXPECT_TRUE(RemoveWord(list, u"rat", 0));         // its term goes with it
    // Rank 0 is now the first term's "smith"; the term keeps "heart", so it stays in the list.
    EXPECT_TRUE(RemoveWord(list, u"smith", 0));
    EXPECT_EQ(Describe(list), "|heart / or|smith[ti]");
    // Clear leaves no terms at all.
    Clear(list);
    EXPECT_TRUE(list.empty());
}

} // namespace
} // namespace vellox::test
