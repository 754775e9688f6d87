// Bibliant - personal reference manager.
// https with the certificate checked: a loopback TLS server (openssl s_server) whose
// certificate is signed by nobody the system trusts must be refused.
#include "online/CMyInternetSession.h"
#include "online/online_settings.h"
#include "support/test_support.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The process environment handed to posix_spawnp, so each child gets the test's own variables,
// including the PATH used to find openssl.
extern char** environ;

namespace vellox {
namespace {

// Starts a program found through PATH, with its standard output and error sent to /dev/null. It
// returns the child's pid without waiting for it, or -1 when the spawn fails, so the caller must
// reap the child with waitpid.
int RunQuietly(std::vector<std::string> args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    // The vector is taken by value so that data() yields writable char pointers, which stay valid
    // until posix_spawnp has copied them.
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    // posix_spawnp needs argv to end with a null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed != 0 ? -1 : pid;
}

// Binding to port 0 on loopback lets the kernel pick an unused port, and getsockname reads that
// port back. The result is 0 when either call fails, and the test treats 0 as failure.
int FreePort() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool found = bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    close(probe);
    return found ? ntohs(address.sin_port) : 0;
}

// Makes one connection attempt and closes it at once. The test calls it repeatedly to learn when
// the server has begun to listen.
bool Accepts(int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(s);
    return ok;
}

TEST(TlsSession, AnUntrustedCertificateIsRefused) {
    test::TempDir dir;
    const std::string key = (dir.path() / "key.pem").string();
    const std::string cert = (dir.path() / "cert.pem").string();
    // A self-signed certificate whose common name is the address the session connects to, so a
    // mismatched name cannot be the reason for refusal. -nodes leaves the key unencrypted, so
    // s_server starts without asking for a passphrase.
    const int made =
        RunQuietly({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj",
                    "/CN=127.0.0.1", "-days", "1", "-keyout", key, "-out", cert});
    ASSERT_GT(made, 0) << "openssl is needed (scripts/deps.sh installs it)";
    int status = 0;
    // The server reads both files, so certificate generation must finish before the server is
    // started.
    waitpid(made, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const int port = FreePort();
    ASSERT_NE(port, 0);
    const int server = RunQuietly({"openssl", "s_server", "-accept", std::to_string(port), "-cert",
                                   cert, "-key", key, "-www", "-quiet"});
    ASSERT_GT(server, 0);
    // Waits at most 10 seconds, trying every 50 ms; the loop ends on the deadline whether or not
    // the server is up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Accepts(port) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    OnlineSettings settings;
    settings.eutilsUrl = u"https://eutils.invalid";
    RateLimits limits;
    CMyInternetSession session({}, {}, &limits, settings);
    std::u16string error;
    // No scheme: the session asks over https.
    const bool opened = static_cast<bool>(
        session.OpenURL(test::U16("127.0.0.1:" + std::to_string(port) + "/"), error));
    // The server is stopped and reaped right after the single request, before the results are
    // checked.
    kill(server, SIGTERM);
    waitpid(server, &status, 0);
    EXPECT_FALSE(opened);
    // The refusal must name the certificate; on failure the error text is printed as UTF-8.
    EXPECT_NE(error.find(u"certificate"), std::u16string::npos) << test::Utf8(error);
}

} // namespace
} // namespace vellox
