// The end sheet: the epilogue's layout from "PopupEpilogue", the result
// texts from the ending passage, and its shake and eye sequences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/SheetTestSupport.hpp"
#include "utilities/BKFText.hpp"
#include "ui/sheets/QLMEndSheetController.hpp"
#include "ui/sheets/QLMSheetTexts.hpp"

namespace {

using sheettexts::EpilogueLabel;
using Element = TWNPassage::OutputElement;

// Turns each label into its text, or into "<hidden>" when it is not shown, so a single vector
// comparison covers both the text and the visibility.
std::vector<std::string> shownTexts(const std::vector<EpilogueLabel>& labels) {
    std::vector<std::string> texts;
    for (const auto& label : labels) texts.push_back(label.shown ? label.text : "<hidden>");
    return texts;
}

TEST(EndSheetEpilogue, SegmentsAlternateBetweenParagraphsAndHeadlines) {
    struct Case {
        std::string body;
        std::vector<std::string> bodies;
        std::vector<std::string> headlines;
    };
    const std::string h = "<hidden>";
    // A "%" ends a segment, and segments alternate between body, headline, body and so on. Only
    // the first body is upper-cased, and its line break becomes a blank line. A headline shows
    // only its first line. In the third case, segments a to k fill the six bodies and five
    // headlines, so the last two segments are dropped. An empty text still shows one empty body.
    const std::vector<Case> cases{
        {"first line\nsecond", {"FIRST LINE\n\nsecond", h, h, h, h, h}, {h, h, h, h, h}},
        {"intro%Head\nnot shown%two\nlines", {"INTRO", "two\n\nlines", h, h, h, h}, {"HEAD", h, h, h, h}},
        {"a%b%c%d%e%f%g%h%i%j%k%ignored%also ignored", {"A", "c", "e", "g", "i", "k"}, {"B", "D", "F", "H", "J"}},
        {"", {"", h, h, h, h, h}, {h, h, h, h, h}},
    };
    for (const auto& c : cases) {
        // 6 and 5 are the numbers of body labels and headline labels to fill.
        const auto layout = sheettexts::epilogueLayout(c.body, 6, 5);
        EXPECT_EQ(shownTexts(layout.bodies), c.bodies) << c.body;
        EXPECT_EQ(shownTexts(layout.headlines), c.headlines) << c.body;
    }
}

TEST(EndSheetResult, TextMessagesFillTheSixLabelsInOrder) {
    // The delay takes no label, so the third element's text lands in label 1.
    const std::vector<Element> messages{
        Element::text("You made it§almost"),
        Element::delaySeconds(2),
        Element::text("the body stays as written"),
        Element::text("sub"),
    };
    const auto texts = sheettexts::endResultTexts(messages);
    // The "§" in the first text becomes a blank line, and the whole text is upper-cased.
    EXPECT_EQ(texts[0], "YOU MADE IT\n\nALMOST");
    EXPECT_EQ(texts[1], "the body stays as written");
    // The third text label is upper-cased, like the first; only the body, label 1, keeps its case.
    EXPECT_EQ(texts[2], "SUB");
    EXPECT_FALSE(texts[3]);  // labels past the last text keep their text
    EXPECT_FALSE(texts[5]);

    const auto none = sheettexts::endResultTexts({Element::text("only a headline")});
    EXPECT_EQ(none[1], "");  // no second text: the body is emptied

    std::vector<Element> many;
    // Eight texts for six labels: the sixth label gets "t5" upper-cased, and the last two texts
    // are not used.
    for (int i = 0; i < 8; ++i) many.push_back(Element::text("t" + std::to_string(i)));
    EXPECT_EQ(sheettexts::endResultTexts(many)[5], "T5");
}

TEST(EndSheetSequences, ShakeSettlesAndTheEyeBlinksThreeTimes) {
    // The shake is 64 offsets that start at -7 and settle at 0.
    const auto& shake = sheettexts::endShakeOffsets();
    ASSERT_EQ(shake.size(), 64u);
    EXPECT_EQ(shake.front(), -7);
    EXPECT_EQ(shake.back(), 0);

    const auto& eye = sheettexts::endEyeFrames();
    ASSERT_EQ(eye.size(), 188u);
    // Counts runs of consecutive zero frames in the eye sequence. A run is recorded only when a
    // nonzero frame ends it, and the check that the last frame is 4 makes sure the final run is
    // counted too.
    std::vector<int> closings;
    int run = 0;
    for (int frame : eye) {
        if (frame == 0) {
            ++run;
        } else if (run > 0) {
            closings.push_back(run);
            run = 0;
        }
    }
    // Three closings in order: 8 frames, then 14, then 8.
    EXPECT_EQ(closings, (std::vector<int>{8, 14, 8}));
    EXPECT_EQ(eye.front(), 4);
    EXPECT_EQ(eye.back(), 4);
}

}  // namespace

