// The timers an owner keeps in a set: they fall due like any other work on
// the loop, and none runs once the set is cancelled or gone.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Console.hpp"
#include "platform/TimerSet.hpp"
#include "support/VirtualTime.hpp"

namespace {

using platform::TimerSet;

// Set timers run on the same loop as its own delayed posts. Up to 0.99 s only the 0 s and 0.5 s
// timers are due. At 1.0 s three callbacks share one deadline and fire in the order they were
// scheduled.
TEST(TimerSet, WorkFallsDueAsTheLoopsOwnDelaysInTheOrderItWasScheduled) {
    VirtualTime time;
    TimerSet set;
    std::vector<std::string> fired;
    time.loop().postDelayed(1.0, [&] { fired.push_back("loop 1"); });
    set.after(1.0, [&] { fired.push_back("set 1"); });
    set.after(0.5, [&] { fired.push_back("set 0.5"); });
    time.loop().postDelayed(1.0, [&] { fired.push_back("loop 1 again"); });
    set.after(0, [&] { fired.push_back("set 0"); });
    EXPECT_TRUE(fired.empty());  // not even 0 s runs inside the call

    time.loop().advance(0.99);
    EXPECT_EQ(fired, (std::vector<std::string>{"set 0", "set 0.5"}));
    time.loop().advance(0.01);
    EXPECT_EQ(fired, (std::vector<std::string>{"set 0", "set 0.5", "loop 1", "set 1", "loop 1 again"}));
    EXPECT_EQ(set.pendingCount(), 0u);
}

// The repeating 0.25 s timer ticks at 0.25 and 0.5. The 1 s timer is still waiting, so two are
// pending before the cancel. The 1 s timer's closure holds the last reference to owner, so the
// cancel must destroy that closure for watched to expire.
TEST(TimerSet, CancellingOrDestroyingTheSetEndsWhatWaitsButNotWhatComesAfter) {
    VirtualTime time;
    std::vector<std::string> fired;
    auto owner = std::make_shared<int>(0);  // what a step would capture
    std::weak_ptr<int> watched = owner;
    {
        TimerSet set;
        set.after(1, [&fired, owner] { fired.push_back("cancelled once"); });
        const auto ticking = set.every(0.25, [&](platform::Timer&) { fired.push_back("tick"); });
        owner.reset();
        time.loop().advance(0.5);
        EXPECT_EQ(fired, (std::vector<std::string>{"tick", "tick"}));
        EXPECT_EQ(set.pendingCount(), 2u);

        set.cancel();
        EXPECT_FALSE(ticking->isValid());
        EXPECT_EQ(set.pendingCount(), 0u);
        EXPECT_TRUE(watched.expired()) << "the cancelled work and its captures are let go at once";

        set.after(1, [&] { fired.push_back("after the cancel"); });
        set.after(5, [&] { fired.push_back("destroyed"); });
        // Timers added after a cancel still run, so "after the cancel" fires at 1.5 s. The 5 s
        // timer dies with the set and leaves nothing on the loop.
        time.loop().advance(1);
    }
    time.loop().advance(10);
    EXPECT_EQ(fired, (std::vector<std::string>{"tick", "tick", "after the cancel"}));
    EXPECT_EQ(time.loop().pendingCount(), 0u);
}

// The repeating timer cancels its own set on its second tick, at 2 s, so the 2.5 s timer never
// runs.
TEST(TimerSet, WorkMayCancelItsOwnSetOrEndTheOwnerThatHoldsIt) {
    VirtualTime time;
    int ticks = 0, others = 0;
    TimerSet set;
    set.every(1, [&](platform::Timer&) {
        if (++ticks == 2) set.cancel();
    });
    set.after(2.5, [&] { ++others; });
    time.loop().advance(5);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(others, 0);

    // The owner's set goes with the owner while the owner's own step runs.
    struct Owner {
        TimerSet timers;
    };
    auto holder = std::make_optional<Owner>();
    bool ran = false;
    // Both timers fall due at 1 s. The first destroys the Owner, and its set with it, while it is
    // running, so the second must not run.
    holder->timers.after(1, [&] {
        holder.reset();
        ran = true;
    });
    holder->timers.after(1, [&] { others += 10; });
    time.loop().advance(2);
    EXPECT_TRUE(ran);
    EXPECT_EQ(others, 0);
}

TEST(TimerSet, AFailureNamesTheLineThatScheduledTheWork) {
    VirtualTime time;
    TimerSet set;
    platform::ConsoleCapture console;
    // The line of the after() call below, which the logged failure must name.
    const unsigned line = __LINE__ + 1;
    set.after(0, [] { throw std::runtime_error("step broke"); });
    time.loop().advance(0);
    EXPECT_TRUE(console.contains("step broke"));
    EXPECT_TRUE(console.contains("TimerSetTests.cpp:" + std::to_string(line))) << console.lines().front();
}

}  // namespace
