/*
 * Computes deadlines on the main run loop's monotonic clock and posts delayed closures to that
 * loop, so wall-clock changes do not move them.
 */
#include "utilities/BKFConvenience.hpp"

#include "platform/RunLoop.hpp"

platform::Nanoseconds BKFConvenience::deadlineFromNow(double seconds) {
    auto clock = platform::RunLoop::main().clock();
    return platform::saturatingAdd(clock->monotonicNow(), platform::durationFromSeconds(seconds));
}

void BKFConvenience::delay(double seconds, std::function<void()> closure) {
    platform::RunLoop::main().postAt(deadlineFromNow(seconds), std::move(closure));
}
