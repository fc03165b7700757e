#pragma once
// What the clock tells the chat sheet about its fast run.

class QLMClockViewDelegate {
public:
    virtual ~QLMClockViewDelegate() = default;
    /// The fast run begins.
    virtual void clockDidBeginRunning() = 0;
    /// Every fast tick, with the new step in seconds per tick.
    virtual void clockDidChangeSpeed(double speed) = 0;
};
