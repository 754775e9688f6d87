// Bibliant - personal reference manager.
// The HTTP session against the loopback server: progress texts, failure texts, cancellation,
// answers cut short, the retry of a 429 and the request rate.
#include "online/CMyInternetSession.h"
#include "online/ResponseReader.h"
#include "online/online_settings.h"
#include "platform/messages.h"
#include "support/loopback_server.h"
#include "support/test_support.h"

#include <atomic>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace vellox {
namespace {

using test::LoopbackAnswer;
using test::LoopbackServer;
using test::U16;
using test::Utf8;

// Settings whose E-utilities host is not the loopback server, so no request rate applies.
OnlineSettings LocalSettings() {
    // The session's constructor records a rate for the E-utilities host in the RateLimits it is
    // given (see TheEutilsHostGetsNcbisRate). Pointing that host elsewhere keeps the loopback
    // server's host and port out of the table unless a test sets a rate itself.
    OnlineSettings settings;
    settings.eutilsUrl = u"https://eutils.invalid";
    return settings;
}

// Each test gets its own loopback server. Every session made here shares the fixture's progress
// texts, cancel flag and rate table, so a test can read the texts afterwards and raise the flag
// from another thread.
class SessionTest : public ::testing::Test {
protected:
    // If the server could not listen, every request would fail for a reason that has nothing to do
    // with the test.
    void SetUp() override { ASSERT_TRUE(m_server.Listening()); }

    // BaseUrl already holds the scheme, host and port, so a target such as "/doc" must begin with
    // a slash.
    std::u16string Url(const std::string& target) const { return U16(m_server.BaseUrl() + target); }
    CMyInternetSession MakeSession() {
        // Both callbacks capture this, so the session must not outlive the fixture. The cancel
        // callback reads an atomic because canceller threads write it while the session waits.
        return CMyInternetSession([this](const std::u16string& text) { m_texts.push_back(text); },
                                  [this] { return m_cancel.load(); }, &m_limits, LocalSettings());
    }
    // The whole answer in byte mode; the reader's status tells how it ended.
    static std::string ReadBody(ResponseStream& stream, ResponseReader::Status& status) {
        // NextChar hands each byte widened into a char16_t. Masking the low eight bits and
        // narrowing rebuilds the bytes as sent. The loop ends on a complete answer, a failure or a
        // cancel, and only the status says which.
        ResponseReader reader(stream);
        std::string body;
        char16_t c = 0;
        while (reader.NextChar(c)) {
            body += static_cast<char>(c & 0xFF);
        }
        status = reader.GetStatus();
        return body;
    }

