// Bibliant - personal reference manager.
// The common frame of the file importers.
#include "import/import_file.h"

#include "platform/messages.h"
#include "platform/system.h"
#include "platform/text_convert.h"
#include "store/CTitle.h"
#include "styles/text/string_tools.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace vellox {
namespace {

// The three fields are the whole percent, the titles stored and the titles not stored; "%%" stands
// for a literal percent sign.
constexpr char16_t kProgressText[] = u"%d%% complete [%lu Done, %lu Not Done].";
constexpr char16_t kCompleted[] = u"Completed.";

// "<message> "<path>".\n<description>", the shape of the open and processing errors.
std::u16string PathError(int message, std::u16string_view path, std::u16string_view description) {
    std::u16string text = Message(message);
    text += u" \"";
    text += path;
    text += u"\".\n";
    text += description;
    return text;
}

// Reads the whole file behind `fd`; false with errno set on a read error.
bool ReadAll(int fd, std::string& bytes) {
    // The size from fstat only reserves room; the loop still reads until read() returns 0, so a
    // file that grows or shrinks meanwhile is read as it stands.
    struct stat info {};
    if (fstat(fd, &info) == 0 && info.st_size > 0) {
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    }
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0) {
            // A read interrupted by a signal is retried rather than reported as an error.
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (got == 0) {
            return true;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

// Whether `bytes` are well-formed UTF-8 (the Unicode standard's table of well-formed byte
// sequences: no overlong forms, no surrogates, nothing above U+10FFFF), as a strict converter
// decides, without converting anything.
bool IsWellFormedUtf8(std::string_view bytes) {
    // Example: E0 80 80 is rejected because after E0 the second byte must be A0..BF (overlong). ED
    // A0 80 fails the ED limit of 9F (a surrogate). F4 90 80 80 fails the F4 limit of 8F. Leads
    // C0, C1, F5..FF and stray continuation bytes fall to the final else.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80; // the range of the second byte
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : low;   // overlong
            high = lead == 0xED ? 0x9F : high; // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : low;   // overlong
            high = lead == 0xF4 ? 0x8F : high; // above U+10FFFF
        } else {
            return false;
        }
        // The length check comes before p[1] is read, so a sequence cut off by the end of the
        // input is rejected instead of read past the end.
        if (static_cast<std::size_t>(end - p) < length || p[1] < low || p[1] > high) {
            return false;
        }
        for (std::size_t i = 2; i < length; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF) {
                return false;
            }
        }
        p += length;
    }
    return true;
}

} // namespace

// A null or blank title is counted as not done without reaching the host; a title the host refuses
// is counted the same way.
bool StoreImportedTitle(ImportJob& job, const CTitle* title, ImportCounts& counts) {
    if (title == nullptr || title->IsBlank()) {
        ++counts.notDone;
        return false;
    }
    if (job.host.StoreTitle(*title)) {
        ++counts.done;
        return true;
    }
    ++counts.notDone;
    return false;
}

// Nothing is returned once any title was stored. Example: done 0, notDone 3, end Finished gives
// the all-refused reason with "3"; with notDone 0 it gives the no-records reason.
std::u16string NothingImportedReason(const ImportCounts& counts, std::u16string_view sourceName) {
    if (counts.done > 0) {
        return {};
    }
    switch (counts.end) {
    case ImportEnd::NotFound:
        return text::kReasonFileNotFound;
    case ImportEnd::Unreadable:
        return text::kReasonFileUnreadable;
    case ImportEnd::WrongFormat:
        return FormatMessage(text::kReasonNotThisSource, {sourceName});
    case ImportEnd::Failed:
        return text::kReasonFailed;
    case ImportEnd::Stopped:
        return text::kReasonStopped;
    case ImportEnd::Unavailable:
        return text::kReasonUnavailable;
    case ImportEnd::Finished:
        break;
    }
    if (counts.notDone > 0) {
        return FormatMessage(text::kReasonAllRefused, {FromNumber(counts.notDone)});
    }
    return text::kReasonNoRecords;
}

