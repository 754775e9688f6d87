// Bibliant - personal reference manager.
// Writing and reading the scrambled text container.
#include "store/CEfileWriter.h"

#include "platform/messages.h"
#include "platform/system.h"
#include "platform/text_convert.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellox {
namespace {

constexpr size_t kBufferSize = size_t{64} * 1024;
constexpr size_t kFirstBufferSize = size_t{4} * 1024;

void PutLittleEndian(unsigned char* out, uint32_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) {
        out[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

// The stored word of a line feed in a version-0 container.
constexpr uint16_t kStoredLineFeed = static_cast<uint16_t>(u'\n' + kContainerKey);

// The 16-bit little-endian word at `bytes`.
uint16_t LittleEndianWord(const unsigned char* bytes) {
    if constexpr (std::endian::native == std::endian::little) {
        uint16_t word;
        std::memcpy(&word, bytes, sizeof word);
        return word;
    } else {
        return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    }
}

// The index of the first of the `count` little-endian words at `bytes` that equals `word`;
// `count` when none does. Four words are compared at a time: a line of a title file is
// searched for its end once for every character it holds.
size_t FindStoredWord(const unsigned char* bytes, size_t count, uint16_t word) {
    size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t kOnes = 0x0001000100010001ULL;
        constexpr uint64_t kHighs = 0x8000800080008000ULL;
        const uint64_t pattern = kOnes * word;
        for (; i + 4 <= count; i += 4) {
            uint64_t group;
            std::memcpy(&group, bytes + 2 * i, sizeof group);
            const uint64_t diff = group ^ pattern; // a zero lane where the word matches
            if (((diff - kOnes) & ~diff & kHighs) != 0) {
                break; // a match among these four (the test can also fire on a lane past one)
            }
        }
    }
    for (; i < count; ++i) {
        if (LittleEndianWord(bytes + 2 * i) == word) {
            return i;
        }
    }
    return count;
}

// Decodes the `count` version-0 words at `bytes` into `out`; true when a carriage return was
// among them. Four words at a time, each 16-bit lane less the key without a borrow into the
// next lane.
bool DecodeWords(const unsigned char* bytes, size_t count, char16_t* out) {
    bool carriageReturn = false;
    size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t kOnes = 0x0001000100010001ULL;
        constexpr uint64_t kHighs = 0x8000800080008000ULL;
        constexpr uint64_t kKeys = kOnes * kContainerKey;
        constexpr uint64_t kReturns = kOnes * u'\r';
        uint64_t returns = 0;
        for (; i + 4 <= count; i += 4) {
            uint64_t group;
            std::memcpy(&group, bytes + 2 * i, sizeof group);
            const uint64_t text =
                ((group | kHighs) - (kKeys & ~kHighs)) ^ ((group ^ ~kKeys) & kHighs);
            std::memcpy(out + i, &text, sizeof text);
            const uint64_t diff = text ^ kReturns;
            returns |= (diff - kOnes) & ~diff & kHighs;
        }
        carriageReturn = returns != 0;
    }
    for (; i < count; ++i) {
        const char16_t c = static_cast<char16_t>(LittleEndianWord(bytes + 2 * i) - kContainerKey);
        out[i] = c;
        carriageReturn |= c == u'\r';
    }
    return carriageReturn;
}

bool WriteAll(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

std::u16string DisplayFileName(const std::filesystem::path& path) {
    std::u16string text = FromUtf8(path.string());
    size_t cut = text.find_last_of(u"/\\");
    if (cut == std::u16string::npos) {
        cut = text.find_last_of(u':');
    }
    return cut == std::u16string::npos ? text : text.substr(cut + 1);
}

// ---- Writer -----------------------------------------------------------------------------

namespace {

// Seeds for the generators of versions 1 and 2: drawn once per thread, then stepped, since
// opening the system's random device for every file costs more than writing a title.
std::mt19937::result_type NextSeed() {
    thread_local std::mt19937 seeder(static_cast<std::mt19937::result_type>(
        std::chrono::steady_clock::now().time_since_epoch().count() ^ std::random_device{}()));
    return seeder();
}

} // namespace

CEfileWriter::CEfileWriter(int version) : m_version(version), m_generator(NextSeed()) {}

CEfileWriter::~CEfileWriter() {
    Close();
}

bool CEfileWriter::Create(const std::filesystem::path& path, std::u16string& error) {
    error.clear();
    Close();
    m_fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_fd < 0) {
        error = SystemErrorText(errno);
        return false;
    }
    m_check = 0;
    m_length = 0;
    m_failed = false;
    m_error.clear();
    m_buffer.assign(kContainerHeaderSize, 0);
    m_buffer.reserve(kBufferSize);
    PutLittleEndian(m_buffer.data(), kContainerFormatBase + static_cast<uint32_t>(m_version), 4);
    return true;
}

uint16_t CEfileWriter::Draw() {
    if (m_random) {
        return m_random();
    }
    return static_cast<uint16_t>(m_generator() & 0xFFFF);
}

void CEfileWriter::Put(uint16_t word) {
    m_buffer.push_back(static_cast<unsigned char>(word & 0xFF));
    m_buffer.push_back(static_cast<unsigned char>(word >> 8));
}

void CEfileWriter::Fail(int errorNumber) {
    if (!m_failed) {
        m_failed = true;
        m_error = SystemErrorText(errorNumber ? errorNumber : EIO);
    }
}

bool CEfileWriter::Flush() {
    if (m_failed) {
        return false;
    }
    if (!m_buffer.empty() && !WriteAll(m_fd, m_buffer.data(), m_buffer.size())) {
        Fail(errno);
        return false;
    }
    m_buffer.clear();
    return true;
}

bool CEfileWriter::WriteString(std::u16string_view text) {
    if (m_fd < 0) {
        return false;
    }
    for (char16_t c : text) {
        uint32_t groupBytes = 2;
        if (m_version > 1) {
            uint16_t base = Draw();
            uint16_t fillers = static_cast<uint16_t>(Draw() % 5);
            Put(base);
            Put(static_cast<uint16_t>(base + fillers));
            for (uint16_t i = 0; i < fillers; ++i) {
                Put(Draw());
            }
            groupBytes += 4 + 2u * fillers;
        }
        uint16_t key = kContainerKey;
        if (m_version > 0) {
            key = Draw();
            Put(key);
            groupBytes += 2;
        }
        uint16_t stored = static_cast<uint16_t>(c + key);
        Put(stored);
        m_check ^= stored;
        m_length += groupBytes;
        if (m_buffer.size() >= kBufferSize) {
            Flush();
        }
    }
    return !m_failed;
}

bool CEfileWriter::Close() {
    if (m_fd < 0) {
        return !m_failed;
    }
    Flush();
    if (!m_failed) {
        unsigned char fields[6];
        PutLittleEndian(fields, m_check, 2);
        PutLittleEndian(fields + 2, m_length, 4);
        if (pwrite(m_fd, fields, sizeof fields, 4) != static_cast<ssize_t>(sizeof fields)) {
            Fail(errno);
        } else if (m_syncOnClose && fsync(m_fd) != 0) {
            Fail(errno);
        }
    }
    if (close(m_fd) != 0) {
        Fail(errno);
    }
    m_fd = -1;
    return !m_failed;
}

bool CEfileWriter::Close(std::u16string& error) {
    bool ok = Close();
    error = ok ? std::u16string() : m_error;
    return ok;
}

std::string ContainerBytes(std::u16string_view text) {
    std::string bytes(kContainerHeaderSize + 2 * text.size(), '\0');
    unsigned char* out = reinterpret_cast<unsigned char*>(bytes.data());
    uint16_t check = 0;
    unsigned char* at = out + kContainerHeaderSize;
    for (char16_t c : text) {
        const uint16_t stored = static_cast<uint16_t>(c + kContainerKey);
        check ^= stored;
        PutLittleEndian(at, stored, 2);
        at += 2;
    }
    PutLittleEndian(out, kContainerFormatBase, 4);
    PutLittleEndian(out + 4, check, 2);
    PutLittleEndian(out + 6, static_cast<uint32_t>(2 * text.size()), 4);
    return bytes;
}

// ---- Reader -----------------------------------------------------------------------------

namespace {

// The first buffer of the last file a thread read, kept for the next one: a library load opens
// every title file in turn, and a block of this size from the allocator costs more than
// reading a title.
thread_local std::unique_ptr<unsigned char[]> t_spareFirstBuffer;

std::unique_ptr<unsigned char[]> TakeFirstBuffer() {
    if (t_spareFirstBuffer) {
        return std::move(t_spareFirstBuffer);
    }
    return std::unique_ptr<unsigned char[]>(new unsigned char[kFirstBufferSize]);
}

void KeepFirstBuffer(std::unique_ptr<unsigned char[]> buffer) {
    if (!t_spareFirstBuffer) {
        t_spareFirstBuffer = std::move(buffer);
    }
}

} // namespace

CEfileReader::~CEfileReader() {
    Close();
}

void CEfileReader::Close() {
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    if (m_buffer && m_capacity == kFirstBufferSize) {
        KeepFirstBuffer(std::move(m_buffer));
    }
    m_buffer.reset();
    m_capacity = 0;
    m_position = m_available = 0;
}

bool CEfileReader::Fill() {
    if (m_end) {
        return false;
    }
    // Keep an odd byte left over from the previous block.
    size_t kept = m_available - m_position;
    unsigned char odd = kept > 0 ? m_buffer[m_position] : 0;
    // A long file (one that filled the first buffer) gets a full block; a short one is at its
    // end and keeps the small buffer for the read that finds the end.
    if (m_available == m_capacity && m_capacity < kBufferSize) {
        KeepFirstBuffer(std::move(m_buffer));
        m_capacity = kBufferSize;
        m_buffer.reset(new unsigned char[m_capacity]);
    }
    if (kept > 0) {
        m_buffer[0] = odd;
    }
    m_position = 0;
    m_available = kept;
    while (m_available < 2) {
        ssize_t got = read(m_fd, m_buffer.get() + m_available, m_capacity - m_available);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            m_end = true;
            return false;
        }
        m_available += static_cast<size_t>(got);
    }
    return true;
}

