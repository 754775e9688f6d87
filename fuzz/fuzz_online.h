// Bibliant - personal reference manager.
// Fuzz input for the readers of fetched answers, handed over as the fetch session does: the
// lines of line mode (each decoded as UTF-8, lines that do not decode skipped), the
// characters of byte mode, or the whole text of chunk mode.
#pragma once

#include "import/MultiTypeTitle.h"
#include "styles/text/string_tools.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace vellox::fuzz {

inline std::string_view AsBytes(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Calls `feed` with each line; stops when it returns false.
template <typename Feed> void ForEachLine(std::string_view bytes, Feed feed) {
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) {
            end = bytes.size();
        }
        std::u16string line;
        if (ToWide(bytes.substr(start, end - start), kCodePageUtf8, line) && !feed(line)) {
            return;
        }
        start = end + 1;
    }
}

inline std::u16string ByteModeText(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        text += static_cast<char16_t>(value > 0x7F ? 0xFF00 + value : value);
    }
    return text;
}

// Chunk mode: UTF-8 when the bytes are UTF-8, else windows-1252.
inline std::u16string ChunkModeText(std::string_view bytes) {
    std::u16string text;
    if (!ToWide(bytes, kCodePageUtf8, text)) {
        ToWide(bytes, kCodePage1252, text);
    }
    return text;
}

// Every delivered record has a title of its kind, whose fields can be read back.
inline bool CheckRecord(MultiTypeTitle& record) {
    const CTitle* title = record.CurrentTitle();
    if (title == nullptr) {
        std::abort();
    }
    for (const std::u16string& name : title->GetFieldNames(false)) {
        (void)title->GetField(name);
    }
    return true;
}

} // namespace vellox::fuzz
