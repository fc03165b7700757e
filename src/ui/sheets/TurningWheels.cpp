/*
 * Runs one linear quarter turn of a wheel view; a per-wheel table entry gives both the duration
 * and the direction.
 */
#include "ui/sheets/TurningWheels.hpp"

#include <cmath>
#include <numbers>

namespace turningwheels {

bool turnQuarter(platform::View& wheel, std::size_t index, std::function<void(bool)> completion) {
    if (index >= quarterTurnSeconds.size()) return false;
    const double seconds = quarterTurnSeconds[index];
    // Example: a table value of -2.0 gives a -π/2 turn over 2 seconds.
    const double angle = std::copysign(std::numbers::pi / 2, seconds);
    platform::View::animate(
        std::fabs(seconds), 0, platform::AnimationCurve::Linear,
        [&wheel, angle] { wheel.setTransform(wheel.transform().concat(platform::Transform::rotation(angle))); },
        std::move(completion));
    return true;
}

}  // namespace turningwheels
