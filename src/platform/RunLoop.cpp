/*
 * Implements the run loop around one shared State that holds, under a single mutex, the pending
 * work ordered by (deadline, key) and an index from key to deadline for removal by key. The post,
 * postDelayed, postAt and scheduleTimer methods insert entries and wake any waiter. runOne takes
 * the earliest due entry out under the lock, reschedules a repeating timer, then runs the work
 * outside the lock through runGuarded. runUntilIdle, advance and run are all built on runOne.
 * Timers reach the State through a weak pointer, so they can be invalidated after the loop is
 * gone.
 */
#include "platform/RunLoop.hpp"

#include <condition_variable>
#include <exception>
#include <string>

#include "platform/Console.hpp"
#include "platform/ThrownErrors.hpp"
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace platform {

namespace {
// Repeating intervals are raised to this floor, which keeps the catch-up division in runOne from
// dividing by zero.
constexpr Nanoseconds kMinimumRepeatInterval{100'000};  // 0.1 ms
}

// The exception text is taken inside the catch; the rest of the line is built afterwards, e.g. "A
// task on the main loop failed: <what> (scheduled at game.cpp:42)".
bool runGuarded(const std::function<void()>& work, std::string_view where, const Origin& origin,
                std::string_view originRole) {
    std::string line;
    try {
        work();
        return true;
    } catch (...) {
        line = describeException(std::current_exception());
    }
    line = std::string(where) + " failed: " + line;
    if (origin.file) {
        line += " (";
        line += originRole;
        line += " at ";
        line += origin.file;
        line += ":";
        line += std::to_string(origin.line);
        line += ")";
    }
    console(line);
    return false;
}

// Held by shared_ptr so that timers can hold a weak pointer to it and outlive the loop.
struct RunLoop::State {
    struct Entry {
        Task task;
        std::shared_ptr<Timer> timer;
        Origin origin;
    };
    mutable std::mutex mutex;
    std::condition_variable wakeUp;
    std::shared_ptr<Clock> clock;
    // Ordered by deadline, then by the order of scheduling.
    std::map<std::pair<std::int64_t, std::uint64_t>, Entry> entries;
    // Lets erase find an entry from its key alone, as invalidate needs.
    std::map<std::uint64_t, std::int64_t> deadlineOfKey;
    std::uint64_t nextKey = 1;
    // Bumped on every insert and on quit; run compares it with the value it saw before waiting, so
    // spurious wake-ups do not count as new work.
    std::uint64_t generation = 0;
    bool quitting = false;
    std::function<void()> wakeHandler;

    // Requires the mutex.
    std::uint64_t insert(Nanoseconds deadline, Entry entry) {
        // Keys only grow, so entries with equal deadlines run in the order they were scheduled.
        const std::uint64_t key = nextKey++;
        entries.emplace(std::make_pair(deadline.count(), key), std::move(entry));
        deadlineOfKey.emplace(key, deadline.count());
        ++generation;
        wakeUp.notify_all();
        if (wakeHandler) wakeHandler();
        return key;
    }
    // Requires the mutex. A key that has already run or been cleared is ignored.
    void erase(std::uint64_t key) {
        auto it = deadlineOfKey.find(key);
        if (it == deadlineOfKey.end()) return;
        entries.erase(std::make_pair(it->second, key));
        deadlineOfKey.erase(it);
    }
};

Timer::Timer(std::weak_ptr<void> loop, Nanoseconds interval, bool repeats, std::function<void(Timer&)> action,
             Origin origin)
    : loop_(std::move(loop)), interval_(interval), repeats_(repeats), action_(std::move(action)), origin_(origin) {}

void Timer::invalidate() {
    // The cast holds because loop_ is only ever made from a RunLoop's state_. With the loop gone,
    // the timer is just marked invalid.
    auto loop = std::static_pointer_cast<RunLoop::State>(loop_.lock());
    if (!loop) {
        valid_ = false;
        return;
    }
    std::lock_guard lock(loop->mutex);
    valid_ = false;
    // key_ names the next firing, which runOne has already requeued if this timer is running now.
    loop->erase(key_);
}

bool Timer::isValid() const {
    auto loop = std::static_pointer_cast<RunLoop::State>(loop_.lock());
    if (!loop) return false;
    std::lock_guard lock(loop->mutex);
    return valid_;
}

RunLoop& RunLoop::main() {
    // Never destroyed: background threads may still post to it at exit.
    static RunLoop* loop = new RunLoop();
    return *loop;
}

RunLoop::RunLoop(std::shared_ptr<Clock> clock) : state_(std::make_shared<State>()) {
    state_->clock = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

RunLoop::~RunLoop() { clear(); }

void RunLoop::setClock(std::shared_ptr<Clock> clock) {
    // Called before taking the lock, because clear locks the mutex itself and destroys the dropped
    // tasks outside it.
    clear();
    std::lock_guard lock(state_->mutex);
    state_->clock = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

std::shared_ptr<Clock> RunLoop::clock() const {
    std::lock_guard lock(state_->mutex);
    return state_->clock;
}

void RunLoop::post(Task task, Origin origin) {
    std::lock_guard lock(state_->mutex);
    // The deadline is "now", so the task runs after everything already due, and posted tasks keep
    // their posting order.
    state_->insert(state_->clock->monotonicNow(), State::Entry{std::move(task), nullptr, origin});
}

void RunLoop::postDelayed(double seconds, Task task, Origin origin) {
    const Nanoseconds delay = durationFromSeconds(seconds);
    std::lock_guard lock(state_->mutex);
    state_->insert(saturatingAdd(state_->clock->monotonicNow(), delay), State::Entry{std::move(task), nullptr, origin});
}

void RunLoop::postAt(Nanoseconds deadline, Task task, Origin origin) {
    std::lock_guard lock(state_->mutex);
    state_->insert(deadline, State::Entry{std::move(task), nullptr, origin});
}

std::shared_ptr<Timer> RunLoop::scheduleTimer(double seconds, bool repeats, std::function<void(Timer&)> action,
                                              Origin origin) {
    Nanoseconds interval = durationFromSeconds(seconds);
    if (repeats && interval < kMinimumRepeatInterval) interval = kMinimumRepeatInterval;
    // Built with new because the constructor is private; state_ converts to the timer's weak
    // pointer.
    std::shared_ptr<Timer> timer(new Timer(state_, interval, repeats, std::move(action), origin));
    std::lock_guard lock(state_->mutex);
    timer->deadline_ = saturatingAdd(state_->clock->monotonicNow(), interval);
    timer->key_ = state_->insert(timer->deadline_, State::Entry{nullptr, timer, origin});
    return timer;
}

bool RunLoop::runOne() {
    State::Entry entry;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->entries.empty()) return false;
        auto it = state_->entries.begin();
        // The map's first entry is the earliest. If it is not yet due, nothing runs.
        if (it->first.first > state_->clock->monotonicNow().count()) return false;
        entry = std::move(it->second);
        // Removed from both maps before it runs, so an invalidate during its run does not find it.
        state_->deadlineOfKey.erase(it->first.second);
        state_->entries.erase(it);
        if (entry.timer) {
            Timer& timer = *entry.timer;
            // A stale entry of an invalidated timer is dropped. It still returns true, so
            // runUntilIdle counts it.
            if (!timer.valid_) return true;
            if (timer.repeats_) {
                // The next firing keeps to the timer's own schedule; firings
                // missed while the loop was busy are skipped, not run in a burst.
                const std::int64_t now = state_->clock->monotonicNow().count();
                Nanoseconds next = saturatingAdd(timer.deadline_, timer.interval_);
                if (next.count() <= now) {
                    const std::int64_t behind = now - next.count();
                    // For example, with interval 10, deadline 100 and now 135: next is 110, behind
                    // is 25, steps is 3, so the next firing is at 140.
                    const std::int64_t steps = behind / timer.interval_.count() + 1;
                    next = saturatingAdd(next, Nanoseconds(steps * timer.interval_.count()));
                }
                timer.deadline_ = next;
                // The timer is requeued before its action runs, so the action can invalidate it
                // and erase this new entry.
                timer.key_ = state_->insert(next, State::Entry{nullptr, entry.timer, entry.origin});
            }
        }
    }
    if (entry.timer) {
        Timer& timer = *entry.timer;
        // Runs without the lock, so the action may post, schedule or invalidate.
        runGuarded([&] { timer.action_(timer); }, "A timer on the main loop", timer.origin_);
        if (!timer.repeats_) {
            std::lock_guard lock(state_->mutex);
            timer.valid_ = false;
        }
    } else if (entry.task) {
        runGuarded(entry.task, "A task on the main loop", entry.origin);
    }
    return true;
}

std::size_t RunLoop::runUntilIdle() {
    std::size_t count = 0;
    while (runOne()) ++count;
    return count;
}

std::size_t RunLoop::advance(double seconds) {
    // A std::logic_error is thrown before any work runs.
    auto virtualClock = std::dynamic_pointer_cast<VirtualClock>(clock());
    if (!virtualClock) throw std::logic_error("RunLoop::advance needs a VirtualClock");
    const Nanoseconds target = saturatingAdd(virtualClock->monotonicNow(), durationFromSeconds(seconds));
    std::size_t count = runUntilIdle();
    for (;;) {
        std::int64_t next = 0;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->entries.empty()) break;
            // The earliest deadline is reread on each pass, so work scheduled while running is
            // also reached if it falls due by the target.
            next = state_->entries.begin()->first.first;
        }
        if (next > target.count()) break;
        virtualClock->advanceTo(Nanoseconds(next));
        count += runUntilIdle();
    }
    // The clock ends exactly on the target, even when no work falls due at that point.
    virtualClock->advanceTo(target);
    count += runUntilIdle();
    return count;
}

