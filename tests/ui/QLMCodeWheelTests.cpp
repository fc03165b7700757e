// The letter wheel's snapping, stepping and click timing.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/sheets/QLMCodeWheel.hpp"

namespace {

double radians(double degrees) { return degrees / codewheel::degreesPerRadian; }

TEST(QLMCodeWheel, SnapsSweptAnglesToTheNearestStop) {
    struct Case {
        double startDegrees;
        double sweptDegrees;
        int letter;
        double stopDegrees;
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {0, 22.9, 0, 0},      // whole degrees: 22 stays on stop 0
        {0, 23.5, 1, 45},     // 23 reaches stop 1
        {0, 337.5, 7, 315},
        {0, 338.5, 0, 360},   // the far side of stop 0
        {0, 360.5, 0, 360},
        {0, -23.5, 7, 315},   // counter-clockwise: −23 folds to 337
        {0, -22.9, 0, 360},   // −22 folds to 338: stop 0, reached from above
        {315, 67.6, 0, 0},      // 382 folds back to 22: stop 0
        {90, -495.5, 7, 315},   // −405 folds to 315
        {180, 190.4, 0, 0},     // 370 folds to 10
        {45, 89.9, 3, 135},     // 134
    };
    for (const auto& c : cases) {
        const auto stop = codewheel::snappedPosition(radians(c.startDegrees), radians(c.sweptDegrees));
        EXPECT_EQ(stop.letterIndex, c.letter) << c.startDegrees << " + " << c.sweptDegrees;
        EXPECT_NEAR(stop.angle, radians(c.stopDegrees), 1e-12) << c.startDegrees << " + " << c.sweptDegrees;
    }
    // Garbage in: the wheel lands on stop 0 instead of spinning forever.
    EXPECT_EQ(codewheel::snappedPosition(std::numeric_limits<double>::quiet_NaN(), 0), codewheel::Stop{});
    EXPECT_EQ(codewheel::snappedPosition(std::numeric_limits<double>::infinity(), 0), codewheel::Stop{});
    EXPECT_EQ(codewheel::snappedPosition(1e12, 0).letterIndex,
              codewheel::snappedPosition(std::fmod(std::trunc(1e12 * codewheel::degreesPerRadian), 360.0) /
                                             codewheel::degreesPerRadian, 0).letterIndex);
}

TEST(QLMCodeWheel, StepsCountTheShortWayRound) {
    struct Case { int from, to, steps; };
    const Case cases[] = {{0, 0, 0}, {7, 0, 1}, {0, 7, 1}, {0, 4, 4}, {4, 0, 4}, {1, 6, 3}, {6, 1, 3}, {2, 5, 3}, {3, 7, 4}};
    for (const auto& c : cases) EXPECT_EQ(codewheel::stepsBetween(c.from, c.to), c.steps) << c.from << "→" << c.to;
}

TEST(QLMCodeWheel, ClicksOfATurnByItsLength) {
    struct Case { double duration; std::vector<double> clicks; };
    const Case cases[] = {
        {0.0, {}},
        {0.25, {}},
        {0.4, {0.15}},
        {0.8, {0.55, 0.16}},
        {1.2, {0.95, 0.18, 0.36}},
        {1.6, {1.35, 0.16, 0.32, 0.48}},
        {1.0, {0.75}},  // no extra clicks for lengths no step count gives
    };
    for (const auto& c : cases) {
        const auto clicks = codewheel::clickDelays(c.duration);
        ASSERT_EQ(clicks.size(), c.clicks.size()) << c.duration;
        for (std::size_t i = 0; i < clicks.size(); ++i) EXPECT_NEAR(clicks[i], c.clicks[i], 1e-9) << c.duration;
    }
}

TEST(QLMCodeWheel, PositionsWrapBothWays) {
    struct Case { int index, wrapped; };
    const Case cases[] = {{0, 0}, {4, 4}, {5, 0}, {-1, 4}, {-6, 4}, {12, 2}};
    for (const auto& c : cases) EXPECT_EQ(codewheel::wrappedIndex(c.index, 5), c.wrapped) << c.index;
}

}  // namespace
