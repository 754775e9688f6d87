// Bibliant - personal reference manager.
// Text tools over UTF-16 text: character classes, title case, years, truncation,
// entity decoding, rich-text flattening, prefix tests and code-page conversion.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vellox {

// ---- Character classes ---------------------------------------------------------------------

namespace detail {
// The parts of the tests below past ASCII (tables of ICU).
bool IsNameLetterBeyondAscii(char16_t c);
char16_t FoldCaseBeyondAscii(char16_t c);
char16_t ToLowerBeyondAscii(char16_t c);
char16_t ToUpperBeyondAscii(char16_t c);
bool EqualsNoCaseSameSize(std::u16string_view a, std::u16string_view b);
} // namespace detail

// A letter by the Unicode alphabetic test, or one of the Latin-1/Windows-1252 letters and
// symbols that names may hold (ƒ Š Œ Ž ™ š œ ž Ÿ © ª ® µ and À..ÿ without ÷). Inline, as
// these tests run for every character of every title a library loads.
inline bool IsNameLetter(char16_t c) {
    if (c < 0x80) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    }
    return detail::IsNameLetterBeyondAscii(c);
}
// Only the ASCII digits: "1990s" and page ranges are read with this test, and other
// scripts' digits are not numbers there.
inline bool IsDecimalDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
// A name letter or a decimal digit.
inline bool IsWordChar(char16_t c) {
    return IsNameLetter(c) || IsDecimalDigit(c);
}
// One of ! , . : ; ? and the inverted question mark.
bool IsPunctuationMark(char16_t c);
// ( [ { <
bool IsOpeningBracket(char16_t c);
// The closing partner of an opening bracket; 0 for any other character.
char16_t MatchingBracket(char16_t opening);
// The opening partner of a closing bracket ) ] } >; 0 for any other character.
char16_t OpeningBracketFor(char16_t closing);
// Not a control character (the printable test of the C library).
bool IsPrintable(char16_t c);
// At least one name letter and no lower-case (upper-case) one; other characters are ignored.
bool IsUpperCaseWord(std::u16string_view text);
bool IsLowerCaseWord(std::u16string_view text);

// ---- Case and whitespace ------------------------------------------------------------------

// Simple one-to-one case mapping, so lengths never change.
std::u16string ToLower(std::u16string_view text);
std::u16string ToUpper(std::u16string_view text);
inline char16_t ToLowerChar(char16_t c) {
    if (c < 0x80) {
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    }
    return detail::ToLowerBeyondAscii(c);
}
inline char16_t ToUpperChar(char16_t c) {
    if (c < 0x80) {
        return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
    }
    return detail::ToUpperBeyondAscii(c);
}
inline bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && detail::EqualsNoCaseSameSize(a, b);
}
// Simple case folding per code unit (keeps positions): the key for comparisons without
// regard to case.
std::u16string FoldCase(std::u16string_view text);
// The folding of one code unit, as FoldCase does it.
inline char16_t FoldCaseChar(char16_t c) {
    if (c < 0x80) { // field names, keywords and most text: no table lookup
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    }
    return detail::FoldCaseBeyondAscii(c);
}
bool IsSpaceChar(char16_t c);
// Removes white space (space, tab, line feed, carriage return, vertical tab, form feed and
// the other Unicode white space) from both ends.
std::u16string Trim(std::u16string_view text);
std::u16string TrimLeft(std::u16string_view text);
std::u16string TrimRight(std::u16string_view text);
// Every occurrence of `from` replaced by `to`, left to right; returns the count.
int ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to);
// Splits at any of `separators`, dropping empty pieces.
std::vector<std::u16string> SplitAny(std::u16string_view text, std::u16string_view separators);

// ---- Title case ---------------------------------------------------------------------------

