/*
 * Checks the background dispatch queues: one serial queue, and global queues chosen by quality of
 * service. While VirtualTime is alive, queued work waits until runPendingBackgroundWork or
 * discardPendingBackgroundWork is called. Otherwise it runs on threads, and
 * waitUntilBackgroundIdle blocks until all of it is done. A task that throws is reported on the
 * console, and later tasks still run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/Console.hpp"
#include "platform/DispatchQueue.hpp"
#include "platform/RunLoop.hpp"
#include "support/VirtualTime.hpp"

namespace {

TEST(DispatchQueue, ManualExecutionHoldsWorkUntilTheTestRunsIt) {
    VirtualTime time;
    std::vector<int> order;
    platform::serialQueue().async([&] {
        order.push_back(1);
        platform::globalQueue(platform::QualityOfService::Utility).async([&] { order.push_back(3); });
    });
    platform::globalQueue().async([&] {
        order.push_back(2);
        platform::RunLoop::main().post([&] { order.push_back(4); });
    });
    EXPECT_TRUE(order.empty());
    // Three counts the two tasks queued here plus the one the serial task queues while running;
    // the task posted to the main run loop is not counted and waits for that loop.
    EXPECT_EQ(platform::runPendingBackgroundWork(), 3u);
    // The task queued from inside the first runs after the one that was already waiting.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    time.loop().runUntilIdle();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));

    platform::serialQueue().async([&] { order.push_back(5); });
    // The dropped task never runs, so the following run finds nothing.
    EXPECT_EQ(platform::discardPendingBackgroundWork(), 1u);
    EXPECT_EQ(platform::runPendingBackgroundWork(), 0u);
    EXPECT_EQ(order.size(), 4u);
}

TEST(DispatchQueue, TheSerialQueueKeepsSubmissionOrderOnItsThread) {
    // Fails outright rather than hanging when work would be held for manual running.
    ASSERT_EQ(platform::backgroundExecution(), platform::BackgroundExecution::Threads);
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> concurrent{0};
    for (int i = 0; i < 200; ++i) {
        platform::serialQueue().async([&, i] {
            std::lock_guard lock(mutex);
            order.push_back(i);
        });
        platform::globalQueue(platform::QualityOfService::UserInitiated).async([&] { ++concurrent; });
    }
    platform::waitUntilBackgroundIdle();
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    // Each of the 200 global tasks ran once, in whatever order the pool chose.
    EXPECT_EQ(concurrent.load(), 200);
}

}  // namespace

namespace {

TEST(DispatchQueue, ThrowingWorkIsReportedAndTheQueuesGoOn) {
    platform::ConsoleCapture capture;
    std::atomic<int> ran{0};
    platform::serialQueue().async([] { throw std::runtime_error("serial failure"); });
    platform::serialQueue().async([&] { ++ran; });
    platform::globalQueue().async([] { throw std::logic_error("pool failure"); });
    platform::globalQueue().async([&] { ++ran; });
    platform::waitUntilBackgroundIdle();
    EXPECT_EQ(ran.load(), 2);
    EXPECT_TRUE(capture.contains("serial failure"));
    EXPECT_TRUE(capture.contains("pool failure"));
    // Besides the exception's message, the report names this file followed by a colon.
    EXPECT_TRUE(capture.contains("DispatchQueueTests.cpp:"));
}

}  // namespace
