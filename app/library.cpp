// Bibliant - personal reference manager.
// The library lifecycle of the main window: creating, opening, closing and choosing
// libraries, the recent list, the loader and the requests it sends, the statistics.
#include "app/VELLOXDlg.h"
#include "app/command_ids.h"
#include "platform/main_thread.h"
#include "platform/messages.h"
#include "platform/system.h"
#include "platform/text_convert.h"
#include "platform/ui.h"
#include "platform/worker.h"
#include "store/CTitle.h"
#include "store/library_file.h"
#include "store/title_file.h"
#include "styles/text/string_tools.h"

#include <atomic>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace vellox {
namespace {

// Milliseconds to wait for each worker, the loader and then the feed, when one library gives way
// to another.
constexpr int kSwitchWaitMs = 5000;

// The path goes to the file system as UTF-8.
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
    // A keyword missing from the kind table gets 2, the same icon as the first kind.
    return 2;
}

} // namespace

// Paths are shown as they are: the file system tells letters of different case apart.
std::u16string CVELLOXDlg::DisplayPath(const std::u16string& path) const {
    return path;
}

bool CVELLOXDlg::IsLoading() const {
    return m_store.IsLoading();
}

void CVELLOXDlg::MenusChanged() {
    if (m_view) {
        m_view->MenusChanged();
    }
}

void CVELLOXDlg::PreviewChanged() {
    // The record or the folder behind the preview may have changed, or the selection with it.
    m_previewStale = true;
    if (m_view) {
        m_view->PreviewChanged();
    }
}

// Matching slots are emptied, not removed, so the list keeps its length and every other entry
// keeps its slot.
void CVELLOXDlg::ForgetRecentLibrary(const std::u16string& path) {
    for (std::u16string& entry : m_preferences.recentLibraries) {
        if (EqualsNoCase(entry, path)) {
            entry.clear();
        }
    }
}

// A path already listed (case ignored) stays where it is. Otherwise it fills the first empty slot,
// and only when none is empty does everything shift down one, dropping the last. With four slots
// {A, B, C, D}, adding E gives {E, A, B, C}.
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
    // Walks from the back so each entry is moved before its own slot is overwritten.
    for (size_t i = recent.size() - 1; i > 0; --i) {
        recent[i] = std::move(recent[i - 1]);
    }
    recent[0] = path;
}

// The command id follows the slot, not the position among shown items: with slot 1 empty, slot 2
// still gets kRecentFirst + 2.
std::vector<CVELLOXDlg::RecentItem> CVELLOXDlg::RecentLibraryItems() const {
    std::vector<RecentItem> items;
    for (size_t i = 0; i < m_preferences.recentLibraries.size(); ++i) {
        const std::u16string& entry = m_preferences.recentLibraries[i];
        if (!entry.empty()) {
            items.push_back(
                {cmd::kRecentFirst + static_cast<int>(i), ShortDisplayPath(DisplayPath(entry))});
        }
    }
    return items;
}

// The store is reset with an empty root; OpenLibrary resets it again with the files folder once it
// has one.
void CVELLOXDlg::ClearLibrary() {
    m_tree.Clear();
    m_hotTerms.Clear();
    if (m_view) {
        m_view->LibraryCleared();
    }
    ResetTechnicalWords();
    m_status.Set(u"");
    m_store.Reset({});
    m_libraryOpen = false;
    PreviewChanged(); // nothing is selected any more: the empty preview
}

bool CVELLOXDlg::StartLoader() {
    if (!m_store.StartLoading()) {
        m_ui.ShowMessage(Message(kMsgThreadError), MessageKind::Error);
        return false;
    }
    return true;
}

// An empty path closes the library. A refused path is dropped from the recent list and returns
// before anything is cancelled or cleared, so the library already open stays open.
bool CVELLOXDlg::OpenLibrary(const std::u16string& path) {
    if (!path.empty()) {
        const std::u16string refusal = LibraryRefusal(path);
        if (!refusal.empty()) {
            m_ui.ShowMessage(refusal, MessageKind::Error);
            ForgetRecentLibrary(path);
            return false;
        }
    }

    // Both workers are asked to stop and waited for, up to kSwitchWaitMs each, before ClearLibrary
    // empties the tree and the store.
    m_store.LoaderSlot().RequestCancel();
    WaitForWorker(m_store.LoaderSlot().Done(), kSwitchWaitMs, m_ui, m_mainThread);
    m_feed->RequestCancel();
    WaitForWorker(m_feed->Done(), kSwitchWaitMs, m_ui, m_mainThread);
    ClearLibrary();

    if (path.empty()) {
        m_filesFolder.clear();
        SetLibraryOpen(false, u"");
        MenusChanged();
        return true;
    }

    // The files folder sits beside the library file: "/home/a/refs.library" gives
    // "/home/a/refs.library.files". Appending "" gives the store root a trailing separator.
    m_filesFolder = ToPath(path + u".files");
    m_store.Reset(m_filesFolder / "");
    std::error_code ec;
    if (!fs::is_directory(m_filesFolder, ec)) {
        // A folder that cannot be created is not reported here; the error stays in `ec`.
        fs::create_directory(m_filesFolder, ec);
    }
    // The path joins the recent list before the loader starts, so it stays there even when the
    // loader fails.
    AddRecentLibrary(path);
    if (!StartLoader()) {
        // When the loader cannot start, the library stays cleared, its path is forgotten and
        // SetLibraryOpen is not called.
        m_preferences.libraryPath.clear();
        MenusChanged();
        return false;
    }
    SetLibraryOpen(true, path);
    MenusChanged();
    return true;
}

