// The end sheet: the epilogue's layout from "PopupEpilogue", the result
// texts from the ending passage, and its shake and eye sequences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/sheets/QLMSheetTexts.hpp"

namespace {

using sheettexts::EpilogueLabel;
using Element = TWNPassage::OutputElement;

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
    const std::vector<Case> cases{
        {"first line\nsecond", {"FIRST LINE\n\nsecond", h, h, h, h, h}, {h, h, h, h, h}},
        {"intro%Head\nnot shown%two\nlines", {"INTRO", "two\n\nlines", h, h, h, h}, {"HEAD", h, h, h, h}},
        {"a%b%c%d%e%f%g%h%i%j%k%ignored%also ignored", {"A", "c", "e", "g", "i", "k"}, {"B", "D", "F", "H", "J"}},
        {"", {"", h, h, h, h, h}, {h, h, h, h, h}},
    };
    for (const auto& c : cases) {
        const auto layout = sheettexts::epilogueLayout(c.body, 6, 5);
        EXPECT_EQ(shownTexts(layout.bodies), c.bodies) << c.body;
        EXPECT_EQ(shownTexts(layout.headlines), c.headlines) << c.body;
    }
}

TEST(EndSheetResult, TextMessagesFillTheSixLabelsInOrder) {
    const std::vector<Element> messages{
        Element::text("You made it§almost"),
        Element::delaySeconds(2),
        Element::text("the body stays as written"),
        Element::text("sub"),
    };
    const auto texts = sheettexts::endResultTexts(messages);
    EXPECT_EQ(texts[0], "YOU MADE IT\n\nALMOST");
    EXPECT_EQ(texts[1], "the body stays as written");
    EXPECT_EQ(texts[2], "SUB");
    EXPECT_FALSE(texts[3]);  // labels past the last text keep their text
    EXPECT_FALSE(texts[5]);

    const auto none = sheettexts::endResultTexts({Element::text("only a headline")});
    EXPECT_EQ(none[1], "");  // no second text: the body is emptied

    std::vector<Element> many;
    for (int i = 0; i < 8; ++i) many.push_back(Element::text("t" + std::to_string(i)));
    EXPECT_EQ(sheettexts::endResultTexts(many)[5], "T5");
}

TEST(EndSheetSequences, ShakeSettlesAndTheEyeBlinksThreeTimes) {
    const auto& shake = sheettexts::endShakeOffsets();
    ASSERT_EQ(shake.size(), 64u);
    EXPECT_EQ(shake.front(), -7);
    EXPECT_EQ(shake.back(), 0);

    const auto& eye = sheettexts::endEyeFrames();
    ASSERT_EQ(eye.size(), 188u);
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
    EXPECT_EQ(closings, (std::vector<int>{8, 14, 8}));
    EXPECT_EQ(eye.front(), 4);
    EXPECT_EQ(eye.back(), 4);
}

}  // namespace
