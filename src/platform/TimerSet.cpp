#include "platform/TimerSet.hpp"

#include <algorithm>

namespace platform {

void TimerSet::keep(const std::shared_ptr<Timer>& timer) {
    std::erase_if(timers_, [](const std::weak_ptr<Timer>& each) { return each.expired(); });
    timers_.push_back(timer);
}

void TimerSet::after(double seconds, std::function<void()> work, Origin origin) {
    keep(loop_->scheduleTimer(seconds, false, [work = std::move(work)](Timer&) { work(); }, origin));
}

std::shared_ptr<Timer> TimerSet::every(double seconds, std::function<void(Timer&)> action, Origin origin) {
    auto timer = loop_->scheduleTimer(seconds, true, std::move(action), origin);
    keep(timer);
    return timer;
}

void TimerSet::cancel() {
    // Invalidating drops the loop's hold on a timer and so may destroy the
    // work's captures; the list is taken first, so nothing they do in their
    // destructors can touch it while it is walked.
    auto timers = std::move(timers_);
    timers_.clear();
    for (const auto& each : timers)
        if (const auto timer = each.lock()) timer->invalidate();
}

std::size_t TimerSet::pendingCount() const {
    return static_cast<std::size_t>(std::count_if(timers_.begin(), timers_.end(), [](const std::weak_ptr<Timer>& each) {
        const auto timer = each.lock();
        return timer && timer->isValid();
    }));
}

}  // namespace platform
