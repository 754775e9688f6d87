// Bibliant - personal reference manager.
// The main thread as a port: workers hand work to it with Send (blocking) or Post, and the
// list loaders run as one-shot timers on it. The Qt program implements it on the GUI event
// loop; the command line and the tests use ManualLoop, a queue that they pump themselves.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace vellox {

class MainThread {
public:
    using Task = std::function<void()>;
    using Milliseconds = std::chrono::milliseconds;

    virtual ~MainThread() = default;

    // Runs `task` on the main thread and returns once it has run. Called on the main thread
    // it runs the task at once. Posts the task and waits for it; an exception the task throws
    // is thrown again in the sender, never through the main thread's loop.
    virtual void Send(Task task);
    // Queues `task` for the main thread and returns at once.
    virtual void Post(Task task) = 0;
    // Runs `task` once on the main thread after `delay`; returns the timer's id (never 0).
    virtual int StartTimer(Milliseconds delay, Task task) = 0;
    // Forgets a timer that has not fired yet; unknown ids are ignored.
    virtual void KillTimer(int id) = 0;
    virtual bool IsMainThread() const = 0;
    // Runs queued tasks and due timers for up to `duration`; modal waits call it so that
    // workers blocked in Send can go on.
    virtual void ProcessFor(Milliseconds duration) = 0;
};

// A main thread made of a task queue and a timer list, pumped by its owner. The thread that
// constructs it is the main thread. With a virtual clock, time moves only by AdvanceBy, so
// tests decide when timers fire.
class ManualLoop : public MainThread {
public:
    enum class Clock { Real, Virtual };

    explicit ManualLoop(Clock clock = Clock::Real);
    ~ManualLoop() override;

    void Post(Task task) override;
    int StartTimer(Milliseconds delay, Task task) override;
    void KillTimer(int id) override;
    bool IsMainThread() const override;
    void ProcessFor(Milliseconds duration) override;

    // Runs the tasks queued now and the timers due now; returns how many ran.
    size_t RunPending();
    // Virtual clock only: moves time on by `duration`, firing due timers in time order.
    void AdvanceBy(Milliseconds duration);
    // Pumps until `done()` is true or `timeout` of real time has passed; returns done().
    bool RunUntil(const std::function<bool()>& done, Milliseconds timeout);
    // Pumps until no task is queued and no timer is pending, or `timeout` has passed.
    bool RunUntilIdle(Milliseconds timeout);

    size_t PendingTimers() const;
    size_t PendingTasks() const;
    // Time on this loop's clock since it was made.
    Milliseconds Now() const;

private:
    struct Timer {
        Milliseconds due;
        Task task;
    };
    bool RunOne(); // one task or one due timer; false when none was ready
    Milliseconds RealNow() const;

    const Clock m_clock;
    const std::thread::id m_owner;
    const std::chrono::steady_clock::time_point m_start;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_tasks;
    std::map<int, Timer> m_timers;
    int m_nextTimerId = 1;
    Milliseconds m_virtualNow{0};
};

} // namespace vellox
