// Bibliant - personal reference manager.
// The core's rich text (styles/rtf.h) drawn into a Qt text document. The text is inserted
// character for character as RtfToPlainText gives it: a paragraph end or a line break is one
// character, so a position counted in the core's visible text is the same position in the
// document (the search report's links rely on it).
#pragma once

#include <QTextCharFormat>
#include <string_view>

class QTextCursor;

namespace vellox {
struct RtfDocument;
}

namespace vellox::ui {

// Inserts `document` at `cursor`: each run in its formatting laid over `base`, a line break
// as a line separator, the end of a closed paragraph as a new block. The cursor ends after
// the inserted text.
void InsertRtf(QTextCursor& cursor, const RtfDocument& document,
               const QTextCharFormat& base = QTextCharFormat());
void InsertRtf(QTextCursor& cursor, std::u16string_view rtf,
               const QTextCharFormat& base = QTextCharFormat());

} // namespace vellox::ui
