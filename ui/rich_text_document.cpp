// Bibliant - personal reference manager.
// Rich text into a Qt text document.
#include "ui/rich_text_document.h"

#include "styles/rtf.h"
#include "ui/qt_text.h"

#include <QColor>
#include <QFont>
#include <QTextBlockFormat>
#include <QTextCursor>

namespace vellox::ui {
namespace {

// The format starts from `base`, and the flags only add to it: an unset bold or italic keeps what
// base has.
QTextCharFormat CharFormat(const RtfFormat& format, const QTextCharFormat& base) {
    QTextCharFormat out = base;
    if (format.bold) {
        out.setFontWeight(QFont::Bold);
    }
    if (format.italic) {
        out.setFontItalic(true);
    }
    if (format.underline == RtfUnderline::Single) {
        out.setFontUnderline(true);
    } else if (format.underline == RtfUnderline::Wave) {
        out.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    }
    if (format.superscript) {
        out.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    }
    if (format.fontSize > 0) {
        // Sizes are in half-points, so 24 gives 12 points. Zero keeps the size of base.
        out.setFontPointSize(format.fontSize / 2.0);
    }
    if (format.colour) {
        // With no colour given, the foreground of base stays.
        out.setForeground(QColor(format.colour->red, format.colour->green, format.colour->blue));
    }
    return out;
}

Qt::Alignment AlignmentOf(RtfAlignment alignment) {
    switch (alignment) {
    case RtfAlignment::Centre:
        return Qt::AlignHCenter;
    case RtfAlignment::Right:
        return Qt::AlignRight;
    case RtfAlignment::Justify:
        return Qt::AlignJustify;
    case RtfAlignment::Left:
        break;
    }
    // Left, and any value not listed above, gives left alignment.
    return Qt::AlignLeft;
}

} // namespace

void InsertRtf(QTextCursor& cursor, const RtfDocument& document, const QTextCharFormat& base) {
    for (const RtfParagraph& paragraph : document.paragraphs) {
        // The alignment is set on the current block before its runs, so the paragraph's text lands
        // in a block with that alignment.
        QTextBlockFormat block = cursor.blockFormat();
        block.setAlignment(AlignmentOf(paragraph.alignment));
        cursor.setBlockFormat(block);
        for (const RtfRun& run : paragraph.runs) {
            if (run.lineBreak) {
                // A line separator breaks the line inside the block, so the lines keep one
                // paragraph and its alignment.
                cursor.insertText(QString(QChar::LineSeparator), base);
            } else {
                cursor.insertText(ToQString(run.text), CharFormat(run.format, base));
            }
        }
        // An unclosed last paragraph leaves the cursor in its block, so text inserted next
        // continues on that line. The new block starts from a default format.
        if (paragraph.closed) {
            cursor.insertBlock(QTextBlockFormat(), base);
        }
    }
}

void InsertRtf(QTextCursor& cursor, std::u16string_view rtf, const QTextCharFormat& base) {
    // The text is parsed in full first and then inserted at the cursor.
    InsertRtf(cursor, ParseRtf(rtf), base);
}

} // namespace vellox::ui
