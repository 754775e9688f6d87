// Bibliant - personal reference manager.
// Internals of the formatter shared by its source files (and reached by its tests): rich-text
// escaping, punctuation tidying, year letters, name forms and the template codes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellox {

class CStyle;
class CTitle;
class TitleMan;

namespace detail {

// A piece of an entry in both outputs: `rich` is already safe to place into rich text.
struct RichPlain {
    std::u16string rich;
    std::u16string plain;
};

// Text placed into rich text: backslashes and braces escaped ("\\", "\{", "\}"), so that a
// field value can never open a group or start a control word.
std::u16string EscapeRtf(std::u16string_view text);

// Tidies the punctuation of a finished rich-text entry: drops spaces and marks that follow
// nothing or an opening bracket, doubled spaces, and the second of two marks ("Smith, . 2001"
// gives "Smith. 2001"); a "," or ";" after a "." stays ("Q. Q., 2001"). Control words pass
// through untouched.
std::u16string TidyPunctuation(std::u16string_view rtf);

// The disambiguation letter for `before` equal titles ahead: "a", "b", ..., "z", then "aa",
// "ab", ... so that the 27th title of a year still gets a letter of its own.
std::u16string YearLetter(int before);

// The letters of a sorted collection, worked out once for every position: titles are
// grouped by (author text, trimmed year), both without regard to case, and each title looks
// up its group with its own extracted year, as the single-title walk does.
class YearLetters {
public:
    explicit YearLetters(const TitleMan& collection);
    // The letter of the title at sorted `position`; empty when no other title shares its
    // authors and year, or the collection does not sort.
    std::u16string LetterAt(int position) const;

private:
    // Per sorted position: the number of equal titles before it, or -1 for no letter.
    std::vector<int> m_before;
};

// The letter of `title` by one walk over the sorted order (for single entries and
// citations). A title not in the order counts every equal title as before it.
std::u16string YearLetterByWalk(const TitleMan& collection, const CTitle& title);

// A stored name in a name form of style field 13 ("White QQ", "Q. Q. White",
// "Q. Q. W_HITE", "WHITE, Q. Q.", anything else: as stored). The plain text of the small-
// capitals form carries no size switches.
RichPlain FormatName(std::u16string_view name, std::u16string_view form);

// An author or editor list under style fields 11 to 16.
RichPlain FormatNameList(const std::vector<std::u16string>& names, const CStyle& style);

// What one template code needs to know.
struct CodeContext {
    const CTitle& title;
    const CStyle& style;
    int number = 0;
    // The year letter, asked for only when a year is printed.
    std::function<std::u16string()> yearLetter;
    std::optional<std::u16string> letter; // cached answer
};

// Expands `code`; false when the word is not a code (it is then literal text). An empty
// value means the code has nothing to print.
bool ExpandCode(std::u16string_view code, CodeContext& context, RichPlain& value);

} // namespace detail
} // namespace vellox
