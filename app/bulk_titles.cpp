// Bibliant - personal reference manager.
// Deleting and moving several titles at once. The work runs on a worker (TitleMover,
// TitleDeleter) while the progress display is open; every change of the title manager, the
// tree and the records themselves is done on the main thread through MainThread::Send. Only
// the renames of a move's files run on the worker, on a copy of the record.
#include "app/VELLOXDlg.h"
#include "app/title_files.h"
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

namespace detail {
void (*bulkMoveStageHook)(int item) = nullptr;
} // namespace detail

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
        const fs::path deleted = m_filesRoot / FolderToPath(kDeletedItemsFolder);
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
        FormatReference(m_titles, m_titles.GetAt(m_tree.TitleIndex(selection[0])), 1,
                        &m_app.Styles().GetFormattingStyle(), &entry);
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

CTitle* CVELLOXDlg::BulkItemTitle(const BulkItem& item) {
    return m_tree.TitleIndex(item.node) == item.index ? m_titles.GetAt(item.index) : nullptr;
}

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
    const fs::path filesRoot = m_filesRoot;
    return RunBulkWorker(*m_bulkMove, "TitleMover", text::kMovingTitlesCaption, text::kMovingTitles,
                         [this, list = std::move(list), treeFolder, filesRoot](WorkerSlot& slot) {
                             MoveTitlesWorker(slot, list, treeFolder, filesRoot);
                         });
}

bool CVELLOXDlg::StartBulkDelete(const std::vector<NodeId>& items) {
    std::vector<BulkItem> list = BulkItemsOf(items);
    return RunBulkWorker(
        *m_bulkDelete, "TitleDeleter", text::kDeletingTitlesCaption, text::kDeletingTitles,
        [this, list = std::move(list)](WorkerSlot& slot) { DeleteTitlesWorker(slot, list); });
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

// Worker thread: "<pattern with i and n>\n<first author>[ et. al.]" on the progress display.
void CVELLOXDlg::ShowBulkProgress(WorkerSlot& slot, const std::u16string& pattern, size_t i,
                                  size_t n, const CTitle& record) {
    std::u16string text = FormatMessage(pattern, {FromNumber(i), FromNumber(n)}) + u"\n";
    const std::vector<std::u16string>& authors = record.Authors();
    if (!authors.empty()) {
        text += authors.front();
        if (authors.size() > 1) {
            text += text::kEtAl;
        }
    }
    m_mainThread.Send([this, &slot, &text] {
        m_ui.SetProgress(text, -1);
        if (m_ui.ProgressCancelled()) {
            slot.RequestCancel();
        }
    });
}

// Worker thread: a copy, made on the main thread, of the record an item still shows; null
// when the item is gone.
std::unique_ptr<CTitle> CVELLOXDlg::CopyOfBulkItem(const BulkItem& item) {
    std::unique_ptr<CTitle> copy;
    m_mainThread.Send([&] {
        if (const CTitle* title = BulkItemTitle(item)) {
            copy = CloneTitle(*title);
        }
    });
    return copy;
}

// Worker thread. The record is copied on the main thread and the files are renamed with the
// copy, so the main thread's record is never written from here; what the rename changed (the
// file name, a "/copy/N/" Title) is handed to the main thread afterwards.
void CVELLOXDlg::MoveTitlesWorker(WorkerSlot& slot, const std::vector<BulkItem>& items,
                                  const std::u16string& destination, const fs::path& filesRoot) {
    BulkCounts counts;
    for (size_t i = 0; i < items.size() && !slot.CancelRequested(); ++i) {
        const BulkItem item = items[i];
        std::unique_ptr<CTitle> copy = CopyOfBulkItem(item);
        if (!copy) {
            continue;
        }
        ShowBulkProgress(slot, text::kMovingTitleOf, i + 1, items.size(), *copy);
        NodeId moved = FolderTree::kNone;
        m_mainThread.Send([&] {
            if (BulkItemTitle(item)) {
                moved = MoveTitleNode(item.node, destination);
            }
        });
        if (moved == FolderTree::kNone) {
            ++counts.failed;
            continue;
        }
        std::u16string error;
        if (MoveTitleFile(*copy, filesRoot, destination, error)) {
            if (detail::bulkMoveStageHook) {
                detail::bulkMoveStageHook(static_cast<int>(i + 1));
            }
            m_mainThread.Send([&] {
                CTitle* title = m_titles.GetAt(item.index);
                if (!title) {
                    return;
                }
                const bool renamed = title->StoredText(u"Title") != copy->StoredText(u"Title");
                title->SetStoredText(u"Title", copy->StoredText(u"Title"));
                title->SetFileName(copy->FileName());
                title->SetFolder(destination);
                if (renamed) {
                    m_hotTerms.TitleChanged(item.index, *title);
                }
                PreviewChanged();
            });
            ++counts.done;
        } else {
            ++counts.failed;
            // The files stayed where they were; so does the record.
            m_mainThread.Send([&] {
                WriteLog(error, false);
                MoveTitleNode(moved, copy->Folder());
            });
        }
    }
    m_mainThread.Send([&] { m_lastBulkMove = counts; });
}

// Worker thread: each title is deleted by the main thread (its files, its entry and node).
void CVELLOXDlg::DeleteTitlesWorker(WorkerSlot& slot, const std::vector<BulkItem>& items) {
    BulkCounts counts;
    for (size_t i = 0; i < items.size() && !slot.CancelRequested(); ++i) {
        const BulkItem item = items[i];
        std::unique_ptr<CTitle> copy = CopyOfBulkItem(item);
        if (!copy) {
            continue;
        }
        ShowBulkProgress(slot, text::kDeletingTitleOf, i + 1, items.size(), *copy);
        bool deleted = false;
        m_mainThread.Send([&] { deleted = BulkItemTitle(item) && DeleteTitleNode(item.node); });
        ++(deleted ? counts.done : counts.failed);
        std::this_thread::yield();
    }
    m_mainThread.Send([&] { m_lastBulkDelete = counts; });
}

} // namespace vellox
