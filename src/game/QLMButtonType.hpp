#pragma once
// The thirteen looks of the program's buttons: colour (green, red, black),
// with or without an arrow, small, or an arrow pointing left or right.
// Popups carry one by its raw value; the button views derive their
// appearance from it through the functions below.

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "utilities/BKFRawEnum.hpp"

enum class QLMButtonType {
    GreenWithArrow,
    RedWithArrow,
    BlackWithArrow,
    GreenWithoutArrow,
    RedWithoutArrow,
    BlackWithoutArrow,
    GreenSmall,
    RedSmall,
    BlackSmall,
    RedArrowPointingLeft,
    RedArrowPointingRight,
    GreenArrowPointingLeft,
    GreenArrowPointingRight,
};

template <>
struct BKFRawValues<QLMButtonType> {
    static constexpr std::array<std::pair<QLMButtonType, std::string_view>, 13> table{{
        {QLMButtonType::GreenWithArrow, "GreenWithArrow"},
        {QLMButtonType::RedWithArrow, "RedWithArrow"},
        {QLMButtonType::BlackWithArrow, "BlackWithArrow"},
        {QLMButtonType::GreenWithoutArrow, "GreenWithoutArrow"},
        {QLMButtonType::RedWithoutArrow, "RedWithoutArrow"},
        {QLMButtonType::BlackWithoutArrow, "BlackWithoutArrow"},
        {QLMButtonType::GreenSmall, "GreenSmall"},
        {QLMButtonType::RedSmall, "RedSmall"},
        {QLMButtonType::BlackSmall, "BlackSmall"},
        {QLMButtonType::RedArrowPointingLeft, "RedArrowPointingLeft"},
        {QLMButtonType::RedArrowPointingRight, "RedArrowPointingRight"},
        {QLMButtonType::GreenArrowPointingLeft, "GreenArrowPointingLeft"},
        {QLMButtonType::GreenArrowPointingRight, "GreenArrowPointingRight"},
    }};
};

/// The background image: "interfaceButton" (red), "answerButton" (green) or
/// "frame" (black).
std::string_view backgroundImageName(QLMButtonType type);
/// False only for the three ...WithArrow looks.
bool hidesArrow(QLMButtonType type);
/// The four pointing looks show an arrow image instead of a caption.
bool isArrowPointing(QLMButtonType type);
bool isBlack(QLMButtonType type);
/// False only on the side a pointing arrow points to.
bool showsLeftDecoration(QLMButtonType type);
bool showsRightDecoration(QLMButtonType type);
/// The arrow image of the four pointing looks.
std::optional<std::string_view> codeCircleImageName(QLMButtonType type);
/// How strongly the small-size layout constraint applies: 888 for the small
/// looks, 1 otherwise.
float smallConstraintPriority(QLMButtonType type);
