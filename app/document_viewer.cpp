// Bibliant - personal reference manager.
// The document viewer's pane rota.
#include "app/document_viewer.h"

namespace vellox {

// An empty path returns -1 before the scan, so panes that have no library file never match one
// another.
int DocumentViewer::FindLibraryFile(const std::filesystem::path& libraryFile) const {
    if (libraryFile.empty()) {
        return -1;
    }
    for (int i = 0; i < kPaneCount; ++i) {
        if (m_panes[i].libraryFile == libraryFile) {
            return i;
        }
    }
    return -1;
}

int DocumentViewer::FindShown(const std::filesystem::path& shown) const {
    if (shown.empty()) {
        return -1;
    }
    for (int i = 0; i < kPaneCount; ++i) {
        if (m_panes[i].shown == shown) {
            return i;
        }
    }
    return -1;
}

// With pane 2 current and in use, pane 3 is taken if it is empty. If pane 3 is in use but pane 0
// is empty, pane 0 is taken. With all five in use, pane 3 is reused and its file is replaced.
int DocumentViewer::ChoosePane() const {
    if (m_panes[m_current].shown.empty()) {
        return m_current;
    }
    const int next = (m_current + 1) % kPaneCount;
    if (m_panes[next].shown.empty()) {
        return next;
    }
    for (int i = 0; i < kPaneCount; ++i) {
        if (m_panes[i].shown.empty()) {
            return i;
        }
    }
    return next;
}

void DocumentViewer::Show(int pane, std::filesystem::path shown, std::filesystem::path libraryFile,
                          std::u16string title) {
    // at() throws std::out_of_range for a pane outside 0 to 4, while BringForward quietly ignores
    // such a number.
    Pane& target = m_panes.at(pane);
    target.shown = std::move(shown);
    target.libraryFile = std::move(libraryFile);
    target.title = std::move(title);
    m_current = pane;
}

void DocumentViewer::BringForward(int pane) {
    if (pane >= 0 && pane < kPaneCount) {
        m_current = pane;
    }
}

} // namespace vellox
