// Bibliant - personal reference manager.
// Text tools: years, ordinals, truncation, entities, whole words, rich text, code pages.
#include "styles/text/string_tools.h"
#include "support/test_support.h"

#include <climits>
#include <gtest/gtest.h>

using namespace vellox;

namespace {

TEST(CharacterClasses, NameLettersIncludeTheWindowsSymbolsButNotDivision) {
    for (char16_t c : std::u16string_view(u"aZéŒ™©×ßÿ")) {
        SCOPED_TRACE(static_cast<int>(c));
        EXPECT_TRUE(IsNameLetter(c));
    }
    // The division sign, a digit, the hyphen, the apostrophe, the space and the no-break space
    // must all be refused.
    for (char16_t c : std::u16string_view(u"÷1-' \u00A0")) {
        SCOPED_TRACE(static_cast<int>(c));
        EXPECT_FALSE(IsNameLetter(c));
    }
    // A digit is a word character even though it is not a name letter, and the test expects only
    // ASCII digits to be decimal digits.
    EXPECT_TRUE(IsWordChar(u'7'));
    EXPECT_FALSE(IsDecimalDigit(u'\u0663')); // Arabic-Indic three
}

TEST(CharacterClasses, CaseOfWordsIgnoresCharactersThatAreNotLetters) {
    // Only letters decide the case of a word: "DNA-2" is upper case because D, N and A are, and
    // "1990s" is lower case because its one letter is.
    EXPECT_TRUE(IsUpperCaseWord(u"DNA-2"));
    EXPECT_TRUE(IsLowerCaseWord(u"1990s"));
    EXPECT_FALSE(IsUpperCaseWord(u"mRNA"));
    EXPECT_FALSE(IsLowerCaseWord(u"mRNA"));
    // A word without letters is not upper case, and the empty word is not lower case either.
    EXPECT_FALSE(IsUpperCaseWord(u"2001"));
    EXPECT_FALSE(IsLowerCaseWord(u""));
}

TEST(ExtractYear, TakesTheFirstFourCharacterPieceOfTheFirstSeparatorThatGivesOne) {
    const struct {
        std::u16string text, year;
    } cases[] = {
        {u"2001 Mar 15", u"2001 Mar 15"}, // no listed separator splits it
        {u"15/03/2001", u"2001"},
        {u"  1999  ", u"1999"},
        {u"Spring 2003-2004", u"2004"},
        {u"1999-05/2000", u"2000"}, // "/" is tried before "-"
        {u"12.1997", u"1997"},
        {u"2001 , 2002", u"2001"},
        {u"circa", u"circa"},
        {u"", u""},
    };
    // The expected years show the separators "/", "-", "." and "," splitting the text, with pieces
    // trimmed. "Spring 2003-2004" splits at "-" into "Spring 2003" and "2004", and only the second
    // piece has four characters. Text that gives no four-character piece comes back unchanged, as
    // with "circa" and "2001 Mar 15".
    for (const auto& c : cases) {
        SCOPED_TRACE(test::Utf8(c.text));
        EXPECT_EQ(ExtractYear(c.text), c.year);
    }
}

TEST(OrdinalSuffix, FollowsTheTensDigit) {
    const struct {
        long long number;
        std::u16string suffix;
    } cases[] = {{0, u"th"},   {1, u"st"},        {2, u"nd"},   {3, u"rd"},  {4, u"th"},
                 {11, u"th"},  {12, u"th"},       {13, u"th"},  {21, u"st"}, {22, u"nd"},
                 {101, u"st"}, {111, u"th"},      {112, u"th"}, {-1, u"st"}, {-13, u"th"},
                 {-23, u"rd"}, {LLONG_MIN, u"th"}};
    // Only the last two digits of the magnitude matter: 111 and 112 end in the teens and so take
    // "th", while -23 takes "rd". LLONG_MIN has no positive counterpart in long long, yet it must
    // still give a suffix; its magnitude ends in 08, so the suffix is "th".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(OrdinalSuffix(c.number), c.suffix);
    }
}

