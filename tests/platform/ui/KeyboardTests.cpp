// The keyboard: which views take the focus and in what order, pressing
// with Enter and Space, the ring's visibility and the keys left to the
// screens.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/ui/Button.hpp"
#include "platform/ui/GestureRecognizer.hpp"
#include "platform/ui/ScrollView.hpp"
#include "platform/ui/Slider.hpp"
#include "platform/ui/ViewController.hpp"
#include "platform/ui/Window.hpp"
#include "support/VirtualTime.hpp"

namespace {

using namespace platform;

// Builds a fresh key press: the second field is the shift flag and the third is false here,
// whereas held sets it true, which the tests treat as the auto-repeat of a key already down.
KeyPress down(Key key, bool shift = false) { return {key, shift, false}; }
KeyPress held(Key key) { return {key, false, true}; }

// A screen with views of every kind that could or could not take the focus:
//   row of two buttons at the top, added right one first ("right", "left");
//   "middle" below them; "hidden", "disabled", "covered" (under a panel),
//   "deaf" (its parent takes no touches); "eye" (a tap recogniser);
//   a scroll view (y 400, 200 high) with "near" inside the visible part and
//   "far" 300 points down its content.
struct Screen {
    // Declared before the window, so it is built before it and destroyed after it.
    VirtualTime time;
    Window window;
    // Only the views registered here have names; order() and focused() skip the panel, the deaf
    // parent and the scroll view because they are not in this map.
    std::map<std::string, std::shared_ptr<View>> views;
    // 200 points of the 600-point content show at offset 0, so "near" (content y 20) is visible
    // and "far" (content y 500) is not.
    std::shared_ptr<ScrollView> scroll = View::make<ScrollView>(Rect{0, 400, 375, 200});
    // Holds "name down", "name up", "name upOutside" and "name cancel" in the order they fired;
    // the drag events are not recorded.
    std::vector<std::string> events;
    // The target of every action; it lives as long as the Screen, so the actions connected to it
    // stay active for the whole test.
    std::shared_ptr<int> listener = std::make_shared<int>();

    // Creates a button, connects its touch events to the log under the given name, adds it to the
    // parent and registers it, returning it so the constructor can chain setHidden or setEnabled.
    std::shared_ptr<Button> button(const std::string& name, Rect frame, const std::shared_ptr<View>& parent) {
        auto b = View::make<Button>(frame);
        b->addTarget(listener, "record", ControlEvents::allTouchEvents(), [this, name](int&, Control&, ControlEvent e) {
            if (e == ControlEvent::TouchDown) events.push_back(name + " down");
            if (e == ControlEvent::TouchUpInside) events.push_back(name + " up");
            if (e == ControlEvent::TouchUpOutside) events.push_back(name + " upOutside");
            if (e == ControlEvent::TouchCancel) events.push_back(name + " cancel");
        });
        parent->addSubview(b);
        views[name] = b;
        return b;
    }

    Screen() {
        const auto& root = window.rootView();
        // "right" is added first but sits at x 200, and "left" is 2 points lower, yet the order
        // test expects "left" first, so small vertical offsets count as one row ordered by x.
        button("right", {200, 20, 100, 44}, root);
        button("left", {20, 22, 100, 44}, root);  // same row, 2 points lower
        button("middle", {20, 100, 300, 44}, root);
        // The hidden and the disabled buttons are both absent from the expected focus order.
        button("hidden", {20, 150, 100, 44}, root)->setHidden(true);
        button("disabled", {150, 150, 100, 44}, root)->setEnabled(false);
        button("covered", {20, 200, 100, 44}, root);
        // Added after "covered" and spanning 0…200 by 190…260, it lies on top of the whole 20…120
        // by 200…244 button.
        root->addSubview(View::make(Rect{0, 190, 200, 70}));  // the panel over "covered"
        auto deafParent = View::make(Rect{0, 270, 375, 60});
        // The button inside (at window y 270) stays out of the focus order because its parent
        // refuses interaction.
        deafParent->setUserInteractionEnabled(false);
        root->addSubview(deafParent);
        button("deaf", {20, 0, 100, 44}, deafParent);
        // A plain view that is focusable only because of its tap recogniser, whose action logs
        // "eye tap".
        auto eye = View::make(Rect{200, 340, 50, 50});
        auto eyeTap = std::make_shared<TapGestureRecognizer>();
        eyeTap->addTarget(listener, "eyeTapped", [this](int&) { events.push_back("eye tap"); });
        eye->addGestureRecognizer(eyeTap);
        root->addSubview(eye);
        views["eye"] = eye;
        root->addSubview(scroll);
        scroll->setContentSize({375, 600});
        button("near", {20, 20, 100, 44}, scroll);
        button("far", {20, 500, 100, 44}, scroll);
    }