// Mode 1 (sentence mode) returns the text unchanged; any other mode is title case.
std::u16string ConvertCase(std::u16string_view text, int mode);
// Title case that keeps acronyms and words of the technical-words list, and learns new
// acronyms and mixed-case words into that list. Safe to call from several threads.
std::u16string MakeTitleCase(std::u16string_view text);
// Capitalises one word in place; `wholeText` tells whether the whole text is in capitals.
void CapitaliseWord(std::u16string& word, std::u16string_view wholeText);
// MakeTitleCase word by word, for callers that need the title-case spelling of few of the
// words of many texts (the hot terms of a whole library). Told each word of a text in order,
// as MakeTitleCase delimits them.
class TitleCaseWords {
public:
    virtual ~TitleCaseWords() = default;
    // Asked for each word without capital letters (one title-casing learns nothing from):
    // whether its spelling is wanted.
    virtual bool WantsSpelling(std::u16string_view word) = 0;
    // Each word in order, with its spelling in MakeTitleCase(text) when it was wanted or the
    // word has a capital letter, else null.
    virtual void Word(std::u16string_view word, const std::u16string* spelling) = 0;
};
// Tells `words` the words of `text`. Every word with a capital letter is converted, so the
// technical-words list learns what MakeTitleCase(text) would teach it; the spelling of a word
// is worked out at its place in the text, as MakeTitleCase does.
void VisitTitleCaseWords(std::u16string_view text, TitleCaseWords& words);
// Whether every word of the technical-words list is ASCII, so that no word of an ASCII text
// can be spelled with other characters by title-casing.
bool TechnicalWordsAreAscii();
// Empties the technical-words list and puts back the 23 initial words.
void ResetTechnicalWords();
// A copy of the technical-words list, in order.
std::vector<std::u16string> TechnicalWords();

// ---- Years, numbers, truncation -----------------------------------------------------------

std::u16string ExtractYear(std::u16string_view text);
// "st", "nd", "rd" or "th".
std::u16string OrdinalSuffix(long long number);
std::u16string TruncateAtWord(std::u16string_view text, int limit);
std::u16string ShortenWithEllipsis(std::u16string_view text, int limit);

// ---- Entities, words, rich text -----------------------------------------------------------

// &apos; &quot; &amp; decoded, &#xD; removed.
std::u16string DecodeEntities(std::u16string_view text);
// &amp; &lt; &gt; &deg; &quot; (lower and upper case) and &#39;.
std::u16string DecodeEntitiesFull(std::u16string_view text);
int ReplaceWholeWord(std::u16string& text, std::u16string_view word,
                     std::u16string_view replacement, bool wholeWord, bool ignoreCase);
std::u16string FlattenRtf(std::u16string_view text);
std::u16string CollapseSpaces(std::u16string_view text);
void AppendTextToRtf(std::u16string& document, std::u16string_view text);

// Rich-text constants shared by everything that writes rich text.
inline constexpr char16_t kRtfHeader[] = u"{\\rtf1\\ansi\\ansicpg1252 ";
inline constexpr char16_t kRtfEnd[] = u"}";
inline constexpr char16_t kRtfPar[] = u"\\par ";
inline constexpr char16_t kRtfPard[] = u"\\pard ";
inline constexpr char16_t kRtfLine[] = u"\\line ";
inline constexpr char16_t kRtfCentre[] = u"\\qc ";
inline constexpr char16_t kRtfLeft[] = u"\\ql ";
inline constexpr char16_t kRtfRight[] = u"\\qr ";
inline constexpr char16_t kRtfJustify[] = u"\\qj ";
inline constexpr char16_t kRtfTab[] = u"\\tab ";
inline constexpr char16_t kRtfItalic[] = u"\\i ";
inline constexpr char16_t kRtfItalicOff[] = u"\\i0 ";
inline constexpr char16_t kRtfBold[] = u"\\b ";
inline constexpr char16_t kRtfBoldOff[] = u"\\b0 ";
inline constexpr char16_t kRtfUnderline[] = u"\\ul ";
inline constexpr char16_t kRtfWaveUnderline[] = u"\\ulwave ";
inline constexpr char16_t kRtfUnderlineOff[] = u"\\ulnone ";

// ---- Prefix tests and trimming ------------------------------------------------------------

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix);
bool StartsWith(std::u16string_view text, std::u16string_view prefix);
bool EndsWithNoCase(std::u16string_view text, std::u16string_view suffix);
bool StartsWithChar(std::u16string_view text, char16_t c);
// Without leading and trailing non-word characters (anything but name letters and digits:
// "(e1234)." gives "e1234"), non-printable characters, or decimal digits.
std::u16string TrimToLetters(std::u16string_view text);
std::u16string TrimToPrintable(std::u16string_view text);
std::u16string TrimDigits(std::u16string_view text);

// ---- Code pages ---------------------------------------------------------------------------

inline constexpr int kCodePageSystem = 0; // windows-1252 stands for the system code page
inline constexpr int kCodePage1252 = 1252;
inline constexpr int kCodePageUtf8 = 65001;

// 8-bit text of `codePage` to UTF-16; false when the text is not valid in that code page.
bool ToWide(std::string_view text, int codePage, std::u16string& result);
// UTF-16 to 8-bit text of `codePage`; false when a character cannot be written in it or the
// UTF-16 text is malformed.
bool ToNarrow(std::u16string_view text, int codePage, std::string& result);

} // namespace vellox
