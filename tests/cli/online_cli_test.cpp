// Bibliant - personal reference manager.
// bibliant online fetch, run as a separate process against the loopback server.
#include "cli_runner.h"
#include "support/loopback_server.h"

#include <gtest/gtest.h>

using namespace vellox::test;

namespace {

// Runs the bibliant binary's online fetch as a child process against a loopback server, then
// checks standard output, standard error and the exit code. Each test starts its own
// LoopbackServer, registers answers by path, and appends that path to the server's base URL, so no
// request leaves the machine. The first test compares the printed body across modes and encodings.
// The second checks that a failed fetch exits with 1 and its message, and that bad arguments exit
// with 2.
TEST(OnlineCli, FetchPrintsTheAnswerInTheChosenMode) {
    LoopbackServer server;
    ASSERT_TRUE(server.Listening());
    server.Serve("/page", LoopbackAnswer::Text("caf\xC3\xA9\r\nline two\n"));
    server.Serve("/ansi", LoopbackAnswer::Text("caf\xE9"));
    const std::string base = server.BaseUrl();

    Outcome chunks = Bibliant({"online", "fetch", base + "/page"});
    EXPECT_EQ(chunks.code, 0) << chunks.err;
    // The default mode passes the body through unchanged, CR LF included.
    EXPECT_EQ(chunks.out, "caf\xC3\xA9\r\nline two\n");

    Outcome lines = Bibliant({"online", "fetch", "--mode", "lines", base + "/page"});
    EXPECT_EQ(lines.out, "caf\xC3\xA9\r\nline two\n");

    // Byte mode: the two bytes of the é are two characters, U+FFC3 and U+FFA9.
    Outcome bytes = Bibliant({"online", "fetch", "--mode", "bytes", base + "/page"});
    EXPECT_EQ(bytes.out, "caf\xEF\xBF\x83\xEF\xBE\xA9\r\nline two\n");

    Outcome ansi = Bibliant({"online", "fetch", "--encoding", "windows-1252", base + "/ansi"});
    // The windows-1252 body comes out re-encoded: the expected bytes are the same as those of the
    // UTF-8 body served at /page.
    EXPECT_EQ(ansi.out, "caf\xC3\xA9");

    Outcome verbose = Bibliant({"--verbose", "online", "fetch", base + "/page"});
    // rfind with position 0 can only match at the start, so this checks that standard error begins
    // with the verbose progress line.
    EXPECT_EQ(verbose.err.rfind("Looking up the IP address\n", 0), 0u) << verbose.err;
}

TEST(OnlineCli, FetchFailuresExitWithTheMessage) {
    LoopbackServer server;
    ASSERT_TRUE(server.Listening());
    // The 1000-character body is cut short after 10, so the fetch fails partway through reading.
    server.Serve("/cut", LoopbackAnswer::Text(std::string(1000, 'x')).CutShortAfter(10));

    Outcome missing = Bibliant({"online", "fetch", server.BaseUrl() + "/nothing"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.err, "bibliant: The server answered with HTTP status 404 Not Found.\n");

    Outcome cut = Bibliant({"online", "fetch", "--mode", "lines", server.BaseUrl() + "/cut"});
    EXPECT_EQ(cut.code, 1);
    EXPECT_EQ(cut.err.rfind("bibliant: There was a file access error.\n", 0), 0u) << cut.err;

    // Exit code 2 is kept apart from the 1 of a failed fetch: here an unknown --mode value and a
    // missing URL.
    EXPECT_EQ(Bibliant({"online", "fetch", "--mode", "words", server.BaseUrl()}).code, 2);
    EXPECT_EQ(Bibliant({"online", "fetch"}).code, 2);
}

} // namespace
