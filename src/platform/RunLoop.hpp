#pragma once
// The main run loop: the one place where interface work and most game logic
// run, one task at a time.
//
// - `post` queues a task; posted tasks run in the order they were posted.
// - `postDelayed` and timers fall due at a deadline on the loop's clock and
//   run in deadline order (ties in the order they were scheduled). A delay
//   of 0 queues the task behind what is already due: it never runs inside
//   the call that scheduled it.
// - `runUntilIdle` runs everything that is due now, including work that
//   becomes due while it runs, and returns when nothing due is left.
// - With a VirtualClock, `advance(seconds)` moves time forward deadline by
//   deadline, running what falls due at each one, so a test sees timers fire
//   in order without sleeping.
// - `run` is the program's loop: it waits for work until `quit`.
//
// `post`, `postDelayed` and `Timer::invalidate` are safe from any thread;
// the tasks themselves run on the thread that drives the loop.
//
// A task or timer that throws does not take the loop down: the loop catches
// the exception, prints one console line naming where the work was
// scheduled, and goes on with the next task.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/Clock.hpp"
#include "platform/Origin.hpp"

namespace platform {

class RunLoop;

/// A one-shot or repeating timer scheduled on a run loop.
class Timer {
public:
    /// Stops the timer; it never fires again. Safe from any thread.
    void invalidate();
    bool isValid() const;
    bool repeats() const { return repeats_; }
    /// The interval between firings of a repeating timer (its delay for a
    /// one-shot timer).
    Nanoseconds interval() const { return interval_; }

private:
    friend class RunLoop;
    Timer(std::weak_ptr<void> loop, Nanoseconds interval, bool repeats, std::function<void(Timer&)> action,
          Origin origin);
    std::weak_ptr<void> loop_;
    Nanoseconds interval_;
    bool repeats_;
    std::function<void(Timer&)> action_;
    Origin origin_;
    bool valid_ = true;                 // guarded by the loop's mutex
    std::uint64_t key_ = 0;             // the loop entry of the next firing
    Nanoseconds deadline_{0};
};

class RunLoop {
public:
    using Task = std::function<void()>;

    /// The program's main loop, created on first use with the system clock.
    static RunLoop& main();
    /// The main loop's clock, now (monotonic).
    static Nanoseconds mainNow() { return main().clock()->monotonicNow(); }

    /// A loop on the given clock (the system clock when none is given).
    explicit RunLoop(std::shared_ptr<Clock> clock = nullptr);
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    /// Replaces the clock and drops all pending work: deadlines of one clock
    /// mean nothing on another. Meant for tests that switch to virtual time.
    void setClock(std::shared_ptr<Clock> clock);
    std::shared_ptr<Clock> clock() const;

    void post(Task task, Origin origin = {});
    /// Runs the task once, `seconds` from now (see durationFromSeconds for
    /// what happens to NaN, negative or huge values).
    void postDelayed(double seconds, Task task, Origin origin = {});
    /// Runs the task once at the given monotonic deadline of the clock.
    void postAt(Nanoseconds deadline, Task task, Origin origin = {});

    /// Schedules a timer that first fires `seconds` from now; a repeating
    /// timer then fires every `seconds` (at least every 0.1 ms) until it is
    /// invalidated. A one-shot timer is invalid after it has fired.
    std::shared_ptr<Timer> scheduleTimer(double seconds, bool repeats, std::function<void(Timer&)> action,
                                         Origin origin = {});

    /// Runs everything that is due now; returns how many tasks ran.
    std::size_t runUntilIdle();
    /// Only with a VirtualClock: moves time forward by `seconds`, running
    /// each piece of work at its own deadline, in deadline order. Returns
    /// how many tasks ran. Throws std::logic_error on any other clock.
    std::size_t advance(double seconds);
    /// Runs until `quit` is called, waiting for work in between.
    void run();
    /// Makes `run` return after the task that is running now. Any thread.
    void quit();

    /// Drops all pending work and timers.
    void clear();

    /// The deadline of the earliest task or timer waiting; nothing when
    /// none waits. A loop that waits for other events as well (the
    /// window's event wait) sleeps until this deadline at most.
    std::optional<Nanoseconds> nextDeadline() const;
    /// Called whenever work is added or `quit` is asked for, on the thread
    /// that did it and with the loop's lock held, so it must only signal
    /// (for example push a wake-up event) and never call back into the
    /// loop. An empty handler removes it.
    void setWakeHandler(std::function<void()> handler);
    /// True after `quit` until the next `run` starts.
    bool quitRequested() const;
    /// The number of tasks and timers waiting, due or not.
    std::size_t pendingCount() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    bool runOne();
    friend class Timer;
};

/// Runs `work`, catching whatever it throws: a caught exception becomes one
/// console line "<where> failed: <what> (<originRole> at <file>:<line>)",
/// where <what> names a thrown error code (see ThrownErrors.hpp); without an
/// origin file the parenthesis is left out. Returns false when the work
/// threw. The run loop, every background queue, the controls' actions and
/// the window's events run through this, so one failure never ends the
/// program.
bool runGuarded(const std::function<void()>& work, std::string_view where, const Origin& origin,
                std::string_view originRole = "scheduled");

}  // namespace platform
