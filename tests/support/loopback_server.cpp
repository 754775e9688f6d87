// Bibliant - personal reference manager.
// The loopback HTTP server of the tests, on plain sockets so that it can also misbehave (cut
// an answer short, send it slowly, send nothing).
#include "support/loopback_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace vellox::test {
namespace {

// Any status not listed gets the generic phrase "Status", and an answer can set its own reason
// instead.
std::string ReasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

bool SendAll(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
        // send may write only part of the buffer, so the loop moves past what was written.
        // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE in the test
        // process.
        const ssize_t sent = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // Both characters go through unsigned char first, since std::tolower on a negative
               // char value is undefined.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Reads the request head (a GET has no body); false when the client sent none.
bool ReadHead(int socket, std::string& head) {
    char buffer[4096];
    // The loop stops at the blank line that ends the head, or once 64 KiB have arrived; the head
    // can go up to one buffer past that limit. Each wait lasts at most five seconds, and a silent
    // or closed client gives false.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        pollfd ready{socket, POLLIN, 0};
        if (poll(&ready, 1, 5000) <= 0) {
            return false;
        }
        const ssize_t got = recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0) {
            return false;
        }
        head.append(buffer, static_cast<size_t>(got));
    }
    return head.find("\r\n\r\n") != std::string::npos;
}

LoopbackRequest ParseHead(const std::string& head) {
    LoopbackRequest request;
    request.received = std::chrono::steady_clock::now();
    std::istringstream lines(head);
    std::string line;
    std::getline(lines, line);
    std::istringstream first(line);
    // The request line is split on whitespace, so its trailing "\r" is dropped along with it. The
    // target is split at its first "?", and the query is empty when there is none.
    first >> request.method >> request.target;
    const size_t question = request.target.find('?');
    request.path = request.target.substr(0, question);
    request.query = question == std::string::npos ? "" : request.target.substr(question + 1);
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const size_t colon = line.find(':');
        // Lines without a colon, including the blank line at the end, are skipped. Header names
        // are kept as sent, and repeated headers are all kept in order.
        if (line.empty() || colon == std::string::npos) {
            continue;
        }
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        request.headers.emplace_back(line.substr(0, colon), value);
    }
    return request;
}

} // namespace

LoopbackAnswer LoopbackAnswer::Text(std::string body, std::string contentType) {
    LoopbackAnswer answer;
    answer.body = std::move(body);
    answer.contentType = std::move(contentType);
    return answer;
}

LoopbackAnswer LoopbackAnswer::File(const std::filesystem::path& path, std::string contentType) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // A file that cannot be read turns into a 500 answer naming the path, so the test sees a
        // failed request instead of an exception.
        return Status(500, "The test server could not read " + path.string());
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return Text(bytes.str(), std::move(contentType));
}

LoopbackAnswer LoopbackAnswer::Status(int status, std::string body) {
    LoopbackAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    return answer;
}

LoopbackAnswer LoopbackAnswer::NoAnswer() {
    LoopbackAnswer answer;
    answer.delivery = Delivery::NoAnswer;
    return answer;
}

// Stalling with no head at all makes Deliver hold the connection open while sending nothing.
LoopbackAnswer LoopbackAnswer::Silent() {
    LoopbackAnswer answer;
    answer.delivery = Delivery::Stall;
    answer.sendHead = false;
    return answer;
}

// The builders are rvalue-qualified and return the answer moved, so they can be chained on a
// temporary such as the result of Text.
LoopbackAnswer LoopbackAnswer::WithHeader(std::string name, std::string value) && {
    headers.emplace_back(std::move(name), std::move(value));
    return std::move(*this);
}

LoopbackAnswer LoopbackAnswer::CutShortAfter(size_t bytes) && {
    delivery = Delivery::CutShort;
    cutAfter = bytes;
    return std::move(*this);
}

LoopbackAnswer LoopbackAnswer::Slowly(size_t blockBytes, std::chrono::milliseconds pause) && {
    delivery = Delivery::Slowly;
    // The block is held to at least one byte, so the sending loop in Deliver always moves forward.
    slowBlock = std::max<size_t>(1, blockBytes);
    slowPause = pause;
    return std::move(*this);
}

