// Bibliant - personal reference manager.
// The HTTP session over libcurl. Each request runs on its own easy handle inside a multi
// handle that the reads drive, so an answer is read while it arrives and a cancelled run
// stops the transfer at once.
#include "online/CMyInternetSession.h"

#include "online/online_settings.h"
#include "platform/messages.h"
#include "platform/notify.h"
#include "platform/text_convert.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <curl/curl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace vellox {
namespace {

// Progress stages, in the order a request passes them.
enum Stage : int {
    // Each stage's text is shown by Reach in turn, so the values must stay in this order and
    // consecutive: kStageResolving is 1 and kStageClosed is 8.
    kStageNone = 0,
    kStageResolving,
    kStageResolved,
    kStageConnecting,
    kStageConnected,
    kStageSending,
    kStageSent,
    kStageClosing,
    kStageClosed,
};

// The status text of a stage. kStageNone and any value outside the list give nullptr, which Reach
// passes over without showing anything.
const char16_t* StageText(int stage) {
    switch (stage) {
    case kStageResolving:
        return text::kHttpResolving;
    case kStageResolved:
        return text::kHttpResolved;
    case kStageConnecting:
        return text::kHttpConnecting;
    case kStageConnected:
        return text::kHttpConnected;
    case kStageSending:
        return text::kHttpSending;
    case kStageSent:
        return text::kHttpSent;
    case kStageClosing:
        return text::kHttpClosing;
    case kStageClosed:
        return text::kHttpClosed;
    default:
        return nullptr;
    }
}

// curl_global_init must run before any libcurl handle is made; call_once runs it a single time
// even when sessions are created on several threads at once.
void InitialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The proxy bypass list of the environment, with the loopback names added: a request to this
// machine never goes through a proxy.
std::string NoProxyList() {
    // The lowercase variable is read first; an empty value counts as unset, so the uppercase one
    // is tried next.
    std::string list;
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
            list = value;
            break;
        }
    }
    // A single "*" already exempts every host, so it is returned on its own rather than mixed with
    // the loopback names.
    if (list == "*") {
        return list;
    }
    if (!list.empty()) {
        list += ',';
    }
    return list + "localhost,127.0.0.1,::1";
}

std::string Trimmed(std::string_view text) {
    const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && isSpace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

// Compares ASCII letters without regard to case. Header also uses it as an equality test by
// checking that both sizes match first.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// The wait a Retry-After value asks for: delay seconds or an HTTP date; 1 second when it
// is missing or cannot be read.
std::chrono::milliseconds RetryDelay(const std::string& value) {
    // An empty value is handled here because all_of on an empty string would otherwise take the
    // delay branch.
    if (value.empty()) {
        return std::chrono::seconds(1);
    }
    if (std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c); })) {
        // Delay seconds: "120" gives 120 seconds. Any value longer than nine digits is read as a
        // full day instead of being converted.
        if (value.size() > 9) {
            return std::chrono::hours(24);
        }
        return std::chrono::seconds(std::stol(value));
    }
    // Otherwise the value is read as an HTTP date. A date already past gives 0, so the retry is
    // made at once.
    const time_t when = curl_getdate(value.c_str(), nullptr);
    if (when == -1) {
        return std::chrono::seconds(1);
    }
    const time_t now = std::time(nullptr);
    return std::chrono::seconds(when > now ? when - now : 0);
}

// Prefers libcurl's detailed error buffer over the generic text of the code, trims it and keeps at
// most 1024 UTF-16 units. A text starting with "No error" gives an empty message, which Finish
// then replaces.
std::u16string CurlMessage(int code, const char* detail) {
    std::string message = (detail != nullptr && *detail != '\0')
                              ? std::string(detail)
                              : std::string(curl_easy_strerror(static_cast<CURLcode>(code)));
    message = Trimmed(message);
    std::u16string text = FromUtf8(message).substr(0, 1024);
    if (text.starts_with(u"No error")) {
        text.clear();
    }
    return text;
}

} // namespace

