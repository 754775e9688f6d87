// Bibliant - personal reference manager.
// Runs to insert into a .docx main document: plain text and rich text as pieces, and fonts.
#pragma once

#include "addin/docx_model.h"

#include <string>
#include <string_view>
#include <vector>

namespace vellox::docx {

// Sets the font name (w:rFonts) and size (w:sz, w:szCs in half-points) of a w:rPr; an empty
// name or a size of 0 is left as it is.
void ApplyFont(pugi::xml_node rPr, const WordFont& font);
// Plain text: "\r", "\n" or "\r\n" end a paragraph, "\t" is a tab, "\v" a line break.
std::vector<Piece> PlainPieces(std::u16string_view text, const std::string& runProperties);
// Rich text parsed by ParseRtf: each run gets the base properties with the run's bold,
// italic, underline, superscript, colour, font and size; paragraphs are separated by
// paragraph marks (none after the last).
std::vector<Piece> RichPieces(std::u16string_view rtf, const std::string& baseProperties);

} // namespace vellox::docx
