// Bibliant - personal reference manager.
// Internal to the name tools: the words of a person's name that are neither surname nor
// initials (generational suffixes) and the particles that belong to a surname.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellox::detail {

// The stored spelling of a generational suffix ("jr" and "Jr." give "Jr.", "iii" gives "III",
// "3RD" gives "3rd"); nothing when the word is not one. A trailing full stop is ignored.
std::optional<std::u16string> GenerationalSuffix(std::u16string_view word);

// A surname particle ("de", "van", "von", "der" ...), compared without regard to case.
bool IsSurnameParticle(std::u16string_view word);

// Where one word of a name lies.
struct NameWord {
    std::size_t start;
    std::size_t length;
};

// The generational suffix of a name and the name without it. "Smith JA Jr", "Smith, J. A.,
// Jr.", "Smith Jr, John" and "John Smith III" have one; the first word of a name and the
// first word after its comma never are one ("Smith, II" is a person with the initials I. I.),
// nor is any word of a name of fewer than three words.
struct SplitSuffix {
    std::u16string rest;
    std::u16string suffix;
};
std::optional<SplitSuffix> TakeGenerationalSuffix(std::u16string_view name);

} // namespace vellox::detail
