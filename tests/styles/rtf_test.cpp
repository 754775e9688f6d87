// Bibliant - personal reference manager.
// Rich-text model: parsing the RTF subset into runs, plain text, HTML and RTF again.
#include "styles/rtf.h"
#include "support/test_support.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace vellox;

namespace {

constexpr char16_t kHeader[] = u"{\\rtf1\\ansi\\ansicpg1252 ";

struct TextCase {
    std::u16string rtf, expected;
};

TEST(RtfPlainText, ControlWordsEscapesAndSkippedGroups) {
    const TextCase cases[] = {
        // what the formatter writes for a reference
        {u"{\\rtf1\\ansi\\ansicpg1252 Smith, J. (2001) \\i Title\\i0 . \\b 12\\b0 :3-4.\\par }",
         u"Smith, J. (2001) Title. 12:3-4.\n"},
        {u"a\\par b\\line c\\tab d", u"a\nb\nc\td"},
        {u"a\\\nb", u"a\nb"}, // backslash before a line end is \par
        {u"a\r\nb", u"ab"},   // line ends in the source are not text
        {u"\\{x\\} \\\\ y", u"{x} \\ y"},
        {u"caf\\'e9 \\'80\\'81", u"café €\u0081"}, // windows-1252; undefined bytes kept
        {u"a\\'4zq", u"azq"},                      // an incomplete hex escape gives nothing
        {u"\\u8364?x", u"€x"},
        {u"\\u-3913?", u"\uF0B7"}, // negative numbers are units above 32767
        {u"\\u8364\\'80x", u"€x"}, // a hex escape is one stand-in character
        {u"\\uc0\\u8364 x", u"€x"},
        {u"{\\uc2\\u8364 abc}d", u"€cd"},
        {u"\\u8364{y}", u"€y"}, // a brace ends the stand-in characters
        {u"a\\~b\\-c\\_d", u"a\u00A0bc\u2011d"},
        {u"\\ldblquote x\\rdblquote \\endash \\emdash", u"\u201Cx\u201D\u2013\u2014"},
        {u"{\\fonttbl{\\f0\\fnil Times New Roman;}}\\f0 Text", u"Text"},
        {u"{\\colortbl ;\\red255\\green0\\blue0;}\\cf1 x", u"x"},
        {u"{\\*\\generator Riched20 10.0;}ok", u"ok"},
        {u"a{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt link}}", u"alink"},
        {u"\\unknownword a{\\unknowngroup b}\\xyz99 c", u"abc"},
        {u"{\\*\\x {\\} {{}}} y}z", u"z"}, // escaped braces do not end a skipped group
        {u"{\\rtf1 \\bin3 {{{z}", u"z"},   // \bin data is not text and not braces
        {u"}}a{b", u"ab"},                 // unmatched braces are tolerated
        {u"a\\", u"a"},
        {u"\\b\\i", u""},
        {u"", u""},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(test::Utf8(c.rtf));
        EXPECT_EQ(test::Utf8(RtfToPlainText(c.rtf)), test::Utf8(c.expected));
    }
}

TEST(RtfHtml, FormattingOfEachControlWord) {
    const TextCase cases[] = {
        {u"{\\rtf1\\ansi\\ansicpg1252 Smith, J. (2001) \\i Title\\i0 . \\b 12\\b0 :3-4.\\par }",
         u"<p>Smith, J. (2001) <i>Title</i>. <b>12</b>:3-4.</p>"},
        {u"\\b1 a\\b0  b", u"<p><b>a</b> b</p>"},
        {u"\\ul a\\ulnone b\\ul c\\ul0 d", u"<p><u>a</u>b<u>c</u>d</p>"},
        {u"\\ulwave a", u"<p><u style=\"text-decoration-style:wavy\">a</u></p>"},
        {u"x\\super 1\\nosupersub y", u"<p>x<sup>1</sup>y</p>"},
        {u"\\b\\i\\ul\\super x", u"<p><b><i><u><sup>x</sup></u></i></b></p>"},
        {u"\\fs18 A\\fs21 B", u"<p><span style=\"font-size:9pt\">A</span>"
                              u"<span style=\"font-size:10.5pt\">B</span></p>"},
        {u"{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue255;}"
         u"\\cf1 r\\cf2\\fs24 b\\cf0\\fs0 n",
         u"<p><span style=\"color:#ff0000\">r</span>"
         u"<span style=\"color:#0080ff;font-size:12pt\">b</span>n</p>"},
        {u"{\\colortbl ;}\\cf1 a\\cf7 b", u"<p>ab</p>"}, // entries past the table: automatic
        {u"\\b\\i\\fs30 a\\plain b",
         u"<p><span style=\"font-size:15pt\"><b><i>a</i></b></span>b</p>"},
        {u"\\qc a\\par b\\par \\pard c\\par \\qr d\\par \\qj e\\ql f",
         u"<p style=\"text-align:center\">a</p><p style=\"text-align:center\">b</p><p>c</p>"
         u"<p style=\"text-align:right\">d</p><p>ef</p>"},
        {u"a\\line b\\par ", u"<p>a<br>b</p>"},
        {u"a\\par \\par ", u"<p>a</p><p></p>"},
        {u"a < b & \"c\" > d", u"<p>a &lt; b &amp; &quot;c&quot; &gt; d</p>"},
        {u"\\b a{\\i b{\\b0 c}d}e",
         u"<p><b>a</b><b><i>b</i></b><i>c</i><b><i>d</i></b><b>e</b></p>"},
        {u"", u""},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(test::Utf8(c.rtf));
        EXPECT_EQ(test::Utf8(RtfToHtml(c.rtf)), test::Utf8(c.expected));
    }
}

TEST(RtfParse, NestedGroupsRestoreFormattingAndNeighbouringRunsMerge) {
    const RtfDocument document =
        ParseRtf(u"{\\rtf1 \\b\\fs18 a{\\i\\ulwave b{\\b0\\super c}d}e{}f\\par }");
    ASSERT_EQ(document.paragraphs.size(), 1u);
    const std::vector<RtfRun>& runs = document.paragraphs[0].runs;
    RtfFormat outer;
    outer.bold = true;
    outer.fontSize = 18;
    RtfFormat inner = outer;
    inner.italic = true;
    inner.underline = RtfUnderline::Wave;
    RtfFormat innermost = inner;
    innermost.bold = false;
    innermost.superscript = true;
    const std::vector<RtfRun> expected = {
        {u"a", outer}, {u"b", inner}, {u"c", innermost}, {u"d", inner}, {u"ef", outer}};
    EXPECT_EQ(runs, expected);
    EXPECT_TRUE(document.paragraphs[0].closed);
}

TEST(RtfParse, ColourTableEntriesAndAlignmentFollowTheirGroups) {
    const RtfDocument document =
        ParseRtf(u"{\\rtf1{\\colortbl\\red1\\green2\\blue3;;\\red0\\green0\\blue0;}"
                 u"\\cf0 a\\cf1 b\\cf2 c\\par {\\qc d\\par}e\\par {\\qr}f}");
    ASSERT_EQ(document.paragraphs.size(), 4u);
    // Entry 0 is the automatic colour whatever it holds; an entry without components is too.
    RtfFormat black;
    black.colour = RtfColour{0, 0, 0};
    const std::vector<RtfRun> colourRuns = {{u"ab", {}}, {u"c", black}};
    EXPECT_EQ(document.paragraphs[0].runs, colourRuns);
    EXPECT_EQ(document.paragraphs[1].alignment, RtfAlignment::Centre);
    // The paragraph after the group had no text when the group closed, so it is left again;
    // "{\qr}" before any text leaves no trace either.
    EXPECT_EQ(document.paragraphs[2].alignment, RtfAlignment::Left);
    EXPECT_EQ(document.paragraphs[3].alignment, RtfAlignment::Left);
    EXPECT_FALSE(document.paragraphs[3].closed);
    EXPECT_EQ(document.paragraphs[3].runs, (std::vector<RtfRun>{{u"f", black}}));
}

TEST(RtfParse, GroupsDeeperThanTheLimitAreSkippedWhole) {
    auto nested = [](int depth, std::u16string_view text) {
        return std::u16string(depth, u'{') + std::u16string(text) + std::u16string(depth, u'}');
    };
    EXPECT_EQ(RtfToPlainText(nested(kRtfMaxGroupDepth, u"kept")), u"kept");
    EXPECT_EQ(RtfToPlainText(nested(kRtfMaxGroupDepth + 1, u"gone") + u"after"), u"after");
    EXPECT_EQ(RtfToPlainText(nested(200000, u"deep\\}") + u"after"), u"after");
    // Unclosed groups at the end of the input simply end the document.
    EXPECT_EQ(RtfToPlainText(std::u16string(200000, u'{') + u"x"), u"");
}

TEST(RtfWrite, WritesTheControlWordsTheProgramUses) {
    RtfDocument document;
    RtfParagraph first;
    first.closed = true;
    RtfFormat bold;
    bold.bold = true;
    RtfFormat redSmall;
    redSmall.colour = RtfColour{255, 0, 0};
    redSmall.fontSize = 18;
    redSmall.superscript = true;
    first.runs = {{u"A {b}\\", bold}, {u"1", redSmall}, {u"\t€", {}}};
    RtfFormat wavy;
    wavy.underline = RtfUnderline::Wave;
    RtfParagraph second;
    second.alignment = RtfAlignment::Centre;
    second.runs = {{u"x", {}}, {{}, {}, true}, {u"y", wavy}};
    document.paragraphs = {first, second};
    EXPECT_EQ(test::Utf8(RunsToRtf(document)),
              test::Utf8(std::u16string(kHeader) +
                         u"{\\colortbl ;\\red255\\green0\\blue0;}"
                         u"\\b A \\{b\\}\\\\\\b0 \\super \\fs18 \\cf1 1\\plain \\tab \\u8364?\\par "
                         u"\\qc x\\line \\ulwave y}"));
}

TEST(RtfWrite, RunsWrittenAndParsedAgainAreTheSame) {
    // Some cases are written over two lines.
    // NOLINTBEGIN(bugprone-suspicious-missing-comma)
    const std::u16string cases[] = {
        u"{\\rtf1\\ansi\\ansicpg1252 Smith, J. (2001) \\i Title\\i0 . \\b 12\\b0 :3-4.\\par }",
        u"{\\colortbl ;\\red9\\green8\\blue7;\\red0\\green0\\blue0;}\\cf1\\fs30 a\\cf2 b\\fs0 "
        u"c\\cf0 d",
        u"\\qc a\\par \\qc \\par \\pard b\\line\\line c\\par \\qj d",
        u"\\b\\i\\ulwave\\super x\\plain y\\ul z\\tab \\{\\}\\\\ ",
        u"\\u-10179?\\u-8704? \\'e9 \\u0?\\u10?\\u127?",
        u"{\\qr a}\\par {\\b b\\par}c",
        u"  leading spaces\\par  \\par",
        // Font names outside ASCII are written as \\uN escapes and read back.
        u"{\\fonttbl{\\f0 Times N\\u2661?w Roman;}{\\f1\\uc2 \\u23435??\\u20307??;}}\\f0 a\\f1 b",
    };
    // NOLINTEND(bugprone-suspicious-missing-comma)
    for (const std::u16string& rtf : cases) {
        SCOPED_TRACE(test::Utf8(rtf));
        const RtfDocument parsed = ParseRtf(rtf);
        const std::u16string written = RunsToRtf(parsed);
        EXPECT_EQ(ParseRtf(written), parsed) << test::Utf8(written);
        EXPECT_EQ(RtfToPlainText(written), RtfToPlainText(parsed));
    }
}

// Font names are read with their \\uN characters (and without the characters standing in for
// them), as word processors write names outside ASCII.
TEST(RtfParse, FontNamesOutsideAscii) {
    const RtfDocument document = ParseRtf(
        u"{\\fonttbl{\\f0 Times N\\u2661?w Roman;}{\\f1\\uc2 \\u23435??\\u20307??;}}\\f0 a\\f1 b");
    ASSERT_EQ(document.paragraphs.size(), 1u);
    ASSERT_EQ(document.paragraphs[0].runs.size(), 2u);
    EXPECT_EQ(document.paragraphs[0].runs[0].format.fontName, u"Times N\u0A65w Roman");
    EXPECT_EQ(document.paragraphs[0].runs[1].format.fontName, u"\u5B8B\u4F53");
    EXPECT_EQ(RtfToPlainText(document), u"ab");
}

// Rich text for files holds only ASCII: raw letters outside it would be read in the header's
// code page (LibreOffice showed "MÃ¼ller" for "Müller").
TEST(RtfEscape, EveryCharacterOutsideAsciiBecomesUnicodeEscapes) {
    const TextCase cases[] = {
        {u"{\\rtf1\\ansi\\ansicpg1252 M\u00FCller, caf\u00E9\\par }",
         u"{\\rtf1\\ansi\\ansicpg1252 M\\u252?ller, caf\\u233?\\par }"},
        {u"\u201Cquoted\u201D \u2013 \u00A0", u"\\u8220?quoted\\u8221? \\u8211? \\u160?"},
        {u"\U0001F600 \uFFFD", u"\\u-10179?\\u-8704? \\u-3?"}, // two units, signed
        // Control words, escapes and groups are copied as they are.
        {u"\\i\u00E9\\i0 \\b0\u00E9 \\fs-2 x\\'e9\\\\\u00E9\\{\u00E9\\}",
         u"\\i\\u233?\\i0 \\b0\\u233? \\fs-2 x\\'e9\\\\\\u233?\\{\\u233?\\}"},
        {u"{\\colortbl ;\\red1\\green2\\blue3;}\\cf1 \u00FC",
         u"{\\colortbl ;\\red1\\green2\\blue3;}\\cf1 \\u252?"},
        // A stand-in after an existing \uN stays one character.
        {u"\\u8220\u201Cx \\u233 \u00E9y \\u252?z", u"\\u8220?x \\u233 ?y \\u252?z"},
        {u"plain ASCII {\\b only}\\par ", u"plain ASCII {\\b only}\\par "},
        {u"", u""},
        {u"end\\", u"end\\"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(test::Utf8(c.rtf));
        const std::u16string escaped = EscapeRtfNonAscii(c.rtf);
        EXPECT_EQ(test::Utf8(escaped), test::Utf8(c.expected));
        EXPECT_TRUE(
            std::all_of(escaped.begin(), escaped.end(), [](char16_t u) { return u < 0x80; }));
        // The program's own reader reads the escaped document as the original.
        EXPECT_EQ(ParseRtf(escaped), ParseRtf(c.rtf));
    }
}

} // namespace