// The libcurl handles of one request and the callbacks that feed the file.
struct CHttpFile::Transfer {
    // Owned by CHttpFile::m_transfer. Destroying it ends the transfer and closes its connection,
    // which is how Abort and Close stop a request.
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    bool added = false;
    // libcurl writes the detail of a failure here; CurlMessage reads it in Finish.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::string noProxy;

    // The easy handle is taken out of the multi handle before either is cleaned up. `added` is
    // false when Start failed before or while adding, so the remove is skipped.
    ~Transfer() {
        if (added) {
            curl_multi_remove_handle(multi, easy);
        }
        if (easy != nullptr) {
            curl_easy_cleanup(easy);
        }
        if (multi != nullptr) {
            curl_multi_cleanup(multi);
        }
    }

    static CHttpFile& FileOf(void* clientp) { return *static_cast<CHttpFile*>(clientp); }

    // Shows every stage from the one after the last shown up to `stage`, so the texts come
    // in order even when libcurl passes a stage without a callback of its own.
    static void Reach(CHttpFile& file, int stage) {
        // For example, going from kStageResolving (1) to kStageConnecting (3) shows "resolved" and
        // then "connecting".
        while (file.m_stage < stage) {
            ++file.m_stage;
            if (const char16_t* text = StageText(file.m_stage)) {
                file.m_session.Show(text);
            }
        }
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* clientp) {
        CHttpFile& file = FileOf(clientp);
        // Returning fewer bytes than libcurl handed over makes the transfer fail with
        // CURLE_WRITE_ERROR, which Finish treats as a cancellation while the session is cancelled.
        if (file.m_session.Cancelled()) {
            file.m_cancelled = true;
            return 0; // stops the transfer
        }
        file.m_lastByte = std::chrono::steady_clock::now();
        // Body bytes gather in m_pending until Read hands them out.
        file.m_pending.append(data, size * count);
        return size * count;
    }

    // Called once per header line, CRLF included, for every answer along the way: interim 1xx
    // answers and each redirect as well as the final one.
    static size_t OnHeader(char* data, size_t size, size_t count, void* clientp) {
        CHttpFile& file = FileOf(clientp);
        file.m_lastByte = std::chrono::steady_clock::now();
        const std::string_view line(data, size * count);
        Reach(file, kStageSent);
        // A status line starts a new answer, so the head state of the one before is reset. Only
        // the final answer's headers are left for Header and OpenURL. "HTTP/1.1 404 Not Found\r\n"
        // gives the status text "404 Not Found" and the status 404.
        if (StartsWithNoCase(line, "HTTP/")) {
            const size_t space = line.find(' ');
            file.m_statusText = space == std::string_view::npos ? "" : Trimmed(line.substr(space));
            file.m_status = std::atoi(file.m_statusText.c_str());
            file.m_sawLocation = false;
            file.m_retryAfter.clear();
            file.m_contentType.clear();
            file.m_headers.clear();
            return size * count;
        }
        // Every "Name: value" line is kept trimmed; lines with no colon or an empty name are
        // skipped.
        if (const size_t colon = line.find(':');
            colon != std::string_view::npos && colon > 0 && !Trimmed(line).empty()) {
            file.m_headers.emplace_back(Trimmed(line.substr(0, colon)),
                                        Trimmed(line.substr(colon + 1)));
        }
        // 13 and 12 are the lengths of "content-type:" and "retry-after:".
        if (StartsWithNoCase(line, "content-type:")) {
            file.m_contentType = Trimmed(line.substr(13));
        } else if (StartsWithNoCase(line, "location:")) {
            file.m_sawLocation = true;
        } else if (StartsWithNoCase(line, "retry-after:")) {
            file.m_retryAfter = Trimmed(line.substr(12));
        } else if (Trimmed(line).empty()) {
            const bool interim = file.m_status >= 100 && file.m_status < 200;
            const bool followed = file.m_status >= 300 && file.m_status < 400 && file.m_sawLocation;
            if (!interim && !followed) {
                file.m_headersDone = true;
            }
        }
        return size * count;
    }

