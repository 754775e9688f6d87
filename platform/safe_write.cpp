// Bibliant - personal reference manager.
// Crash-safe writing through a temporary file, a flush and a rename.
#include "platform/safe_write.h"

#include "platform/file_ops.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace vellox {
namespace {

// Six random letters or digits for a temporary name. The generator is seeded once per thread:
// opening the system's random device for every title file would cost more than the write.
std::string RandomSuffix() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // The seed mixes clock ticks, a random-device draw and the process id shifted into the high 32
    // bits, so two processes starting at the same moment still draw different names.
    thread_local std::mt19937_64 generator(static_cast<std::mt19937_64::result_type>(
        std::chrono::steady_clock::now().time_since_epoch().count() ^ std::random_device{}() ^
        static_cast<unsigned long long>(getpid()) << 32));
    std::string suffix(6, 'x');
    for (char& c : suffix) {
        // sizeof counts the terminating null, so the minus one keeps the index within the 62
        // letters and digits.
        c = kLetters[generator() % (sizeof kLetters - 1)];
    }
    return suffix;
}

fs::path FolderOf(const fs::path& target) {
    fs::path folder = target.parent_path();
    // A bare file name has an empty parent; "." keeps the temporary file and the later folder
    // flush in the current folder.
    return folder.empty() ? fs::path(".") : folder;
}

} // namespace

SafeFileWriter::~SafeFileWriter() {
    Discard();
}

bool SafeFileWriter::Open(const fs::path& target, const SafeWriteOptions& options,
                          int& errorNumber) {
    // Reopening a writer first drops any earlier unfinished temporary file.
    Discard();
    m_target = target;
    m_options = options;
    m_error = 0;
    const fs::path folder = FolderOf(target);
    // Created with O_EXCL under a fresh name, so no other file is ever opened or truncated;
    // the mode passes through the umask as any new document's does (mkstemp would force 0600).
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = folder / (std::string(kSavingPrefix) + RandomSuffix());
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                            static_cast<mode_t>(options.mode & 07777));
        if (fd >= 0) {
            m_fd = fd;
            m_temporary = std::move(candidate);
            break;
        }
        // A clash with an existing name tries a fresh suffix; any other error ends at once. After
        // 100 clashes the loop falls through with m_fd still -1.
        if (errno != EEXIST) {
            errorNumber = errno;
            return false;
        }
    }
    if (m_fd < 0) {
        errorNumber = EEXIST;
        return false;
    }
    // fchmod is not masked by the umask, so it restores the exact bits that open's mode lost; a
    // failure removes the new temporary file.
    if (options.exactMode && fchmod(m_fd, options.mode & 07777) != 0) {
        errorNumber = errno;
        Discard();
        return false;
    }
    return true;
}

bool SafeFileWriter::Write(const void* data, std::size_t size) {
    // Writing before Open or after Commit records EBADF as the sticky error.
    if (m_fd < 0 && m_error == 0) {
        m_error = EBADF;
    }
    const char* bytes = static_cast<const char*>(data);
    while (m_error == 0 && size > 0) {
        const ssize_t written = write(m_fd, bytes, size);
        if (written < 0) {
            if (errno != EINTR) {
                m_error = errno;
            }
            // EINTR retries the same write; after a real error the loop condition ends it.
            continue;
        }
        if (written == 0) {
            m_error = EIO;
            break;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return m_error == 0;
}

bool SafeFileWriter::Commit(int& errorNumber) {
    if (m_fd < 0) {
        // Reached when Open failed, or after Commit or Discard already closed the file.
        errorNumber = m_error ? m_error : EBADF;
        return false;
    }
    if (m_error == 0 && m_options.sync && fsync(m_fd) != 0) {
        m_error = errno;
    }
    // The file is closed even after an earlier error, and a close failure is kept only when it is
    // the first.
    if (close(m_fd) != 0 && m_error == 0) {
        m_error = errno;
    }
    m_fd = -1;
    if (m_error == 0) {
        if (m_options.replace) {
            if (rename(m_temporary.c_str(), m_target.c_str()) != 0) {
                m_error = errno;
            }
        } else {
            int renameError = 0;
            if (!RenameNoReplace(m_temporary, m_target, renameError)) {
                // EIO is used when the helper reports failure without an error number.
                m_error = renameError ? renameError : EIO;
            }
        }
    }
    if (m_error != 0) {
        errorNumber = m_error;
        // On any failure the temporary file is unlinked, so the target keeps its old content.
        unlink(m_temporary.c_str());
        m_temporary.clear();
        return false;
    }
    m_temporary.clear();
    if (m_options.sync) {
        SyncFolder(FolderOf(m_target));
    }
    return true;
}

void SafeFileWriter::Discard() {
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

bool SafeWriteFile(const fs::path& target, std::string_view bytes, const SafeWriteOptions& options,
                   int& errorNumber) {
    SafeFileWriter writer;
    if (!writer.Open(target, options, errorNumber)) {
        return false;
    }
    // The result is ignored because a write error sticks and Commit returns it.
    writer.Write(bytes.data(), bytes.size());
    return writer.Commit(errorNumber);
}

bool SafeCopyFile(const fs::path& source, const fs::path& target, const SafeWriteOptions& options,
                  std::size_t blockSize, const CopyProgress& progress, int& errorNumber) {
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        errorNumber = errno;
        return false;
    }
    SafeFileWriter writer;
    if (!writer.Open(target, options, errorNumber)) {
        close(in);
        return false;
    }
    struct stat info {};
    // total is 0 when fstat fails, matching CopyProgress's unknown size.
    const long long total = fstat(in, &info) == 0 ? static_cast<long long>(info.st_size) : 0;
    // A blockSize of 0 falls back to 65,536 bytes; a 150,000-byte file whose reads fill the block
    // reports 65536, 131072, then 150000 copied.
    std::vector<char> block(blockSize > 0 ? blockSize : size_t{64} * 1024);
    long long copied = 0;
    int failure = 0;
    for (;;) {
        const ssize_t got = read(in, block.data(), block.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            failure = errno;
            break;
        }
        if (got == 0) {
            break;
        }
        if (!writer.Write(block.data(), static_cast<std::size_t>(got))) {
            failure = writer.Error();
            break;
        }
        copied += got;
        // A false return from progress discards the partial copy below with ECANCELED.
        if (progress && !progress(copied, total)) {
            failure = ECANCELED;
            break;
        }
    }
    // The source is closed before the commit or discard, on every path out of the loop.
    close(in);
    if (failure != 0) {
        writer.Discard();
        errorNumber = failure;
        return false;
    }
    return writer.Commit(errorNumber);
}

} // namespace vellox
