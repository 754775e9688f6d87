// Bibliant - personal reference manager.
// The preview of the highlighted node: a title's formatted entry drawn as rich text, then the
// rest of its preview (folder, other copies, uuid, abstract, notes, affiliations) as plain
// text, all on the record's colour; a folder's name and count on grey.
#pragma once

#include "app/VELLOXDlg.h"

#include <QTextBrowser>

namespace vellox::ui {

class PreviewPane : public QTextBrowser {
    Q_OBJECT
public:
    explicit PreviewPane(QWidget* parent = nullptr);

    void ShowPreview(const CVELLOXDlg::Preview& preview);
    // The background the preview is drawn on.
    QColor Background() const;
};

// A core colour (red in the low byte) as a Qt colour.
QColor FromCoreColour(std::uint32_t colour);

} // namespace vellox::ui