LoopbackAnswer LoopbackAnswer::StallAfter(size_t bytes) && {
    delivery = Delivery::Stall;
    stallAfter = bytes;
    return std::move(*this);
}

std::string LoopbackRequest::Header(const std::string& name) const {
    // The first header whose name matches without case wins. A missing header gives the empty
    // string, the same as a header sent with an empty value.
    for (const auto& [key, value] : headers) {
        if (EqualNoCase(key, name)) {
            return value;
        }
    }
    return {};
}

LoopbackServer::LoopbackServer() {
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname then reads back.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (m_listener < 0 ||
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener, 64) != 0 ||
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // On failure the port stays 0 and no acceptor thread is started, so BaseUrl names port 0
        // and no request gets through.
        std::fprintf(stderr, "the loopback server could not listen on 127.0.0.1\n");
        m_port = 0;
        return;
    }
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { AcceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
    {
        // The stop flag is set under the mutex and waiters are then notified, so a slow delivery
        // sleeping in Pause wakes at once.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_stopped.notify_all();
    if (m_acceptor.joinable()) {
        // The acceptor is joined first, so no new connection thread can be added while the list is
        // taken.
        m_acceptor.join();
    }
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(m_mutex);
        // The connection threads are joined outside the lock, because their handlers take m_mutex
        // in Answer. HoldOpen checks the stop flag every 20 ms, so stalled connections end too.
        connections.swap(m_connections);
    }
    for (std::thread& connection : connections) {
        connection.join();
    }
    if (m_listener >= 0) {
        close(m_listener);
    }
}

std::string LoopbackServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

void LoopbackServer::Serve(std::string path, LoopbackAnswer answer,
                           std::vector<std::string> queryParts) {
    ServeSequence(std::move(path), {std::move(answer)}, std::move(queryParts));
}

void LoopbackServer::ServeFile(std::string path, const std::filesystem::path& file,
                               std::string contentType, std::vector<std::string> queryParts) {
    Serve(std::move(path), LoopbackAnswer::File(file, std::move(contentType)),
          std::move(queryParts));
}

void LoopbackServer::ServeSequence(std::string path, std::vector<LoopbackAnswer> answers,
                                   std::vector<std::string> queryParts) {
    std::lock_guard lock(m_mutex);
    // Routes are only appended. Answer searches them newest first, so a later registration for the
    // same path and query parts takes precedence over an earlier one.
    m_routes.push_back(Route{std::move(path), std::move(queryParts), std::move(answers), 0, {}});
}

void LoopbackServer::ServeWith(std::string path, Handler handler) {
    std::lock_guard lock(m_mutex);
    m_routes.push_back(Route{std::move(path), {}, {}, 0, std::move(handler)});
}

std::vector<LoopbackRequest> LoopbackServer::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

size_t LoopbackServer::RequestCount() const {
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

size_t LoopbackServer::RequestCount(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    return static_cast<size_t>(std::count_if(m_requests.begin(), m_requests.end(),
                                             [&](const auto& r) { return r.path == path; }));
}

void LoopbackServer::AcceptLoop() {
    while (!m_stop) {
        pollfd ready{m_listener, POLLIN, 0};
        // The 50 ms poll lets the loop see the stop flag soon after the destructor sets it.
        if (poll(&ready, 1, 50) <= 0) {
            continue;
        }
        const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            continue;
        }
        std::lock_guard lock(m_mutex);
        // Each connection gets its own thread, which closes the socket once Handle returns.
        m_connections.emplace_back([this, connection] {
            Handle(connection);
            close(connection);
        });
    }
}

void LoopbackServer::Handle(int socket) {
    std::string head;
    if (!ReadHead(socket, head)) {
        return;
    }
    const LoopbackRequest request = ParseHead(head);
    const LoopbackAnswer answer = Answer(request);
    Deliver(socket, answer);
}

