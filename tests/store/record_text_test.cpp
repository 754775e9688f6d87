// Bibliant - personal reference manager.
// Field text escaping and the one-record text carried in word-processor fields.
#include "store/CTitle.h"
#include "store/field_escape.h"
#include "styles/text/string_tools.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace vellox {
namespace {

using test::Utf8;

TEST(FieldEscapeTest, Escape) {
    struct Case {
        std::u16string_view text;
        std::u16string_view escaped;
    };
    const Case cases[] = {
        {u"", u""},
        {u"Heart_failure 1998.", u"Heart_failure 1998."},
        {u"a@b@@", u"a@@b@@@@"},
        {u"line\nfeed\r\t", u"line@000Afeed@000D@0009"},
        {u"\"*/:<>?\\|", u"@0022@002A@002F@003A@003C@003E@003F@005C@007C"},
        {u"Ωμέγα 漢字 ß-é,;'()", u"Ωμέγα 漢字 ß-é,;'()"},
        {std::u16string_view(u"\0\x7F\x85", 3), u"@0000@007F@0085"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.escaped));
        EXPECT_EQ(EscapeFieldText(c.text), c.escaped);
        EXPECT_EQ(UnescapeFieldText(c.escaped), c.text);
    }
}

// Unescaping accepts text the escaper never writes. A lone or trailing '@' stays, and an '@'
// followed by no hex digit stays. Lower-case hex is read, and at most four digits are taken, so
// "@1F600" gives U+1F60 followed by "0".
TEST(FieldEscapeTest, UnescapeOfTextNotWrittenByEscape) {
    struct Case {
        std::u16string_view text;
        std::u16string_view plain;
    };
    const Case cases[] = {
        {u"@@", u"@"},
        {u"abc@", u"abc@"},
        {u"@", u"@"},
        {u"@12", u"\x12"},
        {u"@12zz tail", u"\x12 tail"}, // five characters from the "@" are taken
        {u"@00e9", u"é"},
        {u"@zz", u"@zz"},
        {u"@ 41", u"@ 41"},
        {u"@@0041", u"@0041"},
        {u"@0041@0042", u"AB"},
        {u"@1F600", u"\x1F60"
                    u"0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.text));
        EXPECT_EQ(UnescapeFieldText(c.text), c.plain);
    }
}

// The text covers all 65536 code units, lone surrogates included. Having no CR or LF after
// escaping is what lets any value sit on one line.
TEST(FieldEscapeTest, EveryCodeUnitRoundTripsOnOneLine) {
    std::u16string all;
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        all += static_cast<char16_t>(c);
    }
    const std::u16string escaped = EscapeFieldText(all);
    EXPECT_EQ(escaped.find(u'\n'), std::u16string::npos);
    EXPECT_EQ(escaped.find(u'\r'), std::u16string::npos);
    EXPECT_EQ(UnescapeFieldText(escaped), all);
}

class RecordTextTest : public ::testing::Test {
protected:
    // Runs before each test so technical-word state left by another test does not carry over.
    void SetUp() override { ResetTechnicalWords(); }
};

// A value for every field that the record text has to carry unchanged.
std::u16string AwkwardValue(std::u16string_view name) {
    // These values carry line feeds, quotes, '@' runs, a literal "<BR>", CR LF and non-ASCII text,
    // which the record text must all preserve. Year gets plain digits only.
    if (name == u"Authors" || name == u"Editors") {
        return u"Smith, J. A.\nΠαπαδόπουλος, Γ.\n\"World Health Organization\"";
    }
    if (name == u"Year") {
        return u"1998";
    }
    if (name == u"Title") {
        return u"Line one\nline two: what? 100% @home @@0041 <BR> 漢字 Ωμέγα";
    }
    return std::u16string(name) + u": a/b\\c | \"q\" <x> *? @ 漢字\r\nΩ";
}

