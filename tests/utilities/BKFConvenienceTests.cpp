/*
 * Drives BKFConvenience's delays on a virtual clock and loop. A delay is queued behind work
 * already posted, delays fire at their deadlines in order, and non-finite delays are logged
 * without stopping the loop. debugLog prints only for an enabled tag.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/Console.hpp"
#include "utilities/BKFConvenience.hpp"
#include "utilities/BKFDebugLog.hpp"
#include "support/VirtualTime.hpp"

namespace {

TEST(BKFConvenience, DelayOfZeroRunsOnlyAfterControlReturnsToTheLoop) {
    VirtualTime time;
    std::vector<std::string> order;
    // The delay is scheduled while this task runs, after the second task is already queued.
    time.loop().post([&] {
        BKFConvenience::delay(0, [&] { order.push_back("delayed"); });
        order.push_back("caller done");
    });
    time.loop().post([&] { order.push_back("posted earlier"); });
    time.loop().runUntilIdle();
    // A zero delay is never run inline and lands behind the task posted before it.
    EXPECT_EQ(order, (std::vector<std::string>{"caller done", "posted earlier", "delayed"}));
}

TEST(BKFConvenience, DelaysFireAtTheirDeadlinesInOrder) {
    VirtualTime time;
    std::vector<double> fired;
    for (double seconds : {2.0, 0.5, 1.25}) {
        BKFConvenience::delay(seconds, [&, seconds] {
            fired.push_back(seconds);
            // Inside each callback, "now" equals a deadline zero seconds away.
            EXPECT_EQ(time.clock().monotonicNow(), BKFConvenience::deadlineFromNow(0));
        });
    }
    // After 1.3 s the 0.5 and 1.25 delays have fired; the 2.0 delay fires only after 1 s more, at
    // 2.3.
    time.loop().advance(1.3);
    EXPECT_EQ(fired, (std::vector<double>{0.5, 1.25}));
    time.loop().advance(1);
    EXPECT_EQ(fired, (std::vector<double>{0.5, 1.25, 2.0}));

    EXPECT_EQ(BKFConvenience::deadlineFromNow(1.5) - time.clock().monotonicNow(), platform::Nanoseconds(1'500'000'000));
    EXPECT_EQ(BKFConvenience::currentPlatform(), QLMRemoteActionSender::IOS);
    EXPECT_FALSE(BKFConvenience::runsOnWatch());
}

TEST(BKFConvenience, ANonFiniteDelayNeverBreaksTheLoop) {
    VirtualTime time;
    platform::ConsoleCapture console;
    int ran = 0;
    BKFConvenience::delay(std::nan(""), [&] { ++ran; });
    BKFConvenience::delay(HUGE_VAL, [&] { ran += 10; });
    time.loop().advance(3600);
    // Only the NaN delay ran (+1); the infinite one would have added 10 and never fired within an
    // hour. Each printed one line.
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(console.lines().size(), 2u);
}

TEST(DebugLog, PrintsOnlyWhenATagIsEnabled) {
    platform::ConsoleCapture console;
    // Tag 2 is not enabled yet, and an untagged call prints nothing either.
    debugLog({"Translation missing for key:", "$LOCALIZEDX"}, {2});
    debugLog({"silent"});
    EXPECT_TRUE(console.lines().empty());

    debugLogEnabledTags().insert(2);
    debugLog({"Translation missing for key:", "$LOCALIZEDX"}, {1, 2});
    debugLog({"still silent"}, {0});
    // Clearing restores the empty tag set for any later test.
    debugLogEnabledTags().clear();
    // The parts are joined with one space, and only the call carrying enabled tag 2 printed.
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"Translation missing for key: $LOCALIZEDX"}));
}

}  // namespace