// Every case is truncated at a space, with trailing spaces dropped. The 39-character text has no
// space in its first 30 characters, so nothing can be kept and the result is empty. In "alpha
// beta gamma" with limit 7, the last space within the limit is at index 6, and the result "alpha"
// shows that the space at index 5 goes as well. A negative limit gives the empty string.
TEST(TruncateAtWord, CutsAtTheLastSpaceWithinTheLimit) {
    const std::u16string firstSpaceAt35 =
        u"abcdefghijabcdefghijabcdefghijabcde fgh"; // 39 characters, space at 35
    const struct {
        std::u16string text;
        int limit;
        std::u16string result;
    } cases[] = {
        {firstSpaceAt35 + u"i", 30, u""},
        {u"alpha beta gamma", 16, u"alpha beta gamma"},
        {u"alpha beta gamma", 10, u"alpha beta"}, // a space at the limit itself counts
        {u"alpha beta gamma", 9, u"alpha"},
        {u"alpha  beta gamma", 7, u"alpha"},
        {u"alpha beta", -1, u""},
        {u"", 0, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(test::Utf8(c.text) + " / " + std::to_string(c.limit));
        EXPECT_EQ(TruncateAtWord(c.text, c.limit), c.result);
    }
}

TEST(ShortenWithEllipsis, KeepsLimitMinusThreeCharacters) {
    // A limit of at most three keeps the text whole, and so does a limit at or above its length.
    // Below that, limit minus three units are kept and "..." is added. With limit 8, "abcdefghij"
    // keeps "abcde". With limit 6, "ab cdefghij" keeps "ab " and then loses the trailing space. In
    // the emoji case, keeping three units would split the surrogate pair, so only "ab" remains.
    const struct {
        std::u16string text;
        int limit;
        std::u16string result;
    } cases[] = {
        {u"abcdefghij", 3, u"abcdefghij"},  {u"abcdefghij", 10, u"abcdefghij"},
        {u"abcdefghij", 8, u"abcde..."},    {u"ab cdefghij", 6, u"ab..."},
        {u"ab\U0001F600cdef", 6, u"ab..."}, // never half a surrogate pair
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(test::Utf8(c.text) + " / " + std::to_string(c.limit));
        EXPECT_EQ(ShortenWithEllipsis(c.text, c.limit), c.result);
    }
}

TEST(DecodeEntities, ReplacesInItsOrderOneEntityAtATime) {
    const struct {
        // Expected results for the short form: it decodes &apos;, &quot; and &amp;, removes &#xD;,
        // and ignores capitalised names. The full form leaves &apos; and &#xD; alone but decodes
        // &lt;, &gt;, &deg; and &#39;, along with names written all in capitals. Mixed case such
        // as &Amp; and unknown names such as &nbsp; stay as they are in both forms.
        std::u16string text, plain, full;
    } cases[] = {
        // &quot; is replaced before &amp; in the short form, after it in the full one.
        {u"&amp;quot;", u"&quot;", u"\""},
        {u"&apos;&quot;&amp;&#xD;", u"'\"&", u"&apos;\"&&#xD;"},
        {u"&LT;&GT;&DEG;&QUOT;&#39;&AMP;", u"&LT;&GT;&DEG;&QUOT;&#39;&AMP;", u"<>°\"'&"},
        {u"&amp;lt; &Amp; &nbsp;", u"&lt; &Amp; &nbsp;", u"< &Amp; &nbsp;"},
    };
    // Each text goes through both decoders, so one table of cases covers how their orders differ.
    for (const auto& c : cases) {
        SCOPED_TRACE(test::Utf8(c.text));
        EXPECT_EQ(DecodeEntities(c.text), c.plain);
        EXPECT_EQ(DecodeEntitiesFull(c.text), c.full);
    }
}

TEST(ReplaceWholeWord, ReplacesOnlyOccurrencesWithoutWordCharactersBesideThem) {
    // The count is the number of replacements made, and the text is rewritten in place. Hyphens
    // beside a word do not block it ("a-and-b"). A digit or an accented letter does ("and2",
    // "éand"). In whole-word mode an empty replacement changes nothing and counts zero, but in
    // substring mode it deletes all three "and".
    const struct {
        std::u16string text, word, replacement;
        bool wholeWord, ignoreCase;
        std::u16string result;
        int count;
    } cases[] = {
        {u"cats and dogs and mice", u"and", u"\n", true, true, u"cats \n dogs \n mice", 2},
        {u"sand and band", u"and", u"&", true, false, u"sand & band", 1},
        {u"AND And and", u"and", u"x", true, true, u"x x x", 3},
        {u"AND And and", u"and", u"x", true, false, u"AND And x", 1},
        {u"and2 a-and-b éand", u"and", u"x", true, false, u"and2 a-x-b éand", 1},
        {u"and", u"and", u"", true, false, u"and", 0},
        {u"an", u"and", u"x", true, false, u"an", 0},
        // The test before an occurrence sees the text already rewritten.
        {u"--", u"-", u"x", true, false, u"x-", 1},
        {u"sand and band", u"and", u"", false, false, u"s  b", 3},
        {u"Sand AND", u"and", u"+", false, true, u"S+ +", 2},
        {u"Sand AND", u"and", u"+", false, false, u"S+ AND", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(test::Utf8(c.text) + " / " + test::Utf8(c.word));
        std::u16string text = c.text;
        EXPECT_EQ(ReplaceWholeWord(text, c.word, c.replacement, c.wholeWord, c.ignoreCase),
                  c.count);
        EXPECT_EQ(text, c.result);
    }
}

TEST(CollapseSpaces, KeepsTheSpaceThatEndsARichTextControlWord) {
    // Plain runs of spaces shrink to one. Once the header is present, the space that ends a
    // control word such as \i or \par is kept on top of the one collapsed space, so "\b\i   x"
    // becomes "\b\i  x". In the expected output, the text before the header is gone.
    const std::u16string header = kRtfHeader;
    const struct {
        std::u16string text, result;
    } cases[] = {
        {u"a  b     c ", u"a b c "},
        {u"   ", u" "},
        {u"", u""},
        {u"a \\i  b", u"a \\i b"}, // without the header a backslash means nothing
        {u"junk" + header + u"  \\i  Title   text}", header + u" \\i  Title text}"},
        {header + u"\\b\\i   x\\par  y", header + u"\\b\\i  x\\par  y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(test::Utf8(c.text));
        EXPECT_EQ(CollapseSpaces(c.text), c.result);
    }
}

TEST(FlattenRtf, TurnsLineBreaksIntoSingleSpaces) {
    const std::u16string header = kRtfHeader;
    // \par matches in either case, and \line does too. Each break, together with the CR LF and
    // spaces next to it, turns into a single space. \pard is a different control word and stays.
    EXPECT_EQ(FlattenRtf(header + u"One\\par Two\\PAR\r\nThree\\line  four\\pard five}"),
              header + u"One Two Three four\\pard five}");
    // Without an RTF header, runs of CR LF are flattened the same way.
    EXPECT_EQ(FlattenRtf(u"a\r\n\r\nb"), u"a b");
}

TEST(AppendTextToRtf, EscapesBackslashesAndLineFeedsBeforeTheLastBrace) {
    const std::u16string header = kRtfHeader;
    const struct {
        // The text is expected to go in before the last "}". Its backslashes are doubled and each
        // "\n" becomes "\line ", while its braces are copied as they are. When the document has no
        // "}", the text is added at the end.
        std::u16string document, text, result;
    } cases[] = {
        {header + u"{\\b x}Hello}", u"C:\\tmp\nnext {y}",
         header + u"{\\b x}HelloC:\\\\tmp\\line next {y}}"},
        {u"no brace", u"\n", u"no brace\\line "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(test::Utf8(c.document));
        std::u16string document = c.document;
        AppendTextToRtf(document, c.text);
        EXPECT_EQ(document, c.result);
    }
}

TEST(PrefixTests, CompareTheLeadingOrTrailingCharacters) {
    // The NoCase forms fold case over the whole prefix or suffix. A text shorter than its prefix
    // never matches, an empty prefix always does, and StartsWithChar on an empty text is false.
    EXPECT_TRUE(StartsWithNoCase(u"Deleted Items\\x", u"deleted ITEMS"));
    EXPECT_FALSE(StartsWith(u"Deleted Items\\x", u"deleted"));
    EXPECT_TRUE(StartsWith(u"Deleted", u""));
    EXPECT_FALSE(StartsWithNoCase(u"De", u"Del"));
    EXPECT_TRUE(EndsWithNoCase(u"paper.PDF", u".pdf"));
    EXPECT_FALSE(EndsWithNoCase(u"df", u".pdf"));
    EXPECT_TRUE(StartsWithChar(u"\"WHO\"", u'"'));
    EXPECT_FALSE(StartsWithChar(u"", u'"'));
}

TEST(Trimming, StripsTheNamedClassFromBothEnds) {
    // Trim also removes the no-break space, along with tabs and CR LF.
    EXPECT_EQ(Trim(u"\u00A0 \t x y \r\n"), u"x y");
    EXPECT_EQ(TrimToLetters(u"(Smith-Jones), "), u"Smith-Jones");
    EXPECT_EQ(TrimToLetters(u" (e1234)."), u"e1234"); // digits are word characters
    // Digits are word characters, so "12" is kept at the front; only the trailing ")" and ", " are
    // removed, and inner characters are never touched.
    EXPECT_EQ(TrimToLetters(u"12 (3M), "), u"12 (3M");
    EXPECT_EQ(TrimToLetters(u"--"), u"");
    // TrimToPrintable strips control characters, tab, DEL and the zero-width space from both ends.
    // TrimDigits strips only digits at the ends, so the inner "3" survives.
    EXPECT_EQ(TrimToPrintable(u"\x01\tabc d\x7f\u200B"), u"abc d");
    EXPECT_EQ(TrimDigits(u"12ab3c45"), u"ab3c");
}

TEST(CodePages, RoundTripTextThatFitsTheCodePage) {
    const struct {
        std::string narrow;
        int codePage;
        std::u16string wide;
    } cases[] = {
        {"Caf\xE9 \x80 \x9F", kCodePage1252, u"Café € Ÿ"},
        {"Caf\xE9", kCodePageSystem, u"Café"},
        // The bytes windows-1252 leaves undefined stand for the control characters of the
        // same value, as on Windows, so no byte string is refused.
        {"\x81\x8D\x8F\x90\x9D", kCodePage1252, u"\u0081\u008D\u008F\u0090\u009D"},
        {"Caf\xC3\xA9 \xF0\x9F\x98\x80", kCodePageUtf8, u"Café \U0001F600"},
        {std::string("a\0b", 3), kCodePageUtf8, std::u16string(u"a\0b", 3)},
        {"", kCodePage1252, u""},
    };
    // Each case converts both ways and must get back the exact bytes. The UTF-8 case with an
    // embedded NUL checks that explicit lengths, not terminators, bound the strings. ASSERT_TRUE
    // returns from the whole test on failure, so a failing case also skips every case after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(test::Utf8(c.wide) + " / " + std::to_string(c.codePage));
        std::u16string wide;
        ASSERT_TRUE(ToWide(c.narrow, c.codePage, wide));
        EXPECT_EQ(wide, c.wide);
        std::string narrow;
        ASSERT_TRUE(ToNarrow(c.wide, c.codePage, narrow));
        EXPECT_EQ(narrow, c.narrow);
    }
}

TEST(CodePages, RefuseWhatTheCodePageCannotHold) {
    // These are a truncated two-byte sequence, a byte that never occurs in UTF-8, an overlong
    // encoding of "/", and an encoded surrogate. The output starts as "stale" so the test can show
    // that a refused conversion clears it.
    for (const std::string& bad : {std::string("\xC3"), std::string("a\xFFz"),
                                   std::string("\xC0\xAF"), std::string("\xED\xA0\x80")}) {
        SCOPED_TRACE(bad);
        std::u16string wide = u"stale";
        EXPECT_FALSE(ToWide(bad, kCodePageUtf8, wide));
        EXPECT_EQ(wide, u"");
    }
    const struct {
        std::u16string text;
        int codePage;
    } unwritable[] = {
        {u"\u0101", kCodePage1252}, // a with macron: no best-fit "a"
        {u"\u20AC \u4E2D", kCodePageSystem},
        {u"x\xD800y", kCodePageUtf8}, // a lone surrogate
        {u"x", 99999},                // no such code page
    };
    for (const auto& c : unwritable) {
        SCOPED_TRACE(test::Utf8(c.text));
        // On failure ToNarrow must also clear its output, and an unknown code page number is
        // refused rather than falling back to a default.
        std::string narrow = "stale";
        EXPECT_FALSE(ToNarrow(c.text, c.codePage, narrow));
        EXPECT_EQ(narrow, "");
    }
}

} // namespace
