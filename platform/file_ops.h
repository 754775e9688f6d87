// Bibliant - personal reference manager.
// File operations that crash-safe writing builds on.
#pragma once

#include <filesystem>

namespace vellox {

// Gives `from` the name `to` unless a file or folder of that name exists (renameat2 with
// RENAME_NOREPLACE; on file systems without it, a hard link, which refuses a taken name too,
// then unlinking `from`). False with `errorNumber` set (EEXIST when the name is taken).
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                     int& errorNumber);

// Flushes a folder's entries to the disk, so that a rename in it survives a crash.
void SyncFolder(const std::filesystem::path& folder);

} // namespace vellox
