// Bibliant - personal reference manager.
// Minimal PDF files with known text for the tests of the PDF import.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vellox::test {

// A valid one-page PDF (A4, Helvetica 10 pt) showing `lines` one below the other from the top
// of the page; about 65 lines fit. The lines should be printable ASCII: other bytes are
// shown in the font's standard encoding. Parentheses and backslashes are escaped.
std::string MinimalPdf(const std::vector<std::string>& lines);
// Writes MinimalPdf(lines) to `path`.
void WriteMinimalPdf(const std::filesystem::path& path, const std::vector<std::string>& lines);

} // namespace vellox::test
