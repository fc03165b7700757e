/*
 * Implements the two clocks and the helpers that keep durations within a 64-bit nanosecond count.
 * SystemClock reads the steady clock for deadlines and the system clock for dates. VirtualClock
 * keeps one atomic counter and derives both its monotonic time and its date from it, so moving it
 * moves both. durationFromSeconds and saturatingAdd clamp their results, so that a deadline built
 * from them cannot wrap around.
 */
#include "platform/Clock.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "platform/Console.hpp"

namespace platform {

Nanoseconds SystemClock::monotonicNow() const {
    return std::chrono::duration_cast<Nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

Date SystemClock::now() const {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return Date{std::chrono::duration<double>(since).count()};
}

VirtualClock::VirtualClock(Date start) : startDate_(start.secondsSince1970) {}

Nanoseconds VirtualClock::monotonicNow() const { return Nanoseconds(monotonic_.load()); }

Date VirtualClock::now() const {
    // For example, a start of 1.8e9 and a counter of 1,500,000,000 give the date 1.8e9 + 1.5
    // seconds.
    return Date{startDate_ + static_cast<double>(monotonic_.load()) / 1e9};
}

void VirtualClock::advance(Nanoseconds delta) {
    if (delta.count() <= 0) return;
    // saturatingAdd sets a huge delta to the largest count instead of letting it wrap to a
    // negative one.
    advanceTo(saturatingAdd(monotonicNow(), delta));
}

void VirtualClock::advanceTo(Nanoseconds instant) {
    std::int64_t current = monotonic_.load();
    // On failure, compare_exchange_weak reloads current. The loop therefore retries until its
    // store lands or another thread has already gone past instant, so the counter only grows.
    while (instant.count() > current && !monotonic_.compare_exchange_weak(current, instant.count())) {
    }
}

Nanoseconds durationFromSeconds(double seconds) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    if (std::isnan(seconds)) {
        console("Timing: a delay of NaN seconds was taken as 0");
        return Nanoseconds(0);
    }
    if (std::isinf(seconds) && seconds > 0) {
        console("Timing: an infinite delay was taken as the longest possible delay");
        return Nanoseconds(kMax);
    }
    // Covers negative values and -infinity, which get past the checks above.
    if (seconds <= 0) return Nanoseconds(0);
    // For example, 1.5 s gives 1,500,000,000 ns, and 1e-10 s truncates to 0.
    const double nanos = std::trunc(seconds * 1e9);
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (nanos >= 9223372036854775808.0) return Nanoseconds(kMax);
    return Nanoseconds(static_cast<std::int64_t>(nanos));
}

Nanoseconds saturatingAdd(Nanoseconds instant, Nanoseconds duration) {
    std::int64_t result = 0;
    // On overflow, the sign of the duration tells which end was passed: max - 1 plus 5 gives max.
    if (__builtin_add_overflow(instant.count(), duration.count(), &result))
        return Nanoseconds(duration.count() > 0 ? std::numeric_limits<std::int64_t>::max()
                                                : std::numeric_limits<std::int64_t>::min());
    return Nanoseconds(result);
}

}  // namespace platform
