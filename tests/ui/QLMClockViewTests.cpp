/*
 * Checks QLMClockView against the bench's time loop: setHands turns the three hands to
 * whole-degree angles, and start runs a slow phase of one tick and one ring per second. In the
 * chat state that phase gives way after ten seconds to a fast run whose step grows by speedChange
 * each frame. Every new speed goes to the delegate, and the timer ends once a limit is passed.
 * Leaving the chat first only resets the rings, start on a running clock resets without new
 * timers, and stop ends them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ui/UiFixture.hpp"
#include "ui/chat/QLMClockView.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

// Counts begin calls and records every reported speed in order.
struct Listener : QLMClockViewDelegate {
    int began = 0;
    std::vector<double> speeds;
    void clockDidBeginRunning() override { ++began; }
    void clockDidChangeSpeed(double speed) override { speeds.push_back(speed); }
};

class ClockViewTest : public UiFixture {
protected:
    // The chat state is set before any start, since the fast run only follows the slow phase in
    // the chat.
    ClockViewTest() {
        programServices->persistence->setUiState(QLMUIState::chat);
        clock->delegate = listener;
    }
    // Radians to degrees, with angles just below zero moved into 0–360, so a quarter turn back
    // reads 270.
    double degrees(const std::shared_ptr<platform::ImageView>& hand) const {
        double d = hand->transform().rotationAngle() * 180 / std::numbers::pi;
        return d < -1e-9 ? d + 360 : d;
    }
    double shown() const { return clock->date.secondsSince1970; }
    std::shared_ptr<QLMClockView> clock = QLMClockView::withFrame({0, 0, 375, 600}, programServices->persistence, programServices->sound);
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

TEST_F(ClockViewTest, HandsTurnByWholeDegrees) {
    // 1.8e9 s floored to a whole day is a midnight. At 9:30:45 the hour hand is at 270 + 30.75 ×
    // 0.5 = 285.375° and the minute hand at 30.75 × 6 = 184.5°; both are cut to whole degrees,
    // giving 285 and 184. The second hand is at 45 × 6 = 270.
    const double midnight = std::floor(1.8e9 / 86400) * 86400;  // the tests run in UTC
    clock->setHands({midnight + 9 * 3600 + 30 * 60 + 45});
    EXPECT_NEAR(degrees(clock->clockHours), 285, 1e-9);
    EXPECT_NEAR(degrees(clock->clockMinutes), 184, 1e-9);
    EXPECT_NEAR(degrees(clock->clockSeconds), 270, 1e-9);
}

TEST_F(ClockViewTest, FaceSitsLowerOnNarrowViews) {
    clock->start(true);
    // On a 375 × 600 view the face sits at the middle; on a 320 × 480 view at y 290, 50 points
    // below the middle at 240.
    EXPECT_EQ(clock->clockBg->center(), (platform::Point{187.5, 300}));
    EXPECT_EQ(clock->circleViews.size(), 12u);
    EXPECT_EQ(clock->circleViews[11]->imageName(), "timeCircle11");
    EXPECT_EQ(clock->clockSeconds->imageName(), "timeClock3");
    auto narrow = QLMClockView::withFrame({0, 0, 320, 480}, programServices->persistence, programServices->sound);
    narrow->start(true);
    EXPECT_EQ(narrow->clockBg->center(), (platform::Point{160, 290}));
    EXPECT_EQ(narrow->clockHours->center(), narrow->clockBg->center());
    narrow->stop();
}

TEST_F(ClockViewTest, SlowPhaseShowsRingsThenTheFastRunEndsByItself) {
    clock->start(true);
    EXPECT_TRUE(clock->running);
    // The first tick, just before 1 s, shows ring 0 only.
    time.loop().advance(0.95);
    EXPECT_EQ(clock->ringsShown, 1);
    EXPECT_EQ(clock->circleViews[0]->alpha(), 1);
    EXPECT_EQ(clock->circleViews[1]->alpha(), 0);
    time.loop().advance(9.0);  // 9.95 s: ten ticks
    EXPECT_EQ(clock->ringsShown, 10);
    EXPECT_EQ(played(SoundEffect::ClockTick), 10);
    EXPECT_EQ(listener->began, 0);

    // At 10 s the fast run starts, announced once with its running sound.
    time.loop().advance(0.05);
    EXPECT_EQ(listener->began, 1);
    EXPECT_EQ(played(SoundEffect::ClockRunning), 1);
    const double before = shown();
    time.loop().advance(1.0 / 60);
    EXPECT_NEAR(shown() - before, 0.01, 1e-6);  // dates near 1.8e9 s carry about 2e-7 s
    ASSERT_EQ(listener->speeds.size(), 1u);
    // The first step, 0.01 per frame, times speedChange 1.04.
    EXPECT_NEAR(listener->speeds[0], 0.0104, 1e-12);
    EXPECT_EQ(clock->ringsShown, 10);  // the slow timer is gone

    time.loop().advance(8);
    // 433 frames of growing steps, out of the 480 in 8 s, before the limit was passed and the
    // timer cleared.
    EXPECT_EQ(listener->speeds.size(), 433u);  // the step passed its limit
    EXPECT_FALSE(clock->timer.lock());
    EXPECT_LT(clock->clockSeconds->alpha(), 0.01);
}

TEST_F(ClockViewTest, BackwardsRunStepsBackAndGrows) {
    clock->start(false);
    time.loop().advance(10);
    double before = shown();
    time.loop().advance(1.0 / 60);
    // Backwards the first frame steps −0.1 and the next −0.104, the same ×1.04 growth, and the run
    // ends after 374 speeds.
    EXPECT_NEAR(shown() - before, -0.1, 1e-6);
    before = shown();
    time.loop().advance(1.0 / 60);
    EXPECT_NEAR(shown() - before, -0.104, 1e-6);
    time.loop().advance(8);
    EXPECT_EQ(listener->speeds.size(), 374u);
}

TEST_F(ClockViewTest, LeavingTheChatBeforeTheFastRunOnlyResets) {
    clock->start(true);
    time.loop().advance(5);
    programServices->persistence->setUiState(QLMUIState::archive);
    time.loop().advance(5);
    EXPECT_EQ(listener->began, 0);
    // Outside the chat the fast run never began, so the growth factor is unchanged.
    EXPECT_EQ(clock->speedChange, 1.04);
    time.loop().advance(1.4);  // 11.4 s: the twelfth ring
    EXPECT_EQ(clock->ringsShown, 12);
    ASSERT_TRUE(clock->timer.lock());
    // By 12.35 s the slow timer has ended and the rings are reset to none.
    time.loop().advance(0.95);
    EXPECT_FALSE(clock->timer.lock());
    EXPECT_EQ(clock->ringsShown, 0);
}

TEST_F(ClockViewTest, SecondStartResetsButKeepsTheTimersAndStopEndsThem) {
    clock->start(true);
    time.loop().advance(2);
    auto slow = clock->timer.lock();
    // Start on a running clock sets the direction and resets speed to the positive 0.01, but keeps
    // the slow timer and its rings.
    clock->speed = 5;
    clock->start(false);
    EXPECT_TRUE(clock->reversed);
    EXPECT_EQ(clock->speed, 0.01);  // reset, but not set backwards: already running
    EXPECT_EQ(clock->timer.lock(), slow);
    EXPECT_EQ(clock->ringsShown, 2);

    clock->stop();
    EXPECT_FALSE(clock->running);
    // stop invalidates the slow timer itself, not just the clock's weak reference to it.
    EXPECT_FALSE(slow->isValid());
    time.loop().advance(10);
    EXPECT_EQ(listener->began, 0);  // the pending fast run found the clock stopped
}

}  // namespace
