/*
 * Feeds touches through the window and checks what reaches controls and gesture recognisers: the
 * control event sequence and highlight as a finger moves, how duplicate or removed targets and
 * expired owners affect delivery, how throwing actions are reported to the console, which view hit
 * testing picks under hiding, transparency, transforms and bounds origins, and how recognisers and
 * controls share a touch. Each Screen logs its button's events by short name for comparison.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Console.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/GestureRecognizer.hpp"
#include "platform/ui/Window.hpp"
#include "support/VirtualTime.hpp"

namespace {

using namespace platform;

// Gives each ControlEvent the short name used in the expected lists; values outside the switch
// become "?".
std::string eventName(ControlEvent e) {
    switch (e) {
        case ControlEvent::TouchDown: return "down";
        case ControlEvent::TouchDownRepeat: return "repeat";
        case ControlEvent::TouchDragInside: return "in";
        case ControlEvent::TouchDragOutside: return "out";
        case ControlEvent::TouchDragEnter: return "enter";
        case ControlEvent::TouchDragExit: return "exit";
        case ControlEvent::TouchUpInside: return "upInside";
        case ControlEvent::TouchUpOutside: return "upOutside";
        case ControlEvent::TouchCancel: return "cancel";
        case ControlEvent::ValueChanged: return "value";
    }
    return "?";
}

// A button at (100, 100, 100 × 50) inside a panel that covers the upper half.
struct Screen {
    VirtualTime time;
    Window window;
    // The panel sits at the window origin, so the button's window rect is 100…200 by 100…150.
    std::shared_ptr<View> panel = View::make(Rect{0, 0, 375, 400});
    std::shared_ptr<Button> button = View::make<Button>(Rect{100, 100, 100, 50});
    std::vector<std::string> events;
    std::shared_ptr<int> listener = std::make_shared<int>();

    Screen() {
        window.rootView()->addSubview(panel);
        panel->addSubview(button);
        button->addTarget(listener, "record", ControlEvents::allTouchEvents(),
                          [this](int&, Control&, ControlEvent e) { events.push_back(eventName(e)); });
    }
};

struct TouchCase {
    const char* name;
    // Only the points between the first and the last are sent as touchMoved.
    std::vector<Point> path;  // down at the first, moves through the middle, up at the last
    // When true, the last point is sent as a move and the touch is then cancelled instead of
    // ended.
    bool cancel;
    std::vector<std::string> expected;
};

TEST(Touches, ControlEventsFollowTheFinger) {
    // Leaving the button sends exit before out, returning sends enter before in; a touch that
    // starts on the panel or the root stays there, so later moves onto the button send nothing.
    const std::vector<TouchCase> cases = {
        {"tap inside", {{150, 125}, {150, 125}}, false, {"down", "upInside"}},
        {"move inside", {{150, 125}, {160, 130}, {160, 130}}, false, {"down", "in", "upInside"}},
        {"out and back", {{150, 125}, {300, 125}, {150, 120}, {150, 120}}, false,
         {"down", "exit", "out", "enter", "in", "upInside"}},
        {"released outside", {{150, 125}, {300, 300}, {300, 300}}, false, {"down", "exit", "out", "upOutside"}},
        {"cancelled", {{150, 125}, {155, 125}}, true, {"down", "in", "cancel"}},
        {"starts outside the button", {{20, 20}, {150, 125}, {150, 125}}, false, {}},
        {"outside every view", {{300, 600}, {150, 125}, {150, 125}}, false, {}},
    };
    for (const auto& c : cases) {
        Screen s;
        s.window.touchBegan(c.path.front());
        // A two-point path sends no move at all.
        for (std::size_t i = 1; i + 1 < c.path.size(); ++i) s.window.touchMoved(c.path[i]);
        if (c.cancel) {
            s.window.touchMoved(c.path.back());
            s.window.touchCancelled();
        } else {
            s.window.touchEnded(c.path.back());
        }
        EXPECT_EQ(s.events, c.expected) << c.name;
        // Whatever the path, the button ends unhighlighted.
        EXPECT_FALSE(s.button->isHighlighted()) << c.name;
    }
}

TEST(Touches, ButtonIsHighlightedOnlyWhileTheFingerIsOnIt) {
    Screen s;
    s.window.touchBegan({150, 125});
    EXPECT_TRUE(s.button->isHighlighted());
    s.window.touchMoved({350, 125});
    EXPECT_FALSE(s.button->isHighlighted());
    s.window.touchMoved({150, 125});
    EXPECT_TRUE(s.button->isHighlighted());
    s.window.touchEnded({150, 125});
    EXPECT_FALSE(s.button->isHighlighted());
}

// A second registration of the same target and action keeps the first handler for the events it
// already had and connects only the new ones, so "second" counts just the TouchDown.
TEST(Touches, SameTargetAndActionTwiceDeliversOnceOtherActionsStill) {
    Screen s;
    int first = 0, second = 0, other = 0;
    const auto target = std::make_shared<int>();
    auto count = [](int& n) { return [&n](int&, Control&, ControlEvent) { ++n; }; };
    s.button->addTarget(target, "tapped", ControlEvent::TouchUpInside, count(first));
    s.button->addTarget(target, "tapped", ControlEvent::TouchUpInside | ControlEvent::TouchDown, count(second));
    s.button->addTarget(target, "other", ControlEvent::TouchUpInside, count(other));
    s.window.tap({150, 125});
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);  // only its TouchDown was new
    EXPECT_EQ(other, 1);
    // Actions are listed in the order they were first added.
    EXPECT_EQ(s.button->actions(target, ControlEvent::TouchUpInside), (std::vector<std::string>{"tapped", "other"}));

    // Removing by target and action drops the action for every event; "first" stays at 1.
    s.button->removeTarget(target, "tapped");
    s.window.tap({150, 125});
    EXPECT_EQ(first, 1);
    EXPECT_EQ(other, 2);
}

// An owner of actions, as a sheet is: its controls may outlive it.
struct Owner {
    std::vector<std::string>& heard;
    void pressed(Control&) { heard.push_back("pressed"); }
    void swiped() { heard.push_back("swiped"); }
};

TEST(Touches, AnOwnerThatIsGoneIsNeverCalledAndItsActionsAreDropped) {
    Screen s;
    std::vector<std::string> heard;
    auto owner = std::make_shared<Owner>(Owner{heard});
    auto staying = std::make_shared<Owner>(Owner{heard});
    s.button->addTarget(owner, "pressed", ControlEvent::TouchUpInside, &Owner::pressed);
    s.button->addTarget(staying, "stays", ControlEvent::TouchUpInside, [](Owner& o) { o.heard.push_back("stays"); });
    auto swipe = std::make_shared<SwipeGestureRecognizer>(SwipeDirection::Left);
    swipe->addTarget(owner, "swiped", &Owner::swiped);
    s.panel->addGestureRecognizer(swipe);
    s.window.tap({150, 125});
    // A 100-point drag to the left on the panel, which the swipe recogniser reports.
    s.window.drag({300, 300}, {200, 300});
    EXPECT_EQ(heard, (std::vector<std::string>{"pressed", "stays", "swiped"}));

    const std::weak_ptr<Owner> gone = owner;
    owner.reset();
    ASSERT_TRUE(gone.expired()) << "the control keeps no owner alive";
    heard.clear();
    s.window.tap({150, 125});
    s.window.drag({300, 300}, {200, 300});
    // The expired owner's action and swipe are not called, and its action no longer appears in the
    // listings.
    EXPECT_EQ(heard, (std::vector<std::string>{"stays"}));
    EXPECT_EQ(s.button->actions(staying, ControlEvent::TouchUpInside), (std::vector<std::string>{"stays"}));

    // An owner born at the same address later is a new target: nothing of the old one comes back.
    auto next = std::make_shared<Owner>(Owner{heard});
    // A new owner, even at a reused address, gets none of the old owner's actions.
    EXPECT_TRUE(s.button->actions(next, ControlEvent::TouchUpInside).empty());
}

TEST(Touches, AThrowingActionIsReportedWhereItWasConnectedAndTheNextEventWorks) {
    Screen s;
    ConsoleCapture console;
    std::vector<std::string> heard;
    auto owner = std::make_shared<Owner>(Owner{heard});
    // Must stay directly above the addTarget it names, or the "connected at" check fails.
    const int line = __LINE__ + 1;
    s.button->addTarget(owner, "explode", ControlEvent::TouchUpInside, [](Owner&) { throw std::runtime_error("broken"); });
    s.button->addTarget(owner, "pressed", ControlEvent::TouchUpInside, &Owner::pressed);
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->addTarget(owner, "explode", [](Owner&) { throw 7; });
    s.panel->addGestureRecognizer(tap);

    // A throwing action still leaves the button unhighlighted and not tracking, and the next
    // action connected to the same event runs.
    s.window.tap({150, 125});
    EXPECT_FALSE(s.button->isHighlighted());
    EXPECT_FALSE(s.button->isTracking());
    s.window.tap({150, 125});
    EXPECT_EQ(heard, (std::vector<std::string>{"pressed", "pressed"})) << "the next action and the next tap go on";
    EXPECT_EQ(s.events, (std::vector<std::string>{"down", "upInside", "down", "upInside"}));
    // The tap on the panel reaches the recogniser, whose action throws a non-exception value,
    // giving the third console line.
    s.window.tap({20, 300});
    // One line per failing action: two from the button's taps and one from the panel's tap.
    ASSERT_EQ(console.lines().size(), 3u);
    EXPECT_EQ(console.lines()[0].rfind("The action \"explode\" of a control failed: broken (connected at ", 0), 0u)
        << console.lines()[0];
    EXPECT_TRUE(console.contains("TouchTests.cpp:" + std::to_string(line) + ")"));
    EXPECT_EQ(console.lines()[2].rfind("The action \"explode\" of a gesture recogniser failed: an exception of unknown type", 0),
              0u)
        << console.lines()[2];
}

TEST(Touches, HitTestingSkipsHiddenTransparentAndNonInteractiveViews) {
    Screen s;
    auto cover = View::make(Rect{100, 100, 100, 50});
    s.panel->addSubview(cover);  // on top of the button
    EXPECT_EQ(s.window.rootView()->hitTest({150, 125}), cover);
    // Each way of taking the cover out of hit testing is tried alone; the three lines before each
    // reset the other two.
    for (auto hide : std::vector<std::function<void()>>{[&] { cover->setHidden(true); },
                                                        [&] { cover->setAlpha(0.001); },
                                                        [&] { cover->setUserInteractionEnabled(false); }}) {
        cover->setHidden(false);
        cover->setAlpha(1);
        cover->setUserInteractionEnabled(true);
        hide();
        EXPECT_EQ(s.window.rootView()->hitTest({150, 125}), s.button);
    }
    s.panel->setUserInteractionEnabled(false);  // takes its subtree with it
    // Refusing interaction on the panel removes its whole subtree, so the root itself is hit.
    EXPECT_EQ(s.window.rootView()->hitTest({150, 125}), s.window.rootView());
    s.panel->setUserInteractionEnabled(true);
    s.button->setEnabled(false);
    s.window.tap({150, 125});
    // A disabled button produces no events from a tap.
    EXPECT_TRUE(s.events.empty());
}

TEST(Touches, HitTestingFollowsTransformsAndBoundsOrigins) {
    Screen s;
    // A quarter turn makes the 100 × 50 button stand 50 wide and 100 high about its centre (150, 125).
    s.button->setTransform(Transform::rotation(M_PI / 2));
    // Turned a quarter about (150, 125), the button spans x 125…175 and y 75…175, so (150, 170)
    // hits it and (190, 125) hits the panel.
    EXPECT_EQ(s.window.rootView()->hitTest({150, 170}), s.button);
    EXPECT_EQ(s.window.rootView()->hitTest({190, 125}), s.panel);
    s.button->setTransform(Transform::scale(2, 2));
    // Scaled by 2 about its centre, it spans x 50…250.
    EXPECT_EQ(s.window.rootView()->hitTest({240, 125}), s.button);
    s.button->setTransform({});
    s.panel->setBoundsOrigin({0, 100});  // scrolled: the button moves up by 100
    EXPECT_EQ(s.window.rootView()->hitTest({150, 25}), s.button);
    // With the panel's bounds origin at y 100 the button's top-left maps to (100, 0).
    EXPECT_EQ(s.button->convertToRoot({0, 0}), (Point{100, 0}));
}

TEST(Touches, SwipeCancelsTheControlTouchAndTapsYieldToControls) {
    Screen s;
    std::vector<std::string> gestures;
    auto swipe = std::make_shared<SwipeGestureRecognizer>(SwipeDirection::Left);
    swipe->addTarget(s.listener, "left", [&](int&) { gestures.push_back("left"); });
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->addTarget(s.listener, "tap", [&](int&) { gestures.push_back("tap"); });
    s.panel->addGestureRecognizer(swipe);
    s.panel->addGestureRecognizer(tap);

    // The drag starts on the button and moves 130 points left, so the swipe fires and the button's
    // touch ends in cancel.
    s.window.drag({190, 125}, {60, 130});
    EXPECT_EQ(gestures, (std::vector<std::string>{"left"}));
    ASSERT_FALSE(s.events.empty());
    EXPECT_EQ(s.events.front(), "down");
    EXPECT_EQ(s.events.back(), "cancel");

    gestures.clear();
    s.events.clear();
    s.window.tap({150, 125});  // on the button: the button's tap
    EXPECT_EQ(s.events, (std::vector<std::string>{"down", "upInside"}));
    EXPECT_TRUE(gestures.empty());
    s.window.tap({20, 300});  // on the panel: the recogniser's
    EXPECT_EQ(gestures, (std::vector<std::string>{"tap"}));

    gestures.clear();
    // A move of 10 right and 200 up is not a left swipe; 30 points left is too short for one.
    s.window.drag({20, 300}, {30, 100});  // mostly up, not left: nothing
    s.window.drag({200, 300}, {170, 300});  // too short
    EXPECT_TRUE(gestures.empty());
}

TEST(Touches, SwipeTargetsFollowTheRecogniserFromViewToView) {
    Screen s;
    std::vector<std::string> heard;
    auto swipe = std::make_shared<SwipeGestureRecognizer>(SwipeDirection::Down);
    const auto target = std::make_shared<int>();
    swipe->addTarget(target, "down", [&](int&, GestureRecognizer&) { heard.push_back("down"); });
    // A second action with the same target and name is ignored, so "twice" never appears.
    swipe->addTarget(target, "down", [&](int&, GestureRecognizer&) { heard.push_back("twice"); });
    s.panel->addGestureRecognizer(swipe);
    s.window.drag({20, 20}, {20, 120});
    auto other = View::make(Rect{0, 400, 375, 412});
    s.window.rootView()->addSubview(other);
    other->addGestureRecognizer(swipe);  // moves: the panel no longer has it
    EXPECT_TRUE(s.panel->gestureRecognizers().empty());
    s.window.drag({20, 20}, {20, 120});
    s.window.drag({20, 450}, {20, 550});
    // Removing the target drops all its actions; of the four drags, only the first and third, each
    // on the view holding the recogniser, are heard.
    swipe->removeTarget(target);
    s.window.drag({20, 450}, {20, 550});
    EXPECT_EQ(heard, (std::vector<std::string>{"down", "down"}));
}

}  // namespace
