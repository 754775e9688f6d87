// Bibliant - personal reference manager.
// Fuzz target: title case and the other text tools that rewrite whole texts. The input is
// read as UTF-16 code units (two bytes each, little-endian); the first unit, when there is
// one, also gives the limit for truncation.
#include "fuzz/fuzz_input.h"
#include "styles/text/string_tools.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The technical-words list grows with every acronym; reset it as a library change would.
    static unsigned runs = 0;
    if (++runs % 1000 == 0) {
        vellox::ResetTechnicalWords();
    }
    const std::u16string text = vellox::fuzz::Utf16Units(data, size);
    const int limit = text.empty() ? 0 : static_cast<int16_t>(text[0]);

    const std::u16string title = vellox::MakeTitleCase(text);
    if (title.size() != text.size()) {
        __builtin_trap(); // title case never changes the length
    }
    vellox::ConvertCase(text, 1);
    vellox::ConvertCase(text, 0);
    const std::u16string flat = vellox::FlattenRtf(text);
    const std::u16string collapsed = vellox::CollapseSpaces(text);
    const bool rich = text.find(vellox::kRtfHeader) != std::u16string::npos;
    if (collapsed.size() > text.size() ||
        (!rich && collapsed.find(u"  ") != std::u16string::npos)) {
        __builtin_trap(); // without the rich-text header no double space is left
    }
    vellox::DecodeEntitiesFull(text);
    vellox::DecodeEntities(text);
    vellox::ExtractYear(text);
    vellox::TruncateAtWord(text, limit);
    vellox::ShortenWithEllipsis(text, limit);
    std::u16string document = flat;
    vellox::AppendTextToRtf(document, text);
    return 0;
}
