// Bibliant - personal reference manager.
// The benches' stand-in for the main window: it keeps a folder tree and the hot terms of the
// library's titles as the window does, without drawing anything.
#pragma once

#include "app/folder_tree.h"
#include "platform/messages.h"
#include "platform/text_convert.h"
#include "search/hot_terms.h"
#include "store/CTitle.h"
#include "store/save_title.h"
#include "styles/text/string_tools.h"

#include <string>

namespace vellox::bench {

// What the main window does with the titles of its library: a tree node per folder and title, the
// hot terms of each title (counted in bulk while loading), the status text per batch.
class TreeKeeper : public LibraryTitlesObserver {
public:
    explicit TreeKeeper(LibraryTitles& titles) : m_titles(titles) {}
    bool FolderLoaded(const std::u16string& folderPath) override {
        return tree.EnsureFolder(folderPath) != FolderTree::kNone;
    }
    bool TitleAdded(int index, TitleArrival) override {
        const CTitle* title = m_titles.Titles().GetAt(index);
        if (!title || tree.AddTitle(index, title->Folder(), 2) == FolderTree::kNone) {
            return false;
        }
        hotTerms.TitleEntered(index, *title);
        return true;
    }
    void TitleChanged(int, bool) override {}
    void TitleMoved(int) override {}
    void TitleRemoved(int) override {}
    void LoadingStateChanged(bool ended) override {
        if (ended) {
            hotTerms.EndBulk();
        } else {
            hotTerms.BeginBulk();
        }
    }
    void TitlesLoaded(long total) override {
        status = FormatMessage(text::kTitlesLoaded, {FromNumber(total)});
    }
    void LogLine(const std::u16string& text, bool) override { status = text; }

    FolderTree tree;
    HotTermList hotTerms;
    std::u16string status;

private:
    LibraryTitles& m_titles;
};

} // namespace vellox::bench
