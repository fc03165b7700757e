/*
 * Tests text measurement, Label sizing and ImageView with a global image lookup.
 * FixedAdvanceTextMeasurer gives visible characters a fixed advance, so the break rules for
 * blanks, soft hyphens, line feeds and combining marks show up as exact sizes. The image tests
 * install an ImageTable through setImageLookup and remove it at the end, so later tests see none.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Console.hpp"
#include "platform/ui/ImageView.hpp"
#include "platform/ui/Label.hpp"
#include "support/VirtualTime.hpp"

namespace {

using namespace platform;

struct MeasureCase {
    const char* text;
    double width;  // 0: no limit
    int lines;
    Size expected;  // font size 10: 5 points per character, 12 per line
};

TEST(TextMeasurement, BreaksAtBlanksSoftHyphensAndLineFeeds) {
    // A width of 30 holds six characters: "hello" takes 25, and the blank is dropped at the break.
    // At width 20, ten unbroken characters make lines of 4, 4 and 2.
    const std::vector<MeasureCase> cases = {
        {"", 0, 1, {0, 0}},
        {"hello world", 0, 1, {55, 12}},
        {"hello world", 30, 0, {25, 24}},           // breaks at the blank
        {"hello world", 30, 1, {25, 12}},           // one line only
        {"Quill\u00ADmere", 30, 0, {30, 24}},       // "Quill-" then "mere"
        {"Quill\u00ADmere", 0, 0, {45, 12}},        // unbroken: the soft hyphen does not show
        {"abcdefghij", 20, 0, {20, 36}},            // no break chance: between characters
        {"one\ntwo", 0, 0, {15, 24}},
        {"\u00e4\u00f6\u00fc e\u0301", 0, 1, {25, 12}},  // code points, combining marks take no room
    };
    FixedAdvanceTextMeasurer measurer;
    for (const auto& c : cases) {
        TextStyle style{10, false, TextAlignment::Natural, c.lines};
        EXPECT_EQ(measurer.measure(c.text, style, c.width), c.expected) << c.text << " in " << c.width;
    }
}

TEST(TextMeasurement, LongLabelLaysOutInBoundedSize) {
    auto label = View::make<Label>(Rect{0, 0, 300, 20});
    std::string text;
    for (int i = 0; i < 20'000; ++i) text += "word ";
    label->setText(text);  // 100,000 characters
    label->setNumberOfLines(3);
    const Size three = label->sizeThatFits({300, 1e9});
    // Each line is 17 × 1.2 tall, and three lines cap the height however long the text is.
    EXPECT_EQ(three.height, 3 * 17 * 1.2);
    label->setNumberOfLines(0);
    const Size all = label->sizeThatFits({300, 1e9});
    // (20,000 + 6) / 7 rounds 20,000 words up to whole lines of seven, which is 2858 lines.
    EXPECT_EQ(all.height, (20'000 + 6) / 7 * 17 * 1.2);  // seven words (34 characters) fit on a line of 35
}

TEST(Images, MissingNamesShowNothingAndAreReportedOnce) {
    VirtualTime time;
    setImageLookup(std::make_shared<ImageTable>(ImageTable{{"line", {40, 4}}, {"writing1", {40, 4}}}));
    ConsoleCapture console;
    auto view = View::make<ImageView>();
    view->setImageNamed("line");
    EXPECT_EQ(view->intrinsicContentSize(), (Size{40, 4}));
    view->setImageNamed("nowhere");
    // Asking for the same missing name again adds no second console line.
    view->setImageNamed("nowhere");
    EXPECT_FALSE(view->image());
    EXPECT_EQ(view->intrinsicContentSize().width, kNoIntrinsicMetric);
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"Image not found: \"nowhere\""}));
    setImageLookup(nullptr);
}

TEST(Images, SequencePlaysItsFramesOverTheDurationAndRepeats) {
    VirtualTime time;
    setImageLookup(std::make_shared<ImageTable>(ImageTable{{"a", {1, 1}}, {"b", {1, 1}}, {"c", {1, 1}}, {"still", {1, 1}}}));
    auto view = View::make<ImageView>();
    view->setImageNamed("still");
    view->setAnimationImageNames({"a", "b", "missing", "c"});
    // The missing name is dropped, leaving a, b and c.
    ASSERT_EQ(view->animationImages().size(), 3u);
    view->setAnimationDuration(0.3);
    view->setAnimationRepeatCount(2);
    view->startAnimating();
    std::string seen;
    // 0.3 s over three frames gives 0.1 s each, so seven samples 0.1 s apart see two rounds and
    // then the still image.
    for (int i = 0; i < 7; ++i) {
        seen += view->displayedImage()->name;
        time.loop().advance(0.1);
    }
    EXPECT_EQ(seen, "abcabcstill");
    EXPECT_FALSE(view->isAnimating());

    view->setAnimationRepeatCount(0);  // for ever
    view->startAnimating();
    // With a repeat count of 0 it keeps running after hundreds of rounds.
    time.loop().advance(100.05);
    EXPECT_TRUE(view->isAnimating());
    view->stopAnimating();
    // Stopping goes back to the still image set before the sequence.
    EXPECT_EQ(view->displayedImage()->name, "still");
    setImageLookup(nullptr);
}

}  // namespace
