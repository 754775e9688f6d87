// Bibliant - personal reference manager.
// Worker slots and the wait for a worker.
#include "platform/main_thread.h"
#include "platform/messages.h"
#include "platform/worker.h"
#include "support/scripted_ui.h"

#include <gtest/gtest.h>
#include <thread>

using namespace vellox;
using namespace std::chrono_literals;

TEST(WaitForWorker, ASetEventReturnsAtOnceWithoutAWaitWindow) {
    ManualLoop loop;
    ScriptedUi ui;
    ManualResetEvent event(true);
    EXPECT_EQ(WaitForWorker(event, 2000, ui, loop), kWaitDone);
    EXPECT_TRUE(ui.Events().empty());
}

TEST(WaitForWorker, ShowsTheWaitWindowUntilTheWorkerEnds) {
    ManualLoop loop;
    ScriptedUi ui;
    WorkerSlot slot(loop);
    std::atomic<int> items{0};
    ASSERT_TRUE(slot.Start("Vellox_TEST", [&](WorkerSlot& self) {
        while (!self.CancelRequested()) {
            // Each item reports to the main thread, which must keep running while it waits.
            loop.Send([&] { ++items; });
            std::this_thread::sleep_for(5ms);
        }
    }));
    EXPECT_FALSE(slot.Done().IsSet());
    EXPECT_FALSE(slot.Start("again", [](WorkerSlot&) {})); // one worker per slot
    std::this_thread::sleep_for(30ms);
    slot.RequestCancel();
    EXPECT_EQ(WaitForWorker(slot.Done(), 5000, ui, loop), kWaitDone);
    EXPECT_FALSE(slot.IsRunning());
    EXPECT_GT(items.load(), 0);
    EXPECT_EQ(ui.Texts("wait"), std::vector<std::u16string>{Message(kMsgWaitForBackground)});
    EXPECT_EQ(ui.Texts("wait-end").size(), 1u);
}

TEST(WaitForWorker, GivesUpWhenTheTimeRunsOut) {
    ManualLoop loop;
    ScriptedUi ui;
    WorkerSlot slot(loop);
    ManualResetEvent release(false);
    ASSERT_TRUE(slot.Start("Vellox_SLOW", [&](WorkerSlot&) { release.WaitFor(10s); }));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForWorker(slot.Done(), 250, ui, loop), kWaitFailed);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);
    EXPECT_EQ(ui.Texts("wait-end").size(), 1u);
    release.Set();
    slot.Join();
    EXPECT_TRUE(slot.Done().IsSet());
    // The slot can run again once its worker has ended.
    EXPECT_TRUE(slot.Start("Vellox_AGAIN", [](WorkerSlot&) {}));
}
