// Bibliant - personal reference manager.
// Title files: one scrambled container per title, named after the title's own field values,
// in the folder of the library it is filed under. Layout: the header line "Vellox .<keyword>
// File Specification 1.0", then one escaped field value a line in the kind's order, the names
// block (count, names; count, names), the colour line "r,g,b" and the end line "117".
#pragma once

#include "platform/safe_write.h"

#include <cstddef>
#include <filesystem>
#include <set>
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

// The title files of one bulk import, flushed together: a title file saved while a Use of
// this object is in force (on the saving thread) is not flushed by itself; its folder is
// remembered, and when the object ends each file system those folders lie on is synced once.
// One flush per title file costs more than reading and writing the title, and a crash during
// the import can only affect titles of that import (a title written but not yet on the disk is
// missing or unreadable at the next load; titles already in the library are never rewritten).
// Any other save, such as a title stored by hand while the import runs, is flushed at once.
class DeferredTitleSync {
public:
    DeferredTitleSync() = default;
    ~DeferredTitleSync();
    DeferredTitleSync(const DeferredTitleSync&) = delete;
    DeferredTitleSync& operator=(const DeferredTitleSync&) = delete;

    // While it lives, title files saved on this thread are deferred into `sync`.
    class Use {
    public:
        explicit Use(DeferredTitleSync& sync);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        DeferredTitleSync* m_previous;
    };

    // The object saves on this thread are deferred into now, or null.
    static DeferredTitleSync* Current();
    // Whether saves on this thread are deferred now.
    static bool Active() { return Current() != nullptr; }
    // Folders holding title files of this object that are not flushed yet.
    size_t PendingFolders() const { return m_folders.size(); }
    void Remember(const std::filesystem::path& folder);

private:
    std::set<std::filesystem::path> m_folders;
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
// The same when the walk knows the file's folder member ("A\B\") and name already; the name
// becomes the title's.
bool LoadTitleFileIn(CTitle& title, const std::string& path, const std::u16string& folder,
                     std::u16string fileName, std::u16string& error);

// A folder member in the library's form ("Reviews\2001\") as a relative file-system path.
std::filesystem::path FolderToPath(std::u16string_view folder);

// The folder of deleted titles; titles in it or below it count as deleted.
inline constexpr char16_t kDeletedItemsFolder[] = u"Deleted Items\\";
// Whether a folder member lies in "Deleted Items\" (or is it), compared without regard to case.
bool IsInDeletedItems(std::u16string_view folder);

// Files being written carry the prefix kSavingPrefix (platform/safe_write.h); the library
// loader skips them.

} // namespace vellox
