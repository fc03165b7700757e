#pragma once
// The timers one object owns. Work scheduled through the set runs on its
// run loop like any timer, unless the owner cancels the set first; the set
// cancels itself when it is destroyed, so work an owner scheduled never
// runs after the owner is gone. An owner keeps the set as a member and has
// its scheduled work hold the owner weakly (or not at all), never strongly:
// a strong hold would keep the owner, and so the set, alive.
//
// Work scheduled through a set falls due exactly as RunLoop::postDelayed and
// scheduleTimer would have it (same deadline, same order among ties), and a
// failure names the line that scheduled it.
//
// Main thread only: the set is not locked. Fired and cancelled timers are
// forgotten as new ones are added, so a set stays as small as the work
// still waiting.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Origin.hpp"
#include "platform/RunLoop.hpp"

namespace platform {

class TimerSet {
public:
    explicit TimerSet(RunLoop& loop = RunLoop::main()) : loop_(&loop) {}
    ~TimerSet() { cancel(); }
    TimerSet(const TimerSet&) = delete;
    TimerSet& operator=(const TimerSet&) = delete;

    /// Runs `work` once, `seconds` from now, unless the set is cancelled
    /// before. Even 0 seconds runs on a later turn of the loop.
    void after(double seconds, std::function<void()> work, Origin origin = {});
    /// A repeating timer (see RunLoop::scheduleTimer) that also ends when
    /// the set is cancelled. The caller may keep the timer, weakly, to end
    /// it sooner.
    std::shared_ptr<Timer> every(double seconds, std::function<void(Timer&)> action, Origin origin = {});

    /// Invalidates everything scheduled so far; later work is unaffected.
    void cancel();
    /// The work still waiting to run.
    std::size_t pendingCount() const;

private:
    void keep(const std::shared_ptr<Timer>& timer);

    RunLoop* loop_;
    // The loop holds a timer until it has fired for the last time or is
    // invalidated; the set only watches.
    std::vector<std::weak_ptr<Timer>> timers_;
};

}  // namespace platform
