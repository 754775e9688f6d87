// Bibliant - personal reference manager.
// Deleting and moving several titles at once: the selection, the questions and the progress
// display. The per-title loops run on a worker (TitleMover, TitleDeleter) and are the store's
// (store/save_title.h); the tree's side of each title is answered here on the main thread.
#include "app/VELLOXDlg.h"
#include "app/vellox_lib.h"
#include "platform/main_thread.h"
#include "platform/messages.h"
#include "platform/system.h"
#include "platform/ui.h"
#include "platform/worker.h"
#include "store/CTitle.h"
#include "store/title_file.h"
#include "styles/formatter.h"
#include "styles/text/string_tools.h"

#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace vellox {

namespace {

constexpr int kCancelWaitMs = 5000;
constexpr auto kProgressPump = std::chrono::milliseconds(20);

// The two insertions of messages 167 and 188: "N " for more than one title, and "s" unless
// exactly one.
std::u16string CountInsertion(size_t count) {
    return count > 1 ? FromNumber(count) + u" " : u"";
}
std::u16string PluralInsertion(size_t count) {
    return count == 1 ? u"" : u"s";
}

std::u16string NormalisedFolder(std::u16string folder) {
    if (!folder.empty() && folder.back() != u'\\') {
        folder += u'\\';
    }
    return folder;
}

} // namespace

std::vector<CVELLOXDlg::NodeId> CVELLOXDlg::SelectedTitles() const {
    std::vector<NodeId> titles = m_tree.TickedTitles();
    const NodeId highlighted = m_tree.Selected();
    const bool highlightedTitle =
        highlighted != FolderTree::kNone && m_tree.TitleIndex(highlighted) >= 0;
    if (highlightedTitle && (titles.empty() || !m_tree.IsTicked(highlighted))) {
        return {highlighted};
    }
    return titles;
}

bool CVELLOXDlg::SelectionForCommand(std::vector<NodeId>& selection) {
    if (!RequireOpenLibrary(true)) {
        return false;
    }
    selection = SelectedTitles();
    if (selection.empty()) {
        m_ui.ShowMessage(Message(kMsgNoTitlesSelected), MessageKind::Information);
        return false;
    }
    return true;
}

void CVELLOXDlg::DeleteSelectedTitles() {
    std::vector<NodeId> selection;
    if (!SelectionForCommand(selection)) {
        return;
    }
    bool outside = false;
    for (NodeId node : selection) {
        outside = outside || !IsInDeletedItems(m_tree.FolderPath(node));
    }
    if (outside) {
        // The first stage: into "Deleted Items\"; nothing is deleted for good.
        std::error_code ec;
        const fs::path deleted = m_store.FilesRoot() / FolderToPath(kDeletedItemsFolder);
        if (!fs::is_directory(deleted, ec)) {
            fs::create_directory(deleted, ec);
            if (ec) {
                m_ui.ShowMessage(Message(kMsgFolderNotCreated) + u"\n" +
                                     SystemErrorText(ec.value()),
                                 MessageKind::Error);
                return;
            }
        }
        EnsureFolderNode(kDeletedItemsFolder);
        StartBulkMove(selection, kDeletedItemsFolder);
        return;
    }
    std::u16string question =
        FormatMessage(Message(kMsgRemoveSelectedTitles),
                      {CountInsertion(selection.size()), PluralInsertion(selection.size())});
    if (selection.size() == 1) {
        std::u16string entry;
        FormatReference(m_store.Titles(), m_store.Titles().GetAt(m_tree.TitleIndex(selection[0])),
                        1, &m_app.Styles().GetFormattingStyle(), &entry);
        question += u"\n" + entry;
    }
    if (m_ui.AskOkCancel(question) == Answer::Ok) {
        StartBulkDelete(selection);
    }
}

void CVELLOXDlg::MoveSelectedTitles() {
    std::vector<NodeId> selection;
    if (!SelectionForCommand(selection)) {
        return;
    }
    const std::u16string start =
        m_lastMoveFolder ? *m_lastMoveFolder : m_tree.FolderPath(selection[0]);
    std::optional<std::u16string> folder = m_ui.ChooseFolder(
        FormatMessage(Message(kMsgChooseMoveFolder),
                      {CountInsertion(selection.size()), PluralInsertion(selection.size())}),
        start);
    if (!folder) {
        return;
    }
    m_lastMoveFolder = NormalisedFolder(*folder);
    StartBulkMove(selection, *m_lastMoveFolder);
}

// The tree's side of a bulk run, asked on the main thread. The items are the run's own copy;
// a moved item follows its new node.
class CVELLOXDlg::BulkTarget : public BulkRunTarget {
public:
    BulkTarget(CVELLOXDlg& dlg, std::vector<BulkItem> items)
        : m_dlg(dlg), m_items(std::move(items)) {}

