// Bibliant - personal reference manager.
// Title files: one scrambled container per title, named after the title's own field values,
// in the folder of the library it is filed under. Layout: the header line "Vellox .<keyword>
// File Specification 1.0", then one escaped field value a line in the kind's order, the names
// block (count, names; count, names), the colour line "r,g,b" and the end line "117".
#pragma once

#include "platform/safe_write.h"

#include <cstddef>
#include <filesystem>
#include <string>

namespace vellox {

class CTitle;

inline constexpr int kTitleFileEndValue = 117;

// The title file name: the kind's naming fields cut to their shares, joined by "_", in upper
// case, escaped, cut to fit, and the kind's extension.
std::u16string MakeTitleFileName(const CTitle& title);

// Writes a new title file at filesRoot + folder + file name. Never replaces a file: a taken
// name fails with "The file %s already exists. I will not overwrite it.". The file is written
// under a temporary name, flushed and only then given its name, so a crash or a full disk
// never leaves a partial title file. False with `error` and `hasError` on failure.
bool SaveTitleFile(const CTitle& title, const std::filesystem::path& filesRoot,
                   std::u16string& error, bool& hasError);

// While an object of this class lives, new title files are not flushed one by one: their
// folders are remembered, and when the last such object ends, each file system they lie on
// is synced once. A bulk import uses it: one flush per title file costs more than reading
// and writing the title, and a crash during the import can only affect titles of that
// import (a title written but not yet on the disk is missing or unreadable at the next load;
// titles already in the library are never rewritten). Main thread only, like every save.
class DeferredTitleSync {
public:
    DeferredTitleSync();
    ~DeferredTitleSync();
    DeferredTitleSync(const DeferredTitleSync&) = delete;
    DeferredTitleSync& operator=(const DeferredTitleSync&) = delete;
    // Whether saves are deferred now.
    static bool Active();
};

// Fills `title` (of the file's kind) from the file at `path` below `filesRoot`. Any deviation
// from the layout refuses the whole file with "File "%s" could not be read. This file may be
// corrupt."; the record is then left cleared.
bool LoadTitleFile(CTitle& title, const std::filesystem::path& filesRoot,
                   const std::filesystem::path& path, std::u16string& error);
// The same for the library loader, which walks the files folder itself: `path` is the file's
// native path and its first `rootLength` bytes are the files folder ending in "/".
bool LoadTitleFileBelow(CTitle& title, const std::string& path, std::size_t rootLength,
                        std::u16string& error);
// The same when the walk knows the file's folder member ("A\B\") and name already.
bool LoadTitleFileIn(CTitle& title, const std::string& path, const std::u16string& folder,
                     const std::u16string& fileName, std::u16string& error);

// A folder member in the library's form ("Reviews\2001\") as a relative file-system path.
std::filesystem::path FolderToPath(std::u16string_view folder);

// The folder of deleted titles; titles in it or below it count as deleted.
inline constexpr char16_t kDeletedItemsFolder[] = u"Deleted Items\\";
// Whether a folder member lies in "Deleted Items\" (or is it), compared without regard to case.
bool IsInDeletedItems(std::u16string_view folder);

// Files being written carry the prefix kSavingPrefix (platform/safe_write.h); the library
// loader skips them.

} // namespace vellox
