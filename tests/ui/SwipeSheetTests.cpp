// The swipe sheet: captions for answers 1 to 3 and the arrows lit by the
// number of answers offered.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "support/FakeLocalizationProvider.hpp"
#include "ui/sheets/QLMSheetTexts.hpp"

namespace {

TEST(SwipeSheetTexts, CaptionsNameAllThreeAnswersInCapitals) {
    ScopedFakeLocalization localization;
    localization->tables["EN"] = {{"Answer", "Answer"}, {"swipeLeft", "swipe left"}, {"swipeRight", "swipe right"}};
    const auto captions = sheettexts::swipeCaptions();
    EXPECT_EQ(captions[0], "ANSWER 1\nSWIPE LEFT");
    EXPECT_EQ(captions[1], "ANSWER 2\nSWIPE RIGHT");
    EXPECT_EQ(captions[2], "ANSWER 3\nSWIPEDOWN");  // a missing translation shows its key
}

TEST(SwipeSheetTexts, ArrowsAreActiveForTheAnswersOffered) {
    const std::string off = "swipeIconInactive";
    const std::vector<std::pair<std::int64_t, std::array<std::string, 3>>> cases{
        {0, {off, off, off}},
        {2, {"swipeIconLeft", "swipeIconRight", off}},
        {3, {"swipeIconLeft", "swipeIconRight", "swipeIconDown"}},
        {-1, {off, off, off}},
    };
    for (const auto& [answers, images] : cases) EXPECT_EQ(sheettexts::swipeArrowImages(answers), images) << answers;
}

}  // namespace
