// Bibliant - personal reference manager.
// Request rates per host.
#include "online/rate_limiter.h"

#include <algorithm>

namespace vellox {

// A limit below 1 is raised to 1, so every limiter allows at least one request per second.
RateLimiter::RateLimiter(int requestsPerSecond) : m_perSecond(std::max(1, requestsPerSecond)) {}

// Example with a limit of 2 and bookings at t and t+0.1 s: a call at t+0.2 s is pushed back to t+1
// s, and t is dropped from the history.
RateLimiter::Clock::time_point RateLimiter::Reserve(Clock::time_point now) {
    Clock::time_point start = now;
    if (!m_starts.empty()) {
        // Requests never start before the previous booking, so start times stay in order even when
        // callers pass an earlier now.
        start = std::max(start, m_starts.back());
    }
    if (static_cast<int>(m_starts.size()) >= m_perSecond) {
        start = std::max(start, m_starts.front() + std::chrono::seconds(1));
        // The oldest booking is dropped after it sets the bound, so the history holds at most
        // m_perSecond entries.
        m_starts.pop_front();
    }
    m_starts.push_back(start);
    return start;
}

RateLimits& RateLimits::Global() {
    // A function-local static is created once and its initialisation is thread-safe, so all
    // sessions share one table.
    static RateLimits limits;
    return limits;
}

void RateLimits::Set(const std::string& host, int requestsPerSecond) {
    std::lock_guard lock(m_mutex);
    if (requestsPerSecond <= 0) {
        m_limiters.erase(host);
        return;
    }
    auto found = m_limiters.find(host);
    // Replacing the limiter would discard the bookings already made and allow a fresh burst of
    // requests, so an unchanged limit is left alone.
    if (found != m_limiters.end() && found->second.RequestsPerSecond() == requestsPerSecond) {
        return;
    }
    m_limiters.insert_or_assign(host, RateLimiter(requestsPerSecond));
}

RateLimiter::Clock::time_point RateLimits::Reserve(const std::string& host,
                                                   RateLimiter::Clock::time_point now) {
    std::lock_guard lock(m_mutex);
    auto found = m_limiters.find(host);
    // The booking happens under the lock, so threads that share a host cannot book the same slot.
    return found == m_limiters.end() ? now : found->second.Reserve(now);
}

int RateLimits::Limit(const std::string& host) const {
    std::lock_guard lock(m_mutex);
    auto found = m_limiters.find(host);
    return found == m_limiters.end() ? 0 : found->second.RequestsPerSecond();
}

} // namespace vellox