std::u16string DatedImportFolder(std::u16string_view prefix) {
    std::u16string folder(prefix);
    folder += TimeStamp(u'-');
    folder += u'\\';
    return folder;
}

// With the job's own bytes, m_bytes becomes a view of them, so they must outlive the reading; only
// cancellation is checked then.
bool ImportFile::Open() {
    if (m_job.content) {
        if (m_job.CancelRequested() || m_job.WindowDestroyed()) {
            m_end = ImportEnd::Stopped;
            return false;
        }
        m_bytes = *m_job.content;
    } else if (!ReadFromDisk()) {
        return false;
    }
    // The encoding is chosen once for the whole input. The byte-order mark is skipped only under
    // UTF-8; in a windows-1252 input those three bytes stay as text.
    m_encoding = IsWellFormedUtf8(m_bytes) ? ImportEncoding::Utf8 : ImportEncoding::Windows1252;
    if (m_encoding == ImportEncoding::Utf8 && m_bytes.starts_with("\xEF\xBB\xBF")) {
        m_position = 3;
    }
    return true;
}

bool ImportFile::ReadFromDisk() {
    const std::filesystem::path path(ToUtf8(m_job.filePath));
    std::error_code error;
    // An empty path, or a failed existence check (the error_code keeps it from throwing), is
    // reported as a missing file.
    if (m_job.filePath.empty() || !std::filesystem::exists(path, error)) {
        m_end = ImportEnd::NotFound;
        m_job.host.Tell(FormatMessage(Message(kMsgFileNotFound), {m_job.filePath}));
        return false;
    }
    // Cancellation is checked only after the existence test, so a missing file is still told on a
    // cancelled run.
    if (m_job.CancelRequested() || m_job.WindowDestroyed()) {
        m_end = ImportEnd::Stopped;
        return false;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        m_end = ImportEnd::Unreadable;
        m_job.host.Tell(PathError(kMsgUnableToOpenFile, m_job.filePath, SystemErrorText(errno)));
        return false;
    }
    struct stat info {};
    bool ok = fstat(fd, &info) == 0;
    // A directory is refused with EISDIR before any read, so the user sees that system message.
    if (ok && S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        ok = false;
    }
    ok = ok && ReadAll(fd, m_read);
    // errno is saved before close(), which may overwrite it.
    int readError = errno;
    ::close(fd);
    if (!ok) {
        // Bytes read before an error are dropped, so m_bytes stays empty.
        m_read.clear();
        m_end = ImportEnd::Unreadable;
        m_job.host.Tell(
            PathError(kMsgUnableToOpenFile, m_job.filePath, SystemErrorText(readError)));
        return false;
    }
    // m_bytes views m_read, which is why ImportFile cannot be copied.
    m_bytes = m_read;
    return true;
}

std::u16string ImportFile::Decode(std::string_view bytes) const {
    std::u16string text;
    if (m_encoding == ImportEncoding::Utf8) {
        // The whole file was found valid when it was opened, and pieces of a valid file cut at
        // ASCII characters are valid themselves: they need no strict converter of their own
        // (opening one for every line or token cost more than the rest of the reading).
        return FromUtf8(bytes);
    }
    ToWide(bytes, kCodePage1252, text);
    return text;
}

// Example: "a\r\nb" gives "a" (position 3), then "b" (position 4), then false. A line break at the
// very end gives no empty last line.
bool ImportFile::ReadLine(std::u16string& line) {
    const std::size_t size = m_bytes.size();
    if (m_position >= size) {
        return false;
    }
    const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(m_bytes.data());
    const std::size_t start = m_position;
    // One pass finds the line's end and whether it is all ASCII (the same in both encodings,
    // copied unit for unit into the caller's string, whose room is reused line after line).
    std::size_t end = start;
    unsigned char seen = 0;
    while (end < size && bytes[end] != '\n' && bytes[end] != '\r') {
        // OR-ing every byte leaves the high bit set only if some byte is non-ASCII.
        seen |= bytes[end];
        ++end;
    }
    if (end == size) {
        m_position = end;
    } else if (bytes[end] == '\r' && end + 1 < size && bytes[end + 1] == '\n') {
        m_position = end + 2;
    } else {
        m_position = end + 1;
    }
    if (seen < 0x80) {
        line.resize(end - start);
        // All-ASCII bytes widen one for one, reusing the line's storage without a decoder call.
        std::copy(bytes + start, bytes + end, line.begin());
    } else {
        line = Decode(std::string_view(m_bytes).substr(start, end - start));
    }
    return true;
}

