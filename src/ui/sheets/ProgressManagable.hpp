#pragma once
// The driver of the start sheet's upload: a bar that fills from 0 to 1, a
// row of hexagons lit one by one, and wheels that turn until the upload
// stops. A conformer supplies the display (the requirements below); the
// timer step, the hexagon arithmetic, reset, advance and stop are shared
// here and work only through those requirements.
//
// The defaults, on the main loop:
//   stepProgress     progress += 0.0043 up to 1; a change of hexagon is
//                    reported (the new phase, or the stop at 1)
//   resetProgress    wheels start, progress 0, and 4.2 s later the fill
//                    starts from hexagon 0 and phase 0 is reported
//   advanceProgress  jumps forward to a hexagon (or anywhere with force)
//   stopProgress     timer stopped, wheels run out, progress set
//
// The delayed restart of a reset belongs to that reset only: a later stop or
// reset makes it do nothing, so an upload never restarts on a screen that
// has left it.

#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class Timer;
}  // namespace platform


class ProgressManagable {
public:
    static constexpr float stepPerTick = 0.0043f;
    static constexpr double tickInterval = 0.05;
    static constexpr double restartDelay = 4.2;

    virtual ~ProgressManagable();

    // Requirements.
    virtual float progress() const = 0;
    virtual void setProgress(float progress) = 0;
    virtual std::int64_t hexagonCount() const = 0;
    virtual std::int64_t wheelCount() const = 0;
    virtual void updateProgressDisplay(bool animated, float progress) = 0;
    virtual void showStatusText(const std::string& text) = 0;
    virtual void reportUploadPhase(std::int64_t index) = 0;
    virtual void reportUploadStopped() = 0;
    virtual void rotateWheel(std::int64_t index) = 0;
    virtual void progressTimerFired() = 0;
    virtual void startProgressTimer() = 0;

    bool wheelsRunning = false;
    bool stopWheels = false;
    bool smoothStopWheels = false;
    /// The repeating step timer; the run loop keeps a scheduled timer alive.
    std::weak_ptr<platform::Timer> progressTimer;

    // Defaults.
    /// The integer part of (hexagonCount - 1) x progress, in single
    /// precision; 0 for a value that is not finite or out of range.
    std::int64_t hexagonIndex(float progress) const;
    void reportHexagonProgress();
    void stepProgress();
    void stopProgressTimer();
    void resetProgress();
    void advanceProgress(std::int64_t toHexagon, bool force);
    void stopProgress(bool animated, float at);
    void cancelProgress();
    void completeProgress();

protected:
    ProgressManagable();

private:
    bool hasValidTimer() const;
    // Lets a delayed restart see that its manager is gone.
    std::shared_ptr<bool> alive_;
    // Raised by every reset and stop; a delayed restart runs only while the
    // generation it was scheduled in is current.
    std::uint64_t generation_ = 0;
};