    // Also called while the transfer waits, about once a second: a cancelled run stops it
    // here too. Bytes received count as a sign of life even before they reach OnBody (a
    // compressed answer arrives in pieces that decode later).
    static int OnProgress(void* clientp, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
        CHttpFile& file = FileOf(clientp);
        // A nonzero return ends the transfer with CURLE_ABORTED_BY_CALLBACK, which Finish records
        // as a cancellation.
        if (file.m_session.Cancelled()) {
            file.m_cancelled = true;
            return 1; // stops the transfer
        }
        if (received > file.m_received) {
            file.m_received = received;
            file.m_lastByte = std::chrono::steady_clock::now();
        }
        return 0;
    }

    static curl_socket_t OnOpenSocket(void* clientp, curlsocktype, curl_sockaddr* address) {
        // Reaching kStageConnecting here also shows "resolved", which has no callback of its own.
        Reach(FileOf(clientp), kStageConnecting);
        return socket(address->family, address->socktype, address->protocol);
    }

    static int OnPrerequest(void* clientp, char*, char*, int, int) {
        // Called just before the request is sent, so "connected" and "sending" are both shown
        // here.
        Reach(FileOf(clientp), kStageSending);
        return CURL_PREREQFUNC_OK;
    }

    static int OnCloseSocket(void* clientp, curl_socket_t socket) {
        CHttpFile& file = FileOf(clientp);
        // Shown only for a socket that was announced as connecting and not yet shown as closed.
        // Setting the stage just below kStageClosing skips the texts in between: from
        // kStageConnected (4) the user sees only "closing" and then "closed".
        const bool show = file.m_stage >= kStageConnecting && file.m_stage < kStageClosing;
        if (show) {
            file.m_stage = kStageClosing - 1;
            Reach(file, kStageClosing);
        }
        const int result = close(socket);
        if (show) {
            Reach(file, kStageClosed);
        }
        return result;
    }
};

CHttpFile::CHttpFile(CMyInternetSession& session, std::string url)
    : m_session(session), m_url(std::move(url)) {}

CHttpFile::~CHttpFile() {
    Close();
}

// Builds the easy and multi handles and sets every option, but transfers nothing; the request runs
// only when Pump drives the multi handle.
bool CHttpFile::Start() {
    m_transfer = std::make_unique<Transfer>();
    Transfer& t = *m_transfer;
    t.easy = curl_easy_init();
    t.multi = curl_multi_init();
    // On a failed init the Transfer still owns whichever handle was made, and its destructor frees
    // it.
    if (t.easy == nullptr || t.multi == nullptr) {
        m_error = Message(kMsgMemoryFault);
        return false;
    }
    t.noProxy = NoProxyList();
    CURL* e = t.easy;
    curl_easy_setopt(e, CURLOPT_URL, m_url.c_str());
    // Plain GET. A URL without a scheme is taken as https, and only http and https are allowed,
    // for the first request and for every redirect alike.
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_DEFAULT_PROTOCOL, "https");
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    // The peer certificate is verified, and the host name must match it.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_NOPROXY, t.noProxy.c_str());
    curl_easy_setopt(e, CURLOPT_USERAGENT, m_session.m_userAgent.c_str());
    // An empty string lets libcurl offer every encoding it supports and decode the body before
    // OnBody receives it.
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    // No connection is kept for reuse, so each request closes its own socket and OnCloseSocket
    // shows the closing stages.
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    // libcurl uses no signals, which matters because requests may run on threads other than the
    // main one.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // The callbacks receive `this`, so the file must not move while its transfer exists; it is
    // always held through a unique_ptr.
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &Transfer::OnOpenSocket);
    curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(e, CURLOPT_CLOSESOCKETFUNCTION, &Transfer::OnCloseSocket);
    curl_easy_setopt(e, CURLOPT_CLOSESOCKETDATA, this);
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &Transfer::OnPrerequest);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, this);
    Transfer::Reach(*this, kStageResolving);
    if (curl_multi_add_handle(t.multi, e) != CURLM_OK) {
        m_error = Message(kMsgMemoryFault);
        return false;
    }
    t.added = true;
    return true;
}

