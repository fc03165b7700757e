/*
 * Splits each of the thirteen button looks into a colour and a shape through parts(). Every
 * function below except codeCircleImageName answers from one of those two halves, so a new look
 * needs a new case in parts(), and codeCircleImageName needs one too if the look points.
 */
#include "game/QLMButtonType.hpp"

namespace {

enum class Colour { Green, Red, Black };
enum class Shape { WithArrow, WithoutArrow, Small, PointingLeft, PointingRight };

constexpr std::pair<Colour, Shape> parts(QLMButtonType type) {
    using T = QLMButtonType;
    switch (type) {
        case T::GreenWithArrow: return {Colour::Green, Shape::WithArrow};
        case T::RedWithArrow: return {Colour::Red, Shape::WithArrow};
        case T::BlackWithArrow: return {Colour::Black, Shape::WithArrow};
        case T::GreenWithoutArrow: return {Colour::Green, Shape::WithoutArrow};
        case T::RedWithoutArrow: return {Colour::Red, Shape::WithoutArrow};
        case T::BlackWithoutArrow: return {Colour::Black, Shape::WithoutArrow};
        case T::GreenSmall: return {Colour::Green, Shape::Small};
        case T::RedSmall: return {Colour::Red, Shape::Small};
        case T::BlackSmall: return {Colour::Black, Shape::Small};
        case T::RedArrowPointingLeft: return {Colour::Red, Shape::PointingLeft};
        case T::RedArrowPointingRight: return {Colour::Red, Shape::PointingRight};
        case T::GreenArrowPointingLeft: return {Colour::Green, Shape::PointingLeft};
        case T::GreenArrowPointingRight: return {Colour::Green, Shape::PointingRight};
    }
    // Reached only for a value outside the enumerators, such as one cast from an unchecked raw
    // number. Such a value is treated as RedWithArrow.
    return {Colour::Red, Shape::WithArrow};
}

}  // namespace

std::string_view backgroundImageName(QLMButtonType type) {
    switch (parts(type).first) {
        case Colour::Green: return "answerButton";
        case Colour::Red: return "interfaceButton";
        case Colour::Black: return "frame";
    }
    // Same fallback as in parts(): an out-of-range colour gets the red background.
    return "interfaceButton";
}

// Small, without-arrow and pointing looks all hide the arrow. Only the three WithArrow shapes keep
// it.
bool hidesArrow(QLMButtonType type) { return parts(type).second != Shape::WithArrow; }

bool isArrowPointing(QLMButtonType type) {
    const Shape shape = parts(type).second;
    return shape == Shape::PointingLeft || shape == Shape::PointingRight;
}

bool isBlack(QLMButtonType type) { return parts(type).first == Colour::Black; }

// RedArrowPointingRight drops the left decoration and RedArrowPointingLeft keeps it. A look that
// does not point shows both sides.
bool showsLeftDecoration(QLMButtonType type) { return parts(type).second != Shape::PointingRight; }

bool showsRightDecoration(QLMButtonType type) { return parts(type).second != Shape::PointingLeft; }

std::optional<std::string_view> codeCircleImageName(QLMButtonType type) {
    switch (type) {
        case QLMButtonType::RedArrowPointingLeft: return "codeCircleArrowLeftRed";
        case QLMButtonType::RedArrowPointingRight: return "codeCircleArrowRightRed";
        case QLMButtonType::GreenArrowPointingLeft: return "codeCircleArrowLeftGreen";
        case QLMButtonType::GreenArrowPointingRight: return "codeCircleArrowRightGreen";
        // Non-pointing looks have no arrow image, and the caller gets nullopt.
        default: return std::nullopt;
    }
}

float smallConstraintPriority(QLMButtonType type) { return parts(type).second == Shape::Small ? 888.0f : 1.0f; }
