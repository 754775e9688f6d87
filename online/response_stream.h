// Bibliant - personal reference manager.
// The answer to one request as a stream of bytes, read by ResponseReader. The session's
// answers are streams; answers kept in memory are too, so the readers of the online clients
// can be tested and measured on captured answers.
#pragma once

#include <cstddef>
#include <string>

namespace vellox {

class ResponseStream {
public:
    virtual ~ResponseStream() = default;
    // Reads up to `size` bytes into `buffer`: the count read, 0 at the end of the answer, -1
    // on failure (an answer cut short, a broken connection, a cancelled transfer). After a
    // failure Error() has the reason, or Cancelled() is true and Error() is empty.
    virtual long Read(char* buffer, size_t size) = 0;
    // Ends the transfer (if it still runs) and releases the connection. Reads after it fail.
    virtual void Close() = 0;
    virtual const std::u16string& Error() const = 0;
    virtual bool Cancelled() const { return false; }
};

// An answer held in memory. `blockSize` caps each read, so a test can make a reader see the
// answer in pieces; `failAt` (when not npos) makes the reads fail once that many bytes have
// been delivered, as an answer cut short does.
class MemoryResponseStream : public ResponseStream {
public:
    static constexpr size_t npos = static_cast<size_t>(-1);

    explicit MemoryResponseStream(std::string bytes, size_t blockSize = npos, size_t failAt = npos,
                                  std::u16string failure = u"The connection was broken.")
        : m_bytes(std::move(bytes)), m_blockSize(blockSize), m_failAt(failAt),
          m_failure(std::move(failure)) {}

    long Read(char* buffer, size_t size) override;
    void Close() override { m_closed = true; }
    const std::u16string& Error() const override { return m_error; }

private:
    std::string m_bytes;
    size_t m_blockSize;
    size_t m_failAt;
    std::u16string m_failure;
    std::u16string m_error;
    size_t m_position = 0;
    bool m_closed = false;
};

} // namespace vellox
