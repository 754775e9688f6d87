// Bibliant - personal reference manager.
// A real HTTP server on 127.0.0.1 for the tests, benchmarks and fuzz drivers of the online
// clients: it listens on a free port from construction to destruction, answers each request
// on its own thread and closes the connection after every answer (HTTP/1.1 with
// "Connection: close").
//
// What it answers is set per path (and, optionally, per texts the query must hold):
//
//   vellox::test::LoopbackServer server;
//   server.ServeFile("/entrez/eutils/esearch.fcgi", CorpusDir("ncbi") / "count.xml",
//                    "text/xml", {"rettype=count"});
//   server.Serve("/missing", LoopbackAnswer::Status(404));
//   server.ServeSequence("/busy", {LoopbackAnswer::Status(429).WithHeader("Retry-After", "1"),
//                                  LoopbackAnswer::Text("ok")});
//   server.Serve("/cut", LoopbackAnswer::Text(body).CutShortAfter(100));
//   server.Serve("/slow", LoopbackAnswer::Text(body).Slowly(10, std::chrono::milliseconds(50)));
//   server.Serve("/hangs", LoopbackAnswer::Silent());           // takes the request, says nothing
//   server.Serve("/stops", LoopbackAnswer::Text(body).StallAfter(100)); // head, 100 bytes, silence
//   server.ServeWith("/efetch", [](const LoopbackRequest& r) { return Records(r.query); });
//   setting EUTILS_URL = server.BaseUrl();   // "http://127.0.0.1:PORT"
//
// A request is matched against the routes added last first, so a later route overrides an
// earlier one; a path without a route gets 404. Requests() lists what was asked, in order.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace vellox::test {

struct LoopbackAnswer {
    enum class Delivery {
        Whole,    // head and body at once
        CutShort, // the head announces the whole body; the connection closes after cutAfter bytes
        Slowly,   // the body in blocks of slowBlock bytes with slowPause between them
        NoAnswer, // the request is read and the connection closed without a byte of answer
        // The head and the first stallAfter bytes of the body (the head too is left out when
        // sendHead is false), then nothing: the connection stays open until the client closes
        // it or the server ends.
        Stall,
    };

    int status = 200;
    std::string reason; // empty: the usual phrase for the status
    std::string contentType = "text/plain; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers; // sent after the usual ones
    std::string body;
    Delivery delivery = Delivery::Whole;
    size_t cutAfter = 0;
    size_t slowBlock = 1;
    std::chrono::milliseconds slowPause{50};
    size_t stallAfter = 0;
    bool sendHead = true;

    static LoopbackAnswer Text(std::string body,
                               std::string contentType = "text/plain; charset=utf-8");
    // The file's bytes as the body; a file that cannot be read gives a 500 answer that names
    // it, so the test fails visibly.
    static LoopbackAnswer File(const std::filesystem::path& path, std::string contentType);
    static LoopbackAnswer Status(int status, std::string body = {});
    static LoopbackAnswer NoAnswer();
    // A service that accepts the request and never answers it.
    static LoopbackAnswer Silent();

    LoopbackAnswer WithHeader(std::string name, std::string value) &&;
    LoopbackAnswer CutShortAfter(size_t bytes) &&;
    LoopbackAnswer Slowly(size_t blockBytes, std::chrono::milliseconds pause) &&;
    // The head and the first `bytes` of the body, then silence.
    LoopbackAnswer StallAfter(size_t bytes) &&;
};

// The value of parameter `name` in a query as sent ("db=pubmed&term=a+b"), still
// percent-encoded; "" when the query does not hold it.
std::string QueryParam(std::string_view query, std::string_view name);

struct LoopbackRequest {
    std::string method; // "GET"
    std::string target; // path and query as sent: "/search?q=a+b"
    std::string path;   // "/search"
    std::string query;  // "q=a+b" (still percent-encoded), empty when there is none
    std::vector<std::pair<std::string, std::string>> headers;
    std::chrono::steady_clock::time_point received;

    // The value of a header (name without regard to case), empty when absent.
    std::string Header(const std::string& name) const;
};

class LoopbackServer {
public:
    // Listens on 127.0.0.1 at a free port. When it cannot, it says so on standard error and
    // Listening() is false.
    LoopbackServer();
    // Stops listening, ends slow answers early and waits for every connection's thread.
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool Listening() const { return m_port != 0; }
    uint16_t Port() const { return m_port; }
    // "http://127.0.0.1:PORT", without a trailing "/".
    std::string BaseUrl() const;

    // Answers requests for `path` whose query holds every text of `queryParts`.
    void Serve(std::string path, LoopbackAnswer answer, std::vector<std::string> queryParts = {});
    void ServeFile(std::string path, const std::filesystem::path& file, std::string contentType,
                   std::vector<std::string> queryParts = {});
    // Matching requests get the answers in turn; the last one repeats.
    void ServeSequence(std::string path, std::vector<LoopbackAnswer> answers,
                       std::vector<std::string> queryParts = {});

    // Answers requests for `path` with what `handler` makes of each (on the connection's
    // thread, one call at a time), for answers that depend on the query: a batch of records
    // chosen by its identifiers, a page by its offset.
    using Handler = std::function<LoopbackAnswer(const LoopbackRequest& request)>;
    void ServeWith(std::string path, Handler handler);

    std::vector<LoopbackRequest> Requests() const;
    size_t RequestCount() const;
    // Requests for `path` only.
    size_t RequestCount(const std::string& path) const;

private:
    struct Route {
        std::string path;
        std::vector<std::string> queryParts;
        std::vector<LoopbackAnswer> answers;
        size_t served = 0;
        Handler handler;
    };

    void AcceptLoop();
    void Handle(int socket);
    LoopbackAnswer Answer(const LoopbackRequest& request);
    void Deliver(int socket, const LoopbackAnswer& answer);
    // Waits `pause` unless the server stops first; false when it stops.
    bool Pause(std::chrono::milliseconds pause);
    // Keeps the connection open, sending nothing, until the client closes it or the server
    // stops.
    void HoldOpen(int socket);

    int m_listener = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    std::vector<std::thread> m_connections;
    std::vector<Route> m_routes;
    std::vector<LoopbackRequest> m_requests;
};

} // namespace vellox::test
