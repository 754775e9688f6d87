// Bibliant - personal reference manager.
// Session requests over Unix domain sockets.
#include "platform/session_socket.h"

#include "platform/system.h"
#include "platform/text_convert.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vellox {
namespace {

namespace fs = std::filesystem;

void PutU32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

uint32_t GetU32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// A socket address for `path`; false when the path is too long for one.
bool MakeAddress(const fs::path& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::string& native = path.native();
    // The check uses >= so that the terminating zero copied below still fits; a path exactly as
    // long as sun_path is refused.
    if (native.size() >= sizeof address.sun_path) {
        return false;
    }
    // The copy includes the terminator (size + 1), so the address holds a zero-terminated path.
    std::memcpy(address.sun_path, native.c_str(), native.size() + 1);
    return true;
}

// Owned by this user, a real folder, writable by nobody else.
bool IsPrivateFolder(const fs::path& folder) {
    // lstat rather than stat, so a symbolic link to a folder fails S_ISDIR and is refused instead
    // of followed.
    struct stat info {};
    return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Sends every byte on a non-blocking socket and polls for room when the buffer is full. One
// deadline, taken at the start, covers all partial writes, so repeated short sends cannot stretch
// the wait past `timeout`. False on the deadline, a poll timeout or error, a send error, or send
// returning 0.
bool WriteAll(int fd, const uint8_t* data, size_t size, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (size > 0) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error that ends in false, instead of a
        // SIGPIPE that would stop the process.
        ssize_t written = send(fd, data, size, MSG_NOSIGNAL);
        if (written > 0) {
            data += written;
            size -= static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd entry{fd, POLLOUT, 0};
            // A deadline already passed gives false without polling; poll returning 0 (time out)
            // or -1 (error) also gives false.
            if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
                return false;
            }
            continue;
        }
        return false;
    }
    return true;
}

} // namespace

fs::path SessionFolder(std::u16string& error) {
    error.clear();
    fs::path base;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    fs::path folder;
    // An empty or relative XDG_RUNTIME_DIR is ignored. The /tmp fallback carries the effective
    // user id, so user 1000 gets /tmp/bibliant-1000 and each user has a separate folder.
    if (runtime && *runtime && fs::path(runtime).is_absolute()) {
        folder = fs::path(runtime) / "bibliant";
    } else {
        folder = fs::path("/tmp") / ("bibliant-" + std::to_string(geteuid()));
    }
    // EEXIST is accepted because the folder normally remains from an earlier run. An existing
    // folder may have any owner or mode, so the check below decides whether it may be used.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = SystemErrorText(errno);
        return {};
    }
    if (!IsPrivateFolder(folder)) {
        error = FromUtf8(folder.string()) + u": not a private folder of this user";
        return {};
    }
    return folder;
}

// The size is reserved exactly. Example: kind 32775 with text "ab" gives 12 bytes: four for the
// kind, four for the length 2, then 61 00 62 00.
std::vector<uint8_t> EncodeSessionRequest(const SessionRequest& request) {
    std::vector<uint8_t> bytes;
    bytes.reserve(8 + 2 * request.text.size());
    PutU32(bytes, request.kind);
    PutU32(bytes, static_cast<uint32_t>(request.text.size()));
    for (char16_t unit : request.text) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}

// The reader keeps its state across calls. After Complete or Invalid, any further non-empty input
// makes it Invalid, so extra bytes after a whole request are rejected even when they arrive in a
// later read. Empty input leaves the state as it is.
SessionRequestReader::State SessionRequestReader::Add(const uint8_t* data, size_t size) {
    if (m_state != State::NeedMore) {
        if (size > 0) {
            m_state = State::Invalid;
        }
        return m_state;
    }
    m_bytes.insert(m_bytes.end(), data, data + size);
    // The length field is at bytes 4..7, so nothing can be decided before the 8-byte header is in.
    if (m_bytes.size() < 8) {
        return m_state;
    }
    const uint32_t length = GetU32(m_bytes.data() + 4);
    // The length is checked before waiting for the text, so a peer cannot make the reader buffer
    // more than 8 + 2 * kMaxRequestText bytes.
    if (length > kMaxRequestText) {
        return m_state = State::Invalid;
    }
    // The sum is computed in size_t. At the limit of 65536 units, total is 8 + 131072 = 131080
    // bytes.
    const size_t total = 8 + 2 * static_cast<size_t>(length);
    if (m_bytes.size() < total) {
        return m_state;
    }
    // Each connection carries one request, so anything past its end makes the whole input Invalid.
    if (m_bytes.size() > total) {
        return m_state = State::Invalid;
    }
    m_request.kind = GetU32(m_bytes.data());
    m_request.text.resize(length);
    // Each unit is two bytes, low byte first, matching EncodeSessionRequest.
    for (uint32_t i = 0; i < length; ++i) {
        m_request.text[i] =
            static_cast<char16_t>(m_bytes[8 + 2 * i] | (m_bytes[8 + 2 * i + 1] << 8));
    }
    return m_state = State::Complete;
}

