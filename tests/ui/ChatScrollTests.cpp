// The chat's scrolling: it goes to the end at the display's moments, follows
// the end while rows grow there, and otherwise stays where the player put
// it with the finger, the wheel or the keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ui/ChatSheetTestSupport.hpp"

namespace {

class ChatScrollTest : public ChatSheetTest {
protected:
    /// A passage with one message far taller than the screen, shown.
    void showLongPassage() {
        std::string text;
        for (int i = 0; i < 60; ++i) text += "Sentence number " + std::to_string(i) + " of a long message. ";
        startAt("Long", text);
        sheet->activateDeferred(true);
        settle(30);
        frames(1);
    }
    /// Frames of the window for a while: the loop's work and a layout pass each.
    void frames(double seconds) {
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            settle(1.0 / 60);
            window->layoutIfNeeded();
        }
    }
    double offset() const { return sheet->controls().scrollView->contentOffset().y; }
    double end() const { return sheet->controls().scrollView->maximumOffset().y; }
};

TEST_F(ChatScrollTest, ThePlayersPlaceHoldsUntilTheChatScrollsToItsEnd) {
    showLongPassage();
    ASSERT_GT(end(), 300) << "the passage must not fit the screen";
    EXPECT_EQ(offset(), end()) << "the display scrolled to the end";

    window->drag({180, 300}, {180, 600});
    EXPECT_EQ(offset(), end() - 300);
    frames(1);
    EXPECT_EQ(offset(), end() - 300) << "no snapping back to the end";

    window->scrollWheel({180, 400}, 0, 2);
    frames(1);
    EXPECT_EQ(offset(), end() - 380);

    // Rows growing at the end leave the player's place alone.
    const double place = offset();
    message(5)->showText(false, std::string("One more at the end"), {});
    frames(1);
    EXPECT_GT(end(), place + 380);
    EXPECT_EQ(offset(), place);

    // The display's moment scrolls to the end, and the end stays in view
    // while the rows there grow.
    sheet->scrollToBottom();
    frames(1);
    EXPECT_EQ(offset(), end());
    message(6)->showText(true, std::string("And another one"), {});
    frames(1);
    EXPECT_EQ(offset(), end());

    // The keys, with the pointer over the chat.
    const platform::Point pointer{180, 400};
    window->scrollKey(platform::Window::ScrollKey::Home, pointer);
    frames(0.5);
    EXPECT_EQ(offset(), 0);
    window->scrollKey(platform::Window::ScrollKey::PageDown, pointer);
    frames(0.5);
    EXPECT_EQ(offset(), sheet->controls().scrollView->bounds().height() - platform::ScrollView::kPageOverlap);
    window->scrollKey(platform::Window::ScrollKey::End, std::nullopt);
    frames(0.5);
    EXPECT_EQ(offset(), end());
}

// After a display step the chat glides to its end: 0.32 s later an animated
// scroll to the content's height less the view's, not a jump.
TEST_F(ChatScrollTest, AfterAStepTheChatGlidesToItsEnd) {
    showLongPassage();
    const auto& scroll = *sheet->controls().scrollView;
    window->scrollKey(platform::Window::ScrollKey::Home, platform::Point{180, 400});
    frames(0.5);
    ASSERT_EQ(offset(), 0);

    sheet->scrollToBottom();
    frames(0.3);
    EXPECT_EQ(offset(), 0) << "not before 0.32 s";
    frames(0.1);
    const double target = std::max(0.0, scroll.contentSize().height - scroll.bounds().height());
    EXPECT_EQ(offset(), target);
    ASSERT_TRUE(scroll.hasAnimations()) << "the offset jumped to the end";
    const double shown = scroll.presentation().boundsOrigin.y;
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, target);
    frames(0.5);
    EXPECT_FALSE(scroll.hasAnimations());
    EXPECT_EQ(scroll.presentation().boundsOrigin.y, target);
}

TEST_F(ChatScrollTest, AWheelBurstEndsWithinTheContentAndTheNextPassageStillScrolls) {
    showLongPassage();
    for (int i = 0; i < 1000; ++i) window->scrollWheel({180, 400}, 0, i % 2 ? 0.7 : 1);
    EXPECT_EQ(offset(), 0);
    frames(1);
    EXPECT_EQ(offset(), 0);
    for (int i = 0; i < 1000; ++i) window->scrollWheel({180, 400}, 0, -1);
    frames(1);
    EXPECT_EQ(offset(), end());
    EXPECT_FALSE(sheet->controls().scrollView->hasAnimations());

    // An answer: the next, short passage fits, and the place goes with the content.
    tap(answerButton(0));
    settle(0.3);
    settle(30);
    frames(1);
    EXPECT_EQ(controller->currentPassageKey(), "Next\u00a7\u00a7\u00a71");
    EXPECT_LE(offset(), end());
}

}  // namespace
