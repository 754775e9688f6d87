// Bibliant - personal reference manager.
// Worker slots: the done event, running, cancel and busy flags that an owner shares with one
// background thread, and the wait for a worker to finish.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vellox {

class MainThread;
class Ui;

// An event that stays set until it is reset (a manual-reset event).
class ManualResetEvent {
public:
    explicit ManualResetEvent(bool signalled = true) : m_set(signalled) {}
    void Set();
    void Reset();
    bool IsSet() const;
    // Waits up to `timeout` for the event; true when it is set.
    bool WaitFor(std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_set;
};

// One background worker and the state its owner shares with it. The done event is created
// set; Start resets it and the thread sets it again when its body returns. The body checks
// CancelRequested() between items.
class WorkerSlot {
public:
    explicit WorkerSlot(MainThread& mainThread);
    // Asks the worker to stop and waits for it, keeping the main thread's queue moving so a
    // worker blocked in MainThread::Send can finish.
    ~WorkerSlot();
    WorkerSlot(const WorkerSlot&) = delete;
    WorkerSlot& operator=(const WorkerSlot&) = delete;

    // Starts `body` on a new thread named `name` (at most 15 characters are kept) at a lower
    // priority. False when a worker of this slot is still running or no thread could be made.
    bool Start(const std::string& name, std::function<void(WorkerSlot&)> body);

    ManualResetEvent& Done() { return m_done; }
    bool IsRunning() const { return m_running.load(); }
    void RequestCancel() { m_cancel.store(true); }
    bool CancelRequested() const { return m_cancel.load(); }
    // Extra flag for workers that report being busy apart from running (the feed checker).
    std::atomic<bool>& Busy() { return m_busy; }
    // Waits for a finished or cancelled worker's thread to end.
    void Join();

private:
    MainThread& m_mainThread;
    ManualResetEvent m_done{true};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_busy{false};
    std::thread m_thread;
};

// Result of WaitForWorker.
enum WaitResult : int {
    kWaitDone = 1,   // the event was set
    kWaitFailed = 2, // waiting failed or the time ran out
};

// 1 at once when `event` is set. Otherwise shows the wait window ("Please wait while background
// processes complete.") through `ui`, checks the event every 100 ms while keeping the main
// thread's queue moving, and closes with 1 when the event is set, or with 2 when `timeoutMs`
// (unless -1) has elapsed.
int WaitForWorker(ManualResetEvent& event, int timeoutMs, Ui& ui, MainThread& mainThread);

} // namespace vellox
