// Bibliant - personal reference manager.
// The local search run and its report.
#include "search/local_search.h"

#include "platform/messages.h"
#include "search/search_text.h"
#include "store/CTitle.h"
#include "store/TitleMan.h"
#include "store/title_file.h"
#include "styles/formatter.h"
#include "styles/rtf.h"
#include "styles/text/string_tools.h"

namespace vellox {
namespace {

struct CompiledTerm {
    bool negated = false;   // its operator holds NOT
    bool andJoined = false; // its operator holds AND
    std::vector<SearchWord> words;
};

// Only `text` is upper-cased, so `word` must already be upper case. The test is a substring test,
// so an operator such as "AND NOT" holds both.
bool HoldsNoCase(std::u16string_view text, std::u16string_view word) {
    return ToUpper(text).find(word) != std::u16string::npos;
}

// The terms that hold at least one non-empty word, with those words prepared.
std::vector<CompiledTerm> Compile(const SearchTermList& list) {
    std::vector<CompiledTerm> terms;
    for (const SearchTerm& term : list) {
        CompiledTerm compiled;
        // An empty operator counts as OR, and both flags are read from the one operator string.
        const std::u16string op = term.op.empty() ? std::u16string(u"OR") : term.op;
        compiled.negated = HoldsNoCase(op, u"NOT");
        compiled.andJoined = HoldsNoCase(op, u"AND");
        // Whitespace-only words are dropped, and a term left with none is dropped whole, so it
        // joins nothing.
        for (const std::u16string& word : term.words) {
            if (!Trim(word).empty()) {
                compiled.words.push_back(CompileSearchWord(word));
            }
        }
        if (!compiled.words.empty()) {
            terms.push_back(std::move(compiled));
        }
    }
    return terms;
}

bool Evaluate(const std::vector<CompiledTerm>& terms, const CTitle& title, FieldTextBuffers& names,
              long& occurrences) {
    TitleFieldTexts texts(title, names);
    bool value = false;
    occurrences = 0;
    for (size_t t = 0; t < terms.size(); ++t) {
        const CompiledTerm& term = terms[t];
        bool termValue = false;
        long termOccurrences = 0;
        for (size_t w = 0; w < term.words.size(); ++w) {
            const SearchWord& word = term.words[w];
            const long count = word.Count(title, &texts);
            // A word hits when it occurs at least once, inverted for a negated word. Its
            // occurrences are summed only when it is not negated.
            const bool hit = (count >= 1) != word.negated;
            if (!word.negated) {
                termOccurrences += count;
            }
            // Words combine left to right with no precedence. If b is OR-joined and c is not, "a
            // OR b AND c" is evaluated as (a OR b) AND c.
            if (w == 0) {
                termValue = hit;
            } else if (word.orJoined) {
                termValue = termValue || hit;
            } else {
                termValue = termValue && hit;
            }
        }
        // A negated term's occurrences are left out, since they count words the title must not
        // match.
        if (term.negated) {
            termValue = !termValue;
        } else {
            occurrences += termOccurrences;
        }
        // The first term's joiner is ignored, and later terms join the running value left to
        // right. A, then B with "AND NOT", gives A && !B.
        if (t == 0) {
            value = termValue;
        } else if (term.andJoined) {
            value = value && termValue;
        } else {
            value = value || termValue;
        }
    }
    return value;
}

// Backslashes and braces escaped, so that typed text can never open a group or start a
// control word of the report; control characters as \uN? so that each stays one visible
// character (a reader drops raw line ends).
std::u16string EscapeRtfText(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c < 0x20) {
            out += u"\\u" + FromNumber(c) + u"?";
            continue;
        }
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += u'\\';
        }
        out += c;
    }
    return out;
}

bool IsAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsAsciiDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// The end of the group that opens at `open`, skipping escapes; the text size when unclosed.
size_t GroupEnd(std::u16string_view rtf, size_t open) {
    // The brace at `open` raises depth to 1, and the group ends at the brace that brings it back
    // to 0. A backslash skips the next unit, so "\}" never closes.
    int depth = 0;
    for (size_t i = open; i < rtf.size(); ++i) {
        if (rtf[i] == u'\\') {
            ++i;
        } else if (rtf[i] == u'{') {
            ++depth;
        } else if (rtf[i] == u'}' && --depth == 0) {
            return i + 1;
        }
    }
    return rtf.size();
}

