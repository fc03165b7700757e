#pragma once
// A wall-clock date, on its own so that what only tells the time (the
// clocks, the run loop) needs none of the property-list value.

#include <compare>

namespace platform {

/// A point in time, as seconds since 1970-01-01 00:00:00 UTC.
struct Date {
    double secondsSince1970 = 0;
    auto operator<=>(const Date&) const = default;
};

}  // namespace platform
