// Bibliant - personal reference manager.
// The main thread over the Qt event loop: tasks from workers run on the GUI thread, in order,
// and Send waits for them; timers fire once, can be killed, and can be started from workers.
#include "ui/qt_main_thread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using vellox::ui::QtMainThread;

class QtMainThreadTest : public QObject {
    Q_OBJECT

private slots:
    // Send from a worker must block until the task has run on the GUI thread, so ranBeforeReturn
    // is true only if the task's write was already made when Send came back.
    void sendRunsOnTheGuiThreadAndWaits() {
        QtMainThread main;
        QVERIFY(main.IsMainThread());
        QThread* ranOn = nullptr;
        std::atomic<bool> returned{false};
        bool ranBeforeReturn = false;
        std::atomic<bool> workerIsMain{true};
        std::thread worker([&] {
            workerIsMain = main.IsMainThread();
            main.Send([&] {
                ranOn = QThread::currentThread();
                QThread::msleep(30);
            });
            ranBeforeReturn = ranOn != nullptr;
            returned = true;
        });
        // QTRY_VERIFY turns the event loop, which is what lets the GUI thread run the worker's
        // task; joining first would leave Send waiting on a GUI thread stuck in join.
        QTRY_VERIFY(returned.load());
        worker.join();
        QCOMPARE(ranOn, qApp->thread());
        QVERIFY(ranBeforeReturn);
        QVERIFY(!workerIsMain.load());
    }

    // On the GUI thread Send runs the task directly, so the flag is set without any turn of the
    // event loop.
    void sendOnTheGuiThreadRunsAtOnce() {
        QtMainThread main;
        bool ran = false;
        main.Send([&] { ran = true; });
        QVERIFY(ran);
    }

    // The task throws on the GUI thread, and Send rethrows it in the worker, where it is caught.
    void sendHandsAnExceptionToTheSender() {
        QtMainThread main;
        std::atomic<bool> caught{false};
        std::thread worker([&] {
            try {
                main.Send([] { throw std::runtime_error("refused"); });
            } catch (const std::runtime_error&) {
                caught = true;
            }
        });
        QTRY_VERIFY(caught.load());
        worker.join();
    }

    void postedTasksRunInOrder() {
        QtMainThread main;
        std::vector<int> order;
        std::thread worker([&] {
            for (int i = 0; i < 100; ++i) {
                main.Post([&order, i] { order.push_back(i); });
            }
        });
        // Post does not wait, so the worker can be joined before any task has run; the hundred
        // tasks then run in the loop QTRY_COMPARE turns, touching order only on the GUI thread.
        worker.join();
        QTRY_COMPARE(order.size(), size_t{100});
        for (int i = 0; i < 100; ++i) {
            QCOMPARE(order[size_t(i)], i);
        }
    }

    void timersFireOnceAfterTheirDelay() {
        QtMainThread main;
        int fired = 0;
        QElapsedTimer clock;
        clock.start();
        qint64 firedAt = -1;
        const int id = main.StartTimer(60ms, [&] {
            ++fired;
            firedAt = clock.elapsed();
        });
        QVERIFY(id != 0);
        QCOMPARE(main.PendingTimers(), size_t{1});
        QTRY_COMPARE(fired, 1);
        // One millisecond of slack for the clock's granularity: a 60 ms timer must not fire before
        // about 59 ms.
        QVERIFY(firedAt >= 59);
        // A further 100 ms without a second call shows the timer fires once and then leaves the
        // pending list.
        QTest::qWait(100);
        QCOMPARE(fired, 1);
        QCOMPARE(main.PendingTimers(), size_t{0});
        main.KillTimer(id); // already fired: ignored
        // An id that was never handed out is ignored as well.
        main.KillTimer(12345);
    }

    void aKilledTimerNeverFires() {
        QtMainThread main;
        bool fired = false;
        const int id = main.StartTimer(20ms, [&] { fired = true; });
        // Killed before the event loop ever turns, so the callback must never run.
        main.KillTimer(id);
        QTest::qWait(80);
        QVERIFY(!fired);
    }

    void aTimerRearmsItselfAsTheListLoadersDo() {
        QtMainThread main;
        int slices = 0;
        // Each slice starts the next timer from inside a firing one: five slices are the first
        // start plus four rearms, and the fifth starts none, so nothing stays pending.
        std::function<void()> slice = [&] {
            if (++slices < 5) {
                main.StartTimer(5ms, slice);
            }
        };
        main.StartTimer(5ms, slice);
        QTRY_COMPARE(slices, 5);
        QCOMPARE(main.PendingTimers(), size_t{0});
    }

    void workersStartAndKillTimersOnTheGuiThread() {
        QtMainThread main;
        QThread* firedOn = nullptr;
        bool killedFired = false;
        std::thread worker([&] {
            main.StartTimer(10ms, [&] { firedOn = QThread::currentThread(); });
            const int killed = main.StartTimer(10ms, [&] { killedFired = true; });
            // The kill comes from the worker before the 10 ms run out and must stop that timer on
            // the GUI thread.
            main.KillTimer(killed);
        });
        worker.join();
        QTRY_VERIFY(firedOn != nullptr);
        QCOMPARE(firedOn, qApp->thread());
        QTest::qWait(50);
        QVERIFY(!killedFired);
    }

    void processForKeepsAWorkerInSendGoing() {
        // A modal wait on the GUI thread: the worker's Send must still get through.
        QtMainThread main;
        std::atomic<bool> finished{false};
        std::thread worker([&] {
            for (int i = 0; i < 3; ++i) {
                main.Send([] {});
            }
            finished = true;
        });
        // ProcessFor runs GUI events for a bounded slice; at most 100 slices of 10 ms give the
        // three Sends about a second.
        for (int i = 0; i < 100 && !finished; ++i) {
            main.ProcessFor(10ms);
        }
        QVERIFY(finished.load());
        worker.join();
    }
};

QTEST_MAIN(QtMainThreadTest)
#include "qt_main_thread_test.moc"
