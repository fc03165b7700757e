// The menu's navigation entries by game state and its slider percentages.

#include <gtest/gtest.h>

#include <limits>

#include "ui/sheets/QLMMenuEntries.hpp"

namespace {

using S = QLMUIState;

// Finishing the end game drops chat and moves cancelTrip after credits, but only in debug mode;
// debug mode always adds end.
TEST(QLMMenuEntries, NavigationByEndGameAndDebugMode) {
    struct Case { bool finished, debug; std::vector<S> targets; };
    const Case cases[] = {
        {false, false, {S::chat, S::archive, S::cancelTrip, S::credits}},
        {false, true, {S::chat, S::archive, S::cancelTrip, S::credits, S::end}},
        {true, false, {S::archive, S::credits}},
        {true, true, {S::archive, S::credits, S::cancelTrip, S::end}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(menuentries::navigationTargets(c.finished, c.debug), c.targets) << c.finished << c.debug;
}

// The fraction is multiplied by 100 and cut, not rounded, so 0.7 stored as a float, just below
// 0.7, gives 69. NaN and infinity give 0.
TEST(QLMMenuEntries, PercentagesAreTruncatedNotRounded) {
    struct Case { double fraction; int percent; };
    const Case cases[] = {
        {static_cast<float>(0.7), 69},   // as the store holds it
        {0.7, 70},
        {static_cast<float>(0.15), 15},
        {static_cast<float>(0.2), 20},
        {0.999, 99},
        {0.0, 0},
        {1.0, 100},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(menuentries::volumePercentage(c.fraction), c.percent) << c.fraction;
}

}  // namespace
