// Bibliant - personal reference manager.
// The library lifecycle of the main window: creating, opening, closing and choosing
// libraries, the recent list, the loader and the requests it sends, the statistics.
#include "app/VELLOXDlg.h"
#include "app/library_file.h"
#include "app/title_files.h"
#include "platform/main_thread.h"
#include "platform/messages.h"
#include "platform/system.h"
#include "platform/text_convert.h"
#include "platform/ui.h"
#include "platform/worker.h"
#include "store/CTitle.h"
#include "store/title_file.h"
#include "styles/text/string_tools.h"

#include <atomic>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace vellox {
namespace {

constexpr int kSwitchWaitMs = 5000;
constexpr int kRecentCommandBase = 32815;

fs::path ToPath(const std::u16string& path) {
    return fs::path(ToUtf8(path));
}

std::u16string LibraryFilter() {
    return std::u16string(text::kLibraryFilter) + u"|*.library";
}

// Tree icon of a record: its kind's place in the kind table, after the folder icons.
int IconOf(const CTitle& title) {
    auto kinds = TitleKinds();
    const std::u16string keyword = title.GetTypeKeyword();
    for (size_t i = 0; i < kinds.size(); ++i) {
        if (EqualsNoCase(kinds[i].keyword, keyword)) {
            return static_cast<int>(i) + 2;
        }
    }
    return 2;
}

} // namespace

// The loader's requests to the main thread, queued there in the order the loader makes them.
// Work for a library that has been closed meanwhile is refused, so a loader that outlived the
// 5000 ms wait can never put its titles into the next library.
class CVELLOXDlg::Loader : public LibraryLoaderTarget {
public:
    // `alive` is taken from the window on the main thread, before the loader starts.
    Loader(CVELLOXDlg& dlg, std::weak_ptr<bool> alive, unsigned generation)
        : m_dlg(dlg), m_alive(std::move(alive)), m_generation(generation),
          m_stopped(std::make_shared<std::atomic<bool>>(false)) {}

    // Posted, not sent: a blocking round trip at each folder would make the loader wait for
    // the main thread to file every title queued before it, once per folder. A folder node
    // that cannot be made stops the load all the same: the main thread marks the load stopped,
    // drops the records queued after it, and the loader's next folder request returns false.
    bool EnsureFolder(const std::u16string& folderPath) override {
        if (m_stopped->load()) {
            return false;
        }
        CVELLOXDlg* dlg = &m_dlg;
        std::weak_ptr<bool> alive = m_alive;
        const unsigned generation = m_generation;
        std::shared_ptr<std::atomic<bool>> stopped = m_stopped;
        m_dlg.m_mainThread.Post([dlg, alive, generation, stopped, folderPath] {
            if (stopped->load()) {
                return;
            }
            if (alive.expired() || dlg->m_generation != generation ||
                dlg->EnsureFolderNode(folderPath) == FolderTree::kNone) {
                stopped->store(true);
            }
        });
        return true;
    }

    // Posted, not sent: the loader reads the next files while the main thread files these,
    // which on two cores halves the time to load. Records are numbered on the main thread.
    long AddTitles(std::vector<std::unique_ptr<CTitle>>& titles, long) override {
        auto batch = std::make_shared<std::vector<std::unique_ptr<CTitle>>>(std::move(titles));
        titles.clear();
        const long count = static_cast<long>(batch->size());
        CVELLOXDlg* dlg = &m_dlg;
        std::weak_ptr<bool> alive = m_alive;
        const unsigned generation = m_generation;
        std::shared_ptr<std::atomic<bool>> stopped = m_stopped;
        m_dlg.m_mainThread.Post([dlg, alive, generation, stopped, batch] {
            if (alive.expired() || dlg->m_generation != generation || stopped->load()) {
                return; // the library was closed or the load stopped: the records go with the batch
            }
            long added = 0;
            for (std::unique_ptr<CTitle>& title : *batch) {
                int index = dlg->AddLoadedTitle(title);
                if (index < 0) {
                    continue;
                }
                ++dlg->m_loadedTitles;
                dlg->AddTitleNode(index, dlg->m_loadedTitles == 1 ? 2 : 0);
                ++added;
            }
            if (added > 0) {
                dlg->WriteLog(FormatMessage(text::kTitlesLoaded, {FromNumber(dlg->m_loadedTitles)}),
                              false);
            }
        });
        return count;
    }