    // Maps the focus model's list back to names by scanning the map for each view, so unnamed
    // views drop out and the list keeps the model's order.
    std::vector<std::string> order() const {
        std::vector<std::string> names;
        for (const auto& view : window.keyboardFocus().focusableViews()) {
            for (const auto& [name, v] : views)
                if (v == view) names.push_back(name);
        }
        return names;
    }
    // Returns "" both when nothing has the focus and when the focused view has no name.
    std::string focused() const {
        const auto view = window.keyboardFocus().focused();
        for (const auto& [name, v] : views)
            if (v == view) return name;
        return "";
    }
};

TEST(KeyboardFocus, OnlyReachableControlsTakeTheFocusInReadingOrder) {
    Screen s;
    // Reading order is top row left to right, then downward; the scroll view's two buttons both
    // count, even though "far" is scrolled out.
    EXPECT_EQ(s.order(), (std::vector<std::string>{"left", "right", "middle", "eye", "near", "far"}));
}

TEST(KeyboardFocus, TabAndShiftTabWalkTheOrderAndWrap) {
    struct Case {
        const char* name;
        std::vector<KeyPress> keys;
        std::string expected;
    };
    // The order holds six views, so the seventh Tab wraps to "left", and Shift-Tab with no focus
    // or from "left" lands on "far"; a held Tab repeats and moves the focus again.
    const std::vector<Case> cases = {
        {"first tab", {down(Key::Tab)}, "left"},
        {"first shift tab", {down(Key::Tab, true)}, "far"},
        {"three tabs", {down(Key::Tab), down(Key::Tab), down(Key::Tab)}, "middle"},
        {"wraps forward", std::vector<KeyPress>(7, down(Key::Tab)), "left"},
        {"back from the first", {down(Key::Tab), down(Key::Tab, true)}, "far"},
        {"held tab repeats", {down(Key::Tab), held(Key::Tab)}, "right"},
    };
    for (const auto& c : cases) {
        Screen s;
        // keyDown returns true because the focus model takes Tab in every case.
        for (const auto& key : c.keys) EXPECT_TRUE(s.window.keyDown(key)) << c.name;
        EXPECT_EQ(s.focused(), c.expected) << c.name;
    }
}

TEST(KeyboardFocus, EnterAndSpacePressTheFocusedControlOnce) {
    // A key press plus whether it is sent as keyUp rather than keyDown.
    struct Step {
        KeyPress press;
        bool up;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> expected;
    };
    const Step tab{down(Key::Tab), false};
    // The up steps reuse a down() press; only the up flag decides that they go to keyUp.
    const Step enter{down(Key::Enter), false}, enterUp{down(Key::Enter), true};
    const Step space{down(Key::Space), false}, spaceUp{down(Key::Space), true};
    // Each case expects exactly one down/up pair: repeats, a second key or a Tab during a press
    // add nothing, and a key up without its own down, or with nothing focused, sends no event.
    const std::vector<Case> cases = {
        {"enter", {tab, enter, enterUp}, {"left down", "left up"}},
        {"space", {tab, space, spaceUp}, {"left down", "left up"}},
        {"held down: auto-repeat presses nothing more",
         {tab, enter, {held(Key::Enter), false}, {held(Key::Enter), false}, enterUp},
         {"left down", "left up"}},
        {"space while enter is down", {tab, enter, space, spaceUp, enterUp}, {"left down", "left up"}},
        {"tab while pressing stays", {tab, enter, tab, enterUp}, {"left down", "left up"}},
        {"nothing focused", {enter, enterUp, space, spaceUp}, {}},
        {"key up without its down", {tab, enterUp}, {}},
    };
    for (const auto& c : cases) {
        Screen s;
        for (const auto& step : c.steps) {
            if (step.up) {
                s.window.keyUp(step.press);
            } else {
                s.window.keyDown(step.press);
            }
        }
        EXPECT_EQ(s.events, c.expected) << c.name;
        EXPECT_FALSE(s.views["left"]->isHidden());
        // Checked after every case: the press never leaves "left" highlighted.
        EXPECT_FALSE(std::static_pointer_cast<Control>(s.views["left"])->isHighlighted()) << c.name;
    }
}

// First half: hiding the control during the press turns the release into TouchUpOutside and clears
// the focus. Second half: with "left" hidden the next Tab starts at "right", and cancelPress sends
// TouchCancel so the later key up sends nothing more.
TEST(KeyboardFocus, APressEndsOutsideWhenItsControlWentAwayAndCancelsWithTheWindow) {
    Screen s;
    s.window.keyDown(down(Key::Tab));
    s.window.keyDown(down(Key::Enter));
    EXPECT_TRUE(std::static_pointer_cast<Control>(s.views["left"])->isHighlighted());
    s.views["left"]->setHidden(true);  // the screen changed under the key
    s.window.keyUp(down(Key::Enter));
    EXPECT_EQ(s.events, (std::vector<std::string>{"left down", "left upOutside"}));
    EXPECT_EQ(s.window.keyboardFocus().focused(), nullptr);

    s.events.clear();
    s.window.keyDown(down(Key::Tab));
    s.window.keyDown(down(Key::Space));
    s.window.keyboardFocus().cancelPress();
    s.window.keyUp(down(Key::Space));
    EXPECT_EQ(s.events, (std::vector<std::string>{"right down", "right cancel"}));
}

TEST(KeyboardFocus, ATapRecogniserIsTappedAndAScrolledOutControlIsScrolledIn) {
    Screen s;
    ASSERT_TRUE(s.window.keyboardFocus().setFocused(s.views["eye"]));
    s.window.keyDown(down(Key::Enter));
    s.window.keyUp(down(Key::Enter));
    EXPECT_EQ(s.events, (std::vector<std::string>{"eye tap"}));

    // Focusing "far" scrolls so its bottom (544) plus an 8-point margin meets the 200-point
    // visible height: 544 + 8 − 200 = 352.
    ASSERT_TRUE(s.window.keyboardFocus().setFocused(s.views["far"]));
    // "far" spans 500…544 of the content; it now shows with a margin.
    EXPECT_DOUBLE_EQ(s.scroll->contentOffset().y, 544 + 8 - 200);
    s.window.keyDown(down(Key::Space));
    s.window.keyUp(down(Key::Space));
    EXPECT_EQ(s.events.back(), "far up");
    // "covered" cannot be focused; setFocused returns false and the focus stays on "far".
    EXPECT_FALSE(s.window.keyboardFocus().setFocused(s.views["covered"]));
    EXPECT_EQ(s.focused(), "far");
}

TEST(KeyboardFocus, AScrollViewReachingBelowTheWindowScrollsTheControlAboveTheWindowsEdge) {
    Screen s;
    // The 112 points are the part of the 300-point frame at y 700 that lies above the window's
    // bottom edge.
    s.scroll->setFrame({0, 700, 375, 300});  // 112 points show
    s.scroll->setContentSize({375, 900});
    ASSERT_TRUE(s.window.keyboardFocus().setFocused(s.views["far"]));
    // The window's edge, not the scroll view's height, limits the visible part: 544 + 8 − 112 =
    // 440. Going back to "near" scrolls up until its top 20 sits 8 points below the top: 20 − 8 =
    // 12.
    EXPECT_DOUBLE_EQ(s.scroll->contentOffset().y, 544 + 8 - 112);
    ASSERT_TRUE(s.window.keyboardFocus().setFocused(s.views["near"]));
    EXPECT_DOUBLE_EQ(s.scroll->contentOffset().y, 20 - 8);
}

TEST(KeyboardFocus, TheRingShowsAfterAKeyAndGoesWithTheMouse) {
    Screen s;
    auto& focus = s.window.keyboardFocus();
    focus.setFocused(s.views["middle"]);
    // Focus set by code does not show the ring; neither does a tap, here at (70, 120) on "middle".
    EXPECT_FALSE(focus.isRingVisible()) << "focus set without the keyboard";
    s.window.tap({70, 120});
    EXPECT_FALSE(focus.isRingVisible());
    s.window.keyDown(down(Key::Tab));
    EXPECT_TRUE(focus.isRingVisible());
    // Any touch hides the ring, even one away from the focused view; any key, Escape included,
    // shows it again.
    s.window.touchBegan({5, 790});
    s.window.touchEnded({5, 790});
    EXPECT_FALSE(focus.isRingVisible());
    s.window.keyDown(down(Key::Escape));
    EXPECT_TRUE(focus.isRingVisible());
}

TEST(KeyboardFocus, ArrowsMoveAFocusedSliderByATenthAndTellIt) {
    Screen s;
    auto slider = View::make<Slider>(Rect{20, 700, 300, 30});
    s.window.rootView()->addSubview(slider);
    int changes = 0;
    slider->addTarget(s.listener, "value", ControlEvent::ValueChanged, [&](int&) { ++changes; });
    // Right from 0.95 clamps to 1.0 and reports one change; a second Right is still taken but
    // reports none; two Lefts give 0.9 and 0.8, two more changes.
    slider->setValue(0.95f);
    ASSERT_TRUE(s.window.keyboardFocus().setFocused(slider));
    EXPECT_TRUE(s.window.keyDown(down(Key::Right)));
    EXPECT_FLOAT_EQ(slider->value(), 1.0f);
    EXPECT_TRUE(s.window.keyDown(down(Key::Right)));  // at the end: no change to tell
    EXPECT_EQ(changes, 1);
    s.window.keyDown(down(Key::Left));
    s.window.keyDown(down(Key::Left));
    EXPECT_FLOAT_EQ(slider->value(), 0.8f);
    EXPECT_EQ(changes, 3);
}

// The keys the focus model leaves alone go to the controllers, the
// presented one before the root.
class KeyTaker : public ViewController {
public:
    // log_ is a reference, so the vector passed in must outlive the controller.
    KeyTaker(std::string name, std::vector<std::string>& log, Key takes) : name_(std::move(name)), log_(log), takes_(takes) {}
    // Returning false leaves the key for the next controller in line; true stops it here.
    bool keyCommand(const KeyPress& press) override {
        if (press.key != takes_) return false;
        log_.push_back(name_);
        return true;
    }

private:
    std::string name_;
    std::vector<std::string>& log_;
    Key takes_;
};

// Escape goes to the root until a controller is presented and then only to the presented one; the
// log shows "root" once. Digit1 and, with nothing focused, Enter are taken by nobody, so keyDown
// returns false.
TEST(KeyboardFocus, OtherKeysGoToThePresentedControllerFirst) {
    VirtualTime time;
    Window window;
    std::vector<std::string> log;
    auto root = std::make_shared<KeyTaker>("root", log, Key::Escape);
    window.setRootViewController(root);
    EXPECT_TRUE(window.keyDown(down(Key::Escape)));
    EXPECT_FALSE(window.keyDown(down(Key::Digit1)));
    EXPECT_FALSE(window.keyDown(down(Key::Enter))) << "nothing focused, nobody takes Enter";
    root->present(std::make_shared<KeyTaker>("presented", log, Key::Escape), false);
    // The virtual loop is drained before the next key is sent.
    time.loop().runUntilIdle();
    EXPECT_TRUE(window.keyDown(down(Key::Escape)));
    EXPECT_EQ(log, (std::vector<std::string>{"root", "presented"}));
}

}  // namespace
