// Bibliant - personal reference manager.
// The clocks of the benchmark programs. The machine running them is shared with builds and
// other programs, so a figure that should say how much work a step does is taken from the
// processor time of the thread (or process) doing it, which does not count the time spent
// waiting for a processor; the wall clock is printed beside it.
#pragma once

#include <chrono>
#include <ctime>

namespace vellox::bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

inline double SecondsSince(Clock::time_point start) {
    return Seconds(Clock::now() - start);
}

// Processor time of the calling thread so far (user and system together), to the nanosecond.
inline double ThreadProcessorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The whole process's processor time so far (every thread, user and system). The kernel
// splits a thread's time into user and system time by sampling at its clock ticks and keeps
// both figures from going back, so the split of a short step is unreliable: only the sum is
// used.
inline double ProcessProcessorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace vellox::bench
