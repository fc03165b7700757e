// The progress bar's fill follows its value, kept within 0 and 1.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/ProgressView.hpp"

namespace {

TEST(ProgressView, TheFillIsTheProgressOfTheTrackWidth) {
    auto bar = platform::View::make<platform::ProgressView>();
    bar->setFrame({0, 0, 200, 8});
    // On a 200-point track 0.25 fills 50; values above 1 fill the whole track, negative values and
    // NaN fill nothing.
    const std::vector<std::pair<float, double>> cases{{0.25f, 50}, {1.0f, 200}, {1.5f, 200}, {-1.0f, 0}, {NAN, 0}};
    for (const auto& [value, width] : cases) {
        bar->setProgress(value);
        // The fill frame is read only after layoutIfNeeded.
        bar->layoutIfNeeded();
        EXPECT_DOUBLE_EQ(bar->fill()->frame().width(), width) << value;
        EXPECT_GE(bar->progress(), 0.0f);
        EXPECT_LE(bar->progress(), 1.0f);
    }
}

}  // namespace