// Drives the transfer until `done` holds or the transfer ends. It returns early on cancellation
// (through Abort), on a failure of curl_multi_perform, or when the silence reaches the session's
// stall timeout (through Stall).
template <typename Done> void CHttpFile::Pump(Done done) {
    // The silence is measured from here: time the caller spent between reads is not the
    // service's.
    m_lastByte = std::chrono::steady_clock::now();
    while (!done() && !m_finished) {
        if (m_session.Cancelled()) {
            m_cancelled = true;
            Abort();
            return;
        }
        int running = 0;
        if (curl_multi_perform(m_transfer->multi, &running) != CURLM_OK) {
            Finish(CURLE_RECV_ERROR);
            return;
        }
        int queued = 0;
        // Every queued message is drained; a CURLMSG_DONE message records the transfer's result
        // through Finish.
        while (CURLMsg* message = curl_multi_info_read(m_transfer->multi, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                Finish(message->data.result);
            }
        }
        if (done() || m_finished) {
            return;
        }
        if (std::chrono::steady_clock::now() - m_lastByte >= m_session.m_stallTimeout) {
            Stall();
            return;
        }
        // Waits up to 50 ms for socket activity, so cancellation and the stall timer are checked
        // about twenty times a second.
        curl_multi_poll(m_transfer->multi, nullptr, 0, 50, nullptr);
    }
}

void CHttpFile::Stall() {
    // A timeout under one second is still reported as one second, using the message for a single
    // second.
    const long long seconds = std::max<long long>(
        1, std::chrono::duration_cast<std::chrono::seconds>(m_session.m_stallTimeout).count());
    const std::u16string host = FromUtf8(UrlHost(m_url));
    m_error = seconds == 1 ? FormatMessage(text::kHttpStalledOneSecond, {host})
                           : FormatMessage(text::kHttpStalled, {host, FromNumber(seconds)});
    Abort();
    // Set after Abort so Read, once the pending bytes are used up, returns -1 rather than the 0 of
    // a complete answer.
    m_curlCode = CURLE_OPERATION_TIMEDOUT;
}

void CHttpFile::Finish(int curlCode) {
    m_finished = true;
    m_curlCode = curlCode;
    // The checks run in order. A cancelled run and a success leave m_error empty, and a callback
    // abort, or a write error while cancelled, becomes a cancellation.
    if (m_cancelled || curlCode == CURLE_OK) {
        return;
    }
    if (curlCode == CURLE_ABORTED_BY_CALLBACK ||
        (curlCode == CURLE_WRITE_ERROR && m_session.Cancelled())) {
        m_cancelled = true;
        return;
    }
    // The connection closed with no complete head: reported as "not found" for the URL instead of
    // libcurl's text.
    if (curlCode == CURLE_GOT_NOTHING && !m_headersDone) {
        m_error = FormatMessage(text::kHttpNotFound, {FromUtf8(m_url)});
        return;
    }
    m_error = CurlMessage(curlCode, m_transfer->errorBuffer);
    if (curlCode == CURLE_COULDNT_RESOLVE_HOST) {
        m_error += text::kHttpCheckConnection;
    }
    if (m_error.empty()) { // a failure must never read as the end of the answer
        m_error = FromUtf8(curl_easy_strerror(static_cast<CURLcode>(curlCode)));
    }
}

void CHttpFile::Abort() {
    m_finished = true;
    m_transfer.reset(); // closes the connection
}

