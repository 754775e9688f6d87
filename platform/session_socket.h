// Bibliant - personal reference manager.
// Requests between the processes of one user session over a Unix domain socket in the user's
// runtime folder ($XDG_RUNTIME_DIR/bibliant): one request (a kind and a UTF-16 text) and one
// answer per connection: a 32-bit value, followed for the requests that return data by the
// data's byte length (32 bits) and the bytes. Both ends accept only a peer of the same user
// (SO_PEERCRED). One process owns a name at a time: it holds the name's lock file for as long as it
// serves.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vellox {

// The request kinds keep the numbers of the window messages they stand for.
enum SessionRequestKind : uint32_t {
    kRequestBalloon = 32770, // WM_APP+2: show the text as a tray balloon; answer 1 when shown
    kRequestShowMainWindow = 32775, // WM_APP+7: bring the main window forward; 1 when there is one
};

// Longest request text accepted, in UTF-16 code units.
inline constexpr uint32_t kMaxRequestText = 65536;

struct SessionRequest {
    uint32_t kind = 0;
    std::u16string text;
};

// $XDG_RUNTIME_DIR/bibliant, created with mode 0700. Without $XDG_RUNTIME_DIR (or when it is
// not an absolute path), /tmp/bibliant-UID. The folder must belong to this user and be a real
// folder (not a link) that nobody else can write; otherwise empty, with `error` filled.
std::filesystem::path SessionFolder(std::u16string& error);

// Wire form: kind, text length (code units), each a 32-bit little-endian value, then the text
// as UTF-16LE.
std::vector<uint8_t> EncodeSessionRequest(const SessionRequest& request);

// The answer to a request: its value, and for the requests that return data, the data.
struct SessionAnswer {
    uint32_t value = 0;
    std::optional<std::vector<uint8_t>> data;
};

// Most data bytes a client takes in an answer unless it says otherwise.
inline constexpr uint32_t kMaxAnswerData = 16u * 1024 * 1024;

// Wire form: the value, then with data its byte length, each a 32-bit little-endian value,
// then the bytes.
std::vector<uint8_t> EncodeSessionAnswer(const SessionAnswer& answer);

// Collects an answer's bytes as they arrive; `withData` says whether the answer carries data.
class SessionAnswerReader {
public:
    enum class State { NeedMore, Complete, Invalid };
    SessionAnswerReader(bool withData, uint32_t maxData = kMaxAnswerData)
        : m_withData(withData), m_maxData(maxData) {}
    // Adds bytes; Invalid for data longer than the limit or bytes after the answer.
    State Add(const uint8_t* data, size_t size);
    const SessionAnswer& Answer() const { return m_answer; }

private:
    bool m_withData;
    uint32_t m_maxData;
    std::vector<uint8_t> m_bytes;
    SessionAnswer m_answer;
    State m_state = State::NeedMore;
};

// Collects a request's bytes as they arrive.
class SessionRequestReader {
public:
    enum class State { NeedMore, Complete, Invalid };
    // Adds bytes; Invalid for a text longer than kMaxRequestText or bytes after the request.
    State Add(const uint8_t* data, size_t size);
    const SessionRequest& Request() const { return m_request; }

private:
    std::vector<uint8_t> m_bytes;
    SessionRequest m_request;
    State m_state = State::NeedMore;
};

// Reads what a non-blocking connection has for `reader`: Complete once the whole request is
// in (the peer may then wait for the answer), NeedMore while more is on its way, Invalid for
// a broken request or a peer that went away before finishing it.
SessionRequestReader::State ReadSessionRequest(int socketFd, SessionRequestReader& reader);

// The user id of the process at the other end of a connected Unix socket; nullopt when the
// system cannot tell.
std::optional<uint32_t> PeerUserId(int socketFd);

// The serving end of one name: holds the lock file "<name>.lock" and listens on "<name>".
class SessionServer {
public:
    SessionServer() = default;
    ~SessionServer();
    SessionServer(const SessionServer&) = delete;
    SessionServer& operator=(const SessionServer&) = delete;

    // Takes the name in `folder` when no other process holds it: locks, removes a socket left by
    // an ended owner, binds (mode 0600) and listens (non-blocking). False with `error` empty when
    // another process owns the name, with `error` filled when the system refused.
    bool Listen(const std::filesystem::path& folder, const std::string& name,
                std::u16string& error);
    bool IsListening() const { return m_listenFd >= 0; }
    // The listening descriptor, for the owner's event loop to watch for readability.
    int ListenFd() const { return m_listenFd; }
    // Accepts one waiting connection (non-blocking, close-on-exec). A peer of another user is
    // closed at once. -1 when none is waiting or it was refused.
    int AcceptPeer();
    const std::filesystem::path& SocketPath() const { return m_socketPath; }
    void Close();

private:
    int m_lockFd = -1;
    int m_listenFd = -1;
    std::filesystem::path m_socketPath;
};

// Sends one request to the owner of `name` in `folder` and waits up to `timeout` for its answer.
// nullopt when there is no owner, the owner is another user, or no answer came in time.
std::optional<uint32_t> SendSessionRequest(const std::filesystem::path& folder,
                                           const std::string& name, const SessionRequest& request,
                                           std::chrono::milliseconds timeout);

// Sends one request and waits up to `timeout` for the whole answer; with `withData` the answer
// carries data of at most `maxData` bytes (a longer one is refused). nullopt when there is no
// owner, the owner is another user, no whole answer came in time or the answer was refused.
std::optional<SessionAnswer>
ExchangeSessionRequest(const std::filesystem::path& folder, const std::string& name,
                       const SessionRequest& request, std::chrono::milliseconds timeout,
                       bool withData, uint32_t maxData = kMaxAnswerData);

// Writes the 32-bit answer to a connection (blocking briefly); false when it could not.
bool WriteSessionAnswer(int socketFd, uint32_t answer);
// Writes an answer with its data, waiting up to `timeout` for the peer to take it.
bool WriteSessionAnswer(int socketFd, const SessionAnswer& answer,
                        std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

} // namespace vellox
