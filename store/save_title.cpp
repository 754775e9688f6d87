// Bibliant - personal reference manager.
// The open library's titles: saving, replacing, filing and deleting them, and the loader's
// requests to the main thread. The file work itself is in store/title_files.cpp and the walk
// of the files folder in store/library_file.cpp.
#include "store/save_title.h"

#include "platform/main_thread.h"
#include "platform/messages.h"
#include "platform/system.h"
#include "platform/worker.h"
#include "store/CTitle.h"
#include "store/title_file.h"
#include "styles/text/string_tools.h"

#include <atomic>
#include <optional>

namespace fs = std::filesystem;

namespace vellox {

namespace {

std::u16string CouldNotSave(const CTitle& record, const std::u16string& error) {
    return text::kCouldNotSave + record.GetTypeName() + u"\n" + record.GetField(u"Title") + u"\n" +
           error;
}

} // namespace

// The loader's requests to the main thread, queued there in the order the loader makes them.
// Work for a library that has been closed meanwhile is refused, so a loader that outlived the
// 5000 ms wait can never put its titles into the next library.
class LibraryTitles::Loader : public LibraryLoaderTarget {
public:
    // `alive` is taken from the object on the main thread, before the loader starts: the
    // destructor resets the token there, so the worker never reads it from the object.
    Loader(LibraryTitles& titles, std::weak_ptr<bool> alive, unsigned generation)
        : m_titles(titles), m_alive(std::move(alive)), m_generation(generation),
          m_stopped(std::make_shared<std::atomic<bool>>(false)) {}

    // Posted, not sent: a blocking round trip at each folder would make the loader wait for
    // the main thread to file every title queued before it, once per folder. A folder that
    // cannot be taken stops the load all the same: the main thread marks the load stopped,
    // drops the records queued after it, and the loader's next folder request returns false.
    bool EnsureFolder(const std::u16string& folderPath) override {
        if (m_stopped->load()) {
            return false;
        }
        LibraryTitles* titles = &m_titles;
        std::weak_ptr<bool> alive = m_alive;
        const unsigned generation = m_generation;
        std::shared_ptr<std::atomic<bool>> stopped = m_stopped;
        m_titles.m_mainThread.Post([titles, alive, generation, stopped, folderPath] {
            if (stopped->load()) {
                return;
            }
            if (alive.expired() || titles->m_generation != generation ||
                (titles->m_observer && !titles->m_observer->FolderLoaded(folderPath))) {
                stopped->store(true);
            }
        });
        return true;
    }

    // Posted, not sent: the loader reads the next files while the main thread files these,
    // which on two cores halves the time to load. Records are numbered on the main thread.
    long AddTitles(std::vector<std::unique_ptr<CTitle>>& batch, long) override {
        auto owned = std::make_shared<std::vector<std::unique_ptr<CTitle>>>(std::move(batch));
        batch.clear();
        const long count = static_cast<long>(owned->size());
        LibraryTitles* titles = &m_titles;
        std::weak_ptr<bool> alive = m_alive;
        const unsigned generation = m_generation;
        std::shared_ptr<std::atomic<bool>> stopped = m_stopped;
        m_titles.m_mainThread.Post([titles, alive, generation, stopped, owned] {
            if (alive.expired() || titles->m_generation != generation || stopped->load()) {
                return; // the library was closed or the load stopped: the records go with the batch
            }
            titles->AddLoadedBatch(*owned);
        });
        return count;
    }