    LoopbackServer m_server;
    RateLimits m_limits;
    std::atomic<bool> m_cancel{false};
    std::vector<std::u16string> m_texts;
};

TEST_F(SessionTest, ARequestShowsItsStagesInOrder) {
    m_server.Serve("/doc", LoopbackAnswer::Text("hello"));
    CMyInternetSession session = MakeSession();
    // Progress texts are reported only after this call; WithoutProgressEnabledNothingIsShown
    // checks the opposite case.
    session.EnableStatusCallback();
    std::u16string error;
    std::unique_ptr<CHttpFile> file = session.OpenURL(Url("/doc"), error);
    ASSERT_TRUE(file) << Utf8(error);
    EXPECT_EQ(file->StatusCode(), 200);
    ResponseReader::Status status;
    EXPECT_EQ(ReadBody(*file, status), "hello");
    EXPECT_EQ(status, ResponseReader::Status::Complete);
    // Both closes run before the comparison, so the two closing stages are part of the expected
    // list.
    file->Close();
    session.Close();
    const std::vector<std::u16string> expected = {
        u"Looking up the IP address",
        u"Successfully found the IP address",
        u"Connecting to the socket address",
        u"Successfully connected to the socket address",
        u"Sending the information request to the server",
        u"Successfully sent the information request to the server",
        u"Closing the connection to the server",
        u"Connection closed",
    };
    EXPECT_EQ(m_texts, expected);
}

TEST_F(SessionTest, WithoutProgressEnabledNothingIsShown) {
    m_server.Serve("/doc", LoopbackAnswer::Text("hello"));
    CMyInternetSession session = MakeSession();
    std::u16string error;
    std::unique_ptr<CHttpFile> file = session.OpenURL(Url("/doc"), error);
    ASSERT_TRUE(file);
    file->Close();
    EXPECT_TRUE(m_texts.empty());
}

// The 404 answer carries its own text "no such page", yet the message reads "404 Not Found". The
// message therefore uses the standard reason phrase for the code, not the server's words.
TEST_F(SessionTest, AnAnswerOtherThan2xxFailsWithItsStatus) {
    m_server.Serve("/missing", LoopbackAnswer::Status(404, "no such page"));
    m_server.Serve("/broken", LoopbackAnswer::Status(500));
    CMyInternetSession session = MakeSession();
    std::u16string error;
    EXPECT_FALSE(session.OpenURL(Url("/missing"), error));
    EXPECT_EQ(error, u"The server answered with HTTP status 404 Not Found.");
    EXPECT_FALSE(session.OpenURL(Url("/broken"), error));
    EXPECT_EQ(error, u"The server answered with HTTP status 500 Internal Server Error.");
    // LastStatus follows the latest request and not the worst one. After 500 and 404 it is 404,
    // and after the success it is 200.
    EXPECT_EQ(session.LastStatus(), 500);
    EXPECT_FALSE(session.OpenURL(Url("/missing"), error));
    EXPECT_EQ(session.LastStatus(), 404);
    m_server.Serve("/ok", LoopbackAnswer::Text("fine"));
    EXPECT_TRUE(session.OpenURL(Url("/ok"), error));
    EXPECT_EQ(session.LastStatus(), 200);
}

TEST_F(SessionTest, AnUnresolvableNameAsksForAConnection) {
    CMyInternetSession session = MakeSession();
    session.EnableStatusCallback();
    std::u16string error;
    // The .invalid top-level name never resolves, so the failure comes at the lookup stage, the
    // first progress text.
    EXPECT_FALSE(session.OpenURL(u"http://no-such-host.invalid/x", error));
    // Only a name that cannot be resolved gets the advice about an internet connection. A refused
    // connection does not get it (see the next test).
    EXPECT_EQ(error, u"Could not resolve host: no-such-host.invalid\n"
                     u"Please make sure that you have an active internet connection.");
    ASSERT_FALSE(m_texts.empty());
    EXPECT_EQ(m_texts.front(), u"Looking up the IP address");
}

TEST_F(SessionTest, ARefusedConnectionGivesTheLibrarysMessage) {
    // A port that was free a moment ago and has no listener now.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    // With the port left at zero, bind lets the system choose a free port and getsockname reads
    // back which one it chose. Closing the socket leaves that port with no listener, so a
    // connection to it is refused.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    close(probe);
    const std::string port = std::to_string(ntohs(address.sin_port));
    CMyInternetSession session = MakeSession();
    std::u16string error;
    EXPECT_FALSE(session.OpenURL(U16("http://127.0.0.1:" + port + "/x"), error));
    // Only the start is checked, because the rest of the text comes from the HTTP library and is
    // not fixed here.
    EXPECT_TRUE(error.starts_with(U16("Failed to connect to 127.0.0.1 port " + port)))
        << Utf8(error);
    EXPECT_EQ(error.find(u"Please make sure"), std::u16string::npos);
}

TEST_F(SessionTest, NoAnswerAtAllMeansTheLocationCouldNotBeFound) {
    m_server.Serve("/silent", LoopbackAnswer::NoAnswer());
    CMyInternetSession session = MakeSession();
    std::u16string error;
    // The space in the query appears as '+' in the message, so the message names the URL as it was
    // sent and not as it was typed.
    EXPECT_FALSE(session.OpenURL(Url("/silent?q=a b"), error));
    EXPECT_EQ(error, U16("The internet location " + m_server.BaseUrl() +
                         "/silent?q=a+b could not be found."));
}

TEST_F(SessionTest, AnAnswerCutShortIsAFailureInEveryMode) {
    const std::string body = "line one\nline two\nline three\n";
    // The headers announce the whole body of 29 bytes, but only 12 are sent: "line one\n" and then
    // "lin".
    m_server.Serve("/cut", LoopbackAnswer::Text(body).CutShortAfter(12));
    CMyInternetSession session = MakeSession();
    std::u16string error;
    {
        std::unique_ptr<CHttpFile> file = session.OpenURL(Url("/cut"), error);
        ASSERT_TRUE(file) << Utf8(error);
        // Length comes from the announced size, not from the bytes that actually arrive, so it
        // equals the full body.
        EXPECT_EQ(file->Length(), static_cast<long long>(body.size()));
        ResponseReader::Status status;
        EXPECT_EQ(ReadBody(*file, status), body.substr(0, 12));
        // Getting fewer bytes than announced is reported as Failed rather than Complete, even
        // though the bytes that did arrive were all handed over.
        EXPECT_EQ(status, ResponseReader::Status::Failed);
    }
    {
        std::unique_ptr<CHttpFile> file = session.OpenURL(Url("/cut"), error);
        ASSERT_TRUE(file);
        ResponseReader reader(*file);
        std::u16string line;
        std::vector<std::u16string> lines;
        while (reader.NextLine(line)) {
            lines.push_back(line);
        }
        // The error is a fixed first line followed by a detail line. The size check proves that
        // the detail is not empty.
        EXPECT_TRUE(reader.Failed());
        EXPECT_TRUE(reader.Error().starts_with(u"There was a file access error.\n"));
        EXPECT_GT(reader.Error().size(),
                  std::u16string(u"There was a file access error.\n").size());
        ASSERT_FALSE(lines.empty());
        // Only the first line is checked; whether the cut-off "lin" is handed over as a line
        // before the failure is not tested here.
        EXPECT_EQ(lines.front(), u"line one");
    }
    {
        std::unique_ptr<CHttpFile> file = session.OpenURL(Url("/cut"), error);
        ASSERT_TRUE(file);
        ResponseReader reader(*file);
        std::u16string text;
        // In chunk mode the whole text is read in one call, and the cut is reported through the
        // return value as well as through Failed.
        EXPECT_FALSE(reader.ReadChunks(ResponseReader::ChunkEncoding::Utf8, text));
        EXPECT_TRUE(reader.Failed());
        EXPECT_FALSE(reader.Error().empty());
    }
}

TEST_F(SessionTest, CancelledBeforeTheRequestNothingIsSent) {
    m_server.Serve("/doc", LoopbackAnswer::Text("hello"));
    CMyInternetSession session = MakeSession();
    // The flag is raised before OpenURL, so the request is given up before anything reaches the
    // server.
    m_cancel = true;
    std::u16string error = u"old";
    EXPECT_FALSE(session.OpenURL(Url("/doc"), error));
    // A cancelled request empties the error, even one that held an earlier message. Callers can
    // therefore tell a cancel, with no message, from a failure, with one.
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(m_server.RequestCount(), 0u);
}

TEST_F(SessionTest, CancelledInTheMiddleOfASlowAnswer) {
    const std::string body(4000, 'x');
    // 4000 bytes in blocks of 100 bytes, 100 ms apart, take about four seconds in all. The cancel
    // at byte 150 comes long before the end.
    m_server.Serve("/slow", LoopbackAnswer::Text(body).Slowly(100, std::chrono::milliseconds(100)));
    CMyInternetSession session = MakeSession();
    std::u16string error;
    std::unique_ptr<CHttpFile> file = session.OpenURL(Url("/slow"), error);
    ASSERT_TRUE(file) << Utf8(error);
    // Here it is the reader, through its own cancel callback, that notices the flag between
    // blocks.
    ResponseReader reader(*file, [this] { return m_cancel.load(); });
    size_t read = 0;
    char16_t c = 0;
    while (reader.NextChar(c)) {
        if (++read == 150) {
            // Set from another thread while the session waits for the next block.
            std::thread([this] { m_cancel = true; }).join();
        }
    }
    // A cancel counts as Cancelled and not as Failed, so callers show no error for it.
    EXPECT_TRUE(reader.Cancelled());
    EXPECT_FALSE(reader.Failed());
    EXPECT_LT(read, body.size());
    file->Close();
}

TEST_F(SessionTest, TheSessionStopsASlowTransferItselfWhenCancelled) {
    const std::string body(4000, 'x');
    m_server.Serve("/slow", LoopbackAnswer::Text(body).Slowly(100, std::chrono::milliseconds(100)));
    CMyInternetSession session = MakeSession();
    std::u16string error;
    std::unique_ptr<CHttpFile> file = session.OpenURL(Url("/slow"), error);
    ASSERT_TRUE(file);
    // After 300 ms about three blocks of 100 bytes have come. The flag is then raised while Read
    // waits for the next block.
    std::thread canceller([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        m_cancel = true;
    });
    char buffer[8192];
    size_t total = 0;
    long got = 0;
    // A positive result is a byte count. The loop stops at zero or below, and the test expects -1,
    // so a transfer stopped by a cancel does not look like a normal end.
    while ((got = file->Read(buffer, sizeof buffer)) > 0) {
        total += static_cast<size_t>(got);
    }
    canceller.join();
    EXPECT_EQ(got, -1);
    EXPECT_TRUE(file->Cancelled());
    // A cancel leaves no error text, which matches the empty error OpenURL gives for a cancel.
    EXPECT_TRUE(file->Error().empty());
    EXPECT_LT(total, body.size());
}

TEST_F(SessionTest, A429IsAskedAgainOnceAfterTheWaitTheServerNames) {
    // The first request is answered with 429 and a wait of one second, and the second with the
    // body.
    m_server.ServeSequence("/busy", {LoopbackAnswer::Status(429).WithHeader("Retry-After", "1"),
                                     LoopbackAnswer::Text("done")});
    CMyInternetSession session = MakeSession();
    std::u16string error;
    std::unique_ptr<CHttpFile> file = session.OpenURL(Url("/busy"), error);
    ASSERT_TRUE(file) << Utf8(error);
    ResponseReader::Status status;
    EXPECT_EQ(ReadBody(*file, status), "done");
    const std::vector<test::LoopbackRequest> requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The server's receive times show that the second request came at least the named second after
    // the first.
    EXPECT_GE(requests[1].received - requests[0].received, std::chrono::milliseconds(1000));
}

TEST_F(SessionTest, A429IsNotAskedAThirdTimeNorWaitedForTooLong) {
    // /busy names no wait and is asked twice before failing. /later names a wait of an hour and is
    // not asked again, so a wait that long is refused rather than waited out.
    m_server.Serve("/busy", LoopbackAnswer::Status(429));
    m_server.Serve("/later", LoopbackAnswer::Status(429).WithHeader("Retry-After", "3600"));
    CMyInternetSession session = MakeSession();
    std::u16string error;
    EXPECT_FALSE(session.OpenURL(Url("/busy"), error));
    // The error after a retry is the same as for any other status outside 2xx; it does not mention
    // the retry.
    EXPECT_EQ(error, u"The server answered with HTTP status 429 Too Many Requests.");
    EXPECT_EQ(m_server.RequestCount("/busy"), 2u);
    EXPECT_FALSE(session.OpenURL(Url("/later"), error));
    EXPECT_EQ(error, u"The server answered with HTTP status 429 Too Many Requests.");
    EXPECT_EQ(m_server.RequestCount("/later"), 1u);
}

TEST_F(SessionTest, RedirectsAreFollowed) {
    // The Location header is a relative path, so it is resolved against the loopback server's
    // address.
    m_server.Serve("/old", LoopbackAnswer::Status(302).WithHeader("Location", "/new"));
    m_server.Serve("/new", LoopbackAnswer::Text("moved here"));
    CMyInternetSession session = MakeSession();
    std::u16string error;
    std::unique_ptr<CHttpFile> file = session.OpenURL(Url("/old"), error);
    ASSERT_TRUE(file) << Utf8(error);
    ResponseReader::Status status;
    EXPECT_EQ(ReadBody(*file, status), "moved here");
}

// The headers of the answer itself, by name without regard to case; a redirection's own
// headers are not among them.
TEST_F(SessionTest, TheAnswersHeadersCanBeRead) {
    m_server.Serve(
        "/old",
        LoopbackAnswer::Status(302).WithHeader("Location", "/new").WithHeader("X-Hop", "redirect"));
    m_server.Serve("/new", LoopbackAnswer::Text("here")
                               .WithHeader("X-Rate-Limit-Limit", "50")
                               .WithHeader("X-Twice", "first")
                               .WithHeader("X-Twice", "second"));
    CMyInternetSession session = MakeSession();
    std::u16string error;
    std::unique_ptr<CHttpFile> file = session.OpenURL(Url("/old"), error);
    ASSERT_TRUE(file) << Utf8(error);
    // The lookup ignores case, the last of two headers with the same name wins, and both a
    // redirection's headers and absent names give an empty string.
    EXPECT_EQ(file->Header("x-rate-limit-limit"), "50");
    EXPECT_EQ(file->Header("X-Twice"), "second");
    EXPECT_EQ(file->Header("X-Hop"), "");
    EXPECT_EQ(file->Header("X-Absent"), "");
    EXPECT_EQ(file->Header("Content-Type"), file->ContentType());
}

TEST_F(SessionTest, TheQueryArrivesEncoded) {
    m_server.Serve("/search", LoopbackAnswer::Text("ok"));
    CMyInternetSession session = MakeSession();
    std::u16string error;
    // EncodeQueryTerm turns the brackets into %5B and %5D, the space into '+', and the non-ASCII
    // letter into its UTF-8 bytes in percent form. The raw "a b" added afterwards is encoded by
    // the session itself.
    const std::u16string url =
        Url("/search?term=") + U16(EncodeQueryTerm(u"ischemia[title] M\u00fcller")) + u"&x=a b";
    std::unique_ptr<CHttpFile> file = session.OpenURL(url, error);
    ASSERT_TRUE(file) << Utf8(error);
    file->Close();
    ASSERT_EQ(m_server.RequestCount(), 1u);
    EXPECT_EQ(m_server.Requests()[0].query, "term=ischemia%5Btitle%5D+M%C3%BCller&x=a+b");
}

TEST_F(SessionTest, AnAddressWithoutASchemeIsAskedOverHttps) {
    m_server.Serve("/doc", LoopbackAnswer::Text("plain"));
    CMyInternetSession session = MakeSession();
    std::u16string error;
    const std::string hostAndPort = m_server.BaseUrl().substr(std::string("http://").size());
    EXPECT_FALSE(session.OpenURL(U16(hostAndPort + "/doc"), error));
    EXPECT_FALSE(error.empty()); // the plain server cannot speak TLS
    // The TLS handshake fails before any HTTP request line arrives, so the server counts nothing.
    EXPECT_EQ(m_server.RequestCount(), 0u);
}

TEST_F(SessionTest, OnlyHttpAndHttpsAreAsked) {
    test::TempDir dir;
    test::WriteFile(dir.path() / "local.txt", "private");
    CMyInternetSession session = MakeSession();
    std::u16string error;
    // A file: address names a local file that exists and can be read, so the failure comes from
    // the scheme being refused and not from a missing file.
    EXPECT_FALSE(session.OpenURL(U16("file://" + (dir.path() / "local.txt").string()), error));
    EXPECT_FALSE(error.empty());
}

TEST_F(SessionTest, AnswersMadeFromTheQuery) {
    m_server.ServeWith("/echo", [](const test::LoopbackRequest& request) {
        return LoopbackAnswer::Text("asked for " + request.query);
    });
    CMyInternetSession session = MakeSession();
    std::u16string error;
    // The commas are not encoded, so the handler sees the query exactly as typed.
    std::unique_ptr<CHttpFile> file = session.OpenURL(Url("/echo?id=1,2,3"), error);
    ASSERT_TRUE(file) << Utf8(error);
    ResponseReader::Status status;
    EXPECT_EQ(ReadBody(*file, status), "asked for id=1,2,3");
    // The length is that of "asked for " (10 bytes) plus "id=1,2,3" (8 bytes), which is 18.
    EXPECT_EQ(file->Length(), 18);
}

TEST_F(SessionTest, RequestsToAServiceKeepToItsRate) {
    m_server.Serve("/e", LoopbackAnswer::Text("ok"));
    m_limits.Set(UrlHostAndPort(m_server.BaseUrl()), 2);
    CMyInternetSession session = MakeSession();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) {
        std::u16string error;
        std::unique_ptr<CHttpFile> file = session.OpenURL(Url("/e"), error);
        ASSERT_TRUE(file) << Utf8(error);
    }
    // Starts at 0, 0, 1, 1 and 2 seconds: the fifth cannot come before two seconds.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(m_server.RequestCount("/e"), 5u);
}