namespace {

// The fixture sets the stored UI state to the end and moves the story to the "EndBooked" passage.
// Both happen before the sheet gets the controller as its data source and loads its view.
class EndSheetTest : public SheetTest {
protected:
    EndSheetTest() {
        persistence().setUiState(QLMUIState::end);
        // The story at its booked ending: the game is over.
        const auto ending = TWNPrebuiltStory::passageForKeyInAnyStory("EndBooked", 0);
        controller->setStory(TWNPrebuiltStory::story().start().switchToPassage(ending->key));
        sheet->setDataSource(controller);
        sheet->setDelegate(owner);
        sheet->loadViewIfNeeded();
    }
    ~EndSheetTest() override { sheet->hide(false); }

    // Returns the tag of the one section that is not hidden, or 0 when none is shown. As soon as a
    // second shown section is met the result becomes -1 and stays there; for example, shown tags 1
    // then 2 give 1, then -1.
    int visibleSection() const {
        int shown = 0;
        for (const auto& section : sheet->controls().stackView->subviews())
            if (!section->isHidden()) shown = shown ? -1 : section->tag();
        return shown;
    }
    // A press is an up-inside event followed by 0.2 s of virtual time, so the reaction to the
    // press has run before the test checks it.
    void press(const std::shared_ptr<QLMInterfaceButtonView>& button) {
        button->button->sendActions(platform::ControlEvent::TouchUpInside);
        time.loop().advance(0.2);
    }

