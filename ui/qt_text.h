// Bibliant - personal reference manager.
// Text between the core (UTF-16 std::u16string) and Qt (QString, also UTF-16).
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace vellox::ui {

inline QString ToQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

inline std::u16string FromQString(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<size_t>(text.size()));
}

// A message of the core as rich text for a label: the plain part escaped with its line ends
// kept, and a rich-text (RTF) part, such as a formatted reference, rendered as it would print.
QString MessageHtml(std::u16string_view text);

// A core colour (red in the low byte) and back.
unsigned int ToCoreColour(unsigned int red, unsigned int green, unsigned int blue);

} // namespace vellox::ui
