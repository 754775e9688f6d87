// Bibliant - personal reference manager.
// The title collection: stable indexes, the sort key and citation numbers.
#include "platform/text_convert.h"
#include "store/CTitle.h"
#include "store/TitleMan.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <tuple>

using namespace vellox;
using namespace vellox::test;

namespace {

std::unique_ptr<CTitle> Title(std::u16string title, std::u16string authors, std::u16string year,
                              std::u16string uuid = {}) {
    auto record = CreateTitleByKeyword(u"article");
    record->SetStoredText(u"Title", title);
    record->SetStoredText(u"Authors", authors);
    record->SetStoredText(u"Year", year);
    record->SetUuid(uuid);
    return record;
}

std::vector<std::u16string> SortedTitles(const TitleMan& man) {
    std::vector<std::u16string> titles;
    for (int p = 0; p < man.GetSortedCount(); ++p) {
        titles.push_back(man.GetAt(man.GetSortedIndex(p))->GetField(u"Title"));
    }
    return titles;
}

TEST(TitleMan, SortKeyActivationAndCitationNumbers) {
    TitleMan unsorted(u"Year");
    EXPECT_FALSE(unsorted.IsSorted());
    for (int i = 0; i < 5; ++i) {
        unsorted.Add(Title(u"t", u"A, B.", u"2000"));
    }
    EXPECT_EQ(unsorted.GetCitationNumber(4), 5);
    EXPECT_EQ(unsorted.GetSortedIndex(0), -1);

    TitleMan sorted(u"  sort_by_year  ");
    EXPECT_TRUE(sorted.IsSorted());
    sorted.Add(Title(u"late", u"", u"2005"));
    sorted.Add(Title(u"early", u"", u"1999"));
    sorted.Add(Title(u"none", u"", u"abc"));
    EXPECT_EQ(SortedTitles(sorted), (std::vector<std::u16string>{u"none", u"early", u"late"}));
    EXPECT_EQ(sorted.GetCitationNumber(0), 3);
    EXPECT_EQ(sorted.GetCitationNumber(2), 1);
}

TEST(TitleMan, PiecesFallbacksAndYearsAsNumbers) {
    TitleMan man(u"SORT_BY_Authors_Year[Title]_Title");
    man.Add(Title(u"b", u"Smith, J.", u"2001"));
    man.Add(Title(u"a", u"smith, j.", u"999")); // 999 < 2001 as numbers
    man.Add(Title(u"c", u"Adams, K.", u""));    // fallback to the title
    man.Add(Title(u"zz", u"Smith, J.", u""));   // empty year: "zz" as text against years
    man.Add(Title(u"d", u"Adams, K.", u"1990"));
    EXPECT_EQ(SortedTitles(man), (std::vector<std::u16string>{u"d", u"c", u"a", u"b", u"zz"}));
}

// Insertion decides most comparisons on the start of the first piece; the order must be the one
// the whole values give: texts that share a long start, a shorter text before a longer one,
// years as numbers ("999" before "2000") and a year piece that falls back to a text.
TEST(TitleMan, OrderMatchesWholeComparisonWhateverTheValuesShare) {
    const std::vector<std::tuple<std::u16string, std::u16string, std::u16string>> rows = {
        {u"Abrahamsson-Lindqvist, A.", u"2001", u"a"},
        {u"Abrahamsson-Lindqvist, B.", u"1999", u"b"},
        {u"Abrahamsson-Lindqvist, A.", u"1999", u"c"},
        {u"Abrahamsson-Lindq", u"2005", u"d"},
        {u"Abrahamsson", u"2005", u"e"},
        {u"abrahamsson-lindqvist, a.", u"999", u"f"},
        {u"", u"", u"g"},
        {u"", u"", u"a title"},
        {u"Abrahamsson-Lindqvist, A.", u"", u"h"},
        {u"Zed, Q.", u"2000", u"i"}};
    for (const std::u16string key :
         {u"SORT_BY_Authors_Year_Title", u"SORT_BY_Year[Title]_Authors"}) {
        TitleMan man(key);
        for (const auto& [authors, year, title] : rows) {
            man.Add(Title(title, authors, year));
        }
        ASSERT_EQ(man.GetSortedCount(), static_cast<int>(rows.size()));
        for (int p = 1; p < man.GetSortedCount(); ++p) {
            EXPECT_LE(man.Compare(*man.GetAt(man.GetSortedIndex(p - 1)),
                                  *man.GetAt(man.GetSortedIndex(p))),
                      0)
                << "position " << p << " of " << ToUtf8(key);
        }
    }
    TitleMan byYear(u"SORT_BY_Year_Title");
    byYear.Add(Title(u"later", u"", u"2000"));
    byYear.Add(Title(u"earlier", u"", u"999"));
    EXPECT_EQ(SortedTitles(byYear), (std::vector<std::u16string>{u"earlier", u"later"}));
}

TEST(TitleMan, EqualEntriesAndStableIndexes) {
    TitleMan man(u"SORT_BY_Year");
    int first = man.Add(Title(u"first", u"", u"2000", u"{AAAA}"));
    int second = man.Add(Title(u"second", u"", u"2000", u"{BBBB}"));
    // The binary search meets the earlier equal entry and puts the new one before it.
    EXPECT_EQ(SortedTitles(man), (std::vector<std::u16string>{u"second", u"first"}));
    for (int i = 0; i < 3; ++i) {
        man.Add(Title(u"x" + U16(std::to_string(i)), u"", u"19" + U16(std::to_string(90 + i))));
    }
    CTitle* fourth = man.GetAt(4);
    ASSERT_TRUE(man.RemoveAt(3));
    EXPECT_EQ(man.GetAt(3), nullptr);
    EXPECT_FALSE(man.RemoveAt(3));
    EXPECT_EQ(man.GetCount(), 5);
    EXPECT_EQ(man.GetAt(4), fourth);
    EXPECT_EQ(man.GetSortedPosition(3), -1);
    EXPECT_EQ(man.GetSortedCount(), 4);
    EXPECT_EQ(man.GetAt(5), nullptr);
    EXPECT_EQ(man.GetAt(-1), nullptr);

    EXPECT_EQ(man.FindByUuid(u"{bbbb}"), second);
    EXPECT_EQ(man.FindByUuid(u"{AAAA}"), first);
    EXPECT_EQ(man.FindByUuid(u""), -1);

    // Replacing moves the index to the new record's place.
    ASSERT_TRUE(man.ReplaceAt(first, Title(u"first again", u"", u"1900", u"{AAAA}")));
    EXPECT_EQ(man.GetSortedPosition(first), 0);
    EXPECT_EQ(man.GetCitationNumber(first), 1);

    man.RemoveAll();
    EXPECT_EQ(man.GetCount(), 0);
    EXPECT_EQ(man.GetSortedCount(), 0);
}

TEST(TitleMan, EmptyUuidIsNeverFound) {
    TitleMan man;
    man.Add(Title(u"no id", u"", u""));
    EXPECT_EQ(man.FindByUuid(u""), -1);
}

} // namespace