    void ReportLoadError(const std::u16string& error) override {
        m_titles.m_mainThread.Send([&] {
            if (!m_alive.expired() && m_titles.m_generation == m_generation) {
                m_titles.Report(error, true);
            }
        });
    }

private:
    LibraryTitles& m_titles;
    std::weak_ptr<bool> m_alive;
    unsigned m_generation;
    // Set on the main thread when a folder could not be taken.
    std::shared_ptr<std::atomic<bool>> m_stopped;
};

LibraryTitles::LibraryTitles(MainThread& mainThread)
    : m_mainThread(mainThread), m_loader(std::make_unique<WorkerSlot>(mainThread)) {}

LibraryTitles::~LibraryTitles() {
    m_observer = nullptr;
    m_alive.reset();
    m_loader->RequestCancel();
    // The slot joins its thread as it is destroyed, keeping the main thread's queue moving.
    m_loader.reset();
}

void LibraryTitles::Reset(const fs::path& filesRoot) {
    ++m_generation;
    m_titles.RemoveAll();
    m_loadedTitles = 0;
    m_filesRoot = filesRoot;
}

void LibraryTitles::Report(const std::u16string& text, bool toLog) {
    if (m_observer) {
        m_observer->LogLine(text, toLog);
    }
}

bool LibraryTitles::IsLoading() const {
    return m_loader && m_loader->IsRunning();
}

bool LibraryTitles::StartLoading() {
    const unsigned generation = m_generation;
    const fs::path root = m_filesRoot;
    if (m_observer) {
        m_observer->LoadingStateChanged(false);
    }
    std::weak_ptr<bool> alive = m_alive;
    const bool started =
        m_loader->Start("LibLoader", [this, alive, generation, root](WorkerSlot& slot) {
            Loader target(*this, alive, generation);
            LoadLibraryFolder(root, slot, target);
            m_mainThread.Post([this, alive, generation] {
                if (!alive.expired() && m_generation == generation && m_observer) {
                    m_observer->LoadingStateChanged(true);
                }
            });
        });
    if (!started && m_observer) {
        m_observer->LoadingStateChanged(true);
    }
    return started;
}

void LibraryTitles::AddLoadedBatch(std::vector<std::unique_ptr<CTitle>>& batch) {
    long added = 0;
    std::u16string error;
    for (std::unique_ptr<CTitle>& title : batch) {
        const int index = m_titles.Add(title, error);
        if (index < 0) {
            continue;
        }
        ++m_loadedTitles;
        if (m_observer) {
            m_observer->TitleAdded(index, m_loadedTitles == 1 ? TitleArrival::LoadedFirst
                                                              : TitleArrival::Loaded);
        }
        ++added;
    }
    if (added > 0 && m_observer) {
        m_observer->TitlesLoaded(m_loadedTitles);
    }
}

// ---- Saving ---------------------------------------------------------------------------------

void LibraryTitles::ReportFailure(const std::u16string& text, const std::u16string& error,
                                  bool hasError, const std::u16string& logPath,
                                  std::u16string& report) {
    if (logPath.empty()) {
        report = text;
        return;
    }
    AppendToLogFile(logPath, text);
    if (hasError) {
        Report(error, true);
    }
}

bool LibraryTitles::SaveNewTitle(CTitle& record, const std::u16string& logPath,
                                 std::u16string& report, TitleFileProgress* progress,
                                 DeferredTitleSync* deferred) {
    return Store(record, nullptr, logPath, report, progress, deferred);
}

bool LibraryTitles::SaveNewTitle(std::unique_ptr<CTitle> record, const std::u16string& logPath,
                                 std::u16string& report, TitleFileProgress* progress,
                                 DeferredTitleSync* deferred) {
    if (!record) {
        return false;
    }
    CTitle& saved = *record;
    return Store(saved, std::move(record), logPath, report, progress, deferred);
}

// `copy`, when given, is `saved` itself, handed over; otherwise the manager gets a clone.
bool LibraryTitles::Store(CTitle& saved, std::unique_ptr<CTitle> copy,
                          const std::u16string& logPath, std::u16string& report,
                          TitleFileProgress* progress, DeferredTitleSync* deferred) {
    report.clear();
    if (!IsOpen()) {
        return false;
    }
    saved.SetUuid(NewUuid());
    std::u16string error;
    bool hasError = false;
    if (!IsSafeFolder(saved.Folder())) {
        error = Message(kMsgInvalidFolderName);
        hasError = true;
    }
    bool written = false;
    if (!hasError) {
        std::optional<DeferredTitleSync::Use> use;
        if (deferred) {
            use.emplace(*deferred);
        }
        written = saved.Save(m_filesRoot, error, hasError);
    }
    if (!written) {
        ReportFailure(CouldNotSave(saved, error), error, hasError, logPath, report);
        return false;
    }

    if (!copy) {
        copy = CloneTitle(saved);
    }
    copy->SetFileName(copy->MakeTitleFileName());
    const CTitle* stored = copy.get();
    const int index = m_titles.Add(copy, error);
    const bool shown =
        index >= 0 && (!m_observer || m_observer->TitleAdded(index, TitleArrival::Saved));
    if (!shown) {
        // Worded before the record goes: a handed-over record is `saved` itself.
        const std::u16string fault = Message(kMsgMemoryFault);
        const std::u16string failure = CouldNotSave(saved, fault);
        if (index >= 0) {
            m_titles.RemoveAt(index);
        }
        ReportFailure(failure, fault, true, logPath, report);
        return false;
    }

    if (stored->GetField(u"Pdf").empty()) {
        return true;
    }
    StatusLineProgress statusLine(*this);
    if (!CopyPdfIntoRepository(*stored, m_filesRoot, error, progress ? *progress : statusLine,
                               hasError)) {
        ReportFailure(text::kCouldNotSavePdf + stored->GetField(u"Title") + u"\n" + error, error,
                      hasError, logPath, report);
    }
    return true;
}

bool LibraryTitles::ReplaceTitle(int index, std::unique_ptr<CTitle>& replacement,
                                 std::u16string& error, TitleFileProgress* progress) {
    const CTitle* old = m_titles.GetAt(index);
    if (!old || !replacement) {
        error = Message(kMsgItemAlreadyDeleted);
        return false;
    }
    StatusLineProgress statusLine(*this);
    if (!vellox::ReplaceTitle(*old, *replacement, m_filesRoot, error,
                              progress ? *progress : statusLine)) {
        return false;
    }
    m_titles.ReplaceAt(index, std::move(replacement));
    if (m_observer) {
        m_observer->TitleChanged(index, true);
    }
    return true;
}

bool LibraryTitles::FileTitleUnder(int index, const std::u16string& folder) {
    CTitle* title = m_titles.GetAt(index);
    if (!title) {
        return false;
    }
    title->SetFolder(folder);
    if (m_observer) {
        m_observer->TitleMoved(index);
    }
    return true;
}

bool LibraryTitles::DeleteTitle(int index, std::u16string& error) {
    const CTitle* title = m_titles.GetAt(index);
    if (!title) {
        error = Message(kMsgItemAlreadyDeleted);
        return false;
    }
    // The checked deletes of title_files: a record whose file name or folder would lead
    // outside the library deletes nothing.
    if (!DeleteTitleFile(*title, m_filesRoot, error)) {
        return false;
    }
    std::u16string pdfError;
    if (!DeleteRepositoryPdf(*title, m_filesRoot, pdfError)) {
        Report(pdfError, true);
    }
    m_titles.RemoveAt(index);
    if (m_observer) {
        m_observer->TitleRemoved(index);
    }
    return true;
}

} // namespace vellox