// Returns the number of bytes copied (up to `size`), 0 at the end of a complete answer, and -1
// after Close, on cancellation, or after a failed or stalled transfer once its pending bytes are
// used up.
long CHttpFile::Read(char* buffer, size_t size) {
    if (m_closed) {
        return -1;
    }
    if (size == 0) {
        return 0;
    }
    if (m_transfer) {
        // Pumps only until at least one unread byte is pending; the wait does not try to fill
        // `size`.
        Pump([this] { return m_pending.size() > m_readAt; });
    }
    if (m_cancelled) {
        return -1;
    }
    const size_t available = m_pending.size() - m_readAt;
    if (available > 0) {
        // The count is capped at 2^30 so it always fits in the long that is returned.
        const size_t count = std::min({size, available, size_t{1} << 30});
        std::memcpy(buffer, m_pending.data() + m_readAt, count);
        m_readAt += count;
        // Once every pending byte has been read the buffer starts over, so it holds only what has
        // arrived but not yet been read.
        if (m_readAt == m_pending.size()) {
            m_pending.clear();
            m_readAt = 0;
        }
        return static_cast<long>(count);
    }
    return m_finished && m_curlCode == CURLE_OK ? 0 : -1;
}

// Can be called more than once; the destructor calls it too. After it, Read returns -1.
void CHttpFile::Close() {
    if (m_closed) {
        return;
    }
    m_closed = true;
    m_transfer.reset();
    m_pending.clear();
    m_readAt = 0;
}

std::string CHttpFile::Header(std::string_view name) const {
    // Searched from the last header backwards, so a repeated name gives its last value. Names are
    // compared without regard to case.
    for (auto it = m_headers.rbegin(); it != m_headers.rend(); ++it) {
        if (it->first.size() == name.size() && StartsWithNoCase(it->first, name)) {
            return it->second;
        }
    }
    return {};
}

long long CHttpFile::Length() const {
    // -1 once the transfer has been closed or aborted, and likewise when libcurl cannot tell the
    // length.
    if (!m_transfer || m_transfer->easy == nullptr) {
        return -1;
    }
    curl_off_t length = -1;
    if (curl_easy_getinfo(m_transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) !=
        CURLE_OK) {
        return -1;
    }
    return length;
}

// Loads the online settings and delegates to the constructor below. A null `limits` means the
// global rate limits are used.
CMyInternetSession::CMyInternetSession(SessionStatus statusLine, CancelCheck cancelled,
                                       RateLimits* limits)
    : CMyInternetSession(std::move(statusLine), std::move(cancelled), limits,
                         OnlineSettings::Load()) {}

CMyInternetSession::CMyInternetSession(SessionStatus statusLine, CancelCheck cancelled,
                                       RateLimits* limits, const OnlineSettings& settings)
    : m_statusLine(std::move(statusLine)), m_cancelled(std::move(cancelled)),
      m_limits(limits != nullptr ? *limits : RateLimits::Global()),
      m_stallTimeout(settings.stallTimeout) {
    // curl is initialised before any CHttpFile of this session can build a handle.
    InitialiseCurlOnce();
    ApplyServiceRateLimits(settings, m_limits);
}

CMyInternetSession::~CMyInternetSession() = default;

void CMyInternetSession::Show(const std::u16string& text) const {
    // Stage texts reach the status line only while m_progress is set and a status callback was
    // given.
    if (m_progress && m_statusLine && !text.empty()) {
        m_statusLine(text);
    }
}

void CMyInternetSession::SetUserAgent(std::string_view agent) {
    m_userAgent.clear();
    for (const char c : agent) {
        // Control characters and DEL are dropped, so a CR or LF in the value cannot end the
        // User-Agent header line early. Bytes from 0x80 up are kept.
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) {
            m_userAgent += c;
        }
    }
}

