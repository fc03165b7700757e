/*
 * Holds the upload logic that conformers share, working only through the pure virtual
 * requirements. The bar's value lives in the conformer behind progress and setProgress.
 * hexagonIndex maps that value to a hexagon, and phase changes are reported when the index moves.
 * A timer drives stepProgress once started; resetProgress and the stop functions raise
 * generation_. A restart delayed by a reset checks both alive_ and that generation, so a later
 * stop, reset or destruction voids it.
 */
#include "ui/sheets/ProgressManagable.hpp"

#include <algorithm>
#include <cmath>

#include "platform/RunLoop.hpp"
#include "utilities/BKFConvenience.hpp"

ProgressManagable::ProgressManagable() : alive_(std::make_shared<bool>(true)) {}

ProgressManagable::~ProgressManagable() { stopProgressTimer(); }

// Example with 5 hexagons: 0.6 gives 4 × 0.6 = 2.4 and so index 2, and 1.0 gives 4. With no
// hexagons the product is -progress, so the result is 0.
std::int64_t ProgressManagable::hexagonIndex(float progress) const {
    const float product = static_cast<float>(hexagonCount() - 1) * progress;
    if (!std::isfinite(product) || product <= 0.0f) return 0;
    // The max keeps last at 0 or more when there are no hexagons.
    const auto last = std::max<std::int64_t>(hexagonCount() - 1, 0);
    if (product >= static_cast<float>(last)) return last;
    return static_cast<std::int64_t>(product);
}

void ProgressManagable::reportHexagonProgress() {
    const float p = progress();
    if (p < 1.0f) {
        reportUploadPhase(hexagonIndex(p));
    } else {
        reportUploadStopped();
    }
}

// At 0.0043 per 0.05 s tick, filling from 0 takes 233 ticks, about 11.7 s. A phase is reported
// only when a tick crosses into a new hexagon.
void ProgressManagable::stepProgress() {
    const float before = progress();
    const float after = std::min(before + stepPerTick, 1.0f);
    setProgress(after);
    updateProgressDisplay(true, after);
    if (hexagonIndex(before) != hexagonIndex(after)) reportHexagonProgress();
}

bool ProgressManagable::hasValidTimer() const {
    const auto timer = progressTimer.lock();
    return timer && timer->isValid();
}

// The weak reference is cleared as well, so hasValidTimer returns false afterwards.
void ProgressManagable::stopProgressTimer() {
    if (auto timer = progressTimer.lock()) timer->invalidate();
    progressTimer.reset();
}

// Wheels are only started when none is turning, which avoids a second chain of turns.
void ProgressManagable::resetProgress() {
    ++generation_;
    smoothStopWheels = false;
    stopWheels = false;
    if (!wheelsRunning) {
        for (std::int64_t i = 0; i < wheelCount(); ++i) rotateWheel(i);
    }
    setProgress(0.0f);
    updateProgressDisplay(false, 0.0f);
    const std::weak_ptr<bool> alive = alive_;
    const std::uint64_t generation = generation_;
    // force is needed because progress is already 0, which is not below the target of hexagon 0.
    BKFConvenience::delay(restartDelay, [this, alive, generation] {
        if (alive.expired() || generation != generation_) return;
        advanceProgress(0, true);
        reportUploadPhase(0);
    });
}

// Example with 5 hexagons: hexagon 2 gives a target of 0.5, and a single hexagon gives 1. Without
// force, progress only moves forward.
void ProgressManagable::advanceProgress(std::int64_t toHexagon, bool force) {
    const std::int64_t n = hexagonCount();
    // A phase index can come from the watch: one that names no hexagon
    // moves nothing.
    if (toHexagon < 0 || toHexagon >= n) return;
    const float target = n < 2 ? 1.0f : static_cast<float>(toHexagon) / static_cast<float>(n - 1);
    if (!(progress() < target) && !force) return;
    stopProgressTimer();
    setProgress(target);
    updateProgressDisplay(true, target);
    // The timer was just stopped, so a new one always starts here unless the target is 1.
    if (target < 1.0f && !hasValidTimer()) startProgressTimer();
}

// The wheels finish their current quarter turn and then stop. Raising the generation voids any
// pending restart.
void ProgressManagable::stopProgress(bool animated, float at) {
    ++generation_;
    smoothStopWheels = true;
    stopWheels = true;
    stopProgressTimer();
    setProgress(at);
    updateProgressDisplay(animated, at);
}

void ProgressManagable::cancelProgress() { stopProgress(false, 0.0f); }

void ProgressManagable::completeProgress() { stopProgress(true, 1.0f); }
