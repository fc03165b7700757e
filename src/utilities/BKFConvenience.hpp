#pragma once
// The main-loop delay used for the program's timed steps, and two facts
// about the program that is running.

#include <functional>

#include "platform/Clock.hpp"
#include "utilities/QLMRemoteActionSender.hpp"

class BKFConvenience {
public:
    BKFConvenience() = delete;

    /// Now plus `seconds` on the main loop's clock, in whole nanoseconds
    /// (truncated toward zero). NaN and negative seconds count as 0; values
    /// too large for a nanosecond count give the farthest deadline.
    static platform::Nanoseconds deadlineFromNow(double seconds);

    /// Runs `closure` once on the main loop at deadlineFromNow(seconds) and
    /// returns at once. Even a delay of 0 runs on a later turn of the loop,
    /// never inside this call. Any thread.
    static void delay(double seconds, std::function<void()> closure);

    /// This is the phone program, not the watch program.
    static constexpr bool runsOnWatch() { return false; }
    static constexpr QLMRemoteActionSender currentPlatform() { return QLMRemoteActionSender::IOS; }
};
