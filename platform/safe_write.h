// Bibliant - personal reference manager.
// Crash-safe writing: every file the program creates or replaces goes through here.
//
// The new content is written to a temporary file in the target's own folder (so the rename
// never crosses a file system), flushed to the disk, then renamed onto the target, with or
// without replacing a file of that name, and the folder is flushed so that the rename itself
// survives a crash. Readers see the old file or the new one, never a partial one; a failure
// removes the temporary file and leaves the old file as it was.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>
#include <sys/types.h>

namespace vellox {

// The prefix of the temporary files; the library loader skips files whose names start with it.
inline constexpr char kSavingPrefix[] = ".vellox-saving-";

struct SafeWriteOptions {
    // True: the new file takes the place of one of the same name. False: a taken name (file or
    // folder) refuses the write with EEXIST, checked atomically by the rename.
    bool replace = true;
    // Permission bits of the new file. Masked by the user's umask, as open(2) masks a new
    // document's, unless `exactMode` is set (files that must stay private, whatever the umask).
    mode_t mode = 0666;
    bool exactMode = false;
    // False: neither the file nor the folder is flushed; the caller flushes the file system
    // later (the import's deferred flush of title files).
    bool sync = true;
};

// Settings and other files only the user may read.
inline constexpr SafeWriteOptions kPrivateFile{true, 0600, true, true};

// Writes `bytes` as the whole content of `target`. False with `errorNumber` set (EEXIST when
// the name is taken and `options.replace` is false).
bool SafeWriteFile(const std::filesystem::path& target, std::string_view bytes,
                   const SafeWriteOptions& options, int& errorNumber);

// The streaming form: Open, Write any number of times, Commit. Destroying the writer or
// calling Discard before Commit removes the temporary file and leaves the target untouched.
class SafeFileWriter {
public:
    SafeFileWriter() = default;
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Creates the temporary file beside `target`. False with the system's error number.
    bool Open(const std::filesystem::path& target, const SafeWriteOptions& options,
              int& errorNumber);
    // Writes all of `size` bytes (retrying interrupted and short writes). A failure sticks:
    // later writes and Commit fail with the first error.
    bool Write(const void* data, std::size_t size);
    // Flushes, closes and renames onto the target, then flushes the folder. False with the
    // error number of the first failure since Open; the temporary file is then removed.
    bool Commit(int& errorNumber);
    void Discard();

    bool IsOpen() const { return m_fd >= 0; }
    // The first failure since Open (0 for none).
    int Error() const { return m_error; }
    // The temporary file's path while open.
    const std::filesystem::path& TemporaryPath() const { return m_temporary; }

private:
    int m_fd = -1;
    int m_error = 0;
    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    SafeWriteOptions m_options;
};

// Called after each block with the bytes copied so far and the source's size (0 when
// unknown); returning false cancels the copy (ECANCELED).
using CopyProgress = std::function<bool(long long copied, long long total)>;

// Copies the file `source` to `target` through a SafeFileWriter in blocks of `blockSize`
// bytes. False with `errorNumber` set; the target is then untouched.
bool SafeCopyFile(const std::filesystem::path& source, const std::filesystem::path& target,
                  const SafeWriteOptions& options, std::size_t blockSize,
                  const CopyProgress& progress, int& errorNumber);

} // namespace vellox