bool CEfileReader::ReadWord(uint16_t& word) {
    if (m_available - m_position < 2 && !Fill()) {
        return false;
    }
    word = static_cast<uint16_t>(m_buffer[m_position] | (m_buffer[m_position + 1] << 8));
    m_position += 2;
    return true;
}

bool CEfileReader::Open(const std::filesystem::path& path, std::u16string& error) {
    return OpenNative(path.native(), error);
}

bool CEfileReader::OpenNative(const std::string& path, std::u16string& error) {
    error.clear();
    Close();
    m_end = false;
    if (path.empty()) {
        return false;
    }
    m_notFound = false;
    m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        const int openError = errno;
        m_notFound = openError == ENOENT || openError == ENOTDIR;
        error = m_notFound ? FormatMessage(text::kContainerNotFound, {DisplayFileName(path)})
                           : SystemErrorText(openError);
        return false;
    }
    // Title files fit a small first buffer; long files get a full block from the second fill.
    m_capacity = kFirstBufferSize;
    m_buffer = TakeFirstBuffer();
    uint16_t low = 0, high = 0, check = 0, lengthLow = 0, lengthHigh = 0;
    bool ok = ReadWord(low) && ReadWord(high);
    uint32_t format = static_cast<uint32_t>(low) | static_cast<uint32_t>(high) << 16;
    ok = ok && format >= kContainerFormatBase && format <= kContainerFormatBase + 2;
    ok = ok && ReadWord(check) && ReadWord(lengthLow) && ReadWord(lengthHigh);
    if (!ok) {
        Close();
        error = FormatMessage(text::kContainerInvalid, {DisplayFileName(path)});
        return false;
    }
    m_version = static_cast<int>(format - kContainerFormatBase);
    m_check = check;
    m_length = static_cast<uint32_t>(lengthLow) | static_cast<uint32_t>(lengthHigh) << 16;
    return true;
}

