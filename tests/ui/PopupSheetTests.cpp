// The popup sheet: what it reads aloud for one and two buttons, by number
// and by swipe direction.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/FakeLocalizationProvider.hpp"
#include "ui/SheetTestSupport.hpp"
#include "ui/sheets/QLMPopupSheetController.hpp"
#include "ui/sheets/QLMSheetTexts.hpp"
#include "utilities/BKFText.hpp"

namespace {

// A popup with a fixed headline and body. The button text may hold several captions separated by
// "§".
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
    // With no popup, nothing is read. A single caption is read as "Button:" with no number. Two
    // captions are numbered 1 and 2, each line ending in a newline. In swipe mode the captions are
    // named Left and Right with no newline after them, and a third caption is not read.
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

namespace {

/// The first view under `root`, depth first, that the screen reader names
/// `name`, or that shows it as its text or picture; null when there is none.
const platform::View* find(const platform::View& root, const std::string& name) {
    const auto* text = dynamic_cast<const platform::Label*>(&root);
    const auto* picture = dynamic_cast<const platform::ImageView*>(&root);
    // Matches on the accessibility label, on a label's text or on an image view's image name. The
    // view itself is tested before its children, so the outermost match under root wins.
    if (root.accessibilityLabel() == name || (text && text->text() == name) ||
        (picture && picture->imageName() == name))
        return &root;
    for (const auto& child : root.subviews()) {
        if (const auto* found = find(*child, name)) return found;
    }
    return nullptr;
}

/// Where the view shows on the sheet (no transforms on the popup).
platform::Rect onSheet(const platform::View* view) {
    // A view that was not found gives an empty rect, so the position checks fail instead of
    // dereferencing null.
    if (!view) return {};
    // The origin is the view's top-left corner converted to the root, and the size comes from its
    // bounds; with a transform this would not match what shows.
    return {view->convertToRoot({0, 0}), view->bounds().size};
}

class PopupSheetTest : public SheetTest {
protected:
    PopupSheetTest() {
        // See what the sheet sends, whatever the game flow would make of it.
        controller->remotePlayer->setGameFlowControllerDelegate(sent);
        sheet->setDataSource(controller);
        sheet->loadViewIfNeeded();
    }
    // Every popup here has the key "PopupNote", with GreenSmall as the button look unless a case
    // names another.
    PopupData popup(const std::string& buttons, QLMButtonType type = QLMButtonType::GreenSmall) {
        PopupData data;
        data.headline = "Chat request";
        data.body = "Someone wants to talk.";
        data.buttonText = buttons;
        data.type = type;
        data.key = "PopupNote";
        return data;
    }
    std::vector<std::string> sentNames() const {
        std::vector<std::string> names;
        // Keeps only the names of the sent actions, in order, and drops the first member of each
        // entry.
        for (const auto& [at, name] : sent->seen) names.push_back(name);
        return names;
    }
    void tap(const std::shared_ptr<QLMButtonView>& button) {
        button->button->sendActions(platform::ControlEvent::TouchUpInside);
        // Runs virtual time until nothing more is due, so everything the tap scheduled is done
        // before the next check.
        time.loop().runUntilIdle();
    }

