// Bibliant - personal reference manager.
// The right-hand side of the main window.
#include "ui/library_panes.h"

#include "app/VELLOXDlg.h"
#include "ui/qt_text.h"

#include <QTextBrowser>
#include <QVBoxLayout>

namespace vellox::ui {

LibraryPanes::LibraryPanes(CVELLOXDlg& dlg, QtMainThread& mainThread, QWidget* parent)
    : QWidget(parent), m_dlg(dlg), m_mainThread(mainThread), m_preview(new QTextBrowser(this)) {
    m_preview->setObjectName(QStringLiteral("Preview"));
    m_preview->setAccessibleName(tr("Preview"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_preview);
}

void LibraryPanes::PreviewChanged() {
    m_preview->setPlainText(ToQString(m_dlg.CurrentPreview().text));
}

void LibraryPanes::LibraryCleared() {
    m_preview->clear();
}

bool LibraryPanes::ShowHtmlFile(const std::u16string& path) {
    (void)path;
    return false;
}

bool LibraryPanes::OpenWithDefaultProgram(const std::filesystem::path& file) {
    (void)file;
    return false;
}

} // namespace vellox::ui
