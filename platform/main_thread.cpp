// Bibliant - personal reference manager.
// ManualLoop: the main thread of the command line and of the tests.
#include "platform/main_thread.h"

#include <future>

namespace vellox {

// ManualLoop implements MainThread as a mutex-guarded task deque plus a map of timers keyed by id,
// pumped by the thread that built it. RunOne is the single step all the pumps share: a queued task
// always goes before any timer, otherwise the due timer with the earliest due time runs. Each task
// and timer runs outside the lock, so it may post work or start and kill timers. RunPending,
// AdvanceBy, ProcessFor and RunUntil differ only in when they stop and in how they move or wait on
// the clock. Send posts its task and blocks on a promise until the task has run.
ManualLoop::ManualLoop(Clock clock)
    : m_clock(clock), m_owner(std::this_thread::get_id()),
      m_start(std::chrono::steady_clock::now()) {}

ManualLoop::~ManualLoop() = default;

// Elapsed time since construction, truncated to whole milliseconds; timer due times are kept on
// this same scale.
MainThread::Milliseconds ManualLoop::RealNow() const {
    return std::chrono::duration_cast<Milliseconds>(std::chrono::steady_clock::now() - m_start);
}

// The virtual time is read under the mutex because AdvanceBy changes it while worker threads may
// be calling StartTimer, which reads Now().
MainThread::Milliseconds ManualLoop::Now() const {
    if (m_clock == Clock::Virtual) {
        std::lock_guard lock(m_mutex);
        return m_virtualNow;
    }
    return RealNow();
}

bool ManualLoop::IsMainThread() const {
    return std::this_thread::get_id() == m_owner;
}

// The lambda captures `task` and `done` by reference. That holds only because this frame stays
// blocked in finished.get() until the posted copy has set the promise. If the main thread never
// pumps, the sender waits for ever.
void MainThread::Send(Task task) {
    if (IsMainThread()) {
        task();
        return;
    }
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    Post([&task, &done] {
        try {
            task();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    // Returns normally, or rethrows here the exception the task threw on the main thread.
    finished.get();
}

void ManualLoop::Post(Task task) {
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_all();
}

int ManualLoop::StartTimer(Milliseconds delay, Task task) {
    // Now() is read before taking m_mutex because, with a virtual clock, Now() locks the same
    // non-recursive mutex itself.
    Milliseconds now = Now();
    std::lock_guard lock(m_mutex);
    int id = m_nextTimerId++;
    // Keeps ids positive, so 0 is never returned; an id handed out again replaces any timer still
    // stored under it.
    if (m_nextTimerId <= 0) {
        m_nextTimerId = 1;
    }
    m_timers[id] = Timer{now + delay, std::move(task)};
    // Wakes a ProcessFor that is waiting, so it can look at the new timer list.
    m_wake.notify_all();
    return id;
}

void ManualLoop::KillTimer(int id) {
    std::lock_guard lock(m_mutex);
    m_timers.erase(id);
}

bool ManualLoop::RunOne() {
    Task task;
    // Read before locking, for the same reason as in StartTimer. A timer counts as due only if its
    // time is at or before this instant.
    Milliseconds now = Now();
    {
        std::lock_guard lock(m_mutex);
        if (!m_tasks.empty()) {
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        } else {
            // The earliest due timer; equal times fire in the order they were started.
            auto earliest = m_timers.end();
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
                if (it->second.due <= now &&
                    (earliest == m_timers.end() || it->second.due < earliest->second.due)) {
                    earliest = it;
                }
            }
            if (earliest == m_timers.end()) {
                return false;
            }
            task = std::move(earliest->second.task);
            m_timers.erase(earliest);
        }
    }
    // Runs without the lock, so the task may call Post, StartTimer or KillTimer without
    // deadlocking.
    task();
    return true;
}

size_t ManualLoop::RunPending() {
    size_t ran = 0;
    // Snapshot of the queue length: with 3 tasks queued, at most 3 run here even if they post
    // more.
    size_t queued = PendingTasks();
    // Tasks queued by the tasks that run here wait for the next call, timers likewise
    // only fire once they are due.
    while (queued-- > 0 && RunOne()) {
        ++ran;
    }
    while (true) {
        bool timerDue = false;
        {
            std::lock_guard lock(m_mutex);
            // Reads the clock directly instead of calling Now(), because the mutex is already held
            // here.
            Milliseconds now = m_clock == Clock::Virtual ? m_virtualNow : RealNow();
            for (const auto& entry : m_timers) {
                timerDue = timerDue || entry.second.due <= now;
            }
            // Stops once no timer is due, or as soon as a task is queued. For example, a timer
            // that posts a task ends the loop, and that task waits for the next call.
            if (!timerDue || !m_tasks.empty()) {
                break;
            }
        }
        if (!RunOne()) {
            break;
        }
        ++ran;
    }
    return ran;
}

// Steps virtual time to each pending due time in turn, capped at the target, so each timer sees
// Now() equal to its own due time. Example: timers at 30 and 50, AdvanceBy(100) from 0 jumps to 30
// and fires, jumps to 50 and fires, then jumps to 100. Timers started along the way fire too if
// they fall due by the target.
void ManualLoop::AdvanceBy(Milliseconds duration) {
    Milliseconds target;
    {
        std::lock_guard lock(m_mutex);
        target = m_virtualNow + duration;
    }
    while (true) {
        while (RunOne()) {
        }
        std::lock_guard lock(m_mutex);
        Milliseconds next = target;
        for (const auto& entry : m_timers) {
            next = std::min(next, entry.second.due);
        }
        // When a timer is already due, `next` is not ahead of the clock, so time stays put and the
        // next pass runs that timer.
        if (next > m_virtualNow) {
            m_virtualNow = std::min(next, target);
        }
        bool due = false;
        for (const auto& entry : m_timers) {
            due = due || entry.second.due <= m_virtualNow;
        }
        // Ends only when nothing is due, no task is queued and the target has been reached.
        if (!due && m_tasks.empty() && m_virtualNow >= target) {
            break;
        }
    }
}

// With a real clock, sleeps until the earliest timer's due time or the deadline, whichever comes
// first. With a virtual clock, waiting never makes a timer due, so only the deadline counts.
void ManualLoop::ProcessFor(Milliseconds duration) {
    auto deadline = std::chrono::steady_clock::now() + duration;
    while (true) {
        while (RunOne()) {
        }
        std::unique_lock lock(m_mutex);
        auto wakeAt = deadline;
        if (m_clock == Clock::Real) {
            for (const auto& entry : m_timers) {
                // Due times are milliseconds since m_start, so adding m_start turns them back into
                // steady_clock time points.
                wakeAt = std::min(wakeAt, m_start + entry.second.due);
            }
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return;
        }
        // The wait ends at wakeAt, or as soon as a task is queued.
        m_wake.wait_until(lock, wakeAt, [this] { return !m_tasks.empty(); });
        // A task queued right at the deadline still gets one more draining pass before returning.
        if (std::chrono::steady_clock::now() >= deadline && m_tasks.empty()) {
            return;
        }
    }
}

bool ManualLoop::RunUntil(const std::function<bool()>& done, Milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            // A condition that became true just as time ran out still counts as success.
            return done();
        }
        // Pumps in slices of at most 10 ms, so done() is checked again at least that often, and
        // the last slice ends at the deadline.
        ProcessFor(std::min<Milliseconds>(
            Milliseconds(10), std::chrono::duration_cast<Milliseconds>(deadline - now)));
    }
    return true;
}

bool ManualLoop::RunUntilIdle(Milliseconds timeout) {
    // Idle means no queued task and no pending timer, due or not. With a virtual clock, a future
    // timer therefore keeps this waiting until the timeout.
    return RunUntil([this] { return PendingTasks() == 0 && PendingTimers() == 0; }, timeout);
}

size_t ManualLoop::PendingTimers() const {
    std::lock_guard lock(m_mutex);
    return m_timers.size();
}

size_t ManualLoop::PendingTasks() const {
    std::lock_guard lock(m_mutex);
    return m_tasks.size();
}

} // namespace vellox
