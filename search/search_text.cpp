// Bibliant - personal reference manager.
// Counting a query word in the fields of a title.
#include "search/search_text.h"

#include "store/CTitle.h"
#include "store/field_table.h"
#include "styles/text/string_tools.h"

#include <typeinfo>
#include <unicode/uchar.h>

namespace vellox {

char16_t FoldUnit(char16_t c) {
    if (c < 0x80) {
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    }
    const UChar32 folded = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    return folded <= 0xFFFF ? static_cast<char16_t>(folded) : c;
}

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

const std::vector<std::u16string>& FieldNameCache::NamesOf(const CTitle& title) {
    const std::type_index kind(typeid(title));
    auto found = m_names.find(kind);
    if (found == m_names.end()) {
        found = m_names.emplace(kind, title.GetFieldNames(false)).first;
    }
    return found->second;
}

const std::vector<std::u16string_view>& TitleFieldTexts::All() {
    std::vector<std::u16string_view>& views = m_names.m_views;
    if (!m_loaded) {
        const auto& names = m_names.NamesOf(m_title);
        if (m_names.m_joined.size() < names.size()) {
            m_names.m_joined.resize(names.size());
        }
        views.clear();
        for (size_t i = 0; i < names.size(); ++i) {
            views.push_back(m_title.FieldView(names[i], m_names.m_joined[i]));
        }
        m_loaded = true;
    }
    return views;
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
    FieldNameCache names;
    TitleFieldTexts own(title, names);
    TitleFieldTexts& all = texts ? *texts : own;
    long count = 0;
    for (const std::u16string_view fieldText : all.All()) {
        count += CountFolded(fieldText, folded);
    }
    return count;
}

} // namespace vellox
