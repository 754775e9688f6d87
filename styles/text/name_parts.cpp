// Bibliant - personal reference manager.
// Generational suffixes and surname particles.
#include "styles/text/name_parts.h"

#include "styles/text/string_tools.h"

#include <algorithm>
#include <vector>

namespace vellox::detail {

namespace {

// Recognises generational suffixes and surname particles by case-insensitive table lookup, and
// cuts a suffix word out of a whole name. TakeGenerationalSuffix splits the name into words with
// WordsOf, then checks each word after the first, in order. It passes over words outside two to
// four characters and the first word after the first comma. It asks GenerationalSuffix about each
// remaining word, and the first match is removed from the text and returned in its stored
// spelling.
bool IsNameBreak(char16_t c) {
    return c == u' ' || c == u',' || c == u'.' || c == u'\n' || c == u'\r' || c == u'\t';
}

// Each word is an offset and length into name, and runs of break characters give no empty words:
// "Smith, J." gives {0,5} and {7,1}.
std::vector<NameWord> WordsOf(std::u16string_view name) {
    std::vector<NameWord> words;
    for (std::size_t i = 0; i < name.size();) {
        if (IsNameBreak(name[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < name.size() && !IsNameBreak(name[i])) {
            ++i;
        }
        words.push_back({start, i - start});
    }
    return words;
}

} // namespace

std::optional<std::u16string> GenerationalSuffix(std::u16string_view word) {
    // Every trailing full stop goes, so "Jr." and "Jr.." are both looked up as "Jr".
    while (!word.empty() && word.back() == u'.') {
        word.remove_suffix(1);
    }
    static constexpr struct {
        std::u16string_view written, stored;
    } kSuffixes[] = {
        {u"jr", u"Jr."}, {u"sr", u"Sr."},  {u"ii", u"II"},   {u"iii", u"III"},
        {u"iv", u"IV"},  {u"2nd", u"2nd"}, {u"3rd", u"3rd"}, {u"4th", u"4th"},
    };
    for (const auto& suffix : kSuffixes) {
        if (EqualsNoCase(word, suffix.written)) {
            return std::u16string(suffix.stored);
        }
    }
    return std::nullopt;
}

bool IsSurnameParticle(std::u16string_view word) {
    static constexpr std::u16string_view kParticles[] = {
        u"de",  u"di",  u"da",  u"del", u"della", u"der", u"den", u"des", u"du", u"dos", u"das",
        u"van", u"von", u"ten", u"ter", u"la",    u"le",  u"zu",  u"of",  u"MC", u"Mac"};
    return std::any_of(std::begin(kParticles), std::end(kParticles),
                       [&](std::u16string_view p) { return EqualsNoCase(word, p); });
}

std::optional<SplitSuffix> TakeGenerationalSuffix(std::u16string_view name) {
    const std::vector<NameWord> words = WordsOf(name);
    if (words.size() < 3) {
        return std::nullopt;
    }
    // Only the first comma counts: a word is passed over when that comma lies between it and the
    // word before it.
    const std::size_t comma = name.find(u',');
    for (std::size_t k = 1; k < words.size(); ++k) {
        if (words[k].length < 2 || words[k].length > 4) {
            continue; // "Jr", "III", "3rd." and the like only
        }
        const bool firstAfterComma = comma != std::u16string_view::npos && words[k].start > comma &&
                                     words[k - 1].start < comma;
        if (firstAfterComma) {
            continue;
        }
        std::optional<std::u16string> suffix =
            GenerationalSuffix(name.substr(words[k].start, words[k].length));
        if (!suffix) {
            continue;
        }
        // The separators on both sides stay in rest: "John Smith III" gives "John Smith " and
        // "III".
        std::u16string rest(name.substr(0, words[k].start));
        rest += name.substr(words[k].start + words[k].length);
        return SplitSuffix{std::move(rest), std::move(*suffix)};
    }
    return std::nullopt;
}

} // namespace vellox::detail
