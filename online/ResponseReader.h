// Bibliant - personal reference manager.
// Turns the bytes of an answer into characters, in the three ways the online readers use:
// byte by byte (counts and identifiers), line by line as UTF-8 (records, feeds), or in blocks
// decoded as UTF-8 or windows-1252 into one text (result pages). The reader checks the
// run's cancel flag before each character, line or block, and tells an answer read to its
// end from one cut short or cancelled.
#pragma once

#include "online/CMyInternetSession.h"
#include "online/response_stream.h"

#include <string>

namespace vellox {

class ResponseReader {
public:
    enum class Status {
        Reading,   // more may follow
        Complete,  // the answer was read to its end
        Failed,    // the answer broke off (Error() says why)
        Cancelled, // the run was cancelled
    };
    enum class ChunkEncoding { Utf8, Windows1252 };

    static constexpr size_t kChunkSize = 5000;

    // `stream` must outlive the reader; `cancelled` may be empty.
    explicit ResponseReader(ResponseStream& stream, CancelCheck cancelled = {});

    // Byte mode: the next byte as one character, a byte above 0x7F giving 0xFF00 plus the
    // byte. False at the end of the answer, on failure or cancellation.
    bool NextChar(char16_t& c);

    // Line mode: the bytes up to the next line feed (dropped; a carriage return stays),
    // decoded as UTF-8. A line that is not valid UTF-8 is skipped. False when no byte is left,
    // or on cancellation. On failure the bytes read so far still make a last line, the status
    // becomes Failed and Error() is "There was a file access error." with the stream's reason
    // on a second line.
    bool NextLine(std::u16string& line);

    // Chunk mode: reads the rest of the answer in blocks of up to kChunkSize bytes into
    // `text`. A character whose bytes fall in two blocks is decoded whole; bytes that are
    // not UTF-8 give U+FFFD. True when the answer was read to its end; otherwise `text` holds
    // what was read and Status() says why it stopped.
    bool ReadChunks(ChunkEncoding encoding, std::u16string& text);

    Status GetStatus() const { return m_status; }
    bool Failed() const { return m_status == Status::Failed; }
    bool Cancelled() const { return m_status == Status::Cancelled; }
    // Why the answer broke off; in byte and chunk mode the stream's own reason.
    const std::u16string& Error() const { return m_error; }

private:
    // The next byte: 1, 0 at the end, -1 on failure or cancellation (status set).
    int NextByte(unsigned char& byte);
    bool CheckCancel();
    void Fail();

    ResponseStream& m_stream;
    CancelCheck m_cancelled;
    Status m_status = Status::Reading;
    std::u16string m_error;
    char m_buffer[4096];
    size_t m_bufferSize = 0;
    size_t m_bufferAt = 0;
};

} // namespace vellox
