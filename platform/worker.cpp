// Bibliant - personal reference manager.
// Worker slots and the wait for a worker.
#include "platform/worker.h"

#include "platform/main_thread.h"
#include "platform/messages.h"
#include "platform/ui.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vellox {

// The lock is released before notify_all, so woken waiters do not block again on a mutex still
// held here; they recheck m_set under the lock.
void ManualResetEvent::Set() {
    {
        std::lock_guard lock(m_mutex);
        m_set = true;
    }
    m_changed.notify_all();
}

void ManualResetEvent::Reset() {
    std::lock_guard lock(m_mutex);
    m_set = false;
}

bool ManualResetEvent::IsSet() const {
    std::lock_guard lock(m_mutex);
    return m_set;
}

bool ManualResetEvent::WaitFor(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    // The predicate form returns true at once when the event is already set and rechecks m_set
    // after each wakeup, so a spurious wakeup never counts as the event.
    return m_changed.wait_for(lock, timeout, [this] { return m_set; });
}

WorkerSlot::WorkerSlot(MainThread& mainThread) : m_mainThread(mainThread) {}

WorkerSlot::~WorkerSlot() {
    // Cancelling only sets a flag, so the join below lasts until the body next checks
    // CancelRequested() and returns.
    RequestCancel();
    Join();
}

bool WorkerSlot::Start(const std::string& name, std::function<void(WorkerSlot&)> body) {
    if (m_running.load()) {
        return false;
    }
    // Assigning to a std::thread that is still joinable calls std::terminate, so the ended thread
    // of the previous run is joined first.
    Join(); // the thread of an earlier run has ended; release it
    // All state is reset before the thread exists, so a body that finishes at once cannot have its
    // Set undone by this Reset.
    m_done.Reset();
    m_cancel.store(false);
    m_running.store(true);
    try {
        m_thread = std::thread([this, name, body = std::move(body)] {
            // Linux limits a thread name to 16 bytes including the terminator, hence 15
            // characters.
            pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
            // Background work yields to the user interface.
            setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 5);
            try {
                body(*this);
            } catch (...) {
                // A worker never takes the process down; its owner sees it end.
            }
            // Running is cleared before done is set, so anyone woken by the event already sees
            // IsRunning() false.
            m_running.store(false);
            m_done.Set();
        });
    } catch (const std::system_error&) {
        // No thread was made, so the slot returns to its idle state: not running and done set, so
        // a wait on Done() returns.
        m_running.store(false);
        m_done.Set();
        return false;
    }
    return true;
}

void WorkerSlot::Join() {
    if (!m_thread.joinable()) {
        return;
    }
    // A plain join on the main thread could deadlock with a worker waiting on the main queue, so
    // the queue is served in 10 ms slices until the body has ended.
    if (m_mainThread.IsMainThread()) {
        while (!m_done.IsSet()) {
            m_mainThread.ProcessFor(std::chrono::milliseconds(10));
        }
    }
    m_thread.join();
}

int WaitForWorker(ManualResetEvent& event, int timeoutMs, Ui& ui, MainThread& mainThread) {
    if (event.IsSet()) {
        return kWaitDone;
    }
    using namespace std::chrono;
    ui.BeginWait(Message(kMsgWaitForBackground));
    const auto start = steady_clock::now();
    int result = kWaitFailed;
    while (true) {
        mainThread.ProcessFor(milliseconds(100));
        if (event.IsSet()) {
            result = kWaitDone;
            break;
        }
        // -1 means no limit. Time is only checked after each slice, so with timeoutMs 250 and full
        // 100 ms slices the wait ends after the third slice, near 300 ms.
        if (timeoutMs != -1 && steady_clock::now() - start >= milliseconds(timeoutMs)) {
            break;
        }
    }
    ui.EndWait();
    return result;
}

} // namespace vellox
