// Bibliant - personal reference manager.
// Person names: the canonical form "Surname, A. B.", author lists and citation surnames.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vellox {

// One person's name to its canonical form. False (and an empty result) when the name has no
// surname or no initial that can be told apart.
bool StandardiseName(std::u16string_view name, std::u16string& result);

// A free-text list of authors ("Smith J, Jones AB and Brown C", "Smith, J.; Jones, A. B.")
// to canonical names. `reverseOrder` says that names without a comma are written surname
// first ("Smith John"): their first word is moved to the end before the name is read.
// False with `error` filled when no name could be understood; an empty text gives an empty
// list and true.
bool StandardiseAuthorList(std::u16string_view text, bool reverseOrder,
                           std::vector<std::u16string>& names, std::u16string& error);

// Surname words of a stored canonical name: "Smith, J. A." gives "Smith".
std::u16string CitationSurname(std::u16string_view name);

// Thrown by UNSTAN2White when the name cannot be standardised.
class UnstanError : public std::runtime_error {
public:
    UnstanError() : std::runtime_error("ERROR in UNSTAN2White") {}
};

// A name as typed to its surname form; throws UnstanError when it cannot be understood.
std::u16string UNSTAN2White(std::u16string_view name);

} // namespace vellox