// Drains the non-blocking socket until it would block. It returns early only on Invalid; otherwise
// it keeps reading. A call that finds no bytes waiting returns NeedMore, and any bytes read after
// Complete make Add report Invalid.
SessionRequestReader::State ReadSessionRequest(int socketFd, SessionRequestReader& reader) {
    using State = SessionRequestReader::State;
    State state = State::NeedMore;
    uint8_t buffer[4096];
    while (true) {
        ssize_t got = recv(socketFd, buffer, sizeof buffer, 0);
        if (got > 0) {
            state = reader.Add(buffer, static_cast<size_t>(got));
            if (state == State::Invalid) {
                return state;
            }
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Nothing more to read for now: Complete or NeedMore is returned, and the caller waits for
        // readability before calling again.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return state;
        }
        // The peer has closed its side, or the connection failed.
        return state == State::Complete ? state : State::Invalid;
    }
}

// SO_PEERCRED gives the credentials of the process that connected or listened at the other end.
std::optional<uint32_t> PeerUserId(int socketFd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // The size check treats a shorter result than a full ucred as unknown rather than reading
    // partial fields.
    if (getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials) {
        return std::nullopt;
    }
    return credentials.uid;
}

// Close releases the lock and removes the socket file if this object was listening.
SessionServer::~SessionServer() {
    Close();
}

// Close comes first, so a repeated Listen gives up any name held before. The lock is taken before
// the socket file is touched, so only the process holding the lock ever unlinks and rebinds
// `name`.
bool SessionServer::Listen(const fs::path& folder, const std::string& name, std::u16string& error) {
    error.clear();
    Close();
    const fs::path lockPath = folder / (name + ".lock");
    // O_NOFOLLOW refuses a lock path that is a symbolic link. O_CREAT makes the lock file on first
    // use, and it stays in the folder afterwards.
    m_lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd < 0) {
        error = SystemErrorText(errno);
        return false;
    }
    // With LOCK_NB the call returns at once when another process holds the lock. EWOULDBLOCK
    // leaves `error` empty so callers can tell a name owned elsewhere from a system failure.
    if (flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        const int cause = errno;
        // m_listenFd is still -1 here, so Close only drops the lock file descriptor and leaves the
        // other owner's socket file in place.
        Close();
        if (cause != EWOULDBLOCK) {
            error = SystemErrorText(cause);
        }
        return false;
    }
    // The lock is ours, so a socket file left here belongs to an owner that has ended.
    m_socketPath = folder / name;
    // The result is ignored, because a missing socket file is the normal case.
    unlink(m_socketPath.c_str());
    sockaddr_un address{};
    if (!MakeAddress(m_socketPath, address)) {
        error = FromUtf8(m_socketPath.string()) + u": the path is too long for a socket";
        Close();
        return false;
    }
    m_listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // The umask is process-wide; 0177 during bind gives the socket file mode 0600, and the
    // previous mask is restored right after.
    const mode_t previous = umask(0177);
    const bool bound = m_listenFd >= 0 &&
                       bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    // errno is saved before umask runs so that a socket or bind failure reports its own cause.
    const int cause = errno;
    umask(previous);
    // listen runs only when bound; if it then fails, errno is listen's own.
    if (!bound || listen(m_listenFd, 16) != 0) {
        error = SystemErrorText(bound ? errno : cause);
        Close();
        return false;
    }
    return true;
}

// Loops so that a refused peer of another user is skipped and the next queued connection is tried.
// It returns -1 when the queue is empty (EAGAIN on the non-blocking socket) or on error. The
// caller owns the descriptor returned.
int SessionServer::AcceptPeer() {
    if (m_listenFd < 0) {
        return -1;
    }
    while (true) {
        int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        std::optional<uint32_t> peer = PeerUserId(fd);
        // A peer whose user id cannot be read is refused like one of another user.
        if (peer && *peer == geteuid()) {
            return fd;
        }
        close(fd); // another user's process: refused without an answer
    }
}

// Each descriptor is reset to -1, so a second call does nothing.
void SessionServer::Close() {
    if (m_listenFd >= 0) {
        close(m_listenFd);
        m_listenFd = -1;
        // The socket file is removed only when this object was listening on it.
        unlink(m_socketPath.c_str());
    }
    if (m_lockFd >= 0) {
        close(m_lockFd); // releases the lock
        m_lockFd = -1;
    }
}

// Without data only the 4-byte value is written. With data the length follows even when it is
// zero, so such an answer is at least 8 bytes. Example: value 1 with 3 data bytes gives 4 + 4 + 3
// = 11 bytes.
std::vector<uint8_t> EncodeSessionAnswer(const SessionAnswer& answer) {
    std::vector<uint8_t> bytes;
    bytes.reserve(8 + (answer.data ? answer.data->size() : 0));
    PutU32(bytes, answer.value);
    if (answer.data) {
        PutU32(bytes, static_cast<uint32_t>(answer.data->size()));
        bytes.insert(bytes.end(), answer.data->begin(), answer.data->end());
    }
    return bytes;
}

