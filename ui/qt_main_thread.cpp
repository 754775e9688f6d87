// Bibliant - personal reference manager.
// The main thread over the Qt event loop.
#include "ui/qt_main_thread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace vellox::ui {

QtMainThread::QtMainThread() = default;

QtMainThread::~QtMainThread() {
    std::lock_guard lock(m_mutex);
    // The ids are cleared under the lock. The QTimers are children of m_context and are deleted
    // with it.
    m_liveIds.clear();
}

bool QtMainThread::IsMainThread() const {
    // m_context belongs to the thread that built this object, so that thread counts as the main
    // thread.
    return QThread::currentThread() == m_context.thread();
}

void QtMainThread::Post(Task task) {
    // The task becomes a queued event for m_context and runs when the GUI thread's loop reaches
    // it.
    QMetaObject::invokeMethod(&m_context, std::move(task), Qt::QueuedConnection);
}

int QtMainThread::StartTimer(Milliseconds delay, Task task) {
    int id = 0;
    {
        std::lock_guard lock(m_mutex);
        // Ids start at 1 and 0 is never handed out. The id enters the live set before any QTimer
        // exists, so a KillTimer from another thread can cancel it first.
        id = m_nextTimerId++;
        if (m_nextTimerId <= 0) {
            m_nextTimerId = 1;
        }
        m_liveIds.insert(id);
    }
    // Off the GUI thread the QTimer is made by a posted task, because it must live on, and be
    // started from, m_context's thread.
    if (IsMainThread()) {
        CreateTimer(id, delay, std::move(task));
    } else {
        Post([this, id, delay, task = std::move(task)]() mutable {
            CreateTimer(id, delay, std::move(task));
        });
    }
    return id;
}

void QtMainThread::CreateTimer(int id, Milliseconds delay, Task task) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_liveIds.count(id)) {
            // A KillTimer between StartTimer and this posted call has already erased the id, so no
            // QTimer is made.
            return; // killed before it was made
        }
    }
    // As a child of m_context, the QTimer lands in m_timers and is deleted with the context.
    auto* timer = new QTimer(&m_context);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, &m_context, [this, id, task = std::move(task)] {
        // The task may start or kill timers, this one included: it runs
        // after the timer is forgotten, from a copy.
        Task run = task;
        ForgetTimer(id);
        {
            std::lock_guard lock(m_mutex);
            // The erase fails when KillTimer removed the id after the timeout was queued; the task
            // then does not run.
            if (!m_liveIds.erase(id)) {
                return;
            }
        }
        run();
    });
    m_timers[id] = timer;
    timer->start(static_cast<int>(delay.count()));
}

// Forgets the QTimer of `id` (GUI thread).
void QtMainThread::ForgetTimer(int id) {
    auto it = m_timers.find(id);
    if (it == m_timers.end()) {
        return;
    }
    if (QTimer* timer = it->second) {
        timer->stop();
        // deleteLater is used because ForgetTimer is called from inside this timer's own timeout
        // slot.
        timer->deleteLater();
    }
    m_timers.erase(it);
}

void QtMainThread::KillTimer(int id) {
    {
        std::lock_guard lock(m_mutex);
        // Only a live id goes further; a fired, killed or unknown id returns here.
        if (!m_liveIds.erase(id)) {
            return;
        }
    }
    if (IsMainThread()) {
        ForgetTimer(id);
    } else {
        Post([this, id] { ForgetTimer(id); });
    }
}

size_t QtMainThread::PendingTimers() const {
    std::lock_guard lock(m_mutex);
    return m_liveIds.size();
}

void QtMainThread::ProcessFor(Milliseconds duration) {
    if (!IsMainThread()) {
        // A worker has no loop of its own to run, so it only sleeps.
        QThread::msleep(static_cast<unsigned long>(duration.count()));
        return;
    }
    QEventLoop loop;
    // The nested loop handles input, posted tasks and timers until the single-shot quits it after
    // `duration`.
    QTimer::singleShot(static_cast<int>(duration.count()), Qt::PreciseTimer, &loop,
                       &QEventLoop::quit);
    loop.exec();
}

} // namespace vellox::ui
