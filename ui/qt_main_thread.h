// Bibliant - personal reference manager.
// The main thread of the window program: the GUI thread's event loop. Tasks from workers are
// queued events on it, timers are single-shot QTimers, and ProcessFor runs a nested loop so
// that modal waits keep the program responsive.
#pragma once

#include "platform/main_thread.h"

#include <QObject>
#include <QPointer>
#include <map>
#include <mutex>
#include <set>

class QTimer;

namespace vellox::ui {

class QtMainThread : public MainThread {
public:
    // The thread that makes it must be the GUI thread (a QCoreApplication must exist).
    QtMainThread();
    ~QtMainThread() override;

    // Runs on the GUI thread and waits for it; an exception thrown by the task reaches the
    // sender. On the GUI thread the task runs at once.
    void Post(Task task) override;
    // May be called from any thread; the timer lives on the GUI thread.
    int StartTimer(Milliseconds delay, Task task) override;
    void KillTimer(int id) override;
    bool IsMainThread() const override;
    // On the GUI thread: a nested event loop for `duration`. Elsewhere: a plain sleep.
    void ProcessFor(Milliseconds duration) override;

    size_t PendingTimers() const;

private:
    void CreateTimer(int id, Milliseconds delay, Task task);
    void ForgetTimer(int id);

    QObject m_context; // lives on the GUI thread; queued tasks are delivered to it
    mutable std::mutex m_mutex;
    std::set<int> m_liveIds; // timers started and neither fired nor killed
    int m_nextTimerId = 1;
    std::map<int, QPointer<QTimer>> m_timers; // GUI thread only
};

} // namespace vellox::ui
