// Bibliant - personal reference manager.
// The preview pane.
#include "ui/preview_pane.h"

#include "ui/qt_text.h"
#include "ui/rich_text_document.h"

#include <QTextCursor>
#include <algorithm>

namespace vellox::ui {

// Red is taken from the low byte and blue from the third: 0x0000FF gives (255, 0, 0) and 0xFF0000
// gives (0, 0, 255). The top byte is ignored and alpha stays opaque.
QColor FromCoreColour(std::uint32_t colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>(colour >> 8 & 0xFF),
                  static_cast<int>(colour >> 16 & 0xFF));
}

PreviewPane::PreviewPane(QWidget* parent) : QTextBrowser(parent) {
    setObjectName(QStringLiteral("Preview"));
    setAccessibleName(tr("Preview"));
    setOpenLinks(false);
    setAutoFillBackground(true);
    // Goes through the same path as every later preview, so the palette and the empty document are
    // set up from the start.
    ShowPreview({});
}

void PreviewPane::ShowPreview(const CVELLOXDlg::Preview& preview) {
    const QColor background = FromCoreColour(preview.background);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, background);
    // Records may carry any colour: the text stays readable on dark ones.
    colours.setColor(QPalette::Text, background.lightnessF() < 0.45 ? Qt::white : Qt::black);
    setPalette(colours);

    clear();
    QTextCursor cursor(document());
    const std::u16string_view text = preview.text;
    // The clamp keeps substr inside the text. An entryLength past the end makes the whole text the
    // entry and leaves the plain tail empty.
    const std::size_t entryLength = std::min(preview.entryLength, text.size());
    // When RTF is present it stands in for the first entryLength characters, and their plain form
    // is skipped.
    if (!preview.entryRtf.empty()) {
        InsertRtf(cursor, preview.entryRtf);
    } else {
        cursor.insertText(ToQString(text.substr(0, entryLength)));
    }
    // The empty format keeps the tail from taking bold, size or colour left at the cursor by the
    // rich entry.
    cursor.insertText(ToQString(text.substr(entryLength)), QTextCharFormat());
    moveCursor(QTextCursor::Start);
}

QColor PreviewPane::Background() const {
    return palette().color(QPalette::Base);
}

} // namespace vellox::ui
