// Bibliant - personal reference manager.
// UTF-8 <-> UTF-16 at the edges: file names, the command line, configuration files.
#pragma once

#include <string>
#include <string_view>

namespace vellox {

// Malformed input is replaced by U+FFFD, never rejected.
std::u16string FromUtf8(std::string_view text);
std::string ToUtf8(std::u16string_view text);
// 8-bit text in Windows code page 1252 (what rich-text files and older programs write).
std::u16string FromCodePage1252(std::string_view bytes);

} // namespace vellox
