// Bibliant - personal reference manager.
// Request rates, counted on bookings at given times (no clock is read).
#include "online/rate_limiter.h"

#include <gtest/gtest.h>
#include <vector>

namespace vellox {
namespace {

using Clock = RateLimiter::Clock;
using std::chrono::milliseconds;

// The number of starts in the busiest one-second window [t, t + 1 s).
int BusiestSecond(const std::vector<Clock::time_point>& starts) {
    int most = 0;
    for (const auto& from : starts) {
        int count = 0;
        for (const auto& start : starts) {
            count += start >= from && start < from + std::chrono::seconds(1) ? 1 : 0;
        }
        most = std::max(most, count);
    }
    return most;
}

TEST(RateLimiter, AllowsNRequestsInAnySecond) {
    RateLimiter limiter(3);
    const Clock::time_point t0 = Clock::now();
    std::vector<Clock::time_point> starts;
    starts.reserve(10);
    for (int i = 0; i < 10; ++i) {
        starts.push_back(limiter.Reserve(t0)); // ten requests asked for at once
    }
    EXPECT_EQ(starts[0], t0);
    EXPECT_EQ(starts[2], t0);
    EXPECT_EQ(starts[3], t0 + std::chrono::seconds(1));
    EXPECT_EQ(starts[6], t0 + std::chrono::seconds(2));
    EXPECT_EQ(starts[9], t0 + std::chrono::seconds(3));
    EXPECT_EQ(BusiestSecond(starts), 3);
}

TEST(RateLimiter, RequestsSpreadOutWaitForNothing) {
    RateLimiter limiter(3);
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < 6; ++i) {
        const Clock::time_point asked = t0 + milliseconds(400 * i);
        EXPECT_EQ(limiter.Reserve(asked), asked) << i;
    }
    // One more at 2.1 s: the second before it holds three (1.2, 1.6, 2.0), so it waits until
    // the one at 1.2 s is a second old.
    const Clock::time_point asked = t0 + milliseconds(2100);
    EXPECT_EQ(limiter.Reserve(asked), t0 + milliseconds(2200));
}

TEST(RateLimits, HoldBackOnlyHostsWithALimit) {
    RateLimits limits;
    limits.Set("eutils.example", 10);
    const Clock::time_point t0 = Clock::now();
    std::vector<Clock::time_point> limited;
    for (int i = 0; i < 25; ++i) {
        limited.push_back(limits.Reserve("eutils.example", t0));
        EXPECT_EQ(limits.Reserve("other.example", t0), t0);
    }
    EXPECT_EQ(BusiestSecond(limited), 10);
    EXPECT_EQ(limited.back(), t0 + std::chrono::seconds(2));
    EXPECT_EQ(limits.Limit("eutils.example"), 10);
    EXPECT_EQ(limits.Limit("other.example"), 0);
    limits.Set("eutils.example", 0);
    EXPECT_EQ(limits.Reserve("eutils.example", t0), t0);
}

TEST(RateLimits, SettingTheSameLimitAgainKeepsTheBookings) {
    RateLimits limits;
    limits.Set("h", 1);
    const Clock::time_point t0 = Clock::now();
    EXPECT_EQ(limits.Reserve("h", t0), t0);
    limits.Set("h", 1); // a new session of the same run
    EXPECT_EQ(limits.Reserve("h", t0), t0 + std::chrono::seconds(1));
}

} // namespace
} // namespace vellox
