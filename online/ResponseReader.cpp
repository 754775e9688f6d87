// Bibliant - personal reference manager.
// Reading an answer as characters.
#include "online/ResponseReader.h"

#include "platform/messages.h"
#include "platform/text_convert.h"
#include "styles/text/string_tools.h"

#include <algorithm>
#include <cstring>

namespace vellox {
namespace {

// The length of the incomplete UTF-8 sequence at the end of `bytes` (0 when it ends on a
// whole character or on bytes that cannot start one).
size_t IncompleteUtf8Tail(std::string_view bytes) {
    // Looks back at most three bytes, because a lead byte followed by two continuation bytes is
    // the longest sequence that can still be incomplete.
    const size_t lookBack = std::min<size_t>(bytes.size(), 3);
    for (size_t back = 1; back <= lookBack; ++back) {
        const auto c = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((c & 0xC0) == 0x80) {
            continue; // a continuation byte: look further back for the lead byte
        }
        // Worked example: a carry ending in E2 82 skips 0x82 at back 1 and finds lead 0xE2 at back
        // 2, which needs 3 bytes, so 2 bytes are held back; a carry ending in E2 82 AC finds 0xE2
        // at back 3 with 3 needed and holds nothing.
        const size_t needed = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 1;
        // A byte below 0xC2 (ASCII or a lead that cannot start a valid sequence) gives 0, so it is
        // decoded now rather than carried into the next block.
        return needed > back && c >= 0xC2 ? back : 0;
    }
    return 0;
}

} // namespace

// Hands out the bytes in pieces of at most m_blockSize, returns 0 once all are served, and fails
// with m_failure after Close or on reaching m_failAt.
long MemoryResponseStream::Read(char* buffer, size_t size) {
    if (m_closed) {
        m_error = m_failure;
        return -1;
    }
    if (m_failAt != npos && m_position >= m_failAt) {
        m_error = m_failure;
        return -1;
    }
    size_t count = std::min({size, m_bytes.size() - m_position, m_blockSize});
    // Cuts the piece at m_failAt so the bytes before it still arrive and only the following call
    // fails.
    if (m_failAt != npos) {
        count = std::min(count, m_failAt - m_position);
    }
    std::memcpy(buffer, m_bytes.data() + m_position, count);
    m_position += count;
    return static_cast<long>(count);
}

ResponseReader::ResponseReader(ResponseStream& stream, CancelCheck cancelled)
    : m_stream(stream), m_cancelled(std::move(cancelled)) {}

// Cancelled is sticky: once set, later calls return true without asking the callback again.
bool ResponseReader::CheckCancel() {
    if (m_status == Status::Cancelled || (m_cancelled && m_cancelled())) {
        m_status = Status::Cancelled;
        return true;
    }
    return false;
}

void ResponseReader::Fail() {
    // A read that fails while the run is being cancelled counts as Cancelled with no error text,
    // so a stop the user asked for is not shown as a failure.
    if (m_stream.Cancelled() || (m_cancelled && m_cancelled())) {
        m_status = Status::Cancelled;
        return;
    }
    m_status = Status::Failed;
    m_error = m_stream.Error();
}

int ResponseReader::NextByte(unsigned char& byte) {
    // The stream is read only when the buffer is used up, and never again after the status leaves
    // Reading; later calls just repeat 0 or -1.
    if (m_bufferAt == m_bufferSize) {
        if (m_status != Status::Reading) {
            return m_status == Status::Complete ? 0 : -1;
        }
        const long count = m_stream.Read(m_buffer, sizeof m_buffer);
        if (count < 0) {
            Fail();
            return -1;
        }
        if (count == 0) {
            m_status = Status::Complete;
            return 0;
        }
        m_bufferSize = static_cast<size_t>(count);
        m_bufferAt = 0;
    }
    byte = static_cast<unsigned char>(m_buffer[m_bufferAt++]);
    return 1;
}

bool ResponseReader::NextChar(char16_t& c) {
    if (CheckCancel()) {
        return false;
    }
    unsigned char byte = 0;
    if (NextByte(byte) != 1) {
        return false;
    }
    // Example: byte 0xE9 becomes 0xFFE9.
    c = byte > 0x7F ? static_cast<char16_t>(0xFF00 + byte) : static_cast<char16_t>(byte);
    return true;
}

bool ResponseReader::NextLine(std::u16string& line) {
    while (true) {
        if (CheckCancel()) {
            return false;
        }
        std::string bytes;
        bool any = false;
        int got = 0;
        unsigned char byte = 0;
        while (!CheckCancel() && (got = NextByte(byte)) == 1) {
            any = true;
            if (byte == '\n') {
                break;
            }
            bytes += static_cast<char>(byte);
        }
        if (m_status == Status::Cancelled) {
            return false;
        }
        // The find check adds the prefix only once, even when NextLine is called again after the
        // failure.
        if (m_status == Status::Failed && m_error.find(text::kHttpFileAccessError) != 0) {
            m_error = std::u16string(text::kHttpFileAccessError) + u"\n" + m_error;
        }
        // A lone line feed still sets `any`, giving an empty line; no byte at all means the end of
        // the answer or a failure with nothing read.
        if (!any) {
            return false;
        }
        if (ToWide(bytes, kCodePageUtf8, line)) {
            return true;
        }
        // After an undecodable line the loop reads the next line, unless the stream has already
        // ended or failed.
        if (got != 1) {
            return false; // the undecodable line was the last
        }
    }
}

bool ResponseReader::ReadChunks(ChunkEncoding encoding, std::u16string& text) {
    text.clear();
    std::string carry;
    char block[kChunkSize];
    while (true) {
        if (CheckCancel()) {
            return false;
        }
        // Bytes already taken into the byte buffer come first.
        long count = 0;
        // Bytes already buffered by NextChar or NextLine are used first, so switching modes loses
        // nothing.
        if (m_bufferAt < m_bufferSize) {
            count = static_cast<long>(std::min(kChunkSize, m_bufferSize - m_bufferAt));
            std::memcpy(block, m_buffer + m_bufferAt, static_cast<size_t>(count));
            m_bufferAt += static_cast<size_t>(count);
        } else if (m_status == Status::Reading) {
            count = m_stream.Read(block, kChunkSize);
            if (count < 0) {
                Fail();
            } else if (count == 0) {
                m_status = Status::Complete;
            }
        }
        if (count <= 0) {
            if (!carry.empty()) {
                // A character cut off at the end is decoded as it stands, so its bytes are not
                // dropped.
                text += FromUtf8(carry); // a character cut off at the end
            }
            return m_status == Status::Complete;
        }
        const std::string_view bytes(block, static_cast<size_t>(count));
        // windows-1252 uses one byte per character, so each block decodes on its own and nothing
        // is carried over.
        if (encoding == ChunkEncoding::Windows1252) {
            std::u16string decoded;
            ToWide(bytes, kCodePage1252, decoded);
            text += decoded;
            continue;
        }
        carry.append(bytes);
        // Example: a block ending in C3 decodes everything before that byte and keeps C3 in the
        // carry, to be joined with the first byte of the next block.
        const size_t tail = IncompleteUtf8Tail(carry);
        text += FromUtf8(std::string_view(carry).substr(0, carry.size() - tail));
        carry.erase(0, carry.size() - tail);
    }
}

} // namespace vellox