TEST_F(SessionTest, TheEutilsHostGetsNcbisRate) {
    OnlineSettings settings;
    settings.eutilsUrl = U16(m_server.BaseUrl());
    RateLimits limits;
    { CMyInternetSession session({}, {}, &limits, settings); }
    EXPECT_EQ(limits.Limit("127.0.0.1:" + std::to_string(m_server.Port())), 3);
    settings.ncbiApiKey = u"key";
    { CMyInternetSession session({}, {}, &limits, settings); }
    EXPECT_EQ(limits.Limit("127.0.0.1:" + std::to_string(m_server.Port())), 10);
}

TEST_F(SessionTest, ARateWaitEndsWhenTheRunIsCancelled) {
    m_server.Serve("/e", LoopbackAnswer::Text("ok"));
    // At one request a second, the second request would have to wait about a second after the
    // first.
    m_limits.Set(UrlHostAndPort(m_server.BaseUrl()), 1);
    CMyInternetSession session = MakeSession();
    std::u16string error;
    ASSERT_TRUE(session.OpenURL(Url("/e"), error));
    std::thread canceller([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        m_cancel = true;
    });
    EXPECT_FALSE(session.OpenURL(Url("/e"), error)); // would wait a second
    canceller.join();
    // A cancelled wait ends like a cancel before sending: no message, and no second request
    // reaches the server.
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(m_server.RequestCount("/e"), 1u);
}