bool IsDestinationGroup(std::u16string_view rest) {
    // These groups hold markup or data rather than readable text, so TextMask skips each one
    // whole.
    for (std::u16string_view start :
         {u"{\\*", u"{\\colortbl", u"{\\fonttbl", u"{\\stylesheet", u"{\\info", u"{\\pict"}) {
        if (rest.starts_with(start)) {
            return true;
        }
    }
    return false;
}

// Which code units of `rtf` are text: not part of a control word or symbol, an escape, a
// brace or a destination group.
std::vector<bool> TextMask(std::u16string_view rtf) {
    std::vector<bool> mask(rtf.size(), false);
    size_t i = 0;
    while (i < rtf.size()) {
        const char16_t c = rtf[i];
        if (c == u'{') {
            // A destination group is skipped whole; any other brace is just markup and is not
            // text.
            i = IsDestinationGroup(rtf.substr(i)) ? GroupEnd(rtf, i) : i + 1;
            continue;
        }
        if (c == u'}') {
            ++i;
            continue;
        }
        if (c != u'\\') {
            mask[i++] = true;
            continue;
        }
        if (i + 1 >= rtf.size()) {
            ++i;
            continue;
        }
        const char16_t next = rtf[i + 1];
        if (next == u'\'') {
            // The four units are the backslash, the quote and two hex digits.
            i += 4; // \'hh
            continue;
        }
        if (!IsAsciiLetter(next)) {
            i += 2; // a control symbol or an escaped character
            continue;
        }
        size_t j = i + 1;
        while (j < rtf.size() && IsAsciiLetter(rtf[j])) {
            ++j;
        }
        const bool unicode = j == i + 2 && rtf[i + 1] == u'u';
        bool hasNumber = false;
        if (j < rtf.size() && rtf[j] == u'-') {
            ++j;
        }
        while (j < rtf.size() && IsAsciiDigit(rtf[j])) {
            ++j;
            hasNumber = true;
        }
        // A single space after a control word is its delimiter, not text.
        if (j < rtf.size() && rtf[j] == u' ') {
            ++j;
        }
        if (unicode && hasNumber && j < rtf.size() && rtf[j] != u'\\' && rtf[j] != u'{' &&
            rtf[j] != u'}') {
            ++j; // the fallback character of \uN
        }
        i = j;
    }
    return mask;
}

// Wraps every occurrence of `phrase` that lies wholly in text; true when any was wrapped.
bool WrapOccurrences(std::u16string& rtf, std::u16string_view phrase) {
    // Matching runs on folded copies so that it ignores case. The wrapped text is copied from
    // `rtf` in its own spelling.
    const std::u16string needle = FoldCase(phrase);
    const std::u16string folded = FoldCase(rtf);
    const std::vector<bool> mask = TextMask(rtf);
    std::u16string out;
    size_t copied = 0;
    bool any = false;
    for (size_t at = folded.find(needle); at != std::u16string::npos;) {
        bool inText = true;
        for (size_t k = at; k < at + needle.size(); ++k) {
            inText = inText && mask[k];
        }
        if (!inText) {
            // An occurrence touching markup is skipped and the search resumes one unit later, so
            // an overlapping occurrence in text can still match.
            at = folded.find(needle, at + 1);
            continue;
        }
        out.append(rtf, copied, at - copied);
        // \cf2 switches to colour 2 and \cf0 back to the default. The table defining colour 2 is
        // added by HighlightReference or RunLocalSearch. The search resumes after the wrapped
        // occurrence, so wraps never overlap.
        out += u"\\cf2 ";
        out.append(rtf, at, needle.size());
        out += u"\\cf0 ";
        copied = at + needle.size();
        any = true;
        at = folded.find(needle, copied);
    }
    if (any) {
        out.append(rtf, copied, std::u16string::npos);
        rtf = std::move(out);
    }
    return any;
}

