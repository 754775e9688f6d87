// Bibliant - personal reference manager.
// Session requests: the wire form, the private folder, one owner per name, and the refusal of
// another user's process.
#include "platform/session_socket.h"
#include "support/other_user.h"
#include "support/test_support.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vellox {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Sets XDG_RUNTIME_DIR for one scope. On destruction it puts back the earlier value, or unsets the
// variable if it had none.
class ScopedRuntimeDir {
public:
    explicit ScopedRuntimeDir(const fs::path& dir) {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) {
            m_old = old;
        }
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
    ~ScopedRuntimeDir() {
        if (m_old) {
            setenv("XDG_RUNTIME_DIR", m_old->c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
    }

private:
    std::optional<std::string> m_old;
};

TEST(SessionRequest, ReadsBackWhatWasEncodedWhateverTheChunks) {
    // The text holds accented letters and a character outside the Basic Multilingual Plane, so a
    // surrogate pair must survive encoding.
    const SessionRequest sent{kRequestBalloon, u"Import \u00e9t\u00e9 \U0001F4D6 done"};
    const std::vector<uint8_t> bytes = EncodeSessionRequest(sent);
    // The reader is fed 1 byte, 3 bytes and all bytes at a time. It must report NeedMore before
    // each Add and Complete after the last one.
    for (size_t chunk : {size_t{1}, size_t{3}, bytes.size()}) {
        SCOPED_TRACE(chunk);
        SessionRequestReader reader;
        SessionRequestReader::State state = SessionRequestReader::State::NeedMore;
        for (size_t at = 0; at < bytes.size(); at += chunk) {
            EXPECT_EQ(state, SessionRequestReader::State::NeedMore);
            state = reader.Add(bytes.data() + at, std::min(chunk, bytes.size() - at));
        }
        ASSERT_EQ(state, SessionRequestReader::State::Complete);
        EXPECT_EQ(reader.Request().kind, sent.kind);
        EXPECT_EQ(reader.Request().text, sent.text);
    }
}

TEST(SessionRequest, RefusesOversizedTextsAndTrailingBytes) {
    std::vector<uint8_t> huge = {2, 128, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
    SessionRequestReader hugeReader;
    EXPECT_EQ(hugeReader.Add(huge.data(), huge.size()), SessionRequestReader::State::Invalid);

    // One byte after a complete request makes the whole input Invalid, not Complete.
    std::vector<uint8_t> bytes = EncodeSessionRequest({kRequestShowMainWindow, u""});
    bytes.push_back(0);
    SessionRequestReader reader;
    EXPECT_EQ(reader.Add(bytes.data(), bytes.size()), SessionRequestReader::State::Invalid);
}

TEST(SessionFolder, IsMadePrivateAndRefusedWhenOthersCanWriteIt) {
    test::TempDir dir;
    ScopedRuntimeDir runtime(dir.path());
    std::u16string error;
    // The folder is "bibliant" under XDG_RUNTIME_DIR, created with mode 0700.
    fs::path folder = SessionFolder(error);
    ASSERT_EQ(folder, dir.path() / "bibliant") << test::Utf8(error);
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Once others may write the folder, SessionFolder returns an empty path and an error.
    chmod(folder.c_str(), 0777);
    EXPECT_TRUE(SessionFolder(error).empty());
    EXPECT_FALSE(error.empty());
}

// Serves one request on another thread and answers its text's length.
std::thread ServeOne(SessionServer& server, SessionRequest& received) {
    // The thread holds server and received by reference, so both must outlive its join. An ASSERT
    // inside it ends only the thread. Bytes are read until the reader stops asking for more, and
    // the answer is the text's length in UTF-16 units.
    return std::thread([&server, &received] {
        pollfd entry{server.ListenFd(), POLLIN, 0};
        ASSERT_GT(poll(&entry, 1, 5000), 0);
        int fd = server.AcceptPeer();
        ASSERT_GE(fd, 0);
        SessionRequestReader reader;
        uint8_t buffer[256];
        SessionRequestReader::State state = SessionRequestReader::State::NeedMore;
        while (state == SessionRequestReader::State::NeedMore) {
            pollfd in{fd, POLLIN, 0};
            ASSERT_GT(poll(&in, 1, 5000), 0);
            ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            ASSERT_GT(got, 0);
            state = reader.Add(buffer, static_cast<size_t>(got));
        }
        received = reader.Request();
        EXPECT_TRUE(WriteSessionAnswer(fd, static_cast<uint32_t>(received.text.size())));
        close(fd);
    });
}

TEST(SessionServer, OneOwnerPerNameAndTheNextOneReplacesAStaleSocket) {
    test::TempDir dir;
    std::u16string error;
    SessionServer first;
    ASSERT_TRUE(first.Listen(dir.path(), "tray", error)) << test::Utf8(error);
    SessionServer second;
    // A second listener on the same name is refused with an empty error, which marks another
    // owner, not a system failure.
    EXPECT_FALSE(second.Listen(dir.path(), "tray", error));
    EXPECT_TRUE(error.empty()) << "another owner is not a failure of the system";

    SessionRequest received;
    std::thread server = ServeOne(first, received);
    std::optional<uint32_t> answer =
        SendSessionRequest(dir.path(), "tray", {kRequestBalloon, u"Welcome"}, 5000ms);
    server.join();
    // "Welcome" has 7 UTF-16 units.
    EXPECT_EQ(answer, 7u);
    EXPECT_EQ(received.text, u"Welcome");

    // A socket file left behind by an owner that ended does not stop the next one.
    first.Close();
    // A bound socket that never listens leaves a socket file behind when it is closed. A request
    // to it gets no answer, yet the next Listen must take the name over.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, (dir.path() / "tray").c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
    EXPECT_FALSE(SendSessionRequest(dir.path(), "tray", {kRequestBalloon, u"x"}, 500ms));
    ASSERT_TRUE(second.Listen(dir.path(), "tray", error)) << test::Utf8(error);
    std::thread again = ServeOne(second, received);
    EXPECT_EQ(SendSessionRequest(dir.path(), "tray", {kRequestBalloon, u"abc"}, 5000ms), 3u);
    again.join();
}

TEST(SessionServer, WithoutAnOwnerARequestGetsNoAnswer) {
    test::TempDir dir;
    EXPECT_FALSE(SendSessionRequest(dir.path(), "tray", {kRequestBalloon, u"x"}, 500ms));
}

TEST(SessionServer, RefusesAPeerOfAnotherUser) {
    test::TempDir dir;
    // The folder is opened to others so that another user's process can reach the socket.
    chmod(dir.path().c_str(), 0755);
    std::u16string error;
    SessionServer server;
    ASSERT_TRUE(server.Listen(dir.path(), "tray", error));
    chmod(server.SocketPath().c_str(), 0666); // so that only the peer check stands in the way
    const std::string socketPath = server.SocketPath().string();
    // The peer runs in a child of its own; this process accepts while it waits.
    int accepted = -1;
    std::atomic<bool> done{false};
    // Polls every 10 ms until done. accepted keeps the largest AcceptPeer result, so it stays -1
    // only if every connection was refused.
    std::thread acceptor([&] {
        while (!done) {
            pollfd entry{server.ListenFd(), POLLIN, 0};
            if (poll(&entry, 1, 10) > 0) {
                accepted = std::max(accepted, server.AcceptPeer());
            }
        }
    });
    std::string why;
    // Returns no value when no process can run as another user here. The peer's code is 3 if it
    // cannot connect, 4 if it gets an answer, and 0 if the connection closes without one.
    const std::optional<int> code = test::RunAsAnotherUser(
        [&] {
            int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strcpy(address.sun_path, socketPath.c_str());
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                return 3;
            }
            std::vector<uint8_t> bytes = EncodeSessionRequest({kRequestBalloon, u"spoofed"});
            send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            uint8_t answer[4];
            pollfd in{fd, POLLIN, 0};
            poll(&in, 1, 5000);
            // Closed without an answer: an end of file, or a reset when the request was unread.
            return recv(fd, answer, sizeof answer, 0) <= 0 ? 0 : 4;
        },
        why);
    // The acceptor is stopped and joined before accepted is read.
    done = true;
    acceptor.join();
    if (!code) {
        GTEST_SKIP() << "cannot run a process as another user here: " << why;
    }
    EXPECT_EQ(accepted, -1);
    EXPECT_EQ(*code, 0) << "3: no connection, 4: answered";
}

} // namespace
} // namespace vellox
