#pragma once
// Where the program's time comes from. The run loop asks its clock for the
// monotonic time of deadlines; wall-clock dates (a crash time, a fire date)
// come from the same clock, so a test that uses the virtual clock controls
// both and never sleeps.

#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/Date.hpp"

namespace platform {

/// Nanoseconds on a clock's monotonic time line.
using Nanoseconds = std::chrono::nanoseconds;

class Clock {
public:
    virtual ~Clock() = default;
    /// Monotonic time, for deadlines; never goes backwards.
    virtual Nanoseconds monotonicNow() const = 0;
    /// The wall-clock date.
    virtual Date now() const = 0;
};

/// The machine's clocks: steady time for deadlines, system time for dates.
class SystemClock final : public Clock {
public:
    Nanoseconds monotonicNow() const override;
    Date now() const override;
};

/// Time that moves only when told to. Monotonic time starts at 0; the date
/// starts at the given date and moves along with it.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(Date start = Date{1'800'000'000.0});
    Nanoseconds monotonicNow() const override;
    Date now() const override;
    /// Moves the time forward by `delta` (a negative delta is ignored).
    void advance(Nanoseconds delta);
    /// Moves the time forward to `instant` (never backwards).
    void advanceTo(Nanoseconds instant);

private:
    std::atomic<std::int64_t> monotonic_{0};
    double startDate_;
};

/// Turns seconds into a duration that a deadline can carry. This is the one
/// place where outside durations are checked: NaN and negative values become
/// 0, and values beyond the largest nanosecond count (including +infinity)
/// become that largest count, which in practice never falls due. Non-finite
/// values are reported on the console, as they point to a fault upstream.
Nanoseconds durationFromSeconds(double seconds);

/// `instant + duration`, saturating at the largest representable time.
Nanoseconds saturatingAdd(Nanoseconds instant, Nanoseconds duration);

}  // namespace platform