    int ItemTitle(size_t item) override {
        const BulkItem& it = m_items[item];
        return m_dlg.m_tree.TitleIndex(it.node) == it.index && m_dlg.Titles().GetAt(it.index)
                   ? it.index
                   : -1;
    }
    bool ShowProgress(const std::u16string& text) override {
        m_dlg.m_ui.SetProgress(text, -1);
        return m_dlg.m_ui.ProgressCancelled();
    }
    bool MoveItem(size_t item, const std::u16string& folder) override {
        const NodeId moved = m_dlg.MoveTitleNode(m_items[item].node, folder);
        if (moved == FolderTree::kNone) {
            return false;
        }
        m_items[item].node = moved;
        return true;
    }
    bool DeleteItem(size_t item) override { return m_dlg.DeleteTitleNode(m_items[item].node); }

private:
    CVELLOXDlg& m_dlg;
    std::vector<BulkItem> m_items;
};

std::vector<CVELLOXDlg::BulkItem> CVELLOXDlg::BulkItemsOf(const std::vector<NodeId>& nodes) const {
    std::vector<BulkItem> items;
    items.reserve(nodes.size());
    for (NodeId node : nodes) {
        items.push_back({node, m_tree.TitleIndex(node)});
    }
    return items;
}

bool CVELLOXDlg::StartBulkMove(const std::vector<NodeId>& items,
                               const std::u16string& destination) {
    const std::u16string folder = NormalisedFolder(destination);
    const std::u16string question = FormatMessage(
        text::kConfirmBulkMove, {FromNumber(items.size()), PluralInsertion(items.size()),
                                 folder.empty() ? text::kMainLibraryFolder : folder});
    if (m_ui.AskOkCancel(question) != Answer::Ok) {
        return false;
    }
    // The destination must stay inside the library and have its node in the tree.
    if (!IsSafeFolder(folder) ||
        (!folder.empty() && EnsureFolderNode(folder) == FolderTree::kNone)) {
        m_ui.ShowMessage(Message(kMsgInvalidFolderName), MessageKind::Warning);
        return false;
    }
    // The folder's spelling in the tree is the one on disk.
    const std::u16string treeFolder = m_tree.FolderPath(m_tree.FindFolder(folder));
    std::vector<BulkItem> list = BulkItemsOf(items);
    const fs::path filesRoot = m_store.FilesRoot();
    return RunBulkWorker(*m_bulkMove, "TitleMover", text::kMovingTitlesCaption, text::kMovingTitles,
                         [this, list = std::move(list), treeFolder, filesRoot](WorkerSlot& slot) {
                             BulkTarget target(*this, list);
                             const BulkCounts counts = m_store.RunBulkMove(
                                 slot, filesRoot, list.size(), treeFolder, target);
                             m_mainThread.Send([&] { m_lastBulkMove = counts; });
                         });
}

bool CVELLOXDlg::StartBulkDelete(const std::vector<NodeId>& items) {
    std::vector<BulkItem> list = BulkItemsOf(items);
    return RunBulkWorker(*m_bulkDelete, "TitleDeleter", text::kDeletingTitlesCaption,
                         text::kDeletingTitles, [this, list = std::move(list)](WorkerSlot& slot) {
                             BulkTarget target(*this, list);
                             const BulkCounts counts =
                                 m_store.RunBulkDelete(slot, list.size(), target);
                             m_mainThread.Send([&] { m_lastBulkDelete = counts; });
                         });
}

// Starts the worker and keeps the progress display open until it ends. A Cancel seen with a
// progress text sets the cancel flag; the worker finishes the title in hand and stops.
bool CVELLOXDlg::RunBulkWorker(WorkerSlot& slot, const char* name, const std::u16string& caption,
                               const std::u16string& text, std::function<void(WorkerSlot&)> body) {
    if (slot.IsRunning()) {
        slot.RequestCancel();
        WaitForWorker(slot.Done(), kCancelWaitMs, m_ui, m_mainThread);
    }
    if (!slot.Start(name, std::move(body))) {
        m_ui.ShowMessage(Message(kMsgThreadError), MessageKind::Error);
        return false;
    }
    m_ui.BeginProgress(caption);
    m_ui.SetProgress(text, -1);
    while (!slot.Done().IsSet()) {
        if (slot.CancelRequested()) {
            WaitForWorker(slot.Done(), kCancelWaitMs, m_ui, m_mainThread);
            break;
        }
        m_mainThread.ProcessFor(kProgressPump);
    }
    // A worker that ended before the display was up still closes it here.
    m_ui.EndProgress();
    return true;
}

} // namespace vellox
