// Bibliant - personal reference manager.
// Request rates per host: a service that allows N requests a second gets at most N request
// starts in any one-second window, whichever sessions and threads send them.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace vellox {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    explicit RateLimiter(int requestsPerSecond);

    // Books the next request and returns when it may start: `now`, or later when the last N
    // bookings already fill the second before it. Bookings never go backwards in time.
    Clock::time_point Reserve(Clock::time_point now);
    int RequestsPerSecond() const { return m_perSecond; }

private:
    int m_perSecond;
    std::deque<Clock::time_point> m_starts; // the last m_perSecond bookings, oldest first
};

// The limits of the hosts that have one; hosts without a limit are not held back. Safe to
// use from several threads.
class RateLimits {
public:
    // The table every session uses unless it is given another.
    static RateLimits& Global();

    // Sets (or, with 0 or less, removes) the limit of `host` (as UrlHostAndPort gives it). Setting
    // the limit a host already has keeps its bookings.
    void Set(const std::string& host, int requestsPerSecond);
    // Books a request to `host`; the time it may start (`now` for a host without a limit).
    RateLimiter::Clock::time_point Reserve(const std::string& host,
                                           RateLimiter::Clock::time_point now);
    // The limit of `host`, 0 when it has none.
    int Limit(const std::string& host) const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, RateLimiter> m_limiters;
};

} // namespace vellox
