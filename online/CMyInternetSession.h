// Bibliant - personal reference manager.
// The HTTP session of the online clients (literature searches, feed checks), over libcurl.
// One session serves one run on one worker thread: each request is a GET whose answer is
// read as a stream (CHttpFile) and closed before the next. The session shows the stages of
// each request on a status line, turns failures into the texts the user sees, checks the
// run's cancel flag while it waits or transfers, fails a request whose service goes silent
// for longer than the stall timeout, keeps to the request rate of each service and retries
// an answer "429 Too Many Requests" once.
#pragma once

#include "online/rate_limiter.h"
#include "online/response_stream.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellox {

class CMyInternetSession;
struct OnlineSettings;

// Receives the progress texts of a session. Called on the session's thread; a sink that
// shows the text elsewhere (a window of the user-interface thread) must pass it over safely.
using SessionStatus = std::function<void(const std::u16string& text)>;
// True once the run that owns the session has been asked to stop.
using CancelCheck = std::function<bool()>;

// The answer to one request, from its first body byte on. Owned by the caller, who closes it
// (or destroys it) before the session ends.
class CHttpFile : public ResponseStream {
public:
    ~CHttpFile() override;
    CHttpFile(const CHttpFile&) = delete;
    CHttpFile& operator=(const CHttpFile&) = delete;

    long Read(char* buffer, size_t size) override;
    void Close() override;
    const std::u16string& Error() const override { return m_error; }
    bool Cancelled() const override { return m_cancelled; }

    // The HTTP status of the answer (200 and so on).
    int StatusCode() const { return m_status; }
    // The length the server announced, or -1 when it announced none.
    long long Length() const;
    // The media type the server announced ("text/html; charset=UTF-8"), or empty.
    const std::string& ContentType() const { return m_contentType; }
    // The value of the answer's header `name` (without regard to case; the last one when the
    // server sent several), or empty when it sent none. Only the final answer's headers are
    // kept, not those of a redirection or an interim answer.
    std::string Header(std::string_view name) const;

private:
    friend class CMyInternetSession;
    struct Transfer;
    CHttpFile(CMyInternetSession& session, std::string url);
    bool Start();
    // Runs the transfer until `done` holds, it ends or the run is cancelled.
    template <typename Done> void Pump(Done done);
    void Finish(int curlCode);
    void Abort();
    // Ends the transfer as failed: the service sent nothing for the stall timeout.
    void Stall();

    CMyInternetSession& m_session;
    std::string m_url;
    std::unique_ptr<Transfer> m_transfer;
    std::string m_pending; // bytes received and not yet read, from m_readAt on
    size_t m_readAt = 0;
    bool m_headersDone = false;
    bool m_finished = false;
    bool m_closed = false;
    bool m_cancelled = false;
    int m_curlCode = 0;
    int m_status = 0;
    std::string m_statusText; // "404 Not Found"
    std::string m_retryAfter;
    std::string m_contentType;
    std::vector<std::pair<std::string, std::string>> m_headers; // name and value, as sent
    bool m_sawLocation = false;
    int m_stage = 0; // the last progress stage shown
    // When the last byte of the answer came (or the session began to wait for one).
    std::chrono::steady_clock::time_point m_lastByte;
    long long m_received = 0; // bytes libcurl reported as received so far
    std::u16string m_error;
};

class CMyInternetSession {
public:
    // `statusLine` and `cancelled` may be empty. The rate limits of the services named in the
    // settings are put into `limits` (the process-wide table unless another is given).
    explicit CMyInternetSession(SessionStatus statusLine = {}, CancelCheck cancelled = {},
                                RateLimits* limits = nullptr);
    CMyInternetSession(SessionStatus statusLine, CancelCheck cancelled, RateLimits* limits,
                       const OnlineSettings& settings);
    ~CMyInternetSession();
    CMyInternetSession(const CMyInternetSession&) = delete;
    CMyInternetSession& operator=(const CMyInternetSession&) = delete;

    // Progress texts are shown only after this.
    void EnableStatusCallback(bool enable = true) { m_progress = enable; }

    // Sends a GET of `url` (made fit to send by EncodeRequestUrl; http and https only, https
    // when the URL names no scheme) and waits for the head of the answer. Returns the answer,
    // or nothing with `error` set: the transfer library's message (an unresolvable host name
    // adds a line asking for a working connection), "The internet location %s could not be
    // found." when the server sent nothing, "The server answered with HTTP status %s." for
    // an answer other than 2xx, or, when the service sent nothing for StallTimeout() (while
    // connecting, before its answer or in the middle of it, where reads fail with the same
    // text), "The service %s stopped answering for %s seconds." with its host name. A
    // cancelled run, or an empty URL, gives nothing with `error` empty. A 429 answer is asked again
    // once, after the wait the server names (at most RetryWaitLimit(); 1 second when it names
    // none), if the run is not cancelled meanwhile.
    std::unique_ptr<CHttpFile> OpenURL(std::u16string_view url, std::u16string& error);

    // Ends the session; it opens nothing after this.
    void Close() { m_closed = true; }
    bool Cancelled() const { return m_cancelled && m_cancelled(); }

    // How long a request may wait without receiving a byte before it fails (the setting
    // STALL_TIMEOUT of the settings the session was made with). Only time spent waiting in
    // the session counts: a caller that reads slowly never makes its service look silent.
    void SetStallTimeout(std::chrono::milliseconds timeout) { m_stallTimeout = timeout; }
    std::chrono::milliseconds StallTimeout() const { return m_stallTimeout; }

    // The longest Retry-After the session waits for; an answer asking for more fails.
    void SetRetryWaitLimit(std::chrono::milliseconds limit) { m_retryWaitLimit = limit; }
    std::chrono::milliseconds RetryWaitLimit() const { return m_retryWaitLimit; }

    // The User-Agent the requests send ("Bibliant" unless set). Control characters are
    // dropped, so that no value can add a header line of its own.
    void SetUserAgent(std::string_view agent);
    const std::string& UserAgent() const { return m_userAgent; }

    // The HTTP status of the last answer OpenURL received (0 when none came), so that a
    // caller can tell an answer "404 Not Found" from other failures.
    int LastStatus() const { return m_lastStatus; }

    // The table of request rates the session keeps to: a client that learns a service's
    // limit from its answers puts it here.
    RateLimits& Limits() const { return m_limits; }

    // Waits until `time`, or less when the run is cancelled: false then.
    bool WaitUntil(std::chrono::steady_clock::time_point time) const;

private:
    friend class CHttpFile;
    void Show(const std::u16string& text) const;
    std::unique_ptr<CHttpFile> OpenOnce(const std::string& url, std::u16string& error);

    SessionStatus m_statusLine;
    CancelCheck m_cancelled;
    RateLimits& m_limits;
    bool m_progress = false;
    bool m_closed = false;
    int m_lastStatus = 0;
    std::chrono::milliseconds m_retryWaitLimit{30000};
    std::chrono::milliseconds m_stallTimeout;
    std::string m_userAgent = "Bibliant";
};

// Puts the request rate NCBI allows (3 a second, 10 with an API key) on the E-utilities host
// (and port, when the address names one) of `settings`.
void ApplyServiceRateLimits(const OnlineSettings& settings, RateLimits& limits);

} // namespace vellox
