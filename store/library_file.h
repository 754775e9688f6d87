// Bibliant - personal reference manager.
// The library on disk: the ".library" file (a version-0 container holding one header line),
// the files folder beside it ("<library>.files"), and the walk of that folder that the
// library loader runs.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellox {

class CTitle;
class WorkerSlot;

// Writes a new library file. Never replaces a file: an existing path fails with "The file %s
// already exists. I will not overwrite it."; the file is written under a temporary name,
// flushed and only then given its name. False with `error` otherwise.
bool WriteLibraryFile(const std::filesystem::path& path, std::u16string& error);

enum class LibraryCheck { Ok, NotFound, NotOpened, NotALibrary };
// Checks that `path` is a library file: it exists, the container opens and its first line is
// exactly the library header. `error` receives the reader's error for NotOpened.
LibraryCheck CheckLibraryFile(const std::filesystem::path& path, std::u16string& error);

// The message that refuses to open the library file at `path` (file missing, container not
// opening with the reader's error, or not a library), or empty when it is a library.
std::u16string LibraryRefusal(const std::u16string& path);

// For display only: a path of at least four "\"-separated parts whose second part is
// "Documents and Settings" (any case) loses its first three parts. "/" counts as a separator
// too, so Linux paths are read the same way.
std::u16string ShortDisplayPath(std::u16string_view path);

// True for a file name whose extension is "library" (any case).
bool HasLibraryExtension(std::u16string_view path);

// What the loader hands to the main thread, in order; false stops the walk. The main window's
// target queues the work on the main thread without waiting for it.
class LibraryLoaderTarget {
public:
    virtual ~LibraryLoaderTarget() = default;
    // Makes sure the folder (relative path, "A\B\") has its tree node.
    virtual bool EnsureFolder(const std::u16string& folderPath) = 0;
    // Hands loaded records over, in order, to be taken into the title manager and the tree
    // (the first title of the library is selected when nothing is) with the status text
    // "%ld title(s)". Takes the records; returns how many were handed over. Records come in
    // batches because every round trip to the main thread costs two thread switches, which
    // cost more than reading a title file.
    virtual long AddTitles(std::vector<std::unique_ptr<CTitle>>& titles, long firstNumber) = 0;
    // A title file that did not load: its error for the log.
    virtual void ReportLoadError(const std::u16string& error) = 0;
};

// The loader's walk of the files root: in each folder the directories ("TEMP" skipped, and
// symbolic links, which could lead outside the library or round in a circle) in sorted order,
// each loaded in full, then the title files in sorted order. Sort text: the name's part after
// its first "_" without "@0022", "^", the name, "^", "dir" or "file", compared without
// regard to case, so titles come in order of their authors. Stops, successfully, as soon as
// the slot's cancel flag is set. A walk that was not stopped then repairs the edits a crash
// cut short (the backup folders of ReplaceTitle, store/title_files.h): a backup whose record was
// loaded is removed, any other is put back and loaded, and the log says so. Returns the number
// of titles added.
long LoadLibraryFolder(const std::filesystem::path& filesRoot, WorkerSlot& slot,
                       LibraryLoaderTarget& target);

} // namespace vellox
