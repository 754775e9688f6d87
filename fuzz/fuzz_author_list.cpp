// Bibliant - personal reference manager.
// Fuzz target: author lists and single names. The input is read as UTF-16 code units (two
// bytes each, little-endian) so that every 16-bit value, lone surrogates included, reaches
// the parsers.
#include "fuzz/fuzz_input.h"
#include "styles/text/stan_tools.h"
#include "styles/text/string_tools.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Title casing learns words into a process-wide list; a library change resets it, and so
    // does this target now and then, so the list cannot grow for the whole run.
    static unsigned runs = 0;
    if (++runs % 1000 == 0) {
        vellox::ResetTechnicalWords();
    }
    const std::u16string text = vellox::fuzz::Utf16Units(data, size);
    for (bool reverseOrder : {false, true}) {
        std::vector<std::u16string> names;
        std::u16string error;
        if (vellox::StandardiseAuthorList(text, reverseOrder, names, error)) {
            for (const std::u16string& name : names) {
                std::u16string again;
                vellox::StandardiseName(name, again);
                vellox::CitationSurname(name);
            }
        }
    }
    for (const std::u16string& piece : vellox::SplitAny(text, u",;\n")) {
        std::u16string name;
        if (vellox::StandardiseName(piece, name)) {
            vellox::CitationSurname(name);
        }
        vellox::CitationSurname(piece);
        try {
            vellox::UNSTAN2White(piece);
        } catch (const vellox::UnstanError&) {
        }
    }
    return 0;
}
