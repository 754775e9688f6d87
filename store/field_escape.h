// Bibliant - personal reference manager.
// Escaping of field values so that any value fits on one line and can be part of a file name.
// Used for title file lines and names, record texts, library folder names and the file names
// of the default style.
#pragma once

#include <string>
#include <string_view>

namespace vellox {

// Writes "@" as "@@", and every non-printable character and each of  " * / : < > ? \ |  as
// "@" followed by its code in four upper-case hexadecimal digits (a line feed becomes
// "@000A"). Word characters and every other printable character are kept. The result never
// holds a line feed or a carriage return.
std::u16string EscapeFieldText(std::u16string_view text);

// Reverses EscapeFieldText, left to right: "@@" gives "@"; an "@" whose next character is a
// hexadecimal digit gives the character whose code is the run of hexadecimal digits (at most
// four) after it, and the five characters starting at the "@" are consumed, whatever they
// are; any other character, a lone "@" at the end included, is kept. Escaped text always has
// exactly four digits after "@", so UnescapeFieldText(EscapeFieldText(x)) == x for every x;
// the five-character rule only matters for text that was not written by EscapeFieldText, and
// is kept so that such text reads as it always has.
std::u16string UnescapeFieldText(std::u16string_view text);

} // namespace vellox
