// Bibliant - personal reference manager.
#include "online/run_fetch.h"

#include "online/CMyInternetSession.h"
#include "online/literature_search.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vellox {
namespace {

// An answer whose first bytes have been read ahead (to find the page's declared encoding);
// reads give those bytes first, then the rest of the answer.
class PeekedStream : public ResponseStream {
public:
    // The wrapped stream is borrowed and must outlive this object.
    explicit PeekedStream(ResponseStream& stream) : m_stream(stream) {}

    // Reads ahead until `size` bytes are held or the answer ends or fails.
    std::string_view Peek(size_t size) {
        char block[1024];
        // Reading stops at the first end or failure, and no further reads are made after it.
        while (m_head.size() < size && m_failure == 0) {
            const long count = m_stream.Read(block, std::min(sizeof block, size - m_head.size()));
            if (count <= 0) {
                // The end or failure is remembered so that Read reports it after the peeked bytes,
                // instead of reading the exhausted stream again.
                m_failure = count < 0 ? -1 : 1;
                break;
            }
            m_head.append(block, static_cast<size_t>(count));
        }
        return m_head;
    }

    long Read(char* buffer, size_t size) override {
        // The peeked bytes are returned first, so the reader receives the answer from its first
        // byte.
        if (m_at < m_head.size()) {
            const size_t count = std::min(size, m_head.size() - m_at);
            std::memcpy(buffer, m_head.data() + m_at, count);
            m_at += count;
            return static_cast<long>(count);
        }
        if (m_failure != 0) {
            return m_failure < 0 ? -1 : 0;
        }
        return m_stream.Read(buffer, size);
    }
    void Close() override { m_stream.Close(); }
    const std::u16string& Error() const override { return m_stream.Error(); }
    bool Cancelled() const override { return m_stream.Cancelled(); }

private:
    ResponseStream& m_stream;
    std::string m_head;
    size_t m_at = 0;
    int m_failure = 0; // -1: the read ahead failed; 1: the answer ended
};

// Opens `url`: the answer, or nothing with `result` saying why.
std::unique_ptr<CHttpFile> Open(OnlineRun& run, CMyInternetSession& session,
                                const std::u16string& url, FetchResult& result,
                                std::u16string& error) {
    // The cancel flag is checked both before and after the request, so a request that finishes
    // after a cancel is dropped without being read.
    error.clear();
    if (run.Cancelled()) {
        result = FetchResult::Cancelled;
        return nullptr;
    }
    std::unique_ptr<CHttpFile> file = session.OpenURL(url, error);
    if (run.Cancelled()) {
        result = FetchResult::Cancelled;
        return nullptr;
    }
    if (!file) {
        result = FetchResult::Failed;
        return nullptr;
    }
    result = FetchResult::Done;
    return file;
}

FetchResult Outcome(OnlineRun& run, const ResponseReader& reader, std::u16string& error) {
    // A cancel outranks a failure, because a cancelled transfer can also make the reads fail.
    if (reader.Cancelled() || run.Cancelled()) {
        return FetchResult::Cancelled;
    }
    if (reader.Failed()) {
        error = reader.Error();
        return FetchResult::Failed;
    }
    return FetchResult::Done;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

bool DeclaredEncoding(std::string_view text, ResponseReader::ChunkEncoding& encoding) {
    std::string lower(text);
    // Only ASCII letters are lowered, so multibyte UTF-8 sequences pass through unchanged.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    size_t at = lower.find("charset");
    while (at != std::string::npos) {
        // Skips the seven letters of "charset". An occurrence that is not followed by "=" (after
        // spaces) is passed over and the search continues.
        size_t from = at + 7;
        while (from < lower.size() && IsSpace(lower[from])) {
            ++from;
        }
        if (from < lower.size() && lower[from] == '=') {
            ++from;
            // Quotes are skipped, so charset="ISO-8859-1" gives the name iso-8859-1 and the result
            // windows-1252.
            while (from < lower.size() &&
                   (IsSpace(lower[from]) || lower[from] == '"' || lower[from] == '\'')) {
                ++from;
            }
            size_t end = from;
            while (end < lower.size() && (std::isalnum(static_cast<unsigned char>(lower[end])) ||
                                          lower[end] == '-' || lower[end] == '_')) {
                ++end;
            }
            const std::string name = lower.substr(from, end - from);
            static const char* const kSingleByte[] = {
                "iso-8859-1", "iso8859-1", "latin1", "latin-1",  "l1",        "windows-1252",
                "cp1252",     "x-cp1252",  "ascii",  "us-ascii", "iso_8859-1"};
            for (const char* single : kSingleByte) {
                if (name == single) {
                    encoding = ResponseReader::ChunkEncoding::Windows1252;
                    return true;
                }
            }
            // Any other name, including an empty one such as charset=, is treated as UTF-8.
            encoding = ResponseReader::ChunkEncoding::Utf8;
            return true;
        }
        at = lower.find("charset", at + 7);
    }
    return false;
}

FetchResult FetchBytes(OnlineRun& run, CMyInternetSession& session, const std::u16string& url,
                       const std::function<bool(char16_t c)>& feed, std::u16string& error) {
    FetchResult result = FetchResult::Done;
    std::unique_ptr<CHttpFile> file = Open(run, session, url, result, error);
    if (!file) {
        return result;
    }
    ResponseReader reader(*file, [&run] { return run.Cancelled(); });
    char16_t c = 0;
    // The loop stops early when the callback has read enough; the connection is still closed
    // below.
    while (reader.NextChar(c) && feed(c)) {
    }
    file->Close();
    return Outcome(run, reader, error);
}

FetchResult FetchText(OnlineRun& run, CMyInternetSession& session, const std::u16string& url,
                      const ResponseReader::ChunkEncoding* encoding, std::u16string& text,
                      std::u16string& error) {
    text.clear();
    FetchResult result = FetchResult::Done;
    std::unique_ptr<CHttpFile> file = Open(run, session, url, result, error);
    if (!file) {
        return result;
    }
    PeekedStream stream(*file);
    ResponseReader::ChunkEncoding chosen = ResponseReader::ChunkEncoding::Utf8;
    // An encoding given by the caller always wins. The Content-Type header is checked next, and
    // the page's first bytes are checked only when the header names no charset.
    if (encoding != nullptr) {
        chosen = *encoding;
    } else if (!DeclaredEncoding(file->ContentType(), chosen)) {
        // HTML puts its encoding declaration within the first 1024 bytes.
        DeclaredEncoding(stream.Peek(1024), chosen);
    }
    // The reader reads through the peeking wrapper, so the bytes read ahead to find the charset
    // are still decoded as part of the text.
    ResponseReader reader(stream, [&run] { return run.Cancelled(); });
    reader.ReadChunks(chosen, text);
    file->Close();
    return Outcome(run, reader, error);
}

} // namespace vellox