// The expected total is worked out again on each call from what has arrived. It is 4 without data.
// With data it is 8 until the length field is in, then 8 + length.
SessionAnswerReader::State SessionAnswerReader::Add(const uint8_t* data, size_t size) {
    if (m_state != State::NeedMore) {
        if (size > 0) {
            m_state = State::Invalid;
        }
        return m_state;
    }
    m_bytes.insert(m_bytes.end(), data, data + size);
    size_t total = 4;
    if (m_withData && m_bytes.size() >= 8) {
        const uint32_t length = GetU32(m_bytes.data() + 4);
        // The length is checked before the data arrives, so at most 8 + m_maxData bytes are ever
        // buffered.
        if (length > m_maxData) {
            return m_state = State::Invalid;
        }
        total = 8 + static_cast<size_t>(length);
    } else if (m_withData) {
        total = 8;
    }
    if (m_bytes.size() < total) {
        return m_state;
    }
    // More bytes than one answer, such as data sent to a reader built without `withData`, make it
    // Invalid.
    if (m_bytes.size() > total) {
        return m_state = State::Invalid;
    }
    m_answer.value = GetU32(m_bytes.data());
    if (m_withData) {
        // The data is copied from byte 8 on. The buffer is then cleared, since the answer holds
        // its own copy and no further input is accepted.
        m_answer.data.emplace(m_bytes.begin() + 8, m_bytes.end());
    }
    m_bytes.clear();
    return m_state = State::Complete;
}

// Connects in blocking mode and checks the peer's user before sending anything, so the request
// text never reaches another user's process. It then switches to non-blocking so that writing and
// reading follow the timeout. The socket is closed on every path, and an answer is returned only
// when the reader reached Complete.
std::optional<SessionAnswer> ExchangeSessionRequest(const fs::path& folder, const std::string& name,
                                                    const SessionRequest& request,
                                                    std::chrono::milliseconds timeout,
                                                    bool withData, uint32_t maxData) {
    sockaddr_un address{};
    if (!MakeAddress(folder / name, address)) {
        return std::nullopt;
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<SessionAnswer> answer;
    std::optional<uint32_t> peer;
    // connect fails when no owner has bound the socket, and that case ends in nullopt.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        (peer = PeerUserId(fd)) && *peer == geteuid()) {
        // From here recv cannot block, so a poll wake-up with nothing to read cannot hold the call
        // past the deadline.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        const std::vector<uint8_t> bytes = EncodeSessionRequest(request);
        // WriteAll gets the whole timeout with its own deadline. The read loop uses this deadline,
        // so time spent writing counts against the wait for the answer.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        if (WriteAll(fd, bytes.data(), bytes.size(), timeout)) {
            SessionAnswerReader reader(withData, maxData);
            SessionAnswerReader::State state = SessionAnswerReader::State::NeedMore;
            uint8_t buffer[16384];
            // The loop ends on Complete, Invalid, the deadline, a poll time out or error, end of
            // stream, or a recv error.
            while (state == SessionAnswerReader::State::NeedMore) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                pollfd entry{fd, POLLIN, 0};
                if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
                    break;
                }
                ssize_t read = recv(fd, buffer, sizeof buffer, 0);
                // Nothing was readable after all; the loop polls again with the time that remains.
                if (read < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
                    continue;
                }
                // 0 means the owner closed before a whole answer arrived, so the state stays
                // NeedMore and the result is nullopt.
                if (read <= 0) {
                    break;
                }
                state = reader.Add(buffer, static_cast<size_t>(read));
            }
            if (state == SessionAnswerReader::State::Complete) {
                answer = reader.Answer();
            }
        }
    }
    close(fd);
    return answer;
}

// With `withData` false the reader expects exactly four bytes, so only the answer's value is
// returned.
std::optional<uint32_t> SendSessionRequest(const fs::path& folder, const std::string& name,
                                           const SessionRequest& request,
                                           std::chrono::milliseconds timeout) {
    std::optional<SessionAnswer> answer =
        ExchangeSessionRequest(folder, name, request, timeout, false);
    if (!answer) {
        return std::nullopt;
    }
    return answer->value;
}

// Writes the 4-byte form a client reads when it asked without data; the wait for room is fixed at
// 1000 ms.
bool WriteSessionAnswer(int socketFd, uint32_t answer) {
    std::vector<uint8_t> bytes;
    PutU32(bytes, answer);
    return WriteAll(socketFd, bytes.data(), bytes.size(), std::chrono::milliseconds(1000));
}

// The client must have asked with `withData` true; a reader without it takes only four bytes and
// marks the rest Invalid.
bool WriteSessionAnswer(int socketFd, const SessionAnswer& answer,
                        std::chrono::milliseconds timeout) {
    const std::vector<uint8_t> bytes = EncodeSessionAnswer(answer);
    return WriteAll(socketFd, bytes.data(), bytes.size(), timeout);
}

} // namespace vellox
