// Bibliant - personal reference manager.
// The main-thread port: Send from workers, posted tasks, one-shot timers on a virtual clock.
#include "platform/main_thread.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace vellox;
using namespace std::chrono_literals;

TEST(ManualLoop, SendFromAWorkerRunsOnTheMainThreadAndWaits) {
    ManualLoop loop;
    std::atomic<bool> returned{false};
    std::thread::id ranOn;
    int value = 0;
    // Send blocks the worker until the task has run. The main thread runs tasks inside RunUntil,
    // which gives up after 5 seconds.
    std::thread worker([&] {
        loop.Send([&] {
            ranOn = std::this_thread::get_id();
            value = 42;
        });
        returned = true;
    });
    // returned is set only after Send has come back, so its being true shows the task is finished.
    EXPECT_TRUE(loop.RunUntil([&] { return returned.load(); }, 5000ms));
    worker.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(value, 42);

    int inline_value = 0;
    loop.Send([&] { inline_value = 1; }); // on the main thread: at once
    EXPECT_EQ(inline_value, 1);
}

TEST(ManualLoop, PostedTasksRunInOrder) {
    ManualLoop loop;
    std::vector<int> order;
    for (int i = 0; i < 5; ++i) {
        loop.Post([&order, i] { order.push_back(i); });
    }
    // RunPending returns how many tasks it ran, and they run in posting order.
    EXPECT_EQ(loop.RunPending(), 5u);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(ManualLoop, OneShotTimersFireInTimeOrderAndCanRearm) {
    // With the virtual clock, time moves only when AdvanceBy is called.
    ManualLoop loop(ManualLoop::Clock::Virtual);
    std::vector<std::string> fired;
    loop.StartTimer(500ms,
                    [&] { fired.push_back("journals@" + std::to_string(loop.Now().count())); });
    int killed = loop.StartTimer(300ms, [&] { fired.push_back("killed"); });
    int slices = 0;
    std::function<void()> slice = [&] {
        fired.push_back("slice" + std::to_string(slices) + "@" +
                        std::to_string(loop.Now().count()));
        if (++slices < 3) {
            loop.StartTimer(100ms, slice); // re-armed at 100 ms until done
        }
    };
    loop.StartTimer(250ms, slice);
    loop.KillTimer(killed);

    // 200 ms is before every deadline, so nothing fires.
    loop.AdvanceBy(200ms);
    EXPECT_TRUE(fired.empty());
    // Trace: slice fires at 250 and is re-armed for 350 and 450, after which slices is 3 and it
    // stops. The journals timer fires at 500, and the killed timer (300) never fires.
    loop.AdvanceBy(1000ms);
    EXPECT_EQ(fired,
              (std::vector<std::string>{"slice0@250", "slice1@350", "slice2@450", "journals@500"}));
    EXPECT_EQ(loop.PendingTimers(), 0u);
}
