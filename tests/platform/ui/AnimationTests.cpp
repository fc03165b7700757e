/*
 * Tests View animation, driven by VirtualTime's loop. An animate block sets model values at once
 * and leaves a record for each changed property, and the presentation interpolates those records.
 * Completions run on a later loop turn: true when the time ran out, false when the animation was
 * cut short. The tests cover replacing and interrupting animations, delays and curves, springs,
 * rotation past half a turn, additive keyframes and the change counters used for redrawing.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/ui/View.hpp"
#include "support/VirtualTime.hpp"

namespace {

using namespace platform;

TEST(Animation, ModelValueAtOnceCompletionOnTheLoopWhenTimeIsUp) {
    VirtualTime time;
    auto view = View::make(Rect{0, 0, 100, 100});
    std::optional<bool> finished;
    View::animate(0.2, [&] {
        view->setAlpha(0);
        view->setCenter({150, 50});
    }, [&](bool f) { finished = f; });
    EXPECT_EQ(view->alpha(), 0);
    // Setting the center to {150, 50} on a 100 by 100 view puts its origin at {100, 0}.
    EXPECT_EQ(view->frame(), (Rect{100, 0, 100, 100}));
    ASSERT_EQ(view->animations().size(), 2u);

    time.loop().advance(0.1);
    EXPECT_FALSE(finished);
    const auto halfway = view->presentation();
    EXPECT_NEAR(halfway.alpha, 0.5, 1e-9);  // ease in-out is symmetric
    // Halfway from 0 to 100 on a symmetric curve gives 50.
    EXPECT_NEAR(halfway.frame.minX(), 50, 1e-9);

    time.loop().advance(0.1);
    EXPECT_EQ(finished, std::optional<bool>(true));
    EXPECT_FALSE(view->hasAnimations());
    EXPECT_EQ(view->presentation().alpha, 0);
}

TEST(Animation, LaterAnimationOfTheSamePropertyCancelsTheEarlier) {
    VirtualTime time;
    auto view = View::make(Rect{0, 0, 10, 10});
    std::vector<std::pair<char, bool>> done;
    View::animate(1.0, [&] { view->setAlpha(0); }, [&](bool f) { done.emplace_back('a', f); });
    time.loop().advance(0.5);
    View::animate(1.0, [&] { view->setAlpha(1); }, [&](bool f) { done.emplace_back('b', f); });
    // The second one starts from what shows now, not from the model value.
    EXPECT_NEAR(std::get<double>(view->animations().front().from), 0.5, 1e-9);
    time.loop().runUntilIdle();
    // The interrupted animation reports false on the next loop turn, long before its replacement
    // ends.
    EXPECT_EQ(done, (std::vector<std::pair<char, bool>>{{'a', false}}));
    time.loop().advance(1.0);
    EXPECT_EQ(done, (std::vector<std::pair<char, bool>>{{'a', false}, {'b', true}}));

    // A plain change also ends a running animation of that property.
    View::animate(1.0, [&] { view->setAlpha(0); }, [&](bool f) { done.emplace_back('c', f); });
    view->setAlpha(0.3);
    time.loop().runUntilIdle();
    EXPECT_EQ(done.back(), (std::pair<char, bool>{'c', false}));
    EXPECT_FALSE(view->hasAnimations());
}

TEST(Animation, OtherPropertiesDelaysAndEmptyBlocks) {
    VirtualTime time;
    auto view = View::make(Rect{0, 0, 10, 10});
    std::vector<std::pair<char, bool>> done;
    View::animate(1.0, 0.5, AnimationCurve::Linear, [&] { view->setTransform(Transform::rotation(1)); },
                  [&](bool f) { done.emplace_back('t', f); });
    View::animate(0.2, [&] { view->setAlpha(0.5); }, [&](bool f) { done.emplace_back('a', f); });
    View::animate(0.2, [] {}, [&](bool f) { done.emplace_back('e', f); });
    time.loop().runUntilIdle();
    // Only 'e' has finished, with true, one turn later; the other two are still running.
    EXPECT_EQ(done, (std::vector<std::pair<char, bool>>{{'e', true}}));  // nothing to animate: next turn
    time.loop().advance(0.5);
    EXPECT_EQ(view->presentation().transform, Transform{});  // still in its delay
    time.loop().advance(0.5);
    // After the 0.5 s delay, a linear second has covered half of it, so half of the 1 radian
    // shows.
    EXPECT_NEAR(view->presentation().transform.rotationAngle(), 0.5, 1e-9);
    time.loop().advance(0.5);
    // 'a' ran for 0.2 s and 't' ran until 1.5 s; by now both have reported true, after 'e'.
    EXPECT_EQ(done, (std::vector<std::pair<char, bool>>{{'e', true}, {'a', true}, {'t', true}}));
}

TEST(Animation, PerformWithoutAnimationAndZeroDurationLeaveNoRecords) {
    VirtualTime time;
    auto view = View::make(Rect{0, 0, 10, 10});
    std::optional<bool> finished;
    View::animate(0, [&] { view->setAlpha(0.2); }, [&](bool f) { finished = f; });
    View::animate(1, [&] { View::performWithoutAnimation([&] { view->setCenter({50, 50}); }); });
    EXPECT_FALSE(view->hasAnimations());
    EXPECT_FALSE(finished);  // never inside the call
    time.loop().runUntilIdle();
    EXPECT_EQ(finished, std::optional<bool>(true));
}

TEST(Animation, SpringSettlesOnTheTargetAndMayOvershoot) {
    VirtualTime time;
    auto view = View::make(Rect{0, 0, 10, 10});
    view->setTransform(Transform::scale(0.96, 0.96));
    // The view starts at scale 0.96 and springs back to identity over 0.3 s.
    View::animateWithSpring(0.3, 0, {0.03, 1.0}, [&] { view->setTransform({}); });
    double largest = 0;
    for (int i = 0; i < 30; ++i) {
        time.loop().advance(0.01);
        largest = std::max(largest, view->presentation().transform.scaleX());
    }
    EXPECT_GT(largest, 1.0);  // a loose spring swings past the target
    EXPECT_EQ(view->presentation().transform, Transform{});
}

TEST(Animation, QuarterTurnsTurnOnwardsPastHalfATurn) {
    VirtualTime time;
    auto wheel = View::make(Rect{0, 0, 10, 10});
    wheel->setTransform(Transform::rotation(3 * M_PI / 4));
    View::animate(1.0, 0, AnimationCurve::Linear, [&] {
        wheel->setTransform(wheel->transform().concat(Transform::rotation(M_PI / 2)));
    });
    time.loop().advance(0.5);
    // A quarter turn from 3π/4 ends at 5π/4, so halfway is π; interpolating towards the normalized
    // −3π/4 would have passed through 0.
    EXPECT_NEAR(std::fabs(wheel->presentation().transform.rotationAngle()), M_PI, 1e-9);  // through 180°, not 0°
}

TEST(Animation, AdditiveKeyframesOffsetThePositionAndLeaveTheModel) {
    VirtualTime time;
    auto view = View::make(Rect{100, 0, 10, 10});
    view->addKeyframeAnimation({"position.x", {0, 10, -10, 0}, {}, 0.3, true});
    time.loop().advance(0.1);
    // With no key times the four values are spread evenly over 0.3 s, so at 0.1 s the offset is 10
    // and the shown x is 100 + 10.
    EXPECT_NEAR(view->presentation().frame.minX(), 110, 1e-9);
    time.loop().advance(0.05);
    // At 0.15 s the offset is midway between 10 and −10, which is 0, while the model x never
    // moved.
    EXPECT_NEAR(view->presentation().frame.minX(), 100, 1e-9);
    EXPECT_EQ(view->frame().minX(), 100);
    time.loop().advance(0.2);
    EXPECT_FALSE(view->hasAnimations());
}

TEST(Animation, ChangesAreCountedForRedrawing) {
    VirtualTime time;
    auto view = View::make(Rect{0, 0, 10, 10});
    const auto before = View::treeChangeCount();
    const auto own = view->changeCount();
    view->setAlpha(1);  // unchanged: nothing to redraw
    EXPECT_EQ(View::treeChangeCount(), before);
    view->setHidden(true);
    // Hiding is a real change, so both the view's own counter and the tree-wide counter go up.
    EXPECT_GT(view->changeCount(), own);
    EXPECT_GT(View::treeChangeCount(), before);
}

}  // namespace
