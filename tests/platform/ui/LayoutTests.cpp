/*
 * Checks that activated constraints, once laid out with layoutIfNeeded, give the expected frames:
 * edges, centres, multipliers, priorities, inequalities and labels' text sizes. A priority change
 * inside View::animate moves the model frame at once while the presentation frame follows the
 * virtual clock. Counting subclasses show which views a layout pass visits, and stack views place
 * arranged subviews by alignment and distribution, skipping hidden ones.
 */
#include <gtest/gtest.h>

#include "platform/ui/Label.hpp"
#include "platform/ui/LayoutConstraint.hpp"
#include "platform/ui/StackView.hpp"
#include "support/VirtualTime.hpp"

namespace {

using namespace platform;
using A = LayoutAttribute;

// Autoresizing translation is switched off so only the activated constraints place the view, and
// it is added to the parent before any constraint relates the two.
std::shared_ptr<View> child(const std::shared_ptr<View>& parent) {
    auto v = View::make();
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    parent->addSubview(v);
    return v;
}

TEST(Layout, EdgesCentresSizesAndSpacing) {
    auto root = View::make(Rect{0, 0, 375, 812});
    auto header = child(root);
    auto body = child(root);
    auto badge = child(root);
    LayoutConstraint::activate(LayoutConstraint::pinToSuperview(header, LayoutAxis::Horizontal, 16, 16));
    LayoutConstraint::activate({
        LayoutConstraint::equal(header, A::Top, root, A::Top, 20),
        LayoutConstraint::fixed(header, A::Height, 60),
        // body below the header with 8 points between, down to the bottom
        LayoutConstraint::equal(body, A::Top, header, A::Bottom, 8),
        LayoutConstraint::equal(root, A::Bottom, body, A::Bottom, 10),
        LayoutConstraint::equal(body, A::Left, header, A::Left),
        LayoutConstraint::make(body, A::Width, LayoutRelation::Equal, header, A::Width, 0.5),
        // badge centred on the body, 40 square
        LayoutConstraint::equal(badge, A::CenterX, body, A::CenterX),
        LayoutConstraint::equal(badge, A::CenterY, body, A::CenterY),
        LayoutConstraint::fixed(badge, A::Width, 40),
        LayoutConstraint::fixed(badge, A::Height, 40),
    });
    root->layoutIfNeeded();
    EXPECT_EQ(header->frame(), (Rect{16, 20, 343, 60}));
    // Top 20 + 60 + 8 = 88; bottom 812 − 10 = 802, so height 714; width half of the header's 343
    // (375 − 2 × 16) = 171.5.
    EXPECT_EQ(body->frame(), (Rect{16, 88, 171.5, 714}));
    // The body's centre is (16 + 85.75, 88 + 357) = (101.75, 445); a 40-point square around it
    // starts at (81.75, 425).
    EXPECT_EQ(badge->frame(), (Rect{81.75, 425, 40, 40}));
}

TEST(Layout, PrioritiesChooseBetweenAlternatives) {
    // The message bubble's way of switching looks: a collapse constraint at
    // 888 beats the natural width at 500; at 1 it gives way.
    auto root = View::make(Rect{0, 0, 300, 100});
    auto line = child(root);
    // The fourth argument is the priority, here 888.
    auto collapse = LayoutConstraint::fixed(line, A::Width, 0, 888);
    LayoutConstraint::activate({
        LayoutConstraint::equal(line, A::Left, root, A::Left),
        LayoutConstraint::equal(line, A::Top, root, A::Top),
        LayoutConstraint::fixed(line, A::Height, 4),
        LayoutConstraint::fixed(line, A::Width, 200, 500),
        collapse,
    });
    root->layoutIfNeeded();
    EXPECT_EQ(line->frame().width(), 0);
    collapse->setPriority(1);
    // Changing a priority marks the superview as needing layout; the frame changes only after the
    // next layoutIfNeeded.
    EXPECT_TRUE(root->needsLayout());
    root->layoutIfNeeded();
    EXPECT_EQ(line->frame().width(), 200);
    collapse->setPriority(5000);  // never above required
    // Priorities are clamped to 1000, so the collapse is now required and the line is 0 wide
    // again.
    EXPECT_EQ(collapse->priority(), 1000);

    // A stronger rule that waits for a sibling still beats a weaker one
    // whose source is ready now.
    auto slot = child(root);
    auto fill = child(root);
    // The slot runs from the line's right edge (0) + 20 to the root's right edge 300, 280 wide;
    // the 500 width rule wins over the fixed 10 at 1, and centring puts the fill at 20.
    LayoutConstraint::activate({
        LayoutConstraint::equal(fill, A::Width, slot, A::Width, 0, 500),
        LayoutConstraint::fixed(fill, A::Width, 10, 1),
        LayoutConstraint::equal(fill, A::CenterX, slot, A::CenterX),
        LayoutConstraint::equal(slot, A::Left, line, A::Right, 20),
        LayoutConstraint::equal(slot, A::Right, root, A::Right),
    });
    root->layoutIfNeeded();
    EXPECT_EQ(fill->frame().minX(), 20);  // the required collapse leaves the line 0 wide
    EXPECT_EQ(fill->frame().width(), 280);
}

TEST(Layout, PriorityChangeInsideAnAnimationAnimatesTheFrames) {
    VirtualTime time;
    auto root = View::make(Rect{0, 0, 300, 300});
    auto sheet = child(root);
    auto shown = LayoutConstraint::equal(sheet, A::Top, root, A::Top, 0, 1);
    LayoutConstraint::activate({shown, LayoutConstraint::equal(sheet, A::Top, root, A::Bottom, 0, 500),
                                LayoutConstraint::equal(sheet, A::Left, root, A::Left),
                                LayoutConstraint::fixed(sheet, A::Width, 300), LayoutConstraint::fixed(sheet, A::Height, 300)});
    root->layoutIfNeeded();
    // The 500 rule beats the 1 rule, so the top sits on the root's bottom at 300.
    EXPECT_EQ(sheet->frame().minY(), 300);
    std::optional<bool> finished;
    View::animate(1.0, 0, AnimationCurve::Linear, [&] {
        shown->setPriority(888);
        root->layoutIfNeeded();
    }, [&](bool f) { finished = f; });
    // Inside the animation block the model frame changes immediately; only the presentation frame
    // moves over time.
    EXPECT_EQ(sheet->frame().minY(), 0);
    time.loop().advance(0.25);
    // Linear over one second: a quarter of the way from 300 to 0 is 300 − 75 = 225.
    EXPECT_NEAR(sheet->presentation().frame.minY(), 225, 1e-9);
    time.loop().advance(0.75);
    EXPECT_EQ(finished, std::optional<bool>(true));
}

TEST(Layout, LabelsTakeTheirTextSizeAndInequalitiesBound) {
    auto root = View::make(Rect{0, 0, 200, 400});
    auto label = std::make_shared<Label>();
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(label);
    label->setFontSize(10);
    label->setNumberOfLines(0);
    label->setText("one two three four five six");  // 27 characters of 5 points
    LayoutConstraint::activate({
        LayoutConstraint::equal(label, A::Left, root, A::Left),
        LayoutConstraint::equal(label, A::Top, root, A::Top),
        LayoutConstraint::make(label, A::Width, LayoutRelation::LessThanOrEqual, nullptr, A::NotAnAttribute, 1, 60),
        LayoutConstraint::make(label, A::Height, LayoutRelation::GreaterThanOrEqual, nullptr, A::NotAnAttribute, 1, 30),
    });
    root->layoutIfNeeded();
    EXPECT_EQ(label->frame().width(), 60);  // bounded, and wrapped at the bound:
    // Bounded to 60, at most 12 characters fit a line: "one two three" (13) cannot, so three lines
    // of 12 make 36, above the minimum 30.
    EXPECT_EQ(label->frame().height(), 36);  // "one two" / "three four" / "five six"
    label->setText("one");
    root->layoutIfNeeded();
    // "one" is 3 × 5 = 15 wide, below the 60 bound.
    EXPECT_EQ(label->frame().width(), 15);
    EXPECT_EQ(label->frame().height(), 30);  // one line of 12, raised to the bound

    // A label placed by both edges wraps at the width it was just given.
    auto wrapped = std::make_shared<Label>();
    wrapped->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(wrapped);
    wrapped->setFontSize(10);
    wrapped->setNumberOfLines(0);
    wrapped->setText("one two three four five six");
    // Insets 0 and 140 in the 200-wide root leave 60 points, the same width as above, so the same
    // three lines result.
    LayoutConstraint::activate(LayoutConstraint::pinToSuperview(wrapped, LayoutAxis::Horizontal, 0, 140));
    LayoutConstraint::activate({LayoutConstraint::equal(wrapped, A::Top, root, A::Top, 100)});
    root->layoutIfNeeded();
    EXPECT_EQ(wrapped->frame(), (Rect{0, 100, 60, 36}));  // "one two" / "three four" / "five six"
}

// Counts layoutSubviews calls and still runs the base layout, so frames are set as usual.
class Counted : public View {
public:
    using View::View;
    void layoutSubviews() override {
        ++passes;
        View::layoutSubviews();
    }
    int passes = 0;
};

TEST(Layout, PassReachesPendingViewsBelowSettledOnesAndOnlyThem) {
    // root › outer › inner › leaf, and a second branch root › side.
    auto root = View::make<Counted>(Rect{0, 0, 300, 300});
    auto outer = View::make<Counted>(Rect{0, 0, 300, 300});
    auto inner = View::make<Counted>(Rect{0, 0, 200, 200});
    auto side = View::make<Counted>(Rect{0, 0, 50, 50});
    root->addSubview(outer);
    root->addSubview(side);
    outer->addSubview(inner);
    auto leaf = child(inner);
    auto width = LayoutConstraint::fixed(leaf, A::Width, 20);
    LayoutConstraint::activate({width, LayoutConstraint::equal(leaf, A::Left, inner, A::Left, 10),
                                LayoutConstraint::equal(leaf, A::Top, inner, A::Top),
                                LayoutConstraint::fixed(leaf, A::Height, 20)});
    root->layoutIfNeeded();
    EXPECT_EQ(leaf->frame(), (Rect{10, 0, 20, 20}));
    auto passes = [&] { return std::vector<int>{root->passes, outer->passes, inner->passes, side->passes}; };
    // The first pass visits each of the four counted views once.
    EXPECT_EQ(passes(), (std::vector<int>{1, 1, 1, 1}));

    // The changed constraint belongs to the leaf, so only its superview "inner" is laid out again;
    // root, outer and side keep one pass.
    width->setConstant(30);  // only inner waits, two levels down
    root->layoutIfNeeded();
    EXPECT_EQ(leaf->frame().width(), 30);
    EXPECT_EQ(passes(), (std::vector<int>{1, 1, 2, 1}));

    // A branch that moves with a pending layout inside is laid out where it lands.
    width->setConstant(40);
    // Moving "inner" under "side" carries its pending layout along; the next pass reaches it in
    // its new place.
    side->addSubview(inner);
    root->layoutIfNeeded();
    EXPECT_EQ(leaf->frame().width(), 40);
    EXPECT_EQ(inner->passes, 3);
}

TEST(Layout, StackSkipsHiddenViewsAndSpaces) {
    auto stack = View::make<StackView>(Rect{0, 0, 100, 300});
    stack->setAxis(LayoutAxis::Vertical);
    stack->setSpacing(10);
    std::vector<std::shared_ptr<View>> items;
    for (int i = 0; i < 3; ++i) {
        items.push_back(View::make());
        LayoutConstraint::activate({LayoutConstraint::fixed(items.back(), A::Width, 50),
                                    LayoutConstraint::fixed(items.back(), A::Height, 40)});
        stack->addArrangedSubview(items.back());
    }
    stack->setAlignment(StackAlignment::Center);
    stack->setDistribution(StackDistribution::EqualSpacing);
    stack->layoutIfNeeded();
    // Centred: x (100 − 50) / 2 = 25. Equal spacing: (300 − 3 × 40) / 2 = 90 between items, so the
    // third starts at 40 + 90 + 40 + 90 = 260.
    EXPECT_EQ(items[2]->frame(), (Rect{25, 260, 50, 40}));
    items[1]->setHidden(true);
    stack->layoutIfNeeded();
    // With the middle item hidden, two items share 300 − 80 = 220 of gap; the last still ends at
    // the bottom.
    EXPECT_EQ(items[2]->frame().minY(), 260);
    EXPECT_EQ(items[0]->frame().minY(), 0);
    stack->setDistribution(StackDistribution::FillEqually);
    stack->layoutIfNeeded();
    // Fill equally with 10 spacing: (300 − 10) / 2 = 145 each, the second visible item at 155.
    EXPECT_EQ(items[2]->frame(), (Rect{25, 155, 50, 145}));
    // The stack's own size counts only visible items: width 50, height 40 + 10 + 40 = 90.
    EXPECT_EQ(stack->intrinsicContentSize(), (Size{50, 90}));
}

TEST(Layout, VerticalStackWrapsLabelsToItsWidthUnlessAHeightIsFixed) {
    auto stack = View::make<StackView>(Rect{0, 0, 60, 300});
    stack->setAxis(LayoutAxis::Vertical);
    std::vector<std::shared_ptr<Label>> labels;
    for (int i = 0; i < 2; ++i) {
        labels.push_back(View::make<Label>());
        labels.back()->setFontSize(10);
        labels.back()->setNumberOfLines(0);
        labels.back()->setText("one two three four five six");  // three lines of 12 at 60 points
        stack->addArrangedSubview(labels.back());
    }
    LayoutConstraint::activate({LayoutConstraint::fixed(labels[1], A::Height, 20)});
    stack->setDistribution(StackDistribution::EqualSpacing);
    stack->layoutIfNeeded();
    // The first label wraps to the stack's 60 points, three lines of 12 = 36; the second keeps its
    // fixed 20.
    EXPECT_EQ(labels[0]->frame(), (Rect{0, 0, 60, 36}));
    EXPECT_EQ(labels[1]->frame().height(), 20);
}

}  // namespace
