// Bibliant - personal reference manager.
// Fuzz input as UTF-16: two bytes a code unit, little-endian, so that every 16-bit value
// (lone surrogates included) reaches the code under test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vellox::fuzz {

inline std::u16string Utf16Units(const uint8_t* data, size_t size) {
    std::u16string text(size / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    return text;
}

} // namespace vellox::fuzz