    void ReportLoadError(const std::u16string& error) override {
        m_dlg.m_mainThread.Send([&] {
            if (Current()) {
                m_dlg.WriteLog(error, true);
            }
        });
    }

private:
    bool Current() const { return !m_alive.expired() && m_dlg.m_generation == m_generation; }

    CVELLOXDlg& m_dlg;
    std::weak_ptr<bool> m_alive;
    unsigned m_generation;
    // Set on the main thread when a folder node could not be made.
    std::shared_ptr<std::atomic<bool>> m_stopped;
};

std::u16string CVELLOXDlg::DisplayPath(const std::u16string& path) const {
    return MakeTitleCase(path);
}

bool CVELLOXDlg::IsLoading() const {
    return m_loader && m_loader->IsRunning();
}

void CVELLOXDlg::MenusChanged() {
    if (onMenusChanged) {
        onMenusChanged();
    }
}

void CVELLOXDlg::PreviewChanged() {
    // The record or the folder behind the preview may have changed, or the selection with it.
    m_previewStale = true;
    if (onPreviewChanged) {
        onPreviewChanged();
    }
}

void CVELLOXDlg::ForgetRecentLibrary(const std::u16string& path) {
    for (std::u16string& entry : m_preferences.recentLibraries) {
        if (EqualsNoCase(entry, path)) {
            entry.clear();
        }
    }
}

void CVELLOXDlg::AddRecentLibrary(const std::u16string& path) {
    auto& recent = m_preferences.recentLibraries;
    for (const std::u16string& entry : recent) {
        if (EqualsNoCase(entry, path)) {
            return;
        }
    }
    for (std::u16string& entry : recent) {
        if (entry.empty()) {
            entry = path;
            return;
        }
    }
    for (size_t i = recent.size() - 1; i > 0; --i) {
        recent[i] = std::move(recent[i - 1]);
    }
    recent[0] = path;
}

std::vector<CVELLOXDlg::RecentItem> CVELLOXDlg::RecentLibraryItems() const {
    std::vector<RecentItem> items;
    for (size_t i = 0; i < m_preferences.recentLibraries.size(); ++i) {
        const std::u16string& entry = m_preferences.recentLibraries[i];
        if (!entry.empty()) {
            items.push_back(
                {kRecentCommandBase + static_cast<int>(i), ShortDisplayPath(MakeTitleCase(entry))});
        }
    }
    return items;
}

void CVELLOXDlg::ClearLibrary() {
    ++m_generation;
    m_tree.Clear();
    m_hotTerms.Clear();
    if (onLibraryCleared) {
        onLibraryCleared();
    }
    ResetTechnicalWords();
    m_status.Set(u"");
    m_titles.RemoveAll();
    m_loadedTitles = 0;
    m_libraryOpen = false;
    PreviewChanged(); // nothing is selected any more: the empty preview
}

bool CVELLOXDlg::StartLoader() {
    const unsigned generation = m_generation;
    const fs::path root = m_filesRoot;
    // The hot terms of a whole library are counted unsorted and sorted once at the end.
    m_hotTerms.BeginBulk();
    // The window's liveness token is read here: the destructor resets it on this thread.
    const std::weak_ptr<bool> alive = m_alive;
    bool started = m_loader->Start("LibLoader", [this, generation, root, alive](WorkerSlot& slot) {
        Loader target(*this, alive, generation);
        LoadLibraryFolder(root, slot, target);
        m_mainThread.Post([this, alive, generation] {
            if (!alive.expired() && m_generation == generation) {
                m_hotTerms.EndBulk();
            }
        });
    });
    if (!started) {
        m_hotTerms.EndBulk();
        m_ui.ShowMessage(Message(kMsgThreadError), MessageKind::Error);
    }
    return started;
}

