// The archive row: each configuration's look, and what a reused cell keeps
// from the row it showed before.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Image.hpp"
#include "ui/controls/QLMArchiveTableViewCell.hpp"

namespace {

using platform::Color;
using platform::ContentMode;
using platform::TextAlignment;

// Fixture for one archive cell per test. It installs a table of image names and sizes so that
// lookups by name resolve during the test, and the cell built below starts unconfigured.
class ArchiveCellTest : public ::testing::Test {
protected:
    ArchiveCellTest() {
        // The tests expect these five names to resolve. Any other name, such as "no such picture"
        // below, is absent, and the picture test expects that to leave the image name empty.
        platform::setImageLookup(std::make_shared<platform::ImageTable>(platform::ImageTable{
            {"messageBg", {40, 40}},
            {"textSeparator", {120, 12}},
            {"chatNewMessageIcon", {24, 24}},
            {"line", {40, 1}},
            {"photo", {300, 200}},
        }));
    }
    // Clearing the lookup keeps this table from reaching tests that run later.
    ~ArchiveCellTest() override { platform::setImageLookup(nullptr); }

    // What a row shows, in one comparable line.
    struct Look {
        bool lineShown;
        std::string background;
        ContentMode backgroundMode;
        std::string text;
        Color textColor;
        TextAlignment alignment;
        bool pictureShown;
        std::string picture;
        bool operator==(const Look&) const = default;
    };
    // Gathers the visible state from the cell's subviews. Both shown flags invert isHidden, so
    // true means on screen.
    Look look() const {
        return {!cell->line->isHidden(),       cell->messageBg->imageName(),    cell->messageBg->contentMode(),
                cell->messageLabel->text(),    cell->messageLabel->textColor(), cell->messageLabel->textAlignment(),
                !cell->imageGroup->isHidden(), cell->imageImage->imageName()};
    }

