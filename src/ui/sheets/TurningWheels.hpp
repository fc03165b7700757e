#pragma once
// The brass wheels of the start and end screens: thirteen wheels, each
// turning in quarter turns at its own pace and direction.

#include <array>
#include <cstddef>
#include <functional>

#include "platform/ui/View.hpp"

namespace turningwheels {

/// Seconds of one quarter turn per wheel; the sign is the direction
/// (negative: counter-clockwise).
inline constexpr std::array<double, 13> quarterTurnSeconds{-2.0, 1.0,  2.5,  -1.3, -2.0, -1.1, 1.0,
                                                           -1.2, -2.1, -1.0, 2.2,  -1.3, 1.0};

/// One quarter turn of the wheel at index `index` of the table, linear,
/// from its current transform; `completion` runs when the turn ends
/// (finished or not). Nothing happens for an index past the table.
bool turnQuarter(platform::View& wheel, std::size_t index, std::function<void(bool)> completion);

}  // namespace turningwheels
