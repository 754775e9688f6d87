// Bibliant - personal reference manager.
// Internals of the local search shared by the query model and the search run: one word of
// a query prepared for counting, and the field texts of one title read once for all words.
#pragma once

#include "search/search_term.h"

#include <string>
#include <string_view>
#include <vector>

namespace vellox {

// The buffers the field texts of the title being read are kept in, for one search run, so
// that they are allocated once per run rather than once per title. One title at a time is read
// through it.
class FieldTextBuffers {
private:
    friend class TitleFieldTexts;
    std::vector<std::u16string_view> m_views; // the title's field texts
    std::vector<std::u16string> m_joined;     // one per field: where Authors and Editors are joined
};

// The texts of every field of one title (the full field list), read on first use: views of
// the title's own members (see CTitle::FieldViews), valid while the title is unchanged and
// until the next title is read through the same cache.
class TitleFieldTexts {
public:
    TitleFieldTexts(const CTitle& title, FieldTextBuffers& names)
        : m_title(title), m_names(names) {}
    const std::vector<std::u16string_view>& All();

private:
    const CTitle& m_title;
    FieldTextBuffers& m_names;
    bool m_loaded = false;
};

// One word of a query, prepared for counting.
struct SearchWord {
    std::u16string text;      // the word as written in the query (trimmed)
    std::u16string operators; // its own leading operator words (field tag ignored)
    bool negated = false;     // its operators hold NOT
    bool orJoined = false;    // its operators hold OR
    // The field counted in; nullptr for every field ("Any Field", no tag or an unknown tag).
    const SearchField* field = nullptr;
    std::u16string folded; // what is counted, case-folded

    // Occurrences in `title`; `texts` (may be null) shares the field texts between words.
    long Count(const CTitle& title, TitleFieldTexts* texts) const;
};

SearchWord CompileSearchWord(std::u16string_view word);

// Case folding of one code unit, as FoldCase does it.
char16_t FoldUnit(char16_t c);

} // namespace vellox
