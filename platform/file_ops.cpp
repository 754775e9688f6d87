// Bibliant - personal reference manager.
// File operations that crash-safe writing builds on.
#include "platform/file_ops.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace vellox {

// Renaming tries renameat2 with RENAME_NOREPLACE first and falls back to link-then-unlink only
// when that call fails with EINVAL or ENOSYS. Every other failure, EEXIST included, is returned
// through `errorNumber`. SyncFolder ignores a failed open or fsync.
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                     int& errorNumber) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        errorNumber = errno;
        return false;
    }
    if (link(from.c_str(), to.c_str()) != 0) {
        errorNumber = errno;
        return false;
    }
    // The unlink result is ignored: once the link exists, `to` is in place, so the call reports
    // success even if `from` stays behind.
    unlink(from.c_str());
    return true;
}

void SyncFolder(const std::filesystem::path& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace vellox