bool CEfileReader::ReadLine(std::u16string& line) {
    line.clear();
    if (m_fd < 0) {
        return false;
    }
    size_t decoded = 0;
    if (m_version == 0) {
        // One word a character: find the line feed in the buffered words, then decode the words
        // before it straight into the line in one pass, dropping carriage returns afterwards
        // (they are rare). Both passes are plain loops over the buffer.
        while (true) {
            if (m_available - m_position < 2 && !Fill()) {
                return decoded > 0;
            }
            decoded += 1; // at least one group is in the buffer
            const unsigned char* bytes = m_buffer.get() + m_position;
            const size_t words = (m_available - m_position) / 2;
            const size_t end = FindStoredWord(bytes, words, kStoredLineFeed);
            // Decoded into a buffer the thread keeps, then appended: growing the line itself
            // would fill it with zeros first, one character at a time.
            thread_local std::vector<char16_t> units;
            if (units.size() < end) {
                units.resize(end);
            }
            size_t kept = end;
            if (DecodeWords(bytes, end, units.data())) {
                const auto last = units.begin() + static_cast<std::ptrdiff_t>(end);
                kept = static_cast<size_t>(std::remove(units.begin(), last, u'\r') - units.begin());
            }
            line.append(units.data(), kept);
            m_position += 2 * end;
            if (end < words) {
                m_position += 2; // past the line feed
                return true;
            }
        }
    }
    while (true) {
        if (m_version > 1) {
            uint16_t base = 0, withCount = 0, filler = 0;
            if (!ReadWord(base) || !ReadWord(withCount)) {
                break;
            }
            uint16_t fillers = static_cast<uint16_t>(withCount - base);
            bool complete = true;
            for (uint16_t i = 0; i < fillers && complete; ++i) {
                complete = ReadWord(filler);
            }
            if (!complete) {
                break;
            }
        }
        uint16_t key = kContainerKey;
        if (m_version >= 1 && !ReadWord(key)) {
            break;
        }
        uint16_t stored = 0;
        if (!ReadWord(stored)) {
            break;
        }
        ++decoded;
        char16_t c = static_cast<char16_t>(stored - key);
        if (c == u'\r') {
            continue;
        }
        if (c == u'\n') {
            return true;
        }
        line += c;
    }
    return decoded > 0;
}

} // namespace vellox
