#pragma once
// Runs the main loop on a virtual clock for the life of the object, and
// background work in manual mode; afterwards work still waiting on either is
// dropped unrun, the loop is back on the system clock and background work
// back on its threads.

#include <memory>

#include "platform/Clock.hpp"
#include "platform/DispatchQueue.hpp"
#include "platform/RunLoop.hpp"

class VirtualTime {
public:
    VirtualTime() : clock_(std::make_shared<platform::VirtualClock>()) {
        platform::RunLoop::main().setClock(clock_);
        platform::setBackgroundExecution(platform::BackgroundExecution::Manual);
    }
    ~VirtualTime() {
        platform::discardPendingBackgroundWork();
        platform::setBackgroundExecution(platform::BackgroundExecution::Threads);
        platform::RunLoop::main().setClock(nullptr);
    }
    VirtualTime(const VirtualTime&) = delete;
    VirtualTime& operator=(const VirtualTime&) = delete;

    platform::VirtualClock& clock() { return *clock_; }
    platform::RunLoop& loop() { return platform::RunLoop::main(); }

private:
    std::shared_ptr<platform::VirtualClock> clock_;
};
