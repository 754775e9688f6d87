// Bibliant - personal reference manager.
// The in-memory document the command tests run on: it must count positions and move ranges as
// Word does, or the command tests prove nothing.
#include "addin/memory_document.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace vellox;
using test::MemoryDocument;

namespace {

// Each mark takes one position: 3 characters, a begin mark, 4 of code, a separator, 1 of result,
// an end mark and 3 more make 14. Content text keeps the code and result but drops the marks.
TEST(MemoryDocument, FieldMarksCountOnePositionEach) {
    MemoryDocument document;
    document.AppendText(u"ab ");
    WordField* field = document.AppendField(u"PAGE", u"7");
    document.AppendText(u" c\r");
    // a b _ { P A G E | 7 } _ c \r
    EXPECT_EQ(document.Content()->End(), 14);
    EXPECT_EQ(field->CodeRange()->Start(), 4);
    EXPECT_EQ(field->CodeRange()->End(), 8);
    EXPECT_EQ(field->ResultRange()->Start(), 9);
    EXPECT_EQ(field->ResultRange()->End(), 10);
    EXPECT_EQ(document.Content()->Text(), u"ab PAGE7 c\r");
    EXPECT_EQ(field->Type(), 33);
    // The end 40 is clamped to the 14 units.
    EXPECT_EQ(document.Range(11, 40)->Text(), u" c\r");
}

TEST(MemoryDocument, RangesFollowEditsBeforeAndInsideThem) {
    MemoryDocument document;
    document.AppendText(u"one two three");
    const auto two = document.Range(4, 7);
    const auto three = document.Range(8, 13);
    // Growing "one" by one unit shifts both later ranges by one: two becomes [5, 8] and three
    // becomes [9, 14].
    document.Range(0, 3)->SetText(u"ONE!");
    EXPECT_EQ(two->Text(), u"two");
    EXPECT_EQ(three->Text(), u"three");
    three->SetText(u"3");
    EXPECT_EQ(document.Text(), u"ONE! two 3");
    EXPECT_EQ(three->Start(), 9);
    EXPECT_EQ(three->End(), 10);
    // two is not collapsed, so Delete removes its three characters and ignores the count, leaving
    // the range collapsed at 5 between two spaces.
    two->Delete(kWordUnitCharacter, 1);
    EXPECT_EQ(two->Start(), two->End());
    EXPECT_EQ(document.Text(), u"ONE!  3");
}

TEST(MemoryDocument, AddingAQuoteFieldShowsItsTextAndPreservesFormatting) {
    MemoryDocument document;
    document.AppendText(u"See .");
    auto range = document.Range(4, 4);
    // The empty type takes the text as the whole code; the braces inside the quotes are plain
    // characters, not field marks.
    WordField* field = document.Add(*range, kWordFieldEmpty, u"QUOTE \"{x y}\"", true);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->Code(), u"QUOTE \"{x y}\" \\* MERGEFORMAT");
    EXPECT_EQ(field->Result(), u"{x y}");
    EXPECT_EQ(field->Type(), kWordFieldQuote);
    EXPECT_FALSE(field->SetData(u"data"));
    ASSERT_TRUE(field->SetCode(u"ADDIN X"));
    EXPECT_EQ(field->Type(), kWordFieldAddin);
    EXPECT_TRUE(field->SetData(u"data"));
    // SetCode replaced only the code, and the result and marks stayed.
    EXPECT_EQ(document.Dump(), u"See {ADDIN X|{x y}}.");
    EXPECT_EQ(document.Count(), 1);
    EXPECT_EQ(document.Item(1), field);
    EXPECT_EQ(document.Item(2), nullptr);
}

TEST(MemoryDocument, DeletingKeepsTheMarksOfFieldsCutByTheRange) {
    MemoryDocument document;
    document.AppendText(u"ab");
    WordField* first = document.AppendField(u"PAGE", u"1");
    document.AppendText(u"cd");
    document.AppendField(u"PAGE", u"2");
    // a b { P A G E | 1 } c d { P A G E | 2 }
    document.Range(1, 14)->Delete(kWordUnitCharacter, 1);
    // Of the second field only the begin mark lies inside [1, 14), so all its marks survive while
    // its P is removed.
    EXPECT_EQ(document.Dump(), u"a{AGE|2}");
    EXPECT_EQ(document.Count(), 1);
    EXPECT_FALSE(first->SetData(u"x"));
    EXPECT_EQ(first->CodeRange(), nullptr);
}

TEST(MemoryDocument, RichTextBecomesRunsWithoutATrailingParagraphMark) {
    MemoryDocument document;
    document.AppendText(u"x[]y");
    auto range = document.Range(2, 2);
    // \fs20 is 20 half points, hence size 10. The expected text has one '\r', between A1 and B,
    // and a '\v' for the line break; units[2] is A and units[3] is the superscript 1.
    ASSERT_TRUE(range->InsertRichText(
        u"{\\rtf1\\ansi\\ansicpg1252 \\fs20 A\\super 1\\nosupersub\\par B\\line C\\par }"));
    EXPECT_EQ(document.Text(), u"x[A1\rB\vC]y");
    EXPECT_EQ(range->Start(), 2);
    EXPECT_EQ(range->End(), 8);
    const auto& units = document.Units();
    EXPECT_TRUE(units[3].superscript);
    EXPECT_FALSE(units[2].superscript);
    EXPECT_TRUE(units[2].rich);
    EXPECT_EQ(units[2].font.size, 10);
}

TEST(MemoryDocument, SelectionCollapsedAtAnInsertionMovesPastIt) {
    MemoryDocument document;
    document.AppendText(u"ab");
    test::MemoryApplication word;
    word.Open(document);
    word.Sel().Set(1, 1);
    auto range = word.Selection()->Range();
    document.Add(*range, kWordFieldEmpty, u"QUOTE \"z\"", false);
    EXPECT_EQ(document.Dump(), u"a{QUOTE \"z\"|z}b");
    // The selection's cursor at 1 moves past the 13 inserted units to 14, although the range
    // passed to Add is not a cursor.
    EXPECT_EQ(word.Selection()->Start(), 14);
    EXPECT_EQ(word.Selection()->End(), 14);
}

} // namespace
