// Bibliant - personal reference manager.
// The document viewer as a model: five panes used in turn. A pane remembers the file it shows
// and, for a library file, the path of that file in the library, so that selecting the same
// title again brings its pane forward instead of copying the file once more. Main thread only.
#pragma once

#include <array>
#include <filesystem>
#include <string>

namespace vellox {

class DocumentViewer {
public:
    static constexpr int kPaneCount = 5;
    struct Pane {
        std::filesystem::path shown;       // what the pane opened; empty when unused
        std::filesystem::path libraryFile; // the library file it stands for; may be empty
        std::u16string title;              // what its tab says; empty: the view's choice
    };

    // The pane whose library file is `libraryFile` (compared with case), or -1.
    int FindLibraryFile(const std::filesystem::path& libraryFile) const;
    // The pane that opened `shown` (compared with case), or -1.
    int FindShown(const std::filesystem::path& shown) const;
    // The pane for the next file: the current pane when it is empty; otherwise the next one in
    // the cycle; when that one is in use too, the first empty pane, if any, else that next one.
    int ChoosePane() const;
    // Opens `shown` in `pane` and makes it the current pane.
    void Show(int pane, std::filesystem::path shown, std::filesystem::path libraryFile = {},
              std::u16string title = {});
    void BringForward(int pane);
    int Current() const { return m_current; }
    const Pane& PaneAt(int pane) const { return m_panes.at(pane); }

private:
    std::array<Pane, kPaneCount> m_panes;
    int m_current = 0;
};

} // namespace vellox