// An empty path asks for one, repeating until the user cancels or picks a name with the library
// extension. Creation is always logged, but the message box appears only for a name chosen in the
// dialog.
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
        // A file that already exists is recognised by its error text, and the existing library is
        // opened instead of failing.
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

// Repeats the choice after a name without the library extension; cancelling ends it with no
// change. OpenLibrary shows its own errors.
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
    // Copied because OpenLibrary changes the recent list while it still needs the path.
    const std::u16string entry = m_preferences.recentLibraries[static_cast<size_t>(i)];
    if (!HasLibraryExtension(entry)) {
        m_ui.ShowMessage(Message(kMsgLibraryExtension), MessageKind::Warning);
        return false;
    }
    return OpenLibrary(entry);
}

// Empty slots are skipped; the rest are counted as deleted when filed in kDeletedItemsFolder (case
// ignored), else as present. Progress goes to the log for each title, and the deleted line appears
// only when there is at least one.
std::u16string CVELLOXDlg::LibraryStatisticsText() {
    long present = 0;
    long deleted = 0;
    const int count = m_store.Titles().GetCount();
    for (int i = 0; i < count; ++i) {
        const CTitle* title = m_store.Titles().GetAt(i);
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

// Always true; the tree reports no failure.
bool CVELLOXDlg::RemoveFolderNode(const std::u16string& folderPath) {
    m_tree.RemoveFolder(folderPath);
    return true;
}

CTitle* CVELLOXDlg::TitleOfNode(NodeId node) {
    int index = m_tree.TitleIndex(node);
    return index < 0 ? nullptr : m_store.Titles().GetAt(index);
}

CVELLOXDlg::NodeId CVELLOXDlg::MoveTitleNode(NodeId node, const std::u16string& folderPath) {
    CTitle* title = TitleOfNode(node);
    // A node with no title behind it (a folder, say) is not moved. After a move the store files
    // the title under the tree's new path, so the two agree.
    NodeId moved = title ? m_tree.MoveTitle(node, folderPath) : FolderTree::kNone;
    if (moved != FolderTree::kNone) {
        m_store.FileTitleUnder(m_tree.TitleIndex(moved), m_tree.FolderPath(moved));
    }
    return moved;
}

bool CVELLOXDlg::DeleteTitleNode(NodeId node) {
    const int index = m_tree.TitleIndex(node);
    if (index < 0 || !m_store.Titles().GetAt(index)) {
        return false;
    }
    std::u16string error;
    if (!m_store.DeleteTitle(index, error)) {
        WriteLog(error, true);
        return false;
    }
    return true;
}

CVELLOXDlg::NodeId CVELLOXDlg::AddTitleNode(int index, int mode) {
    const CTitle* title = m_store.Titles().GetAt(index);
    if (!title) {
        return FolderTree::kNone;
    }
    NodeId node = m_tree.AddTitle(index, title->Folder(), IconOf(*title));
    // Mode 2 highlights the new node only when nothing is selected yet, so the first loaded title
    // becomes the selection; mode 0 never selects.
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
    return m_store.Titles().Add(title, error);
}

// ---- What the open library's titles report --------------------------------------------------

bool CVELLOXDlg::FolderLoaded(const std::u16string& folderPath) {
    return EnsureFolderNode(folderPath) != FolderTree::kNone;
}

// Loaded titles are only added to the tree; the preview waits for the end of loading. A saved
// title is also selected and previewed, and false means the tree took no node for it.
bool CVELLOXDlg::TitleAdded(int index, TitleArrival how) {
    if (how != TitleArrival::Saved) {
        AddTitleNode(index, how == TitleArrival::LoadedFirst ? 2 : 0);
        return true;
    }
    const NodeId node = AddTitleNode(index, 0);
    if (node == FolderTree::kNone) {
        return false;
    }
    m_tree.Select(node);
    PreviewChanged();
    return true;
}

void CVELLOXDlg::TitleChanged(int index, bool wordsChanged) {
    if (const CTitle* title = m_store.Titles().GetAt(index); title && wordsChanged) {
        m_hotTerms.TitleChanged(index, *title);
    }
    PreviewChanged();
}

void CVELLOXDlg::TitleMoved(int index) {
    const CTitle* title = m_store.Titles().GetAt(index);
    if (!title) {
        return;
    }
    // A move the tree made first (a bulk move) finds the node in place already.
    const NodeId node = m_tree.NodeOfTitle(index);
    // The tree node moves only when its folder differs from the record's and that folder can be
    // made; the hot terms follow the record either way.
    if (node != FolderTree::kNone && !EqualsNoCase(m_tree.FolderPath(node), title->Folder()) &&
        m_tree.EnsureFolder(title->Folder()) != FolderTree::kNone) {
        m_tree.MoveTitle(node, title->Folder());
    }
    m_hotTerms.TitleMoved(index, *title, title->Folder());
}

void CVELLOXDlg::TitleRemoved(int index) {
    // Called even when the tree has no node for the index.
    m_tree.RemoveTitle(m_tree.NodeOfTitle(index));
    m_hotTerms.TitleLeft(index);
    PreviewChanged();
}

void CVELLOXDlg::LoadingStateChanged(bool ended) {
    // The hot terms of a whole library are counted unsorted and sorted once at the end.
    if (ended) {
        m_hotTerms.EndBulk();
        PreviewChanged(); // the loader highlights the first title it finds
    } else {
        m_hotTerms.BeginBulk();
    }
}

void CVELLOXDlg::TitlesLoaded(long total) {
    WriteLog(FormatMessage(text::kTitlesLoaded, {FromNumber(total)}), false);
}

void CVELLOXDlg::LogLine(const std::u16string& text, bool toLog) {
    WriteLog(text, toLog);
}

} // namespace vellox