void RunLoop::run() {
    {
        std::lock_guard lock(state_->mutex);
        // A loop stopped by quit can run again.
        state_->quitting = false;
    }
    for (;;) {
        runUntilIdle();
        std::unique_lock lock(state_->mutex);
        if (state_->quitting) break;
        const std::uint64_t seen = state_->generation;
        auto changed = [&] { return state_->quitting || state_->generation != seen; };
        if (state_->entries.empty()) {
            state_->wakeUp.wait(lock, changed);
        } else {
            // A wait of zero or less means the work is already due, so the loop goes straight back
            // to runUntilIdle.
            const auto wait = Nanoseconds(state_->entries.begin()->first.first) - state_->clock->monotonicNow();
            if (wait.count() > 0) state_->wakeUp.wait_for(lock, wait, changed);
        }
    }
}

void RunLoop::quit() {
    std::lock_guard lock(state_->mutex);
    state_->quitting = true;
    ++state_->generation;
    state_->wakeUp.notify_all();
    if (state_->wakeHandler) state_->wakeHandler();
}

void RunLoop::clear() {
    std::map<std::pair<std::int64_t, std::uint64_t>, State::Entry> dropped;
    {
        std::lock_guard lock(state_->mutex);
        for (auto& [key, entry] : state_->entries)
            if (entry.timer) entry.timer->valid_ = false;
        dropped.swap(state_->entries);
        state_->deadlineOfKey.clear();
    }
    // The dropped tasks are destroyed outside the lock: their captures may
    // post or invalidate in their destructors.
}

std::size_t RunLoop::pendingCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->entries.size();
}

std::optional<Nanoseconds> RunLoop::nextDeadline() const {
    std::lock_guard lock(state_->mutex);
    if (state_->entries.empty()) return std::nullopt;
    return Nanoseconds(state_->entries.begin()->first.first);
}

void RunLoop::setWakeHandler(std::function<void()> handler) {
    std::lock_guard lock(state_->mutex);
    state_->wakeHandler = std::move(handler);
}

bool RunLoop::quitRequested() const {
    std::lock_guard lock(state_->mutex);
    return state_->quitting;
}

}  // namespace platform