TEST_F(RecordTextTest, RoundTripForEveryKind) {
    for (const TitleKindInfo& kind : TitleKinds()) {
        SCOPED_TRACE(Utf8(kind.keyword));
        std::unique_ptr<CTitle> original = CreateTitleByKeyword(kind.keyword);
        original->SetUuid(u"{0A1B2C3D-0000-4000-8000-00000000ABCD}");
        const std::vector<std::u16string> names = original->GetFieldNames(true);
        for (const std::u16string& name : names) {
            ASSERT_TRUE(original->SetStoredText(name, AwkwardValue(name)));
        }
        // The last field stays empty, so one line is "<BR>".
        ASSERT_FALSE(names.empty());
        original->SetStoredText(names.back(), u"");

        // Besides the kind name and one line per field, the text holds one further line. The Uuid
        // comes through, as the copy's Uuid shows.
        const std::u16string text = original->ToRecordText();
        // RecordText returns the same text as a fresh ToRecordText.
        EXPECT_EQ(original->RecordText(), text);
        // The exact line count holds only if line feeds inside values were escaped, and no CR may
        // remain.
        const std::vector<std::u16string> lines = SplitAny(text, u"\n");
        ASSERT_EQ(lines.size(), names.size() + 2);
        EXPECT_EQ(lines.front(), kind.name);
        EXPECT_EQ(lines.back(), u"<BR>");
        EXPECT_EQ(text.find(u'\r'), std::u16string::npos);

        // The header line alone is enough to build a record of the matching kind.
        std::unique_ptr<CTitle> copy = CreateTitleByName(lines.front());
        ASSERT_NE(copy, nullptr);
        ASSERT_TRUE(copy->FromRecordText(text));
        EXPECT_EQ(copy->Uuid(), original->Uuid());
        for (const std::u16string& name : names) {
            EXPECT_EQ(copy->GetField(name), original->GetField(name)) << Utf8(name);
        }
        // Writing the copy out again must reproduce the text exactly.
        EXPECT_EQ(copy->ToRecordText(), text);
    }
}

// Stored values read back as they were stored. Setting them again as typed values would
// change them: the author list is lower-cased and title-cased before it is parsed
// ("DeLisi" would become "Delisi") and a journal citation loses its punctuation.
TEST_F(RecordTextTest, StoredValuesAreNotNormalisedAgain) {
    CJournalArticle article;
    ASSERT_TRUE(article.SetStoredText(u"Authors", u"DeLisi, C.\nvan der Berg, J."));
    ASSERT_TRUE(article.SetStoredText(u"Journal", u"Journal of Physics D: Applied Physics"));
    ASSERT_TRUE(article.SetStoredText(u"Pages", u"S1-S3"));

    CJournalArticle copy;
    ASSERT_TRUE(copy.FromRecordText(article.ToRecordText()));
    EXPECT_EQ(copy.GetField(u"Authors"), u"DeLisi, C.\nvan der Berg, J.");
    EXPECT_EQ(copy.GetField(u"Journal"), u"Journal of Physics D: Applied Physics");
    EXPECT_EQ(copy.GetField(u"Pages"), u"S1-S3");
}

TEST_F(RecordTextTest, BadRecordTextLeavesTheRecordUnchanged) {
    CBook book;
    book.SetStoredText(u"Title", u"Kept");
    book.SetColour(0x0000FF);
    const std::u16string good = book.ToRecordText();
    // Cutting at the last line feed drops the final line, which was the "<BR>" of the empty last
    // field.
    const std::u16string withoutLastLine = good.substr(0, good.rfind(u'\n'));

    std::u16string otherHeader = good;
    // Only the case of the kind name differs from the original header.
    otherHeader.replace(0, 4, u"book");
    const std::u16string cases[] = {
        withoutLastLine,  // one line too few
        good + u"\n<BR>", // one line too many
        good + u"\n",     // a trailing line feed is an extra, empty line
        otherHeader,      // header compared exactly
        u"Journal Article" + good.substr(4),
        u"",
    };
    // Every case must fail and leave both the target's Title and its colour as they were.
    for (const std::u16string& text : cases) {
        SCOPED_TRACE(Utf8(text));
        CBook target;
        target.SetStoredText(u"Title", u"Target");
        target.SetColour(0x00FF00);
        EXPECT_FALSE(target.FromRecordText(text));
        EXPECT_EQ(target.GetField(u"Title"), u"Target");
        EXPECT_EQ(target.Colour(), 0x00FF00u);
    }
}

TEST_F(RecordTextTest, ReadingClearsWhatTheTextDoesNotCarry) {
    CJournalArticle source;
    source.SetStoredText(u"Title", u"T");
    CJournalArticle target;
    target.SetStoredText(u"Abstract", u"old abstract");
    target.SetStoredText(u"Notes", u"old notes");
    target.SetColour(0x00FF00);
    target.SetFolder(u"F\\");
    // "<BR>" is recognised in any case.
    std::u16string text = source.ToRecordText();
    ASSERT_NE(text.find(u"<BR>"), std::u16string::npos);
    text.replace(text.find(u"<BR>"), 4, u"<br>");

    ASSERT_TRUE(target.FromRecordText(text));
    EXPECT_EQ(target.GetField(u"Title"), u"T");
    EXPECT_EQ(target.GetField(u"Abstract"), u"");
    EXPECT_EQ(target.GetField(u"Notes"), u"");
    // Colour and Uuid fall back to the default and to empty, while the Folder set on the target
    // survives the read.
    EXPECT_EQ(target.Colour(), kDefaultTitleColour);
    EXPECT_EQ(target.Folder(), u"F\\");
    EXPECT_EQ(target.Uuid(), u"");
}

} // namespace
} // namespace vellox