bool CVELLOXDlg::OpenLibrary(const std::u16string& path) {
    if (!path.empty()) {
        std::u16string readerError;
        std::u16string refusal;
        switch (CheckLibraryFile(ToPath(path), readerError)) {
        case LibraryCheck::Ok:
            break;
        case LibraryCheck::NotFound:
            refusal = FormatMessage(Message(kMsgFileNotFound), {DisplayPath(path)});
            break;
        case LibraryCheck::NotOpened:
            refusal = Message(kMsgLibraryNotOpened) + u"\n" + readerError;
            break;
        case LibraryCheck::NotALibrary:
            refusal =
                Message(kMsgLibraryNotOpened) + u"\n" +
                FormatMessage(Message(kMsgLibraryTampered), {ShortDisplayPath(DisplayPath(path))});
            break;
        }
        if (!refusal.empty()) {
            m_ui.ShowMessage(refusal, MessageKind::Error);
            ForgetRecentLibrary(path);
            return false;
        }
    }

    m_loader->RequestCancel();
    WaitForWorker(m_loader->Done(), kSwitchWaitMs, m_ui, m_mainThread);
    m_feed->RequestCancel();
    WaitForWorker(m_feed->Done(), kSwitchWaitMs, m_ui, m_mainThread);
    ClearLibrary();

    if (path.empty()) {
        m_filesFolder.clear();
        m_filesRoot.clear();
        SetLibraryOpen(false, u"");
        MenusChanged();
        return true;
    }

    m_filesFolder = ToPath(path + u".files");
    m_filesRoot = m_filesFolder / "";
    std::error_code ec;
    if (!fs::is_directory(m_filesFolder, ec)) {
        fs::create_directory(m_filesFolder, ec);
    }
    AddRecentLibrary(path);
    if (!StartLoader()) {
        m_preferences.libraryPath.clear();
        MenusChanged();
        return false;
    }
    SetLibraryOpen(true, path);
    MenusChanged();
    return true;
}

bool CVELLOXDlg::CreateLibrary(std::u16string path) {
    const bool fromDialog = path.empty();
    while (path.empty()) {
        FileChoice choice;
        choice.save = true;
        choice.title = Message(kMsgSaveAs);
        choice.filter = LibraryFilter();
        choice.defaultExtension = u"library";
        std::vector<std::u16string> files = m_ui.ChooseFiles(choice);
        if (files.empty()) {
            return false;
        }
        if (!HasLibraryExtension(files.front())) {
            m_ui.ShowMessage(Message(kMsgLibraryExtension), MessageKind::Warning);
            continue;
        }
        path = files.front();
    }
    std::u16string error;
    if (!WriteLibraryFile(ToPath(path), error)) {
        if (error.find(u"already exists") != std::u16string::npos) {
            m_ui.ShowMessage(error + u"\n\n" + text::kLoadingLibraryInstead,
                             MessageKind::Information);
            bool opened = OpenLibrary(path);
            MenusChanged();
            return opened;
        }
        m_ui.ShowMessage(Message(kMsgLibraryNotCreated) + u"\n" + error, MessageKind::Error);
        return false;
    }
    WriteLog(Message(kMsgLibraryCreated), true);
    if (fromDialog) {
        m_ui.ShowMessage(Message(kMsgLibraryCreated), MessageKind::Information);
    }
    bool opened = OpenLibrary(path);
    MenusChanged();
    return opened;
}

void CVELLOXDlg::SelectLibrary() {
    while (true) {
        FileChoice choice;
        choice.title = Message(kMsgOpen);
        choice.filter = LibraryFilter();
        choice.defaultExtension = u"library";
        choice.initialPath = m_preferences.libraryPath;
        std::vector<std::u16string> files = m_ui.ChooseFiles(choice);
        if (files.empty()) {
            return;
        }
        if (!HasLibraryExtension(files.front())) {
            m_ui.ShowMessage(Message(kMsgLibraryExtension), MessageKind::Warning);
            continue;
        }
        OpenLibrary(files.front());
        MenusChanged();
        return;
    }
}

