// Bibliant - personal reference manager.
// The citation and bibliography formatter: reference-list entries driven by a style's
// per-type template, the reference list of a collection, and in-text citations (author-date
// or numbered). Output is rich text built from the fixed control words of string_tools.h;
// references also come as a parallel plain text. Runs on the thread that owns the collection.
#pragma once

#include <span>
#include <string>

namespace vellox {

class CStyle;
class CTitle;
class TitleMan;

// The parameters of one form of in-text citation (parenthetical or narrative).
struct CitationFormat {
    char16_t open = u'('; // around a citation group, or around a year when narrative
    char16_t close = u')';
    std::u16string separator;     // between the citations of a group
    std::u16string lastSeparator; // before the last citation of a group
    bool commaBeforeYear = false;
    int etAlFrom = 0; // names at or above which the list is cut; 0 = never
    int etAlKeep = 0; // names kept when cut
    std::u16string etAlText;
    int repeatEtAlFrom = 0; // the same for a title cited in an earlier field; 0 = never
    int repeatEtAlKeep = 0;
    std::u16string twoNameJoiner;
    std::u16string lastNameJoiner;
    std::u16string noAuthorText; // kShortTitleRule: the title stands for the authors
    std::u16string noDateText;
    bool numbered = false; // the citation number instead of the year
};

// The noAuthorText that asks for the (shortened) title in place of the authors.
inline constexpr char16_t kShortTitleRule[] = u"S_TITLEL30IG30Q";

// The parameter set of the style (by its name: "APA", "Harvard", any other) for the
// parenthetical form, or the narrative form when `narrative` is set.
CitationFormat GetCitationFormat(const CStyle& style, bool narrative);

// One reference-list entry: the rich text, ending in "\par ", and (when asked for) the
// plain text, ending in a line feed. `number` is what the NUM code prints. `warning` is
// emptied, then set when the style has no template of its own for the title's type.
// A missing title or style gives empty texts; a blank title gives "BLANK TITLE".
// The year's disambiguation letter is found by a walk over the collection's sorted order.
std::u16string FormatReference(const TitleMan& collection, const CTitle* title, int number,
                               const CStyle* style, std::u16string* plainText = nullptr,
                               std::u16string* warning = nullptr);

// FormatReference of the title at `index` with number index + 1; empty texts for an empty
// slot or an index outside the collection.
std::u16string FormatReferenceAt(const TitleMan& collection, int index, const CStyle* style,
                                 std::u16string* plainText = nullptr,
                                 std::u16string* warning = nullptr);

// The whole reference list as one rich-text document: every title in sorted order (in
// index order when the collection does not sort), numbered by its place, then "\par " and
// the document end. `isEmpty` (when given) tells whether every entry came out empty.
// A missing style gives a list without entries. O(n log n) in the number of titles: the
// year letters are worked out once for the whole list.
std::u16string FormatReferenceList(const TitleMan& collection, const CStyle* style,
                                   bool* isEmpty = nullptr);

// One in-text citation group as a rich-text document. `cited` are the indexes of the titles
// cited in this field; `earlier` the indexes cited in earlier fields of the document (for
// the shortened repeat form); `narrative` asks for the inline form ("Smith (2001)").
// Indexes of missing titles are left out. A missing style gives an empty text.
std::u16string FormatCitation(const TitleMan& collection, std::span<const int> cited,
                              std::span<const int> earlier, bool narrative, const CStyle* style);

} // namespace vellox
