/*
 * Tests the two button views against a table of looks: each look's background, visible parts,
 * decoration and small-width constraint priorities, circle image and spoken label. Further tests
 * cover the connected layout, capitalised captions, tap feedback timed on the fixture's virtual
 * loop, touch routing through the caption, and logging of an error code thrown from a control
 * action. Views come from fromLayout, and timed restores run only when a test advances
 * time.loop(), so every timing check is exact. UiFixture supplies programServices, time and
 * played().
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/ConnectivityManagerErrorCode.hpp"
#include "game/QLMRemoteAction.hpp"
#include "platform/Console.hpp"
#include "platform/ui/Window.hpp"
#include "ui/UiFixture.hpp"
#include "ui/controls/QLMButtonView.hpp"
#include "ui/controls/QLMInterfaceButtonView.hpp"

namespace {

using T = QLMButtonType;

// One row of expectations per button type; each bool says whether that part is visible.
struct Look {
    T type;
    const char* background;
    bool arrow, label, leftDeco, rightDeco, blackBG;
    const char* circle;  // "" for none
    bool small;
    const char* accessibility;  // "" for the caption
};

// The thirteen looks, written out.
const std::vector<Look> kLooks = {
    {T::GreenWithArrow, "answerButton", true, true, true, true, true, "", false, ""},
    {T::RedWithArrow, "interfaceButton", true, true, true, true, true, "", false, ""},
    {T::BlackWithArrow, "frame", true, true, true, true, false, "", false, ""},
    {T::GreenWithoutArrow, "answerButton", false, true, true, true, true, "", false, ""},
    {T::RedWithoutArrow, "interfaceButton", false, true, true, true, true, "", false, ""},
    {T::BlackWithoutArrow, "frame", false, true, true, true, false, "", false, ""},
    {T::GreenSmall, "answerButton", false, true, true, true, true, "", true, ""},
    {T::RedSmall, "interfaceButton", false, true, true, true, true, "", true, ""},
    {T::BlackSmall, "frame", false, true, true, true, false, "", true, ""},
    {T::RedArrowPointingLeft, "interfaceButton", false, false, true, false, true, "codeCircleArrowLeftRed", false, "Next code element"},
    {T::RedArrowPointingRight, "interfaceButton", false, false, false, true, true, "codeCircleArrowRightRed", false, "Previous code element"},
    {T::GreenArrowPointingLeft, "answerButton", false, false, true, false, true, "codeCircleArrowLeftGreen", false, "Next code element"},
    {T::GreenArrowPointingRight, "answerButton", false, false, false, true, true, "codeCircleArrowRightGreen", false, "Previous code element"},
};

using ButtonViewTest = UiFixture;

TEST_F(ButtonViewTest, EveryLookAppliedToTheView) {
    auto view = QLMButtonView::fromLayout();
    view->setText("Run away");
    for (const auto& look : kLooks) {
        const std::string name = rawString(look.type);
        view->setType(T::GreenWithArrow);  // from another look each time
        view->setType(look.type);
        EXPECT_EQ(view->button->currentBackgroundImage()->name, look.background) << name;
        EXPECT_EQ(!view->arrow->isHidden(), look.arrow) << name;
        EXPECT_EQ(!view->label->isHidden(), look.label) << name;
        EXPECT_EQ(!view->leftDeco->isHidden(), look.leftDeco) << name;
        // A visible decoration drops its constraint to priority 1 and a hidden one raises it to
        // 999. For example, RedArrowPointingRight hides leftDeco, so leftDecoConstraint must read
        // 999.
        EXPECT_EQ(view->leftDecoConstraint->priority(), look.leftDeco ? 1.0f : 999.0f) << name;
        EXPECT_EQ(!view->rightDeco->isHidden(), look.rightDeco) << name;
        EXPECT_EQ(view->rightDecoConstraint->priority(), look.rightDeco ? 1.0f : 999.0f) << name;
        EXPECT_EQ(!view->blackBG->isHidden(), look.blackBG) << name;
        // arrowUpon shows exactly when the row names a circle image, and that image's name is
        // compared only then.
        EXPECT_EQ(!view->arrowUpon->isHidden(), std::string(look.circle) != "") << name;
        if (std::string(look.circle) != "") {
            EXPECT_EQ(view->arrowUpon->imageName(), look.circle) << name;
        }
        // Small looks lift buttonSmallConstraint to 888, so it beats the width the decorations
        // allow; the others leave it at 1.
        EXPECT_EQ(view->buttonSmallConstraint->priority(), look.small ? 888.0f : 1.0f) << name;
        // Caption looks are read as the capitalised text "RUN AWAY"; the four arrow looks are read
        // as their fixed phrase instead.
        const std::string reads = std::string(look.accessibility) == "" ? "RUN AWAY" : look.accessibility;
        EXPECT_EQ(view->button->accessibilityLabel(), reads) << name;
        // The label is never an accessibility element itself, so the caption is read once, through
        // the button.
        EXPECT_FALSE(view->label->isAccessibilityElement()) << name;
    }
}

TEST_F(ButtonViewTest, LayoutConnectsEveryOutletAndPlacesTheButtonByItsLook) {
    auto view = QLMButtonView::fromLayout();
    for (const auto& outlet : std::vector<std::shared_ptr<platform::View>>{
             view->view, view->button, view->arrow, view->bg, view->label, view->leftDeco, view->rightDeco,
             view->arrowUpon, view->blackBG}) {
        EXPECT_NE(outlet, nullptr);
    }
    EXPECT_NE(view->buttonSmallConstraint, nullptr);
    auto h = view->constraintWithIdentifier("QLMButtonViewH");
    auto v = view->constraintWithIdentifier("QLMButtonViewV");
    // Both identified constraints must exist before the first-item check dereferences h.
    ASSERT_TRUE(h && v);
    EXPECT_EQ(h->firstItem(), view->view);
    EXPECT_FALSE(view->button->adjustsImageWhenHighlighted());

    view->setFrame({0, 0, 335, 56});
    view->layoutIfNeeded();
    EXPECT_EQ(view->view->frame(), (platform::Rect{0, 0, 335, 56}));
    // At width 335 the button spans 16 to 319, which leaves 16 points on each side for the
    // decorations.
    EXPECT_EQ(view->button->frame(), (platform::Rect{16, 0, 303, 56}));  // between the decorations
    view->setType(T::RedSmall);
    view->layoutIfNeeded();
    // RedSmall gives 195 points starting at 70, since (335 − 195) / 2 = 70 on each side.
    EXPECT_EQ(view->button->frame(), (platform::Rect{70, 0, 195, 56}));  // narrower, centred
    view->setType(T::RedArrowPointingRight);  // the left decoration gives way
    view->layoutIfNeeded();
    // With leftDeco hidden, its constraint at 999 pulls the button to the view's left edge.
    EXPECT_EQ(view->button->frame().minX(), 0);

    // withFrame skips the layout, so every outlet stays null. setType and setText must still work,
    // and text() still returns what was set.
    auto bare = QLMButtonView::withFrame({0, 0, 100, 40});
    EXPECT_EQ(bare->button, nullptr);
    bare->setType(T::RedSmall);  // nothing to apply, nothing breaks
    bare->setText("x");
    EXPECT_EQ(bare->text(), "x");
}

TEST_F(ButtonViewTest, CaptionIsShownInCapitalsAndSurvivesArrowLooks) {
    auto view = QLMButtonView::fromLayout();
    view->setText("Ab in die Straße");
    EXPECT_EQ(view->text(), "Ab in die Straße");
    // Uppercasing maps "ß" to "SS", so the shown caption may be longer than the text; text() keeps
    // the original.
    EXPECT_EQ(view->label->text(), "AB IN DIE STRASSE");
    view->setType(T::GreenArrowPointingLeft);
    EXPECT_TRUE(view->label->isHidden());
    // Text set while an arrow look hides the label still reaches the label, so switching back to a
    // caption look shows "LATER".
    view->setText("later");
    view->setType(T::BlackWithoutArrow);
    EXPECT_FALSE(view->label->isHidden());
    EXPECT_EQ(view->label->text(), "LATER");
    EXPECT_EQ(view->button->accessibilityLabel(), "LATER");
    view->setText("");
    // An empty caption leaves no accessibility label at all, not an empty string.
    EXPECT_EQ(view->button->accessibilityLabel(), std::nullopt);
}

TEST_F(ButtonViewTest, TapFeedbackRestoresEachTapAfterAnItsOwnTenth) {
    auto view = QLMButtonView::fromLayout();
    view->highlight();
    EXPECT_EQ(view->button->alpha(), 0.5);
    view->unhighlight();
    EXPECT_EQ(view->button->alpha(), 1.0);

    // Each tap schedules its own restore 0.1 s later: the taps at 0 and 0.05 restore at 0.1 and
    // 0.15.
    view->playTapFeedback(*programServices->sound);
    time.loop().advance(0.05);
    view->playTapFeedback(*programServices->sound);
    EXPECT_EQ(played(SoundEffect::ChatButtonTap), 2);  // repeats allowed
    time.loop().advance(0.049);
    // At 0.099 s no restore has run yet.
    EXPECT_EQ(view->button->alpha(), 0.5);
    time.loop().advance(0.001);
    EXPECT_EQ(view->button->alpha(), 1.0);  // the first tap's restore
    // Dimming by hand shows that the second tap's restore still runs separately at 0.15; the
    // restores are not merged.
    view->button->setAlpha(0.5);
    time.loop().advance(0.05);
    EXPECT_EQ(view->button->alpha(), 1.0);  // the second tap's

    view->playTapFeedback(*programServices->sound);
    // The view is released with a restore pending; the advance must not touch it.
    view.reset();
    time.loop().advance(0.2);  // a restore for a view that is gone does nothing
}

// Only the background, arrow and black background follow the look here; the caption and left
// decoration stay visible for every row, and the spoken label still follows the table.
TEST_F(ButtonViewTest, InterfaceButtonUsesBackgroundArrowAndBlackOnlyAndCompletesItsTap) {
    auto view = QLMInterfaceButtonView::fromLayout();
    view->setText("Credits");
    for (const auto& look : kLooks) {
        view->setType(look.type);
        EXPECT_EQ(view->button->currentBackgroundImage()->name, look.background);
        EXPECT_EQ(!view->arrow->isHidden(), look.arrow);
        EXPECT_EQ(!view->blackBG->isHidden(), look.blackBG);
        EXPECT_FALSE(view->label->isHidden());  // the caption always shows
        EXPECT_FALSE(view->decoLeft->isHidden());
        const std::string reads = std::string(look.accessibility) == "" ? "CREDITS" : look.accessibility;
        EXPECT_EQ(view->button->accessibilityLabel(), reads);
    }
    view->setDecorationVisible(false);
    EXPECT_TRUE(view->decoLeft->isHidden());
    EXPECT_TRUE(view->decoRight->isHidden());

    int completions = 0;
    // The tap plays ButtonTap, dims the button to 0.5 and calls the completion after the 0.1 s
    // restore.
    view->playTapFeedback(*programServices->sound, [&] { ++completions; });
    EXPECT_EQ(played(SoundEffect::ButtonTap), 1);
    EXPECT_EQ(view->button->alpha(), 0.5);
    time.loop().advance(0.1);
    EXPECT_EQ(view->button->alpha(), 1.0);
    view->playTapFeedback(*programServices->sound, [&] { ++completions; });
    // The second tap's completion is still pending when the view is released, and it must still
    // run, giving two.
    view.reset();
    time.loop().advance(0.1);
    EXPECT_EQ(completions, 2);  // the completion runs even for a view that is gone
}

TEST_F(ButtonViewTest, TouchesReachTheInnerButtonThroughCaptionAndDecorations) {
    platform::Window window;
    auto view = QLMButtonView::fromLayout();
    // In window coordinates the button spans x 36 to 339, since the view starts at 20 and the
    // button at 16 within it.
    view->setFrame({20, 300, 335, 56});
    view->setText("Yes");
    window.rootView()->addSubview(view);
    window.layoutIfNeeded();
    std::vector<platform::ControlEvent> events;
    // listener is the target's owner and stays alive for the whole test.
    const auto listener = std::make_shared<int>();
    view->button->addTarget(listener, "down", platform::ControlEvent::TouchDown,
                            [&](int&, platform::Control&, platform::ControlEvent e) { events.push_back(e); });
    view->button->addTarget(listener, "pressed", platform::ControlEvent::TouchUpInside,
                            [&](int&, platform::Control&, platform::ControlEvent e) { events.push_back(e); });
    // Taps at 187 and 330 land on the caption and the arrow, which lie over the button and must
    // pass the touch down. The tap at 25 falls in the 20 to 36 decoration strip and yields no
    // events, hence two down/up pairs.
    window.tap({187, 328});  // on the caption
    window.tap({330, 328});  // on the arrow
    window.tap({25, 328});   // on the left decoration: outside the button
    EXPECT_EQ(events, (std::vector<platform::ControlEvent>{platform::ControlEvent::TouchDown,
                                                           platform::ControlEvent::TouchUpInside,
                                                           platform::ControlEvent::TouchDown,
                                                           platform::ControlEvent::TouchUpInside}));
}

// Each case throws an error-code enum from the action on the first tap only. Exactly one console
// line must begin with the action name, the code's name, its raw value and its enum type, and the
// second tap must still reach the action.
TEST_F(ButtonViewTest, AnActionThatThrowsAnErrorCodeIsNamedAndTheNextTapWorks) {
    struct Case {
        std::function<void()> fail;
        const char* line;
    };
    const Case cases[] = {
        {[] { throw QLMRemoteAction::ErrorCode::wrongState; },
         "The action \"pressed\" of a control failed: the error code wrongState (1) of QLMRemoteAction::ErrorCode"},
        {[] { throw ConnectivityManagerErrorCode::watchNotActive; },
         "The action \"pressed\" of a control failed: the error code watchNotActive (2) of "
         "ConnectivityManagerErrorCode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh capture, window and view for each case, so lines and taps from one case never
        // count in the next.
        platform::ConsoleCapture console;
        platform::Window window;
        auto view = QLMButtonView::fromLayout();
        view->setFrame({20, 300, 335, 56});
        window.rootView()->addSubview(view);
        window.layoutIfNeeded();
        int taps = 0;
        const auto owner = std::make_shared<int>();
        view->button->addTarget(owner, "pressed", platform::ControlEvent::TouchUpInside, [&](int&) {
            if (++taps == 1) c.fail();
        });
        window.tap({187, 328});
        window.tap({187, 328});
        EXPECT_EQ(taps, 2);
        ASSERT_EQ(console.lines().size(), 1u);
        // rfind with position 0 returns 0 only when the line starts with c.line, which makes this
        // a prefix check.
        EXPECT_EQ(console.lines()[0].rfind(c.line, 0), 0u) << console.lines()[0];
    }
}

}  // namespace
