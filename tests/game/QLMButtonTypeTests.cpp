/*
 * Checks each QLMButtonType case against properties worked out independently from its raw name,
 * then spot-checks named cases and raw names that must not parse.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/QLMButtonType.hpp"

namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }
bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Every derived value follows from the case name; the expectations are
// worked out from the name here, not copied from the implementation.
TEST(QLMButtonType, EveryLookDerivesItsPartsFromItsName) {
    int count = 0;
    for (QLMButtonType type : allCases<QLMButtonType>()) {
        ++count;
        const std::string_view name = rawValue(type);
        SCOPED_TRACE(std::string(name));
        // Colour is the name's prefix: five letters for Green, three for Red, otherwise five, so a
        // Black-prefixed name yields "Black".
        const std::string_view colour = name.substr(0, name.starts_with("Green") ? 5 : name.starts_with("Red") ? 3 : 5);
        const std::string_view background = colour == "Green" ? "answerButton" : colour == "Red" ? "interfaceButton" : "frame";
        const bool pointing = contains(name, "ArrowPointing");
        EXPECT_EQ(backgroundImageName(type), background);
        EXPECT_EQ(hidesArrow(type), !endsWith(name, "WithArrow"));
        EXPECT_EQ(isArrowPointing(type), pointing);
        EXPECT_EQ(isBlack(type), colour == "Black");
        EXPECT_EQ(showsLeftDecoration(type), !endsWith(name, "PointingRight"));
        EXPECT_EQ(showsRightDecoration(type), !endsWith(name, "PointingLeft"));
        if (pointing) {
            const std::string side = endsWith(name, "Left") ? "Left" : "Right";
            // For example, RedArrowPointingRight gives "codeCircleArrowRightRed": side first, then
            // colour.
            EXPECT_EQ(codeCircleImageName(type), "codeCircleArrow" + side + std::string(colour));
        } else {
            EXPECT_EQ(codeCircleImageName(type), std::nullopt);
        }
        EXPECT_EQ(smallConstraintPriority(type), endsWith(name, "Small") ? 888.0f : 1.0f);
        EXPECT_EQ(fromRaw<QLMButtonType>(name), type);
    }
    // The loop must have seen thirteen cases, so adding a case needs this count raised.
    EXPECT_EQ(count, 13);
}

TEST(QLMButtonType, NamedLooksAndNearMisses) {
    const auto right = QLMButtonType::RedArrowPointingRight;
    EXPECT_EQ(backgroundImageName(right), "interfaceButton");
    // An arrow-pointing case still hides the plain arrow, since its name does not end in
    // WithArrow.
    EXPECT_TRUE(hidesArrow(right));
    EXPECT_TRUE(isArrowPointing(right));
    EXPECT_FALSE(showsLeftDecoration(right));
    EXPECT_TRUE(showsRightDecoration(right));
    EXPECT_EQ(codeCircleImageName(right), "codeCircleArrowRightRed");
    EXPECT_EQ(smallConstraintPriority(right), 1.0f);

    EXPECT_EQ(backgroundImageName(QLMButtonType::GreenSmall), "answerButton");
    EXPECT_EQ(smallConstraintPriority(QLMButtonType::GreenSmall), 888.0f);
    EXPECT_FALSE(hidesArrow(QLMButtonType::BlackWithArrow));
    EXPECT_TRUE(isBlack(QLMButtonType::BlackWithArrow));

    EXPECT_EQ(fromRaw<QLMButtonType>("BlackSmall"), QLMButtonType::BlackSmall);
    // Matching is exact and case-sensitive: lower case, empty text, a trailing blank, a bare
    // colour and an unknown direction all fail.
    for (const char* text : {"blacksmall", "", "BlackSmall ", "Black", "GreenArrowPointingUp"})
        EXPECT_EQ(fromRaw<QLMButtonType>(text), std::nullopt) << text;
}

}  // namespace