// Sleeps in steps of at most 50 ms, checking for cancellation before each one. It returns false
// once the run is cancelled and true when `time` is reached, at once if it is already past.
bool CMyInternetSession::WaitUntil(std::chrono::steady_clock::time_point time) const {
    using namespace std::chrono;
    while (true) {
        if (Cancelled()) {
            return false;
        }
        const auto now = steady_clock::now();
        if (now >= time) {
            return true;
        }
        std::this_thread::sleep_for(std::min<steady_clock::duration>(time - now, milliseconds(50)));
    }
}

std::unique_ptr<CHttpFile> CMyInternetSession::OpenURL(std::u16string_view url,
                                                       std::u16string& error) {
    error.clear();
    m_lastStatus = 0;
    // These cases return nullptr with an empty error, which reads as a cancellation rather than a
    // failure.
    if (url.empty() || m_closed || Cancelled()) {
        return nullptr;
    }
    DebugOutput(u"Opening " + std::u16string(url) + u"\n");
    const std::string encoded = EncodeRequestUrl(url);
    // At most two attempts, and only a 429 on the first one leads to a second. Each attempt first
    // waits for the slot that the rate limits reserve for the host and port.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!WaitUntil(
                m_limits.Reserve(UrlHostAndPort(encoded), std::chrono::steady_clock::now()))) {
            return nullptr;
        }
        std::unique_ptr<CHttpFile> file = OpenOnce(encoded, error);
        if (!file) {
            return nullptr;
        }
        const int status = file->m_status;
        m_lastStatus = status;
        if (status >= 200 && status < 300) {
            return file;
        }
        // Every non-2xx status leaves this message with the status line, such as "503 Service
        // Unavailable", or just the number when no text came.
        error = FormatMessage(
            text::kHttpStatusFailure,
            {FromUtf8(file->m_statusText.empty() ? std::to_string(status) : file->m_statusText)});
        if (status != 429 || attempt > 0) {
            return nullptr;
        }
        // For example, "Retry-After: 3" waits three seconds and then tries again. A delay above
        // m_retryWaitLimit gives up, keeping the 429 message.
        const std::chrono::milliseconds delay = RetryDelay(file->m_retryAfter);
        file.reset();
        if (delay > m_retryWaitLimit) {
            return nullptr;
        }
        if (!WaitUntil(std::chrono::steady_clock::now() + delay)) {
            // A wait cut short by cancellation clears the error, so the caller sees a cancellation
            // and not the 429.
            error.clear();
            return nullptr;
        }
        error.clear();
    }
    return nullptr;
}

// One request up to the head of its answer: the answer whatever its status, or nothing with
// `error` set (empty when the run was cancelled).
std::unique_ptr<CHttpFile> CMyInternetSession::OpenOnce(const std::string& url,
                                                        std::u16string& error) {
    // The CHttpFile constructor is not called through make_unique here.
    std::unique_ptr<CHttpFile> file(new CHttpFile(*this, url));
    if (!file->Start()) {
        error = file->m_error;
        return nullptr;
    }
    CHttpFile& f = *file;
    // Reads until the final answer's head is complete, then returns with the body still streaming
    // for Read.
    f.Pump([&f] { return f.m_headersDone; });
    if (f.m_cancelled) {
        return nullptr;
    }
    // The answer is still accepted if the transfer ended cleanly with a status line but no
    // completed head. Anything else fails, with "not found" when no other message was set.
    if (!f.m_headersDone && !(f.m_finished && f.m_curlCode == CURLE_OK && f.m_status != 0)) {
        error = f.m_error.empty() ? FormatMessage(text::kHttpNotFound, {FromUtf8(url)}) : f.m_error;
        return nullptr;
    }
    return file;
}

void ApplyServiceRateLimits(const OnlineSettings& settings, RateLimits& limits) {
    // Only the host and port of the E-utilities URL get a limit; when that URL gives no host,
    // nothing is set.
    const std::string host = UrlHostAndPort(ToUtf8(settings.eutilsUrl));
    if (!host.empty()) {
        limits.Set(host, settings.NcbiRequestsPerSecond());
    }
}

} // namespace vellox
