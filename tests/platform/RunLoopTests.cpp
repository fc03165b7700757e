/*
 * Checks the run loop. Posted tasks, delayed tasks and timers run in deadline order on a clock;
 * under VirtualTime that clock is virtual, and advance moves it forward and runs whatever falls
 * due. Durations passed in from outside are cleaned before use. An outside waiter can ask for the
 * next deadline and is woken by new work and by quit. A task or timer that throws is reported with
 * where it was posted, and the loop goes on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Console.hpp"
#include "platform/RunLoop.hpp"
#include "support/VirtualTime.hpp"

namespace {

using platform::RunLoop;

TEST(RunLoop, PostedTasksRunInOrderAndNeverInsideThePost) {
    VirtualTime time;
    std::vector<int> order;
    time.loop().post([&] {
        order.push_back(1);
        time.loop().post([&] { order.push_back(3); });
    });
    time.loop().post([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());
    // Three includes the task posted from inside the first, which runs after task 2 because task 2
    // was already waiting.
    EXPECT_EQ(time.loop().runUntilIdle(), 3u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(RunLoop, DelayedTasksAndTimersFireInDeadlineOrder) {
    VirtualTime time;
    std::vector<std::string> fired;
    time.loop().postDelayed(3.0, [&] { fired.push_back("delay 3"); });
    time.loop().postDelayed(1.0, [&] { fired.push_back("delay 1"); });
    auto repeating = time.loop().scheduleTimer(0.95, true, [&](platform::Timer&) { fired.push_back("tick"); });
    auto oneShot = time.loop().scheduleTimer(2.5, false, [&](platform::Timer&) { fired.push_back("one-shot"); });
    // Same deadline: scheduling order decides.
    time.loop().postDelayed(1.0, [&] { fired.push_back("delay 1 again"); });

    // Nothing is due at time zero, so nothing runs.
    EXPECT_EQ(time.loop().runUntilIdle(), 0u);
    time.loop().advance(2.9);
    // The 0.95 s timer ticks at 0.95, 1.9 and 2.85. Both 1.0 s tasks run between the first two
    // ticks, in scheduling order, and the one-shot fires at 2.5.
    EXPECT_EQ(fired, (std::vector<std::string>{"tick", "delay 1", "delay 1 again", "tick", "one-shot", "tick"}));
    EXPECT_FALSE(oneShot->isValid());
    EXPECT_TRUE(repeating->isValid());

    fired.clear();
    repeating->invalidate();
    time.loop().advance(10);
    EXPECT_EQ(fired, (std::vector<std::string>{"delay 3"}));
    // The delay 3 task ran at 3.0, and nothing else is queued, the invalidated timer included.
    EXPECT_EQ(time.loop().pendingCount(), 0u);
}

TEST(RunLoop, ATimerCanStopItselfAndTaskTimesFollowTheClock) {
    VirtualTime time;
    int ticks = 0;
    platform::Nanoseconds lastTick{0};
    time.loop().scheduleTimer(0.1, true, [&](platform::Timer& timer) {
        lastTick = time.clock().monotonicNow();
        if (++ticks == 3) timer.invalidate();
    });
    time.loop().advance(5);
    EXPECT_EQ(ticks, 3);
    // Ticks come at 0.1, 0.2 and 0.3 seconds; the third invalidates the timer, so the last one is
    // at 300 ms.
    EXPECT_EQ(lastTick, platform::Nanoseconds(300'000'000));
    // advance moves the clock by the whole span, even after the loop runs out of work.
    EXPECT_EQ(time.clock().monotonicNow(), platform::Nanoseconds(5'000'000'000));
}

TEST(RunLoop, OutsideDurationsAreCheckedBeforeTheyReachADeadline) {
    VirtualTime time;
    platform::ConsoleCapture console;
    std::vector<std::string> fired;
    time.loop().postDelayed(std::nan(""), [&] { fired.push_back("nan"); });
    time.loop().postDelayed(-5, [&] { fired.push_back("negative"); });
    time.loop().postDelayed(std::numeric_limits<double>::infinity(), [&] { fired.push_back("infinite"); });
    time.loop().postDelayed(1e300, [&] { fired.push_back("huge"); });
    auto timer = time.loop().scheduleTimer(std::nan(""), true, [&](platform::Timer& t) {
        fired.push_back("timer");
        t.invalidate();
    });
    // NaN and negative delays run at once; the infinite and 1e300 delays never fall due.
    time.loop().runUntilIdle();
    // Run at the next turn, in scheduling order; the others never fall due.
    EXPECT_EQ(fired, (std::vector<std::string>{"nan", "negative"}));
    time.loop().advance(1e9);
    // The timer with a NaN interval does not run at the next turn but falls due within 1e9
    // seconds; the infinite and huge delays still have not run.
    EXPECT_EQ(fired, (std::vector<std::string>{"nan", "negative", "timer"}));
    // The console warns about the NaN and the infinite durations.
    EXPECT_TRUE(console.contains("NaN"));
    EXPECT_TRUE(console.contains("infinite"));

    const struct {
        double seconds;
        std::int64_t nanoseconds;
    } cases[] = {
        {0.0, 0},
        {1.5, 1'500'000'000},
        {1e-10, 0},  // truncated toward zero
        {-1.0, 0},
        {9.3e9, std::numeric_limits<std::int64_t>::max()},
    };
    // 9.3e9 seconds is 9.3e18 nanoseconds, past the int64 maximum of about 9.22e18, so it
    // saturates; 1e-10 s is 0.1 ns and truncates to 0.
    for (const auto& c : cases)
        EXPECT_EQ(platform::durationFromSeconds(c.seconds).count(), c.nanoseconds) << c.seconds;
    // One below the maximum plus five clamps at the maximum instead of wrapping.
    EXPECT_EQ(platform::saturatingAdd(platform::Nanoseconds(std::numeric_limits<std::int64_t>::max() - 1),
                                      platform::Nanoseconds(5))
                  .count(),
              std::numeric_limits<std::int64_t>::max());
}

TEST(RunLoop, AdvanceNeedsTheVirtualClock) {
    RunLoop loop;
    // A loop made without the virtual clock cannot be advanced.
    EXPECT_THROW(loop.advance(1), std::logic_error);
}

TEST(RunLoop, RunWaitsForWorkUntilQuit) {
    RunLoop loop;
    std::vector<int> order;
    loop.post([&] { order.push_back(1); });
    loop.postDelayed(0.001, [&] {
        order.push_back(2);
        loop.quit();
    });
    // run blocks, waiting out the 1 ms delay on the real clock, until the task calls quit.
    loop.run();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(RunLoop, AnOutsideWaiterSeesTheNextDeadlineAndIsWokenByNewWorkAndQuit) {
    auto clock = std::make_shared<platform::VirtualClock>();
    RunLoop loop(clock);
    int wakes = 0;
    loop.setWakeHandler([&] { ++wakes; });
    EXPECT_FALSE(loop.nextDeadline().has_value());

    loop.postDelayed(2.0, [] {});
    auto timer = loop.scheduleTimer(0.5, true, [](platform::Timer&) {});
    // Each postDelayed and each scheduleTimer calls the wake handler once.
    EXPECT_EQ(wakes, 2);
    // The virtual clock starts at zero, so the next deadline is the timer's 0.5 s expressed in
    // nanoseconds.
    EXPECT_EQ(loop.nextDeadline(), platform::Nanoseconds(500'000'000));
    // An invalidated timer no longer holds the waiter back.
    timer->invalidate();
    EXPECT_EQ(loop.nextDeadline(), platform::Nanoseconds(2'000'000'000));

    EXPECT_FALSE(loop.quitRequested());
    loop.quit();
    // quit wakes the waiter as well.
    EXPECT_EQ(wakes, 3);
    EXPECT_TRUE(loop.quitRequested());

    loop.setWakeHandler(nullptr);
    loop.post([] {});
    // With no handler set, new work wakes no one.
    EXPECT_EQ(wakes, 3);
}

}  // namespace

namespace {

TEST(RunLoop, AThrowingTaskOrTimerIsReportedWithItsOriginAndTheLoopGoesOn) {
    VirtualTime time;
    platform::ConsoleCapture capture;
    std::vector<int> order;
    // Records the line of the post below, so the report can be matched against it.
    const int throwLine = __LINE__ + 1;
    time.loop().post([] { throw std::runtime_error("broken task"); });
    time.loop().post([&] { order.push_back(1); });
    int firings = 0;
    auto timer = time.loop().scheduleTimer(1.0, true, [&](platform::Timer&) {
        ++firings;
        throw 42;
    });
    time.loop().postDelayed(1.5, [&] { order.push_back(2); });

    // The 1.0 s timer fires at 1.0 and 2.0 and throws each time, yet no exception leaves advance.
    EXPECT_NO_THROW(time.loop().advance(2.0));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(firings, 2);  // a repeating timer that threw keeps its schedule
    EXPECT_TRUE(timer->isValid());
    // Three lines: one for the task's exception, and one for each throwing firing of the timer.
    ASSERT_EQ(capture.lines().size(), 3u);
    EXPECT_TRUE(capture.contains("broken task"));
    // The report names this file and the line where the task was posted.
    EXPECT_TRUE(capture.contains("RunLoopTests.cpp:" + std::to_string(throwLine)));
    // An exception that is not a std::exception, here an int, is reported as an unknown type.
    EXPECT_TRUE(capture.contains("unknown type"));
    timer->invalidate();
}

}  // namespace
