// Bibliant - personal reference manager.
// Text conversions for the views.
#include "ui/qt_text.h"

#include "styles/rtf.h"

namespace vellox::ui {

QString MessageHtml(std::u16string_view text) {
    const size_t rich = text.find(u"{\\rtf");
    QString plain = ToQString(text.substr(0, rich)).toHtmlEscaped();
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(u'\r', u'\n');
    // Trailing line ends before a rendered reference would only add empty lines.
    if (rich != std::u16string_view::npos) {
        while (plain.endsWith(u'\n')) {
            plain.chop(1);
        }
    }
    plain.replace(u'\n', QStringLiteral("<br>"));
    QString html = QStringLiteral("<html><body>") + plain;
    if (rich != std::u16string_view::npos) {
        html += ToQString(RtfToHtml(text.substr(rich)));
    }
    return html + QStringLiteral("</body></html>");
}

unsigned int ToCoreColour(unsigned int red, unsigned int green, unsigned int blue) {
    return (red & 0xFF) | (green & 0xFF) << 8 | (blue & 0xFF) << 16;
}

} // namespace vellox::ui
