// Bibliant - personal reference manager.
// The local search run: a query evaluated against every title of the open library, and the
// rich-text report that the main window shows: the query with each word as a link, a count
// line, and for each matching title (at most 50) a "Title N" link, its occurrences and its
// formatted reference with the matched words coloured.
//
// Link positions count visible characters: positions in RtfToPlainText of the report, where
// a \par or \line is one character and control words and groups count nothing.
#pragma once

#include "search/search_term.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vellox {

class CStyle;
class TitleMan;

struct ReportLink {
    long start = 0; // visible characters, end exclusive
    long end = 0;
    std::u16string text;
    int titleIndex = -1; // a "Title N" link: N - 1; a word link: -1
};

struct SearchReport {
    std::u16string rtf;            // empty when the query holds no words
    std::vector<ReportLink> links; // the query's words first, then the titles
    std::vector<int> titles;       // indexes of the listed titles, in report order
    std::vector<long> occurrences; // per listed title
    bool tooMany = false;          // the search stopped at the 51st match
    int TitlesListed() const { return static_cast<int>(titles.size()); }
};

inline constexpr int kMaxReportTitles = 50;

// Called before each title with its index and the number of titles.
using SearchProgress = std::function<void(int index, int count)>;

// Evaluates `list` against every title of `titles` in index order. Terms combine left to
// right: a term whose operator holds AND is joined by AND, any other by OR; a term whose
// operator holds NOT is inverted. Within a term the words combine the same way by their own
// operator words, AND when they have none. Titles in "Deleted Items\" are never listed.
// `style` formats the references (none: empty references).
SearchReport RunLocalSearch(const SearchTermList& list, const TitleMan& titles, const CStyle* style,
                            const SearchProgress& progress = {});

// Whether `title` matches `list`, and its occurrences (the counts of the words that are
// not negated, in terms that are not negated).
bool TitleMatches(const SearchTermList& list, const CTitle& title, long* occurrences = nullptr);

// Colours every occurrence of the query's words (not of negated words or terms) in one
// formatted reference as "\cf2 " + occurrence + "\cf0 ", and when anything was coloured puts
// the colour table after the document header (or at the start). Only text is matched:
// control words, escapes and destination groups are never cut into, so the result stays
// valid rich text.
std::u16string HighlightReference(std::u16string_view rtf, const SearchTermList& list);

inline constexpr char16_t kHighlightColourTable[] =
    u"{\\colortbl;\\red128\\green64\\blue128;\\red0\\green64\\blue192;}";

} // namespace vellox
