/*
 * Keeps the screen reader's state and a log of posted notifications in one function-local static
 * record guarded by a single mutex. The setters and post change the record under the lock and copy
 * the listener out. They call the listener only after unlocking, so a listener may call these
 * functions again without deadlocking on the mutex. The log keeps only the newest kKept posts.
 */
#include "platform/ui/Accessibility.hpp"

#include <deque>
#include <mutex>


namespace platform {

namespace {
struct Record {
    std::mutex mutex;
    std::deque<AccessibilityPost> posts;
    std::function<void(const AccessibilityPost&)> listener;
    std::function<void(bool)> runningListener;
    bool running = false;
};
// Built on first use; the language makes the initialisation of a function-local static
// thread-safe.
Record& record() {
    static Record r;
    return r;
}
constexpr std::size_t kKept = 1000;
}  // namespace

bool Accessibility::isVoiceOverRunning() {
    auto& r = record();
    std::lock_guard lock(r.mutex);
    return r.running;
}

void Accessibility::setVoiceOverRunning(bool running) {
    std::function<void(bool)> listener;
    {
        auto& r = record();
        std::lock_guard lock(r.mutex);
        // Setting the same state again calls no listener, so the running listener hears only
        // changes.
        if (r.running == running) return;
        r.running = running;
        listener = r.runningListener;
    }
    if (listener) listener(running);
}

void Accessibility::setRunningListener(std::function<void(bool running)> listener) {
    auto& r = record();
    std::lock_guard lock(r.mutex);
    r.runningListener = std::move(listener);
}

void Accessibility::post(AccessibilityNotification kind, const std::shared_ptr<View>& element, std::string text) {
    AccessibilityPost entry{kind, element, std::move(text)};
    std::function<void(const AccessibilityPost&)> listener;
    {
        auto& r = record();
        std::lock_guard lock(r.mutex);
        r.posts.push_back(entry);
        // The oldest post is dropped once the log passes kKept; e.g. the 1001st post removes the
        // first.
        if (r.posts.size() > kKept) r.posts.pop_front();
        listener = r.listener;
    }
    if (listener) listener(entry);
}

std::vector<AccessibilityPost> Accessibility::posted() {
    auto& r = record();
    std::lock_guard lock(r.mutex);
    // A copy, so the caller can read it without holding the lock.
    return {r.posts.begin(), r.posts.end()};
}

void Accessibility::clearPosted() {
    auto& r = record();
    std::lock_guard lock(r.mutex);
    r.posts.clear();
}

void Accessibility::setListener(std::function<void(const AccessibilityPost&)> listener) {
    auto& r = record();
    std::lock_guard lock(r.mutex);
    r.listener = std::move(listener);
}

}  // namespace platform