// A service that takes the request and then goes silent fails it once the stall timeout has
// passed without a byte, whether it said nothing at all or stopped in the middle of its
// answer; the message names the service. An answer whose bytes keep coming is no stall,
// however long it takes in all.
TEST_F(SessionTest, AServiceThatGoesSilentFailsAfterTheStallTimeout) {
    using Clock = std::chrono::steady_clock;
    const std::string body(400, 'x');
    m_server.Serve("/silent", LoopbackAnswer::Silent());
    // /stops sends 100 of its 400 bytes and then goes silent. /slow sends 6 bytes one at a time,
    // 350 ms apart.
    m_server.Serve("/stops", LoopbackAnswer::Text(body).StallAfter(100));
    m_server.Serve(
        "/slow", LoopbackAnswer::Text(body.substr(0, 6)).Slowly(1, std::chrono::milliseconds(350)));
    OnlineSettings settings = LocalSettings();
    // A session made from settings that leave the stall limit unset waits 60 seconds.
    EXPECT_EQ(CMyInternetSession({}, {}, &m_limits, settings).StallTimeout(),
              std::chrono::seconds(60));
    settings.stallTimeout = std::chrono::seconds(1);
    CMyInternetSession session(
        {}, [this] { return m_cancel.load(); }, &m_limits, settings);
    EXPECT_EQ(session.StallTimeout(), std::chrono::seconds(1));
    // The message names the host without its port, and says "1 second" in the singular for a limit
    // of one.
    const std::u16string stalled = u"The service 127.0.0.1 stopped answering for 1 second.";

    std::u16string error;
    Clock::time_point start = Clock::now();
    EXPECT_FALSE(session.OpenURL(Url("/silent"), error));
    Clock::duration took = Clock::now() - start;
    EXPECT_EQ(error, stalled);
    // The lower bound shows that the session really waited for the limit; the upper bound shows
    // that it did not wait for anything longer.
    EXPECT_GE(took, std::chrono::milliseconds(950));
    EXPECT_LT(took, std::chrono::seconds(5));

    std::unique_ptr<CHttpFile> file = session.OpenURL(Url("/stops"), error);
    ASSERT_TRUE(file) << Utf8(error);
    char buffer[1024];
    size_t total = 0;
    long got = 0;
    start = Clock::now();
    while ((got = file->Read(buffer, sizeof buffer)) > 0) {
        total += static_cast<size_t>(got);
    }
    took = Clock::now() - start;
    EXPECT_EQ(got, -1);
    // All 100 bytes that were sent are handed over before the stall is reported. The stall is then
    // a failure, not a cancel.
    EXPECT_EQ(total, 100u);
    EXPECT_FALSE(file->Cancelled());
    EXPECT_EQ(file->Error(), stalled);
    EXPECT_LT(took, std::chrono::seconds(5));
    // Closing the stalled transfer before the next request keeps it from lingering while the next
    // one runs.
    file.reset();

    // Six bytes 350 ms apart: two seconds in all, never a second of silence.
    file = session.OpenURL(Url("/slow"), error);
    ASSERT_TRUE(file) << Utf8(error);
    ResponseReader::Status status;
    // Each gap of 350 ms is below the one-second limit, so the answer completes even though it
    // takes about two seconds in all.
    EXPECT_EQ(ReadBody(*file, status), body.substr(0, 6));
    EXPECT_EQ(status, ResponseReader::Status::Complete);

    // Ten seconds: the silent service is still waited for when the run is cancelled, and
    // the request ends at once without a message.
    session.SetStallTimeout(std::chrono::seconds(10));
    std::thread canceller([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        m_cancel = true;
    });
    start = Clock::now();
    EXPECT_FALSE(session.OpenURL(Url("/silent"), error));
    took = Clock::now() - start;
    canceller.join();
    EXPECT_TRUE(error.empty()) << Utf8(error);
    // The request ends soon after the cancel at 200 ms, far inside the ten-second limit, and with
    // no message.
    EXPECT_LT(took, std::chrono::seconds(2));
}

} // namespace
} // namespace vellox