std::u16string CountLine(const SearchReport& report, int words) {
    // With listed 1 the message gets an empty suffix and "es"; with listed 3 it gets "s" and an
    // empty one.
    const std::u16string noun = words < 2 ? text::kCriterion : text::kCriteria;
    const long listed = report.TitlesListed();
    if (listed == 0) {
        return FormatMessage(text::kNoTitlesMatching, {noun});
    }
    if (report.tooMany) {
        return FormatMessage(text::kTooManyTitlesMatch, {noun, FromNumber(kMaxReportTitles)});
    }
    return FormatMessage(text::kTitlesMatch, {FromNumber(listed), listed == 1 ? u"" : u"s",
                                              listed == 1 ? u"es" : u"", noun});
}

// Appends the query header: each word, trimmed, is a link.
void AppendQuery(SearchReport& report, const SearchTermList& list, long& visible) {
    std::u16string& rtf = report.rtf;
    // `visible` counts displayed characters, not RTF code units, so link positions refer to the
    // plain text. Escapes added by EscapeRtfText do not count.
    auto appendText = [&](std::u16string_view text) {
        rtf += EscapeRtfText(text);
        visible += static_cast<long>(text.size());
    };
    bool first = true;
    for (const SearchTerm& term : list) {
        std::vector<std::u16string> words;
        for (const std::u16string& word : term.words) {
            if (std::u16string trimmed = Trim(word); !trimmed.empty()) {
                words.push_back(std::move(trimmed));
            }
        }
        // A term without words (from a parenthesis) shows nothing, not even its joiner.
        if (words.empty()) {
            continue;
        }
        if (!first) {
            // An empty operator is shown as OR, matching how Compile treats it.
            appendText(term.op.empty() ? std::u16string(u" OR ") : u" " + term.op + u" ");
        }
        first = false;
        // A term's words are shown in parentheses, joined by AND. Each link's end is its start
        // plus the word's length.
        if (words.size() > 1) {
            appendText(u"(");
        }
        for (size_t i = 0; i < words.size(); ++i) {
            if (i > 0) {
                appendText(u" AND ");
            }
            report.links.push_back(
                {visible, visible + static_cast<long>(words[i].size()), words[i]});
            appendText(words[i]);
        }
        if (words.size() > 1) {
            appendText(u")");
        }
    }
}

// Colours the occurrences of the query's words in `rtf` (see HighlightReference) without
// adding a colour table; true when anything was coloured.
bool HighlightOccurrences(std::u16string& rtf, const SearchTermList& list) {
    bool any = false;
    for (const SearchTerm& term : list) {
        // Words of a NOT term must not occur, so there is nothing to colour.
        if (HoldsNoCase(term.op, u"NOT")) {
            continue;
        }
        for (const std::u16string& word : term.words) {
            // The word is cut before its first '[' and trimmed before its phrase is split out.
            const std::u16string base = Trim(std::u16string_view(word).substr(0, word.find(u'[')));
            if (base.empty()) {
                continue;
            }
            const WordParts parts = SplitWord(base);
            if (HoldsNoCase(parts.operators, u"NOT") || parts.phrase.empty()) {
                continue;
            }
            // WrapOccurrences comes first so that it runs for every word, even after an earlier
            // word already coloured something.
            any = WrapOccurrences(rtf, parts.phrase) || any;
        }
    }
    return any;
}

// A formatted reference (a whole document) as a group of the report: the same content
// without a document header of its own, which RTF readers expect only at the start of a file.
std::u16string AsReportGroup(std::u16string entry) {
    const std::u16string_view header = kRtfHeader;
    if (entry.size() > header.size() && entry.compare(0, header.size(), header) == 0 &&
        entry.back() == u'}') {
        // Replacing the header with a lone "{" keeps an opening brace for the entry's final '}',
        // so the group stays balanced. Text not shaped like a whole document is left as is.
        entry.replace(0, header.size(), u"{");
    }
    return entry;
}

} // namespace

bool TitleMatches(const SearchTermList& list, const CTitle& title, long* occurrences) {
    // The list is compiled on each call. When no usable words remain there is no match, and
    // *occurrences is left unchanged.
    const std::vector<CompiledTerm> terms = Compile(list);
    if (terms.empty()) {
        return false;
    }
    FieldTextBuffers names;
    long count = 0;
    const bool matches = Evaluate(terms, title, names, count);
    if (occurrences) {
        *occurrences = count;
    }
    return matches;
}

