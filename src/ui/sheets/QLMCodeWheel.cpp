/*
 * Pure arithmetic for the wheel: angles of the eight stops, snapping, step counts, click timing
 * and index wrapping.
 */
#include "ui/sheets/QLMCodeWheel.hpp"

#include <cmath>
#include <cstdlib>

namespace codewheel {

double angleOfLetter(int letterIndex) { return letterIndex * 45.0 / degreesPerRadian; }

Stop snappedPosition(double startAngle, double sweptAngle) {
    double degrees = std::trunc((startAngle + sweptAngle) * degreesPerRadian);
    if (!std::isfinite(degrees)) degrees = 0;
    // Far outside one turn only through bad input; fold it first so the
    // stepwise folding below stays short.
    if (std::fabs(degrees) > 720) degrees = std::fmod(degrees, 360.0);
    while (degrees < 0) degrees += 360;
    while (degrees > 360) degrees -= 360;
    // 338° or more rounds to stop 8, so the angle is 2π while the letter index wraps to 0.
    const int stop = static_cast<int>(std::lround(degrees / 45.0));
    return Stop{angleOfLetter(stop), stop % stopCount};
}

int stepsBetween(int fromLetterIndex, int toLetterIndex) {
    const int direct = std::abs(toLetterIndex - fromLetterIndex);
    // Shifting both by 4 moves the wrap point. Example: from 1 to 7, direct gives 6 and shifted
    // gives |3 − 5| = 2.
    const int shifted = std::abs((toLetterIndex + 4) % stopCount - (fromLetterIndex + 4) % stopCount);
    return direct < shifted ? direct : shifted;
}

std::vector<double> clickDelays(double duration) {
    std::vector<double> delays;
    if (!(duration > 0.25)) return delays;
    delays.push_back(duration - 0.25);
    // Rounding tenths matches 0.8, 1.2 and 1.6 s, the 2-, 3- and 4-step turns at 0.4 s per step.
    switch (std::lround(duration * 10)) {
    case 8: delays.push_back(0.2 * duration); break;
    case 12:
        delays.push_back(0.15 * duration);
        delays.push_back(0.3 * duration);
        break;
    case 16:
        delays.push_back(0.1 * duration);
        delays.push_back(0.2 * duration);
        delays.push_back(0.3 * duration);
        break;
    default: break;
    }
    return delays;
}

int wrappedIndex(int index, int count) {
    if (count <= 0) return 0;
    return ((index % count) + count) % count;
}

}  // namespace codewheel
