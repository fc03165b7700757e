// The upload's progress defaults on the virtual clock: ticks, hexagon
// crossings, forced and plain advances, stops, and the delayed restart of a
// reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/VirtualTime.hpp"
#include "ui/sheets/ProgressManagable.hpp"

namespace {

// A manager without views: it records what the defaults ask of it.
class RecordingProgress : public ProgressManagable {
public:
    // Five hexagons and thirteen wheels unless a test asks for others. The counts only feed
    // hexagonCount and wheelCount.
    explicit RecordingProgress(std::int64_t hexagons = 5, std::int64_t wheels = 13)
        : hexagons_(hexagons), wheels_(wheels) {}

    // Backs progress() and setProgress(). Tests write it directly so that a step starts from a
    // chosen fill.
    float value = 0.0f;
    // Phase and stop reports in call order, recorded as "phase N" and "stopped".
    std::vector<std::string> reports;
    std::vector<std::int64_t> rotated;
    // One entry per display update, holding the progress passed in.
    std::vector<float> displayed;
    int timersStarted = 0;

    float progress() const override { return value; }
    void setProgress(float progress) override { value = progress; }
    std::int64_t hexagonCount() const override { return hexagons_; }
    std::int64_t wheelCount() const override { return wheels_; }
    void updateProgressDisplay(bool, float progress) override { displayed.push_back(progress); }
    void showStatusText(const std::string&) override {}
    void reportUploadPhase(std::int64_t index) override { reports.push_back("phase " + std::to_string(index)); }
    void reportUploadStopped() override { reports.push_back("stopped"); }
    // Drops indexes past the wheels, and every call once stopWheels is set, so rotated holds only
    // the turns that would start.
    void rotateWheel(std::int64_t index) override {
        if (index >= wheelCount() || stopWheels) return;
        wheelsRunning = true;
        rotated.push_back(index);
    }
    // Each timer fire is one stepProgress, so advancing the virtual clock by n tick intervals runs
    // n steps.
    void progressTimerFired() override { stepProgress(); }
    // The repeating timer runs on the main run loop, which VirtualTime drives. progressTimer keeps
    // only a weak reference, read through lock().
    void startProgressTimer() override {
        ++timersStarted;
        progressTimer = platform::RunLoop::main().scheduleTimer(tickInterval, true,
                                                                [this](platform::Timer&) { progressTimerFired(); });
    }
    // False both when the timer has been released and when it is still held but invalidated.
    bool timerRunning() const {
        auto timer = progressTimer.lock();
        return timer && timer->isValid();
    }

private:
    std::int64_t hexagons_;
    std::int64_t wheels_;
};

// The index is progress times the number of gaps between hexagons, truncated. With five hexagons,
// 0.25 × 4 = 1 and 0.9999 × 4 = 3.9996 → 3. With four, 0.3243 × 3 ≈ 0.973 → 0 and 0.3343 × 3 ≈
// 1.003 → 1.
TEST(ButtonSheetProgress, HexagonIndexTruncatesInSinglePrecision) {
    RecordingProgress four(4);
    RecordingProgress five(5);
    struct Case {
        const RecordingProgress* manager;
        float progress;
        std::int64_t index;
    };
    const std::vector<Case> cases{
        {&five, 0.0f, 0}, {&five, 0.2499f, 0}, {&five, 0.25f, 1},   {&five, 0.6f, 2}, {&five, 0.9999f, 3},
        {&five, 1.0f, 4}, {&four, 0.3243f, 0}, {&four, 0.3343f, 1}, {&four, 1.0f, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.manager->hexagonIndex(c.progress), c.index) << c.progress << " of " << c.manager->hexagonCount();
    }
}

// One step adds 0.0043 and stops at 1. With four hexagons, 0.32 → 0.3243 stays in the first gap,
// while 0.33 → 0.3343 crosses into index 1. 0.999 is capped at 1.0, which reports the stop instead
// of a phase.
TEST(ButtonSheetProgress, TicksReportEachHexagonCrossingAndTheStopAtTheEnd) {
    struct Case {
        std::int64_t hexagons;
        float from;
        float after;
        std::vector<std::string> reports;
    };
    const std::vector<Case> cases{
        {4, 0.32f, 0.32f + 0.0043f, {}},
        {4, 0.33f, 0.33f + 0.0043f, {"phase 1"}},
        {5, 0.999f, 1.0f, {"stopped"}},
        {5, 1.0f, 1.0f, {}},  // ticks after the end change nothing
    };
    for (const auto& c : cases) {
        RecordingProgress manager(c.hexagons);
        manager.value = c.from;
        manager.stepProgress();
        EXPECT_FLOAT_EQ(manager.value, c.after) << c.from;
        EXPECT_EQ(manager.reports, c.reports) << c.from;
        // Every step updates the display exactly once, even a step that changes nothing.
        ASSERT_EQ(manager.displayed.size(), 1u);
    }
}

// With four hexagons, index i moves the fill to i / 3. Without force, an index behind the fill is
// ignored and starts no timer; with force, it moves the fill back and starts a second timer. The
// last index fills to 1 and leaves no timer running.
TEST(ButtonSheetProgress, AdvanceMovesForwardOnlyUnlessForced) {
    VirtualTime time;
    RecordingProgress manager(4);
    manager.advanceProgress(2, false);
    EXPECT_FLOAT_EQ(manager.value, 2.0f / 3.0f);
    EXPECT_TRUE(manager.timerRunning());

    manager.advanceProgress(1, false);
    EXPECT_FLOAT_EQ(manager.value, 2.0f / 3.0f);
    EXPECT_EQ(manager.timersStarted, 1);

    manager.advanceProgress(1, true);
    EXPECT_FLOAT_EQ(manager.value, 1.0f / 3.0f);
    EXPECT_EQ(manager.timersStarted, 2);
    EXPECT_TRUE(manager.timerRunning());

    manager.advanceProgress(3, false);  // the last hexagon: full, no timer
    EXPECT_FLOAT_EQ(manager.value, 1.0f);
    EXPECT_FALSE(manager.timerRunning());
    EXPECT_EQ(manager.timersStarted, 2);
}

// -1, the hexagon count itself and a far index all fall outside the hexagons, so they are ignored
// even when forced.
TEST(ButtonSheetProgress, AnIndexThatNamesNoHexagonMovesNothing) {
    VirtualTime time;
    RecordingProgress manager(5);
    for (std::int64_t index : {-1LL, 5LL, 1000LL}) {
        manager.advanceProgress(index, true);
        EXPECT_FLOAT_EQ(manager.value, 0.0f) << index;
        EXPECT_FALSE(manager.timerRunning()) << index;
    }
}

TEST(ButtonSheetProgress, AFullFillTakes233TicksAndReportsEveryPhase) {
    VirtualTime time;
    RecordingProgress manager(5);
    manager.advanceProgress(0, true);
    time.loop().advance(232 * ProgressManagable::tickInterval + 0.001);
    EXPECT_LT(manager.value, 1.0f);
    EXPECT_EQ(manager.reports, (std::vector<std::string>{"phase 1", "phase 2", "phase 3"}));
    time.loop().advance(ProgressManagable::tickInterval);
    EXPECT_FLOAT_EQ(manager.value, 1.0f);
    EXPECT_EQ(manager.reports.back(), "stopped");
    // The timer keeps ticking at 1 without reporting, until a stop.
    time.loop().advance(1.0);
    // Three phases and the stop; the ticks at 1 add nothing.
    EXPECT_EQ(manager.reports.size(), 4u);
    manager.completeProgress();
    EXPECT_FALSE(manager.timerRunning());
}

TEST(ButtonSheetProgress, StopsSetBothWheelFlagsAndEndTheTimer) {
    struct Case {
        const char* name;
        // A member pointer lets both stops run through the same checks, and each case gets its own
        // clock.
        void (ProgressManagable::*stop)();
        float value;
    };
    const std::vector<Case> cases{{"complete", &ProgressManagable::completeProgress, 1.0f},
                                  {"cancel", &ProgressManagable::cancelProgress, 0.0f}};
    for (const auto& c : cases) {
        VirtualTime time;
        RecordingProgress manager;
        manager.advanceProgress(1, false);
        ASSERT_TRUE(manager.timerRunning());
        (manager.*c.stop)();
        EXPECT_FLOAT_EQ(manager.value, c.value) << c.name;
        EXPECT_TRUE(manager.stopWheels) << c.name;
        EXPECT_TRUE(manager.smoothStopWheels) << c.name;
        EXPECT_FALSE(manager.timerRunning()) << c.name;
        // Cleared so that the check sees only the call below, which stopWheels turns away.
        manager.rotated.clear();
        manager.rotateWheel(0);
        EXPECT_TRUE(manager.rotated.empty()) << c.name;
    }
}

// A reset empties the fill and starts every wheel at once, but the fill's timer waits. The restart
// lands between 4.19 s and 4.21 s and reports phase 0.
TEST(ButtonSheetProgress, ResetStartsTheWheelsOnceAndTheFillAfterTheDelay) {
    VirtualTime time;
    RecordingProgress manager;
    manager.value = 0.7f;
    manager.resetProgress();
    EXPECT_FLOAT_EQ(manager.value, 0.0f);
    EXPECT_EQ(manager.rotated.size(), 13u);
    EXPECT_FALSE(manager.timerRunning());

    time.loop().advance(4.19);
    EXPECT_TRUE(manager.reports.empty());
    time.loop().advance(0.02);
    EXPECT_EQ(manager.reports, std::vector<std::string>{"phase 0"});
    EXPECT_TRUE(manager.timerRunning());

    // Wheels still turning: a second reset does not start them again.
    manager.resetProgress();
    EXPECT_EQ(manager.rotated.size(), 13u);
}

// Each block has its own clock. In the first, a cancel at 1 s turns away the restart left pending
// by the reset. In the second, a reset at 2 s supersedes the first: nothing has come by 4.3 s,
// past the first one's delay, while the second's restart lands by 6.3 s. The last block releases
// the manager with a restart still pending and expects advancing past the delay not to throw.
TEST(ButtonSheetProgress, ADelayedRestartDoesNothingAfterALaterStopOrReset) {
    {
        VirtualTime time;
        RecordingProgress manager;
        manager.resetProgress();
        time.loop().advance(1.0);
        manager.cancelProgress();
        time.loop().advance(10.0);
        EXPECT_TRUE(manager.reports.empty());
        EXPECT_FLOAT_EQ(manager.value, 0.0f);
        EXPECT_FALSE(manager.timerRunning());
    }
    {
        VirtualTime time;
        RecordingProgress manager;
        manager.resetProgress();
        time.loop().advance(2.0);
        manager.resetProgress();  // only the second reset's restart runs
        time.loop().advance(2.3);
        EXPECT_TRUE(manager.reports.empty());
        time.loop().advance(2.0);
        EXPECT_EQ(manager.reports, std::vector<std::string>{"phase 0"});
    }
    {
        VirtualTime time;
        auto manager = std::make_unique<RecordingProgress>();
        manager->resetProgress();
        manager.reset();  // a released manager is not touched
        EXPECT_NO_THROW(time.loop().advance(5.0));
    }
}

}  // namespace