    std::shared_ptr<QLMArchiveTableViewCell> cell = platform::View::make<QLMArchiveTableViewCell>();
};

// Checks every row kind against its full expected look. For example, "start" differs from "end"
// only by hiding the line, and an empty link text swaps the text for the waiting icon.
TEST_F(ArchiveCellTest, EachRowKindHasItsLook) {
    const Color black = Color::blackColor(), white = Color::whiteColor();
    struct Case {
        const char* name;
        std::function<void(QLMArchiveTableViewCell&)> configure;
        Look look;
    };
    const std::vector<Case> cases{
        {"text",
         [](auto& c) { c.configureAsText("Hi"); },
         {true, "messageBg", ContentMode::ScaleToFill, "Hi", black, TextAlignment::Left, false, ""}},
        {"end",
         [](auto& c) { c.configureAsSeparator(true); },
         {true, "textSeparator", ContentMode::Center, "", white, TextAlignment::Center, false, ""}},
        {"start",
         [](auto& c) { c.configureAsSeparator(false); },
         {false, "textSeparator", ContentMode::Center, "", white, TextAlignment::Center, false, ""}},
        {"answer",
         [](auto& c) { c.configureAsLinkText("Yes"); },
         {true, "", ContentMode::ScaleToFill, "Yes", white, TextAlignment::Center, false, ""}},
        {"waiting answer",
         [](auto& c) { c.configureAsLinkText(""); },
         {true, "chatNewMessageIcon", ContentMode::Center, "", white, TextAlignment::Center, false, ""}},
    };
    for (const auto& c : cases) {
        // Each case starts from a picture row, which checks that the kind clears the picture group
        // and the caption it would otherwise inherit.
        cell->configureAsImage("photo", "left over");  // a reused cell
        c.configure(*cell);
        EXPECT_EQ(look(), c.look) << c.name;
        // Every kind here also expects a clear cell background and a fully opaque bubble, whatever
        // a reused cell had before.
        EXPECT_EQ(cell->backgroundColor(), Color::clearColor()) << c.name;
        EXPECT_EQ(cell->messageBg->alpha(), 1.0) << c.name;
    }
}

// A picture row sets only the picture and the caption. The bubble image, content mode, text
// colour, alignment and alpha stay as the row before left them: black and left-aligned on
// messageBg after a text row, white and centred on textSeparator after a separator.
TEST_F(ArchiveCellTest, APictureRowKeepsTheBubbleOfThePreviousRow) {
    cell->configureAsText("earlier");
    // Half alpha is set by hand to show that configureAsImage leaves the bubble's alpha untouched,
    // unlike the kinds above that expect 1.0.
    cell->messageBg->setAlpha(0.5);
    cell->configureAsImage("photo", "A view");
    EXPECT_EQ(look(), (Look{true, "messageBg", ContentMode::ScaleToFill, "A view", Color::blackColor(),
                            TextAlignment::Left, true, "photo"}));
    EXPECT_EQ(cell->messageBg->alpha(), 0.5);

    cell->configureAsSeparator(true);
    // The picture group is still shown for a name the table lacks; only the image name comes back
    // empty.
    cell->configureAsImage("no such picture", "Caption");
    EXPECT_EQ(look(), (Look{true, "textSeparator", ContentMode::Center, "Caption", Color::whiteColor(),
                            TextAlignment::Center, true, ""}));
}

// Both heights are measured at the same width of 375. The cell is then laid out at the taller
// height to check the stacking from the top: picture group, then bubble, then line, with y growing
// downward.
TEST_F(ArchiveCellTest, APictureRowIsTallerAndLaysOutWithoutOverlap) {
    cell->configureAsText("A line");
    const double textHeight = cell->heightForWidth(375);
    cell->configureAsImage("photo", "A line");
    const double pictureHeight = cell->heightForWidth(375);
    EXPECT_GT(pictureHeight, textHeight);

    cell->setFrame({0, 0, 375, pictureHeight});
    cell->layoutIfNeeded();
    EXPECT_LE(cell->imageGroup->frame().maxY(), cell->messageBg->frame().minY());
    EXPECT_LE(cell->messageBg->frame().maxY(), cell->line->frame().minY());
}

TEST_F(ArchiveCellTest, AnAnswerIsAGreenBubbleOnTheRightThatLeavesNoGreenInReusedCells) {
    // The expected fill is wrapped in optional because the bubble's background colour is optional;
    // nullopt stands for no fill in the reuse checks at the end.
    const auto green = std::optional<Color>(Color::rgb(0x2FB36B));
    auto layOut = [&] {
        cell->setFrame({0, 0, 375, cell->heightForWidth(375)});
        cell->layoutIfNeeded();
    };
    cell->configureAsLinkText("Yes");
    layOut();
    const auto bubble = cell->messageBg->frame();
    EXPECT_EQ(cell->messageBg->backgroundColor(), green);
    EXPECT_GT(cell->messageBg->cornerRadius(), 0);
    // 375 - 16 = 359, so the bubble's right edge sits 16 points in from the row's right edge.
    EXPECT_NEAR(bubble.maxX(), 375 - 16, 0.01) << "on the right";
    EXPECT_LT(bubble.width(), 375 * 0.8) << "as wide as its text";
    const auto text = cell->messageLabel->frame();
    // The label must lie strictly inside the bubble on all four sides, so the bubble pads the
    // text.
    EXPECT_TRUE(bubble.minX() < text.minX() && text.maxX() < bubble.maxX() && bubble.minY() < text.minY() &&
                text.maxY() < bubble.maxY());
    EXPECT_LE(bubble.maxY(), cell->line->frame().minY());

    // A long answer wraps inside at most four fifths of the row.
    cell->configureAsLinkText(std::string(400, 'w') + " end");
    layOut();
    // Four fifths of 375 is 300; the 0.01 allows for rounding in layout.
    EXPECT_LE(cell->messageBg->frame().width(), 375 * 0.8 + 0.01);
    EXPECT_GE(cell->messageBg->frame().minY() + cell->messageBg->frame().height(),
              cell->messageLabel->frame().maxY());

    struct Case {
        const char* name;
        std::function<void(QLMArchiveTableViewCell&)> configure;
    };
    const std::vector<Case> others{
        {"text", [](auto& c) { c.configureAsText("Hi"); }},
        {"separator", [](auto& c) { c.configureAsSeparator(true); }},
        {"waiting answer", [](auto& c) { c.configureAsLinkText(""); }},
        {"picture", [](auto& c) { c.configureAsImage("photo", "A view"); }},
    };
    for (const auto& c : others) {
        // Each case starts from a laid-out answer row. The checks then show whether the other kind
        // undoes the green fill and the right-hand placement, bringing the bubble's left edge back
        // to 16.
        cell->configureAsLinkText("Yes");
        layOut();
        c.configure(*cell);
        layOut();
        EXPECT_EQ(cell->messageBg->backgroundColor(), std::nullopt) << c.name;
        EXPECT_NEAR(cell->messageBg->frame().minX(), 16, 0.01) << c.name;
    }
}

}  // namespace
