// Bibliant - personal reference manager.
// What an importer works with: the host that shows its messages and stores its titles, the
// flags it shares with the import dialog, and the counts of one run. Importers run on the
// import worker thread; the host routes every call to the threads that own the windows and
// the library, so an importer never touches either directly.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellox {

class CTitle;

// The dialog and the main window as an importer sees them. Calls come from the worker thread
// and return once they have been carried out.
class ImportHost {
public:
    virtual ~ImportHost() = default;
    // A message with an OK button, with the import dialog as parent.
    virtual void Tell(const std::u16string& text) = 0;
    // OK and Cancel; true for OK.
    virtual bool Ask(const std::u16string& text) = 0;
    // The dialog's status line; an empty text clears it.
    virtual void SetStatus(const std::u16string& text) = 0;
    // Saves a copy of `title` into the open library as the main window does for every
    // imported title (no questions, failures to the null log). True when it was stored.
    virtual bool StoreTitle(const CTitle& title) = 0;
    // Turns one PDF file into a title of the open library; true when one was stored. The work
    // (the converter, the lookups) may run on the calling worker and stops early when the run
    // is cancelled.
    virtual bool ImportPdf(const std::u16string& path) = 0;
};

// States of the import dialog's window, shared with the worker.
enum ImportWindowState : int {
    kImportWindowNotCreated = 0,
    kImportWindowCreated = 1,
    kImportWindowDestroyed = 2,
};

// How a run ended, so that a run that stored nothing can say why.
enum class ImportEnd {
    Finished,    // the input was read to its end
    NotFound,    // the file does not exist
    Unreadable,  // the file could not be opened or read
    WrongFormat, // the input does not look like an export of the chosen source
    Failed,      // an error while processing ended the run
    Stopped,     // cancelled, or the dialog was closed
    Unavailable, // the source has no importer in this version
};

// Titles stored (Done) and records refused (Not Done) in one run, and how it ended.
struct ImportCounts {
    std::uint32_t done = 0;
    std::uint32_t notDone = 0;
    ImportEnd end = ImportEnd::Finished;
};

// One line that says why a run stored nothing: the file is missing or unreadable, it does
// not look like an export of `sourceName`, it holds no records, or every record was refused.
// Empty when the run stored titles.
std::u16string NothingImportedReason(const ImportCounts& counts, std::u16string_view sourceName);

// One import run as the importers see it. The flags belong to the dialog; the worker only
// reads them (a late read delays cancellation by one record at most).
//
// The input is the file at `filePath`, or `content` when it is set: the bytes of an export
// that is already in memory (an online answer, a fuzz input). The messages name `filePath`
// in both cases, so a buffer should be given the name of the place it came from.
struct ImportJob {
    ImportHost& host;
    const std::atomic<int>& windowState;
    const std::atomic<int>& cancel;
    std::u16string filePath;                 // '/' separated
    std::u16string sourceName;               // one of the source names of import_sources.h
    std::u16string formatTemplate;           // the text-file importer's template
    std::optional<std::string> content = {}; // the input's bytes; unset: read filePath
    // The folders the whole-computer PDF import walks ('/' separated); empty: the home folder
    // and the local file systems the user can read.
    std::vector<std::u16string> walkRoots = {};
    ImportCounts counts = {}; // the run's counts once the importer has returned

    bool CancelRequested() const { return cancel.load() != 0; }
    bool WindowDestroyed() const { return windowState.load() == kImportWindowDestroyed; }
};

// The one exit of every record importer. A missing or blank title counts as Not Done and
// nothing is called; otherwise the host stores a copy (the caller keeps its object) and the
// answer counts as Done or Not Done. True when stored.
bool StoreImportedTitle(ImportJob& job, const CTitle* title, ImportCounts& counts);

// Default colour of every imported title.
inline constexpr std::uint32_t kImportedTitleColour = 0xC0C0C0;

// "<prefix><time stamp with '-' for ':'>\", the folder of the importers that date their runs.
std::u16string DatedImportFolder(std::u16string_view prefix);

} // namespace vellox