std::u16string HighlightReference(std::u16string_view rtf, const SearchTermList& list) {
    std::u16string out(rtf);
    if (HighlightOccurrences(out, list)) {
        const size_t header = out.find(kRtfHeader);
        // The colour table goes right after the document header, or at the very start when there
        // is none.
        const size_t at =
            header == std::u16string::npos ? 0 : header + std::u16string_view(kRtfHeader).size();
        out.insert(at, kHighlightColourTable);
    }
    return out;
}

SearchReport RunLocalSearch(const SearchTermList& list, const TitleMan& titles, const CStyle* style,
                            const SearchProgress& progress) {
    SearchReport report;
    const int words = WordCount(list);
    // With no words the report stays empty, without even an RTF header.
    if (words == 0) {
        return report;
    }
    std::u16string& rtf = report.rtf;
    long visible = 0;
    bool highlighted = false;
    rtf = kRtfHeader;
    rtf += text::kSearchResultsFor;
    visible += static_cast<long>(std::u16string_view(text::kSearchResultsFor).size());
    rtf += kRtfItalic;
    AppendQuery(report, list, visible);
    rtf += kRtfItalicOff;
    // countLineAt is where the count line goes once titles are counted; wordLinks is where the
    // title links will begin.
    const size_t countLineAt = rtf.size();
    const size_t wordLinks = report.links.size();
    rtf += kRtfLine;
    rtf += kRtfLine;
    // Each kRtfLine counts as one visible character.
    visible += 2;

    const std::vector<CompiledTerm> terms = Compile(list);
    FieldTextBuffers names;
    const int count = titles.GetCount();
    for (int i = 0; i < count; ++i) {
        if (progress) {
            progress(i, count);
        }
        const CTitle* title = titles.GetAt(i);
        long occurrences = 0;
        if (!title || !Evaluate(terms, *title, names, occurrences)) {
            continue;
        }
        // The limit is checked on the next matching title, so tooMany is set only when another
        // match is found after the limit is reached.
        if (report.TitlesListed() == kMaxReportTitles) {
            report.tooMany = true;
            break;
        }
        // Titles in "Deleted Items" can match but are never listed.
        if (StartsWithNoCase(title->Folder(), kDeletedItemsFolder)) {
            continue;
        }
        report.titles.push_back(i);
        report.occurrences.push_back(occurrences);
        const std::u16string link = FormatMessage(text::kReportTitleLink, {FromNumber(i + 1)});
        // The link text shows the 1-based number, while the link stores the index i.
        report.links.push_back({visible, visible + static_cast<long>(link.size()), link, i});
        rtf += kRtfItalic + link + kRtfItalicOff + u" ";
        visible += static_cast<long>(link.size()) + 1;
        if (occurrences > 0) {
            const std::u16string times = FormatMessage(
                text::kReportOccurences, {FromNumber(occurrences), occurrences == 1 ? u"" : u"s"});
            rtf += kRtfItalic + times + kRtfItalicOff;
            visible += static_cast<long>(times.size());
        }
        rtf += kRtfPar;
        visible += 1;
        std::u16string entry = FormatReferenceAt(titles, i, style);
        highlighted = HighlightOccurrences(entry, list) || highlighted;
        entry = AsReportGroup(std::move(entry));
        rtf += entry;
        // Only the entry's plain text is displayed, so `visible` advances by that length.
        visible += static_cast<long>(RtfToPlainText(entry).size());
        rtf += kRtfLine;
        visible += 1;
        rtf += kRtfPard;
    }
    rtf += kRtfEnd;

    const std::u16string countText = CountLine(report, words);
    // The count line is inserted before the colour table, whose insertion point lies earlier in
    // the text and would otherwise move countLineAt.
    rtf.insert(countLineAt, std::u16string(kRtfLine) + kRtfItalic + countText + kRtfItalicOff);
    // One colour table for every highlighted reference, in the document header where readers
    // look for it.
    if (highlighted) {
        rtf.insert(std::u16string_view(kRtfHeader).size(), kHighlightColourTable);
    }
    // The count line adds one line break plus its text before every title link, so those links
    // shift by that much. Query links before countLineAt do not move, nor does anything for the
    // colour table, which is markup only.
    const long shift = 1 + static_cast<long>(countText.size());
    for (size_t k = wordLinks; k < report.links.size(); ++k) {
        report.links[k].start += shift;
        report.links[k].end += shift;
    }
    return report;
}

} // namespace vellox