LoopbackAnswer LoopbackServer::Answer(const LoopbackRequest& request) {
    std::lock_guard lock(m_mutex);
    // Every request is recorded before matching, including those that end in 404.
    m_requests.push_back(request);
    for (auto route = m_routes.rbegin(); route != m_routes.rend(); ++route) {
        const bool matches = route->path == request.path &&
                             std::all_of(route->queryParts.begin(), route->queryParts.end(),
                                         [&](const std::string& part) {
                                             return request.query.find(part) != std::string::npos;
                                         });
        if (matches && route->handler) {
            // The handler runs while m_mutex is held.
            return route->handler(request);
        }
        if (matches && !route->answers.empty()) {
            // The counter moves on before the index is clamped, so the last answer repeats. With
            // two answers, requests get answers 0, 1, 1, 1 and so on.
            const size_t index = std::min(route->served++, route->answers.size() - 1);
            return route->answers[index];
        }
    }
    return LoopbackAnswer::Status(404, "No answer is set for " + request.target);
}

bool LoopbackServer::Pause(std::chrono::milliseconds pause) {
    std::unique_lock lock(m_mutex);
    // Returns true when the whole pause passed, and false as soon as the server is stopping.
    return !m_stopped.wait_for(lock, pause, [this] { return m_stop.load(); });
}

void LoopbackServer::HoldOpen(int socket) {
    char buffer[512];
    while (!m_stop) {
        pollfd ready{socket, POLLIN, 0};
        const int events = poll(&ready, 1, 20);
        if (events < 0) {
            return;
        }
        // Readable with nothing to read: the client has closed its end.
        if (events > 0 && recv(socket, buffer, sizeof buffer, MSG_DONTWAIT) <= 0) {
            return;
        }
    }
}

void LoopbackServer::Deliver(int socket, const LoopbackAnswer& answer) {
    if (answer.delivery == LoopbackAnswer::Delivery::NoAnswer) {
        return;
    }
    if (answer.delivery == LoopbackAnswer::Delivery::Stall && !answer.sendHead) {
        HoldOpen(socket);
        return;
    }
    std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " " +
                       (answer.reason.empty() ? ReasonPhrase(answer.status) : answer.reason) +
                       "\r\n";
    head += "Content-Type: " + answer.contentType + "\r\n";
    // Content-Length always gives the full body size, even when the delivery cuts or stalls the
    // body, so the client sees a short body and not a shorter length.
    head += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
    head += "Connection: close\r\n";
    for (const auto& [name, value] : answer.headers) {
        head.append(name).append(": ").append(value).append("\r\n");
    }
    head += "\r\n";
    if (!SendAll(socket, head)) {
        return;
    }
    const std::string_view body = answer.body;
    switch (answer.delivery) {
    case LoopbackAnswer::Delivery::Whole:
        SendAll(socket, body);
        break;
    case LoopbackAnswer::Delivery::CutShort:
        SendAll(socket, body.substr(0, std::min(answer.cutAfter, body.size())));
        break;
    case LoopbackAnswer::Delivery::Slowly:
        for (size_t at = 0; at < body.size(); at += answer.slowBlock) {
            // A pause comes before every block except the first. A 10-byte body in 4-byte blocks
            // goes out as 4, pause, 4, pause, 2, and a stop during a pause ends the sending.
            if ((at > 0 && !Pause(answer.slowPause)) ||
                !SendAll(socket, body.substr(at, answer.slowBlock))) {
                break;
            }
        }
        break;
    case LoopbackAnswer::Delivery::Stall:
        // A stall keeps the connection open after its bytes and returns without the shutdown
        // below, so the client never sees the end of the answer.
        if (SendAll(socket, body.substr(0, std::min(answer.stallAfter, body.size())))) {
            HoldOpen(socket);
        }
        return;
    case LoopbackAnswer::Delivery::NoAnswer:
        break;
    }
    // Shutting down the write side tells the client that the answer is complete.
    shutdown(socket, SHUT_WR);
}

std::string QueryParam(std::string_view query, std::string_view name) {
    size_t at = 0;
    while (at < query.size()) {
        size_t end = query.find('&', at);
        if (end == std::string_view::npos) {
            end = query.size();
        }
        const std::string_view part = query.substr(at, end - at);
        // A part matches only when the exact name is followed by "="; the length test guarantees
        // that character exists. For "a=1&ab=2", the name "ab" gives "2". The value is returned
        // raw, with no percent decoding, and the first match wins.
        if (part.size() > name.size() && part.substr(0, name.size()) == name &&
            part[name.size()] == '=') {
            return std::string(part.substr(name.size() + 1));
        }
        at = end + 1;
    }
    return {};
}

} // namespace vellox::test
