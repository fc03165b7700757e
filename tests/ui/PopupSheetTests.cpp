// The popup sheet: what it reads aloud for one and two buttons, by number
// and by swipe direction.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/FakeLocalizationProvider.hpp"
#include "ui/sheets/QLMSheetTexts.hpp"

namespace {

PopupData popup(const std::string& buttonText) {
    PopupData data;
    data.headline = "Hello";
    data.body = "Body";
    data.buttonText = buttonText;
    return data;
}

TEST(PopupSheetVoiceOver, ButtonsAreNamedByNumberOrBySwipeDirection) {
    ScopedFakeLocalization localization;
    localization->tables["EN"] = {{"button", "Button"}, {"swipeLeft", "Left"}, {"swipeRight", "Right"}};
    struct Case {
        std::optional<PopupData> popup;
        bool swipe;
        std::string spoken;
    };
    const std::vector<Case> cases{
        {std::nullopt, false, ""},
        {popup("OK"), false, "Hello\nBody\nButton:OK\n"},
        {popup("Yes§No"), false, "Hello\nBody\nButton 1:Yes\nButton 2:No\n"},
        {popup("OK"), true, "Hello\nBody\nLeft:OK"},
        {popup("Yes§No§Maybe"), true, "Hello\nBody\nLeft:YesRight:No"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sheettexts::popupVoiceOverText(c.popup, c.swipe), c.spoken);
    }
}

}  // namespace
