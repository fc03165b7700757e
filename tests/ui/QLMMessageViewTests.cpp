/*
 * Tests a chat bubble that moves among hidden, typing, text and image states by switching the
 * priorities of its line, body and arrow constraints in timed stages, running the caller's
 * completion and playing the appear sound at the end of a reveal. The fixture puts the bubble into
 * a 375-point-wide host at 335 by 80 and lays it out once. The tests then drive the fixture's time
 * loop and read the bubble's state, outlets, constraint priorities, natural height and the sound
 * counter. A call into the state the bubble is already in completes at once, and the bubble keeps
 * working when images or its layout are absent.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Console.hpp"
#include "platform/ui/TextMeasurer.hpp"
#include "ui/UiFixture.hpp"
#include "ui/chat/QLMMessageView.hpp"

namespace {

using State = QLMMessageView::ViewState;

// Each test gets a fresh host and bubble, and the bubble is laid out before the test body runs.
class MessageViewTest : public UiFixture {
protected:
    MessageViewTest() {
        host->addSubview(bubble);
        bubble->setFrame({0, 0, 335, 80});
        host->layoutIfNeeded();
    }
    // Priorities in a fixed order (line, body, arrow), so they can be compared whole against
    // kEngaged or kReleased.
    std::vector<float> priorities() const {
        return {bubble->lineConstraint->priority(), bubble->bodyConstraint->priority(),
                bubble->arrowConstraint->priority()};
    }
    std::shared_ptr<platform::View> host = platform::View::make(platform::Rect{0, 0, 375, 812});
    std::shared_ptr<QLMMessageView> bubble = QLMMessageView::fromLayout(programServices->sound);
    int completions = 0;
    // Captures the fixture, which outlives every bubble call in a test; each completion bumps the
    // counter the tests compare against.
    std::function<void()> count = [this] { ++completions; };
};

// 888 while a staged animation holds the bubble, and 1 once all three constraints are let go.
const std::vector<float> kEngaged{888, 888, 888};
const std::vector<float> kReleased{1, 1, 1};

TEST_F(MessageViewTest, StartsHiddenWithAnAnimatedTransparentLine) {
    EXPECT_EQ(bubble->viewState, State::hidden);
    EXPECT_EQ(bubble->line->alpha(), 0);
    EXPECT_TRUE(bubble->line->isAnimating());
    EXPECT_EQ(bubble->line->animationImages().size(), 3u);
    EXPECT_EQ(bubble->line->animationImages().front().name, "writing1");
    EXPECT_EQ(bubble->group.lock(), bubble);
    for (const auto& outlet : std::vector<std::shared_ptr<platform::View>>{
             bubble->view, bubble->label, bubble->image, bubble->imageGroup, bubble->arrow, bubble->bg, bubble->line}) {
        EXPECT_NE(outlet, nullptr);
    }
}

// Two stages: the line constraint drops at once and the body constraint only at 0.3 s, followed
// 0.2 s later by the sound and the completion.
TEST_F(MessageViewTest, TypingThenTextRevealsInStagesAndEndsWithTheSound) {
    bubble->showTyping(true, count);
    EXPECT_EQ(bubble->viewState, State::typing);
    EXPECT_EQ(priorities(), kEngaged);
    EXPECT_EQ(bubble->alpha(), 1);  // the model at once
    // The rendered alpha still starts near zero, because the fade has only just been scheduled.
    EXPECT_LT(bubble->presentation().alpha, 0.01);
    time.loop().advance(0.2);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(bubble->isTyping);
    EXPECT_EQ(bubble->frame().height(), 80);  // the host's frame; the natural height is the typing bubble's
    EXPECT_EQ(bubble->intrinsicContentSize().height, 36);

    // Text arrives after typing has finished, so the bubble goes from typing to text.
    bubble->showText(true, std::string("Are you there?"), count);
    EXPECT_EQ(bubble->viewState, State::text);
    // The stored and shown text both gain a trailing space.
    EXPECT_EQ(bubble->labelText, "Are you there? ");
    EXPECT_EQ(bubble->label->text(), "Are you there? ");
    EXPECT_EQ(bubble->lineConstraint->priority(), 1);
    EXPECT_EQ(bubble->bodyConstraint->priority(), 888);  // the second stage waits for the first
    EXPECT_FALSE(bubble->line->isAnimating());
    EXPECT_EQ(bubble->line->imageName(), "line");
    // 0.299 s is still inside the first stage; the extra 0.001 s below crosses 0.3 s, the point
    // where the body constraint is let go.
    time.loop().advance(0.299);
    EXPECT_EQ(bubble->bodyConstraint->priority(), 888);
    time.loop().advance(0.001);
    EXPECT_EQ(priorities(), kReleased);
    EXPECT_EQ(played(SoundEffect::ChatMessageAppears), 0);
    time.loop().advance(0.2);
    EXPECT_EQ(played(SoundEffect::ChatMessageAppears), 1);
    EXPECT_EQ(completions, 2);
    EXPECT_GT(bubble->intrinsicContentSize().height, 36);
}

// Calls that need no animation run their completion before returning, so the counter can be
// checked straight after each one.
TEST_F(MessageViewTest, SameStateRunsAtOnceAndTypingNeverCoversText) {
    bubble->showText(false, std::string("one"), count);
    EXPECT_EQ(completions, 1);
    bubble->showText(true, std::string("two"), count);  // already text: no animation
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(bubble->label->text(), "two ");
    bubble->showText(true, std::nullopt, count);  // keeps the stored text
    EXPECT_EQ(bubble->label->text(), "two ");
    // Typing over text changes nothing and still completes, bringing the count to 4 and playing no
    // sound.
    bubble->showTyping(true, count);
    EXPECT_EQ(completions, 4);
    EXPECT_EQ(bubble->viewState, State::text);
    time.loop().advance(1);
    EXPECT_EQ(played(SoundEffect::ChatMessageAppears), 0);

    bubble->hide(false, count);
    EXPECT_TRUE(bubble->isHidden());
    bubble->hide(true, count);  // already hidden
    EXPECT_EQ(completions, 6);
    // Hiding fades the label to alpha 0 rather than hiding it.
    EXPECT_EQ(bubble->label->alpha(), 0);
    EXPECT_FALSE(bubble->label->isHidden());
}

TEST_F(MessageViewTest, TextHeightFollowsTheTextTheWidthAndTheFont) {
    // The text wraps at the bubble's width less 74 points; the default
    // measurer gives a 17-point character 8.5 points and a line 20.4.
    const double line = platform::FixedAdvanceTextMeasurer::lineHeight(bubble->label->textStyle());
    // 38 points of the natural height are not text, so the rest divided by one line's height is
    // the number of wrapped lines; "Hi" gives 38 + 20.4.
    const auto lines = [&] { return (bubble->intrinsicContentSize().height - 38) / line; };
    const std::string eightWords = "word word word word word word word word";
    bubble->showText(false, std::string("Hi"), nullptr);
    EXPECT_DOUBLE_EQ(lines(), 1);
    // 335 − 74 = 261 points, and 261 / 8.5 leaves 30 whole characters, so these 39 characters wrap
    // onto two lines.
    bubble->showText(false, eightWords, nullptr);
    EXPECT_DOUBLE_EQ(lines(), 2);  // 30 characters a line
    // 200 − 74 = 126 points; 126 / 8.5 gives 14 characters, enough for "word word word", so eight
    // words take three lines.
    bubble->setFrame({0, 0, 200, 80});
    EXPECT_DOUBLE_EQ(lines(), 3);  // 14 characters a line
    // At 34 points a character takes 17 points and a line twice the height; 126 / 17 fits 7
    // characters, so each word gets a line of its own.
    bubble->label->setFontSize(34);
    EXPECT_DOUBLE_EQ((bubble->intrinsicContentSize().height - 38) / (2 * line), 8);  // 7 characters a line
    bubble->label->setFontSize(17);
    bubble->showText(false, std::string("Hi"), nullptr);
    EXPECT_DOUBLE_EQ(lines(), 1);
}

// Text requested 0.1 s into the typing reveal replaces it; both completions run and the bubble
// ends released in the text state.
TEST_F(MessageViewTest, TextDuringTheTypingFadeStaysText) {
    bubble->showTyping(true, count);
    time.loop().advance(0.1);
    bubble->showText(true, std::string("hi"), count);
    time.loop().advance(1);
    EXPECT_EQ(bubble->viewState, State::text);
    EXPECT_FALSE(bubble->isTyping);
    EXPECT_EQ(priorities(), kReleased);
    EXPECT_EQ(bubble->label->text(), "hi ");
    EXPECT_EQ(completions, 2);
}

// An image requested 0.1 s into a hide cancels the hide's hiding, yet the hide's completion is
// still called.
TEST_F(MessageViewTest, ImageDuringTheHideFadeKeepsTheBubbleVisible) {
    bubble->showText(false, std::string("hi"), nullptr);
    bubble->hide(true, count);
    EXPECT_TRUE(bubble->isHiding);
    time.loop().advance(0.1);
    bubble->showImage(true, "Photo1", nullptr);
    time.loop().advance(1);
    EXPECT_EQ(completions, 1);  // the hide's completion still runs
    EXPECT_FALSE(bubble->isHiding);
    EXPECT_FALSE(bubble->isHidden());
    EXPECT_EQ(bubble->alpha(), 1);
    EXPECT_EQ(bubble->viewState, State::image);
    EXPECT_EQ(bubble->imageName, "Photo1");
    EXPECT_EQ(bubble->image->imageName(), "Photo1");
    EXPECT_TRUE(bubble->label->isHidden());
    EXPECT_FALSE(bubble->imageGroup->isHidden());
    EXPECT_EQ(played(SoundEffect::ChatMessageAppears), 1);

    bubble->showImage(true, "Photo2", count);  // same state: stages of 0 s, no sound
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(played(SoundEffect::ChatMessageAppears), 1);
}

TEST_F(MessageViewTest, MissingImagesShowNothingInsteadOfFailing) {
    // The image lookup reports these names as missing, so the bubble is built without its writing
    // frames or its line image.
    images->missing = {"writing1", "writing2", "writing3", "line", "Gone"};  // the services' lookup
    platform::ConsoleCapture console;
    auto fragile = QLMMessageView::fromLayout(programServices->sound);
    fragile->setFrame({0, 0, 300, 60});
    EXPECT_FALSE(fragile->ps1);
    EXPECT_TRUE(fragile->line->animationImages().empty());
    fragile->showImage(false, "Gone", count);
    fragile->showText(false, std::string("still here"), count);
    EXPECT_EQ(completions, 2);
    // The first missing frame's name is written to the console.
    EXPECT_TRUE(console.contains("writing1"));

    // Built from a frame alone, the bubble has no layout, yet every call still completes and
    // stored text stays empty.
    auto framed = QLMMessageView::withFrame({0, 0, 300, 60}, programServices->sound);  // no layout: nothing to show, nothing breaks
    framed->showTyping(true, count);
    framed->showText(true, std::string("x"), count);
    framed->showImage(true, "y", count);
    framed->hide(true, count);
    time.loop().advance(1);
    EXPECT_EQ(completions, 6);
    EXPECT_EQ(framed->labelText, "");
}

}  // namespace