bool CVELLOXDlg::OpenRecentLibrary(int i) {
    if (i < 0 || i >= static_cast<int>(m_preferences.recentLibraries.size())) {
        return false;
    }
    const std::u16string entry = m_preferences.recentLibraries[static_cast<size_t>(i)];
    if (!HasLibraryExtension(entry)) {
        m_ui.ShowMessage(Message(kMsgLibraryExtension), MessageKind::Warning);
        return false;
    }
    return OpenLibrary(entry);
}

std::u16string CVELLOXDlg::LibraryStatisticsText() {
    long present = 0;
    long deleted = 0;
    const int count = m_titles.GetCount();
    for (int i = 0; i < count; ++i) {
        const CTitle* title = m_titles.GetAt(i);
        if (!title) {
            continue;
        }
        WriteLog(FormatMessage(text::kStatisticsWorking, {FromNumber(i + 1)}), false);
        if (EqualsNoCase(title->Folder(), kDeletedItemsFolder)) {
            ++deleted;
        } else {
            ++present;
        }
    }
    std::u16string result = FormatMessage(
        text::kStatisticsItems, {DisplayPath(m_preferences.libraryPath), FromNumber(present)});
    if (deleted > 0) {
        result += FormatMessage(text::kStatisticsDeleted, {FromNumber(deleted)});
    }
    return result;
}

void CVELLOXDlg::ShowLibraryStatistics() {
    std::u16string result = LibraryStatisticsText();
    WriteLog(result, false);
    m_ui.ShowMessage(result, MessageKind::Information);
}

// ---- Requests -------------------------------------------------------------------------------

CVELLOXDlg::NodeId CVELLOXDlg::EnsureFolderNode(const std::u16string& folderPath) {
    return m_tree.EnsureFolder(folderPath);
}

bool CVELLOXDlg::RemoveFolderNode(const std::u16string& folderPath) {
    m_tree.RemoveFolder(folderPath);
    return true;
}

CTitle* CVELLOXDlg::TitleOfNode(NodeId node) {
    int index = m_tree.TitleIndex(node);
    return index < 0 ? nullptr : m_titles.GetAt(index);
}

CVELLOXDlg::NodeId CVELLOXDlg::MoveTitleNode(NodeId node, const std::u16string& folderPath) {
    CTitle* title = TitleOfNode(node);
    NodeId moved = title ? m_tree.MoveTitle(node, folderPath) : FolderTree::kNone;
    if (moved != FolderTree::kNone) {
        m_hotTerms.TitleMoved(m_tree.TitleIndex(moved), *title, m_tree.FolderPath(moved));
        title->SetFolder(m_tree.FolderPath(moved));
    }
    return moved;
}

bool CVELLOXDlg::DeleteTitleNode(NodeId node) {
    const int index = m_tree.TitleIndex(node);
    CTitle* title = index < 0 ? nullptr : m_titles.GetAt(index);
    if (!title) {
        return false;
    }
    // The checked deletes of title_files: a record whose file name or folder would lead
    // outside the library deletes nothing.
    std::u16string error;
    if (!DeleteTitleFile(*title, m_filesRoot, error)) {
        WriteLog(error, true);
        return false;
    }
    if (!DeleteRepositoryPdf(*title, m_filesRoot, error)) {
        WriteLog(error, true);
    }
    m_tree.RemoveTitle(node);
    m_hotTerms.TitleLeft(index);
    m_titles.RemoveAt(index);
    PreviewChanged();
    return true;
}

CVELLOXDlg::NodeId CVELLOXDlg::AddTitleNode(int index, int mode) {
    const CTitle* title = m_titles.GetAt(index);
    if (!title) {
        return FolderTree::kNone;
    }
    NodeId node = m_tree.AddTitle(index, title->Folder(), IconOf(*title));
    if (node != FolderTree::kNone && mode == 2 && m_tree.Selected() == FolderTree::kNone) {
        m_tree.Select(node);
    }
    if (node != FolderTree::kNone) {
        m_hotTerms.TitleEntered(index, *title); // titles in "Deleted Items\" add nothing
    }
    return node;
}

int CVELLOXDlg::AddLoadedTitle(std::unique_ptr<CTitle>& title) {
    std::u16string error;
    return m_titles.Add(title, error);
}

} // namespace vellox
