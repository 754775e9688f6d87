// Bibliant - personal reference manager.
// Internal to the title records: the normalisation rules that turn a value typed, imported or
// found online into the stored form of a field, and the small tables the kinds are built
// from. Not for use outside store/.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellox::detail {

// ---- Field tables of the kinds --------------------------------------------------------------

// One entry of a kind's field list; `fullOnly` entries are left out of the short list.
struct ListEntry {
    const char16_t* name;
    bool fullOnly;
};

std::vector<std::u16string> SelectFields(std::span<const ListEntry> entries, bool shortList);

// A kind's own text member and its field name.
template <class Kind> struct FieldSlot {
    std::u16string_view name; // measured when compiled, not at each lookup
    std::u16string Kind::*member;
};

template <class Kind, std::size_t N>
const std::u16string* SlotAt(const Kind& self, const FieldSlot<Kind> (&slots)[N], std::size_t index,
                             std::u16string_view* name) {
    if (index >= N) {
        return nullptr;
    }
    if (name) {
        *name = slots[index].name;
    }
    return &(self.*(slots[index].member));
}

// ---- Normalisation ---------------------------------------------------------------------------

// The single-line form: rich-text line breaks and line feeds become spaces, runs of spaces
// become one, white space is trimmed from both ends.
std::u16string SingleLine(std::u16string_view text);

// Sets `field` to the single-line form of `value`, or with `append` to the single-line form of
// the old value, a space and `value`.
void AssignSingleLine(std::u16string& field, std::u16string_view value, bool append);

// The decimal text of a number, without leading zeros.
std::u16string NumberText(long long number);

// The first run of decimal digits whose value is greater than 31 and less than 2999, written
// without leading zeros; false when there is none.
bool ParseYear(std::u16string_view text, std::u16string& year);

// A citation such as "Br J Surg 1995; 82(3): 345-51" (already in title case) taken apart.
struct JournalParts {
    std::u16string name;
    std::optional<std::u16string> volume;
    std::optional<std::u16string> issue;
    std::optional<std::u16string> year;
    std::optional<std::u16string> pages; // raw page text, still to be normalised
};
JournalParts ParseJournal(std::u16string_view text);

// A page range in stored form: each part without non-word ends, a short later part completed
// from the part before it ("345-51" gives "345-351"); false when no part remains.
bool NormalisePages(std::u16string_view text, std::u16string& pages);

struct EditionParts {
    std::optional<std::u16string> edition;
    std::optional<std::u16string> pageCount;
};
// A catalogue edition statement such as "2nd ed., xii, 345 p. ; 24 cm".
EditionParts ParseEdition(std::u16string_view text);

struct PublisherParts {
    std::optional<std::u16string> city;
    std::optional<std::u16string> publisher; // from the "City: Publisher" form only
    std::optional<std::u16string> year;
    std::u16string remaining; // the value without the years taken out of it
};
// An imprint such as "New York: Springer-Verlag, 1998".
PublisherParts ParsePublisher(std::u16string_view text);

struct DegreeParts {
    std::optional<std::u16string> degree;
    std::optional<std::u16string> year;
};
// A degree statement such as "PhD Thesis 1999".
DegreeParts ParseDegree(std::u16string_view text);

} // namespace vellox::detail
