// Bibliant - personal reference manager.
// Counting a query word in the fields of a title.
#include "search/search_text.h"

#include "store/CTitle.h"
#include "store/field_table.h"
#include "styles/text/string_tools.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <unicode/uchar.h>

namespace vellox {

char16_t FoldUnit(char16_t c) {
    if (c < 0x80) {
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    }
    const UChar32 folded = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    return folded <= 0xFFFF ? static_cast<char16_t>(folded) : c;
}

namespace {

// The first position from `i` up to `last` that may start a match of a needle whose folded
// first unit `first` is ASCII: a unit equal to `first` or `upperFirst`, or any unit beyond
// ASCII (which the full fold decides); `last` + 1 when none. Four units are looked at a time,
// as most of a library's text starts no match.
size_t NextCandidate(std::u16string_view text, size_t i, size_t last, char16_t first,
                     char16_t upperFirst) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t kOnes = 0x0001000100010001ULL;
        constexpr uint64_t kHighs = 0x8000800080008000ULL;
        constexpr uint64_t kBeyondAscii = 0x7F807F807F807F80ULL;
        const uint64_t firsts = kOnes * first;
        const uint64_t uppers = kOnes * upperFirst;
        for (; i + 4 <= last + 1; i += 4) {
            uint64_t group;
            std::memcpy(&group, text.data() + i, sizeof group);
            const uint64_t a = group ^ firsts;
            const uint64_t b = group ^ uppers;
            // Exact for the lowest flagged lane: a zero lane of a or b, or a unit of 0x80 or
            // more (its bits 7 to 14 added to themselves carry into bit 15, or bit 15 is set).
            const uint64_t flags = ((a - kOnes) & ~a) | ((b - kOnes) & ~b) |
                                   (((group & kBeyondAscii) + kBeyondAscii) | group);
            if ((flags & kHighs) != 0) {
                return i + static_cast<size_t>(std::countr_zero(flags & kHighs)) / 16;
            }
        }
    }
    for (; i <= last; ++i) {
        const char16_t c = text[i];
        if (c >= 0x80 || c == first || c == upperFirst) {
            return i;
        }
    }
    return last + 1;
}

} // namespace

long CountFolded(std::u16string_view text, std::u16string_view foldedNeedle) {
    const size_t m = foldedNeedle.size();
    if (m == 0 || text.size() < m) {
        return 0;
    }
    const char16_t first = foldedNeedle[0];
    // The code units whose fold is `first` when it is an ASCII letter: the letter and its
    // capital. Any other first unit goes through the full fold.
    const bool asciiFirst = first < 0x80;
    const char16_t upperFirst =
        first >= u'a' && first <= u'z' ? static_cast<char16_t>(first - 32) : first;
    long count = 0;
    const size_t last = text.size() - m;
    for (size_t i = 0; i <= last;) {
        if (asciiFirst) {
            i = NextCandidate(text, i, last, first, upperFirst);
            if (i > last) {
                break;
            }
        }
        const char16_t c = text[i];
        const bool startMatches =
            asciiFirst && c < 0x80 ? (c == first || c == upperFirst) : FoldUnit(c) == first;
        if (startMatches) {
            size_t k = 1;
            while (k < m && FoldUnit(text[i + k]) == foldedNeedle[k]) {
                ++k;
            }
            if (k == m) {
                ++count;
                i += m;
                continue;
            }
        }
        ++i;
    }
    return count;
}

const std::vector<std::u16string_view>& TitleFieldTexts::All() {
    if (!m_loaded) {
        m_title.FieldViews(m_names.m_views, m_names.m_joined);
        m_loaded = true;
    }
    return m_names.m_views;
}

SearchWord CompileSearchWord(std::u16string_view word) {
    SearchWord out;
    out.text = Trim(word);
    const WordParts parts = SplitWord(out.text);
    out.operators = parts.operators;
    const std::u16string upper = ToUpper(parts.operators);
    out.negated = upper.find(u"NOT") != std::u16string::npos;
    out.orJoined = upper.find(u"OR") != std::u16string::npos;

    std::u16string_view counted = out.text;
    if (parts.hasTag) {
        if (const SearchField* row = FindSearchField(parts.tag)) {
            counted = counted.substr(0, counted.find(u'['));
            out.field = row->name == field::kAnyField ? nullptr : row;
        }
    }
    // The leading operator words are not counted; an unknown tag stays part of the text.
    const std::u16string rest = Trim(counted);
    size_t at = 0;
    while (true) {
        const size_t space = rest.find(u' ', at);
        if (space == std::u16string::npos ||
            !IsOperatorWord(std::u16string_view(rest).substr(at, space - at))) {
            break;
        }
        at = space;
        while (at < rest.size() && rest[at] == u' ') {
            ++at;
        }
    }
    out.folded = FoldCase(Trim(std::u16string_view(rest).substr(at)));
    return out;
}

long SearchWord::Count(const CTitle& title, TitleFieldTexts* texts) const {
    if (folded.empty()) {
        return 0;
    }
    if (field) {
        std::u16string joined;
        return CountFolded(title.FieldView(field->name, joined), folded);
    }
    FieldTextBuffers names;
    TitleFieldTexts own(title, names);
    TitleFieldTexts& all = texts ? *texts : own;
    long count = 0;
    for (const std::u16string_view fieldText : all.All()) {
        count += CountFolded(fieldText, folded);
    }
    return count;
}

} // namespace vellox