bool ImportFile::StopNow() {
    // A destroyed window wins over cancellation and leaves the status line untouched.
    if (m_job.WindowDestroyed()) {
        m_end = ImportEnd::Stopped;
        return true;
    }
    if (m_job.CancelRequested()) {
        m_end = ImportEnd::Stopped;
        m_job.host.SetStatus({});
        return true;
    }
    return false;
}

void ImportFile::NotThisFormat(std::u16string_view text) {
    m_end = ImportEnd::WrongFormat;
    if (!text.empty() && !m_job.WindowDestroyed()) {
        m_job.host.Tell(std::u16string(text));
    }
}

int ImportFile::Percent() const {
    if (m_bytes.empty()) {
        return 0;
    }
    // The product is taken in 64 bits so large files cannot overflow. Example: position 1 of 3
    // gives 33.
    return static_cast<int>(static_cast<unsigned long long>(m_position) * 100ull / m_bytes.size());
}

void ImportFile::ShowNewProgress(const ImportCounts& counts) {
    if (m_bytes.empty()) {
        return;
    }
    const int percent = Percent();
    // The initial m_lastPercent of 555 matches no real percentage, so the first call always shows
    // text. An equal percentage shows nothing, but the range is still recomputed.
    if (percent != m_lastPercent) {
        ShowProgressText(percent, counts.done, counts.notDone);
    }
    const auto size = static_cast<unsigned long long>(m_bytes.size());
    const auto shown = static_cast<unsigned long long>(percent);
    // The range [from, to) holds the positions whose percentage equals the one shown. Example:
    // size 200, percent 33 gives from 66 and to 68; positions 66 and 67 give 33 and 68 gives 34.
    m_samePercentFrom = static_cast<std::size_t>((shown * size + 99) / 100);
    m_samePercentTo = static_cast<std::size_t>(((shown + 1) * size + 99) / 100);
}

void ImportFile::ShowProgressText(int percent, std::uint32_t done, std::uint32_t notDone) {
    m_lastPercent = percent;
    // The range is emptied here, so the next ShowProgress recomputes it even after a text shown
    // directly by a parser.
    m_samePercentFrom = m_samePercentTo = 0;
    m_job.host.SetStatus(
        FormatMessage(kProgressText, {FromNumber(percent), FromNumber(done), FromNumber(notDone)}));
}

void ImportFile::Complete() {
    // An empty input gets no "Completed.", matching ShowProgress, which shows nothing for it.
    if (!m_bytes.empty() && !m_job.WindowDestroyed()) {
        m_job.host.SetStatus(kCompleted);
    }
}

void ImportFile::Fail(std::u16string_view description) {
    m_end = ImportEnd::Failed;
    // The status line is cleared even when the window is gone; only the message depends on the
    // window.
    m_job.host.SetStatus({});
    if (!m_job.WindowDestroyed()) {
        m_job.host.Tell(PathError(kMsgErrorProcessingFile, m_job.filePath, description));
    }
}

std::uint32_t
RunFileImport(ImportJob& job,
              const std::function<void(ImportFile& file, ImportCounts& counts)>& parse) {
    ImportFile file(job);
    ImportCounts counts;
    // Allocation failures get the memory message and other exceptions their what() text; either
    // way the counts so far and the end reached are stored into the job.
    try {
        if (file.Open()) {
            parse(file, counts);
        }
    } catch (const std::bad_alloc&) {
        file.Fail(Message(kMsgMemoryFault));
    } catch (const std::exception& error) {
        file.Fail(FromUtf8(error.what()));
    }
    counts.end = file.End();
    job.counts = counts;
    return counts.done;
}

} // namespace vellox