    std::shared_ptr<SheetOwner> owner = std::make_shared<SheetOwner>();
    std::shared_ptr<QLMEndSheetController> sheet = std::make_shared<QLMEndSheetController>(programServices->end());
};

TEST_F(EndSheetTest, TheStoredStateChoosesTheSection) {
    controller->setEndScreen(true);
    struct Case {
        std::int64_t state;
        int section;
        std::string caption;  // of the section's first button
    };
    // Stored states 0 and 1 both show section 1, and state 2 shows section 2. The first button of
    // a section is index 2 in section 1 and index 1 in section 2.
    for (const auto& c : std::vector<Case>{{0, 1, "CONTINUE"}, {1, 1, "CONTINUE"}, {2, 2, "BACKTOEPILOGUE"}}) {
        persistence().setEndscreenState(c.state);
        sheet->show(false);
        EXPECT_EQ(visibleSection(), c.section) << c.state;
        const auto button = sheet->controls().buttons[c.section == 1 ? 2 : 1];
        EXPECT_EQ(button->text().empty(), false) << c.state;
        // Sharing is unavailable here: its picture and button stay hidden.
        EXPECT_TRUE(sheet->controls().twitterImage->isHidden()) << c.state;
        EXPECT_TRUE(sheet->controls().buttons[0]->isHidden()) << c.state;
        // Virtual time moves on 6 s between cases, so whatever the show started has run out before
        // the next case.
        time.loop().advance(6);
    }
    // The epilogue comes from "PopupEpilogue": a title and headed paragraphs.
    persistence().setEndscreenState(1);
    sheet->show(false);
    EXPECT_EQ(sheet->controls().epilogueEpilogue->text(), "EPILOGUE");
    EXPECT_FALSE(sheet->controls().epilogueBodies[0]->text().empty());
    EXPECT_FALSE(sheet->controls().epilogueHeadlines[0]->isHidden());
}

TEST_F(EndSheetTest, TheFirstAppearanceShakesActivatesAndFadesInToTheEndMusic) {
    persistence().setEndscreenState(0);
    sheet->show(true);
    // An animated first appearance starts one keyframe animation on the view and sends
    // activateEndScreen at once. The content starts fully transparent.
    EXPECT_EQ(sheet->view()->keyframeAnimations().size(), 1u);
    EXPECT_EQ(owner->commands, std::vector<std::string>{"activateEndScreen"});
    EXPECT_EQ(sheet->controls().stackView->presentation().alpha, 0);
    EXPECT_FALSE(sheet->controls().eye->isAnimating());
    time.loop().advance(1.5);
    // The eye starts once 1.5 s have passed, running all 188 frames of the eye sequence.
    EXPECT_TRUE(sheet->controls().eye->isAnimating());
    EXPECT_EQ(sheet->controls().eye->animationImages().size(), 188u);
    EXPECT_EQ(persistence().endscreenState(), 0);  // not before the fade has ended
    EXPECT_NE(moodPlaying(), "MoodEnd");
    time.loop().advance(4.0);
    EXPECT_EQ(persistence().endscreenState(), 1);
    EXPECT_EQ(moodPlaying(), "MoodEnd");
    // The played-games count is set to one past the current game's identifier. The second show
    // must leave it there, so that a game is not counted twice.
    EXPECT_EQ(persistence().playedGames(), persistence().currentGameIdentifier() + 1);
    sheet->show(false);
    EXPECT_EQ(persistence().playedGames(), persistence().currentGameIdentifier() + 1);
}

// Hiding the sheet 1 s into its first appearance, before the eye would start at 1.5 s, keeps the
// eye still.
TEST_F(EndSheetTest, HiddenBeforeItsEyeOpensTheEyeStaysShut) {
    persistence().setEndscreenState(0);
    sheet->show(true);
    time.loop().advance(1.0);
    sheet->hide(false);
    time.loop().advance(1.0);
    EXPECT_FALSE(sheet->controls().eye->isAnimating());
    controller->setEndScreen(true);  // as the main screen does on activateEndScreen
    sheet->show(false);
    EXPECT_TRUE(sheet->controls().eye->isAnimating());
}

// Continue stores state 2 and shows section 2 with the wheels running. Back stores state 1 and
// shows section 1. Neither sends a command to the owner.
TEST_F(EndSheetTest, ContinueAndBackSwitchSectionsWithoutTheMainScreen) {
    controller->setEndScreen(true);
    persistence().setEndscreenState(1);
    sheet->show(false);
    press(sheet->controls().buttons[2]);  // "Continue"
    EXPECT_EQ(persistence().endscreenState(), 2);
    EXPECT_EQ(visibleSection(), 2);
    EXPECT_TRUE(sheet->wheelsAreRunning());
    press(sheet->controls().buttons[1]);  // "BackToEpilogue"
    EXPECT_EQ(persistence().endscreenState(), 1);
    EXPECT_EQ(visibleSection(), 1);
    EXPECT_TRUE(owner->commands.empty());
    press(sheet->controls().buttons[0]);  // the sharing button passes its command on
    EXPECT_EQ(owner->commands, std::vector<std::string>{"sendTweet"});
}

// With the menu open, showing the sheet only brings up the stored section: there is no shake, no
// command, no eye and no wheels.
TEST_F(EndSheetTest, WithTheMenuOpenNothingMoves) {
    persistence().setMenuActive(true);
    persistence().setEndscreenState(2);
    sheet->show(false);
    time.loop().advance(2);
    EXPECT_EQ(visibleSection(), 2);
    EXPECT_TRUE(sheet->view()->keyframeAnimations().empty());
    EXPECT_TRUE(owner->commands.empty());
    EXPECT_FALSE(sheet->controls().eye->isAnimating());
    EXPECT_FALSE(sheet->wheelsAreRunning());
    // The result texts come from the ending passage's messages: its first
    // text, upper-cased, heads the page, the second is its body.
    std::vector<std::string> texts;
    // Only text elements are collected, so delays and other elements do not shift which text
    // counts as first or second.
    for (const auto& message : sheet->dataSource()->messages())
        if (const auto* text = std::get_if<Element::Text>(&message.value())) texts.push_back(text->text);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(sheet->controls().headline->text(), BKFText::uppercased(texts[0]));
    EXPECT_EQ(sheet->controls().body->text(), texts[1]);
    // The menu flag lives in persistence, so it is cleared again here.
    persistence().setMenuActive(false);
}

}  // namespace
