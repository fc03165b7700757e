#pragma once
// The geometry and timing of the code-entry letter wheel: eight letter stops
// 45° apart (pool letter i at i × 45°, clockwise on screen), snapping of a
// dragged angle to the nearest stop, the short way between two stops and the
// clicks a turn of a given length makes. Pure functions: the sheet owns the
// views, the sounds and the timers.

#include <vector>

namespace codewheel {

/// Letter stops on the wheel.
inline constexpr int stopCount = 8;
/// Degrees per radian, the factor the wheel converts with.
inline constexpr double degreesPerRadian = 57.29577951308232;
/// Seconds one letter step of an animated turn takes.
inline constexpr double secondsPerStep = 0.4;

/// A stop of the wheel: its angle in radians (0 … 2π) and its letter index
/// (0 … 7).
struct Stop {
    double angle = 0;
    int letterIndex = 0;
    bool operator==(const Stop&) const = default;
};

/// The wheel angle of a letter index, in radians.
double angleOfLetter(int letterIndex);

/// The stop nearest to the angle start + swept (radians): the angle in whole
/// degrees (truncated toward zero) is folded into 0 … 360 and rounded to the
/// nearest multiple of 45°, so degrees 45k − 22 … 45k + 22 belong to stop k.
/// A non-finite angle counts as 0.
Stop snappedPosition(double startAngle, double sweptAngle);

/// The number of stops between two letter indexes counted the short way
/// round (0 … 4).
int stepsBetween(int fromLetterIndex, int toLetterIndex);

/// The delays after the start of a turn at which the wheel clicks, in the
/// order they are scheduled: none for a turn of 0.25 s or less; otherwise one
/// click 0.25 s before the end, and for turns of 0.8, 1.2 and 1.6 s
/// (two, three and four steps) one, two or three more spread over the start.
std::vector<double> clickDelays(double duration);

/// A position index brought into 0 … count − 1, negative values counted from
/// the end (−1 is the last position).
int wrappedIndex(int index, int count);

}  // namespace codewheel