    std::shared_ptr<SheetScreens> sent = std::make_shared<SheetScreens>();
    std::shared_ptr<QLMPopupSheetController> sheet =
        std::make_shared<QLMPopupSheetController>(programServices->popup());
};

TEST_F(PopupSheetTest, OneOrTwoButtonsWithTheirCaptionsAndLook) {
    struct Case {
        std::string buttons;
        bool secondShown;
    };
    // "A§B§C" still shows just two buttons; the third caption is not shown.
    for (const auto& c : std::vector<Case>{{"Okay", false}, {"Yes§No", true}, {"A§B§C", true}}) {
        sheet->setPopupData(popup(c.buttons));
        sheet->show(false);
        EXPECT_FALSE(sheet->controls().buttons[0]->isHidden()) << c.buttons;
        EXPECT_EQ(sheet->controls().buttons[1]->isHidden(), !c.secondShown) << c.buttons;
        EXPECT_EQ(sheet->controls().buttons[0]->text(), popup(c.buttons).buttonTexts()[0]);
        EXPECT_EQ(sheet->controls().buttons[0]->type(), QLMButtonType::GreenSmall);
        // The card's background image is "answerButton", which is also how the card is found
        // further down.
        EXPECT_EQ(sheet->controls().messageBg->imageName(), "answerButton");
        EXPECT_EQ(sheet->controls().headline->text(), "Chat request");
        EXPECT_EQ(sheet->controls().label->text(), "Someone wants to talk.");
        // The card holds the headline, the body and the buttons one under
        // another, inside the screen.
        const auto& root = *sheet->view();
        const auto captions = popup(c.buttons).buttonTexts();
        const auto headline = onSheet(find(root, "Chat request"));
        const auto body = onSheet(find(root, "Someone wants to talk."));
        // Buttons show their captions upper-cased, so they are looked up by the upper-cased
        // caption.
        const auto first = onSheet(find(root, BKFText::uppercased(captions[0])));
        // With one button, the last button is the first one, and the ordering check below then
        // only compares its own top and bottom.
        const auto last = c.secondShown ? onSheet(find(root, BKFText::uppercased(captions[1]))) : first;
        EXPECT_GT(headline.height(), 0) << c.buttons;
        EXPECT_LE(headline.maxY(), body.minY()) << c.buttons;
        EXPECT_LE(body.maxY(), first.minY()) << c.buttons;
        EXPECT_LE(first.maxY(), c.secondShown ? last.minY() : last.maxY()) << c.buttons;
        const auto card = onSheet(find(root, "answerButton"));
        EXPECT_LE(card.minY(), headline.minY()) << c.buttons;
        EXPECT_GE(card.maxY(), last.maxY()) << c.buttons;
        // The card's origin lies inside the sheet's bounds, and its bottom is not below the
        // sheet's bottom.
        EXPECT_TRUE(root.bounds().contains(card.origin) && card.maxY() <= root.bounds().maxY()) << c.buttons;
        sheet->hide(false);
    }
}

TEST_F(PopupSheetTest, AToweringCardStartsBelowTheScreensTop) {
    // A separate controller with a short 375 by 568 screen.
    auto sized = std::make_shared<QLMPopupSheetController>(programServices->popup(), platform::Size{375, 568});
    sized->setDataSource(controller);
    sized->loadViewIfNeeded();
    // One body line against sixty. A top of -1 marks the short card, which should be centred
    // rather than placed at a given top.
    for (const auto& [lines, top] : std::vector<std::pair<int, double>>{{1, -1}, {60, 40}}) {
        auto data = popup("Yes§No");
        for (int i = 1; i < lines; ++i) data.body += "\nOne more line of the body.";
        sized->setPopupData(data);
        sized->show(false);
        const auto card = onSheet(find(*sized->view(), "answerButton"));
        if (top < 0) {
            // A short card sits in the middle.
            EXPECT_DOUBLE_EQ(card.minY() + card.height() / 2, 568.0 / 2);
        } else {
            // A card taller than the screen starts 40 points from the top and runs past the bottom
            // at 568.
            EXPECT_DOUBLE_EQ(card.minY(), top);
            EXPECT_GT(card.maxY(), 568);
        }
        sized->hide(false);
    }
}

TEST_F(PopupSheetTest, TheBodyIsSmallerOnShortScreens) {
    // The body font is 13 on a 568-point-high screen, and 15 on 667 and 812.
    for (const auto& [height, size] : std::vector<std::pair<double, double>>{{568, 13}, {667, 15}, {812, 15}}) {
        auto sized = std::make_shared<QLMPopupSheetController>(programServices->popup(), platform::Size{375, height});
        sized->loadViewIfNeeded();
        EXPECT_EQ(sized->controls().label->fontSize(), size) << height;
    }
}

// Tapping the second button and then the first sends just one popupDismiss. After a new show, a
// tap adds a second name.
TEST_F(PopupSheetTest, OnlyTheFirstPressOfAShowingIsSent) {
    sheet->setPopupData(popup("Yes§No"));
    sheet->show(true);
    tap(sheet->controls().buttons[1]);
    tap(sheet->controls().buttons[0]);
    EXPECT_EQ(sentNames(), std::vector<std::string>{"popupDismiss"});
    // A new showing unlocks the buttons again.
    sheet->show(false);
    tap(sheet->controls().buttons[0]);
    EXPECT_EQ(sentNames().size(), 2u);
}

// Showing with no popup data sends a PopupDismiss at once, with an empty passage key and button
// index 0.
TEST_F(PopupSheetTest, AShowWithoutAPopupAnswersAtOnce) {
    std::optional<QLMRemoteAction> answer;
    sent->onAction = [&](const QLMRemoteAction& action) { answer = action; };
    sheet->show(false);
    ASSERT_TRUE(answer);
    const auto* dismiss = answer->as<QLMRemoteAction::PopupDismiss>();
    ASSERT_NE(dismiss, nullptr);
    EXPECT_EQ(dismiss->passageKey, "");
    EXPECT_EQ(dismiss->buttonIndex, 0);
}

TEST_F(PopupSheetTest, RedLooksSoundNegativeAndTheTextIsReadOncePerShowing) {
    struct Case {
        QLMButtonType type;
        SoundEffect sound;
    };
    for (const auto& c : std::vector<Case>{{QLMButtonType::RedSmall, SoundEffect::PopupNegative},
                                           {QLMButtonType::GreenWithArrow, SoundEffect::PopupPositive},
                                           {QLMButtonType::BlackSmall, SoundEffect::PopupPositive}}) {
        // The 10 s skip keeps any sound that is still playing from mixing into the count.
        time.loop().advance(10);  // earlier sounds are over
        const auto before = played().size();
        sheet->setPopupData(popup("Okay", c.type));
        sheet->show(true);
        // Each animated show plays exactly one sound: a negative one for the red look and a
        // positive one for the green and black looks.
        ASSERT_EQ(played().size(), before + 1);
        EXPECT_EQ(played().back(), std::string(soundEffectFileName(c.sound)));
        sheet->hide(true);
    }
    // Replacing the popup while it is still shown reads the text only once. The new popup's second
    // button still shows.
    const auto readBefore = spoken().size();
    sheet->setPopupData(popup("Okay"));
    sheet->show(true);
    sheet->setPopupData(popup("Yes§No"));
    sheet->show(true);  // a popup replacing the one shown: not read again
    EXPECT_EQ(spoken().size(), readBefore + 1);
    EXPECT_EQ(sheet->controls().buttons[1]->isHidden(), false);
}

}  // namespace

namespace {

// The first window asked decides the answer: after the phone window with a bottom inset, a window
// without insets, and the call with no window, both also answer true.
TEST(PopupSheetProgramWide, TheFirstWindowDecidesTheBottomInsetOnce) {
    platform::Window phone;
    phone.setSafeAreaInsets({44, 0, 34, 0});
    EXPECT_TRUE(hasBottomSafeAreaInset(&phone));
    platform::Window flat;
    EXPECT_TRUE(hasBottomSafeAreaInset(&flat));
    EXPECT_TRUE(hasBottomSafeAreaInset());
}

}  // namespace
