// Bibliant - personal reference manager.
// The per-title loops of the bulk move and delete workers (TitleMover, TitleDeleter). They run
// on the worker; every change of the title manager, the view and the records themselves is
// made on the main thread through MainThread::Send. Only the renames of a move's files run on
// the worker, on a copy of the record.
#include "platform/main_thread.h"
#include "platform/messages.h"
#include "platform/worker.h"
#include "store/CTitle.h"
#include "store/save_title.h"
#include "styles/text/string_tools.h"

#include <thread>

namespace fs = std::filesystem;

namespace vellox {

namespace detail {
void (*bulkMoveStageHook)(int item) = nullptr;
} // namespace detail

// Worker thread: a copy, made on the main thread, of the record an item still shows; null
// when the item is gone.
std::unique_ptr<CTitle> LibraryTitles::CopyOfItem(BulkRunTarget& target, size_t item, int& index) {
    std::unique_ptr<CTitle> copy;
    m_mainThread.Send([&] {
        index = target.ItemTitle(item);
        if (const CTitle* title = index < 0 ? nullptr : m_titles.GetAt(index)) {
            copy = CloneTitle(*title);
        }
    });
    return copy;
}

// Worker thread: "<pattern with i and n>\n<first author>[ et. al.]" on the progress display.
void LibraryTitles::ShowItemProgress(WorkerSlot& slot, BulkRunTarget& target,
                                     const std::u16string& pattern, size_t i, size_t n,
                                     const CTitle& record) {
    std::u16string text = FormatMessage(pattern, {FromNumber(i), FromNumber(n)}) + u"\n";
    const std::vector<std::u16string>& authors = record.Authors();
    if (!authors.empty()) {
        text += authors.front();
        if (authors.size() > 1) {
            text += text::kEtAl;
        }
    }
    m_mainThread.Send([&] {
        if (target.ShowProgress(text)) {
            slot.RequestCancel();
        }
    });
}

// Worker thread. The record is copied on the main thread and the files are renamed with the
// copy, so the main thread's record is never written from here; what the rename changed (the
// file name, a "/copy/N/" Title) is handed to the main thread afterwards.
BulkCounts LibraryTitles::RunBulkMove(WorkerSlot& slot, const fs::path& filesRoot, size_t items,
                                      const std::u16string& destination, BulkRunTarget& target) {
    BulkCounts counts;
    for (size_t i = 0; i < items && !slot.CancelRequested(); ++i) {
        int index = -1;
        std::unique_ptr<CTitle> copy = CopyOfItem(target, i, index);
        if (!copy) {
            continue;
        }
        ShowItemProgress(slot, target, text::kMovingTitleOf, i + 1, items, *copy);
        bool moved = false;
        m_mainThread.Send([&] {
            if (target.ItemTitle(i) >= 0) {
                moved = target.MoveItem(i, destination);
            }
        });
        if (!moved) {
            ++counts.failed;
            continue;
        }
        std::u16string error;
        if (MoveTitleFile(*copy, filesRoot, destination, error)) {
            if (detail::bulkMoveStageHook) {
                detail::bulkMoveStageHook(static_cast<int>(i + 1));
            }
            m_mainThread.Send([&] {
                CTitle* title = m_titles.GetAt(index);
                if (!title) {
                    return;
                }
                const bool renamed = title->StoredText(u"Title") != copy->StoredText(u"Title");
                title->SetStoredText(u"Title", copy->StoredText(u"Title"));
                title->SetFileName(copy->FileName());
                title->SetFolder(destination);
                if (m_observer) {
                    m_observer->TitleChanged(index, renamed);
                }
            });
            ++counts.done;
        } else {
            ++counts.failed;
            // The files stayed where they were; so does the record.
            m_mainThread.Send([&] {
                Report(error, false);
                target.MoveItem(i, copy->Folder());
            });
        }
    }
    return counts;
}

// Worker thread: each title is deleted by the main thread (its files, its entry and node).
BulkCounts LibraryTitles::RunBulkDelete(WorkerSlot& slot, size_t items, BulkRunTarget& target) {
    BulkCounts counts;
    for (size_t i = 0; i < items && !slot.CancelRequested(); ++i) {
        int index = -1;
        std::unique_ptr<CTitle> copy = CopyOfItem(target, i, index);
        if (!copy) {
            continue;
        }
        ShowItemProgress(slot, target, text::kDeletingTitleOf, i + 1, items, *copy);
        bool deleted = false;
        m_mainThread.Send([&] { deleted = target.ItemTitle(i) >= 0 && target.DeleteItem(i); });
        ++(deleted ? counts.done : counts.failed);
        std::this_thread::yield();
    }
    return counts;
}

} // namespace vellox
