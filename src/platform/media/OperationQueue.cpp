/*
 * Runs an operation's work at most once and then hands off its completion action, and routes waits
 * through a sleep function that can be swapped at run time. The queue captures a shared pointer in
 * the task it posts to the default-quality global queue, and that pointer keeps the operation
 * alive until start returns. The sleep function lives in a function-local static guarded by its
 * own mutex.
 */
#include "platform/media/OperationQueue.hpp"

#include <thread>

#include "platform/Clock.hpp"
#include "platform/DispatchQueue.hpp"

namespace platform::media {

void Operation::setCompletionBlock(std::function<void()> completion) {
    std::lock_guard lock(mutex_);
    completion_ = std::move(completion);
}

void Operation::start() {
    // exchange lets only the first caller run the work. A second start returns at once, even while
    // the first is still in main.
    if (started_.exchange(true)) return;
    if (!isCancelled()) main();
    finished_ = true;
    std::function<void()> completion;
    {
        std::lock_guard lock(mutex_);
        // The action is moved out under the lock and run after the lock is released. It therefore
        // runs at most once, and it may call setCompletionBlock without deadlocking.
        completion = std::move(completion_);
        completion_ = nullptr;
    }
    if (completion) completion();
}

void OperationQueue::addOperation(std::shared_ptr<Operation> operation) {
    if (!operation) return;
    globalQueue(QualityOfService::Default).async([operation] { operation->start(); });
}

namespace {
std::mutex sleepMutex;
std::function<void(double)>& sleepFunction() {
    static std::function<void(double)> function;
    return function;
}
}  // namespace

void sleepForSeconds(double seconds) {
    std::function<void(double)> sleep;
    {
        std::lock_guard lock(sleepMutex);
        // Copied under the lock and called outside it, so a slow replacement does not block
        // setSleepFunction.
        sleep = sleepFunction();
    }
    if (sleep) {
        sleep(seconds);
        return;
    }
    std::this_thread::sleep_for(durationFromSeconds(seconds));
}

void setSleepFunction(std::function<void(double)> sleep) {
    std::lock_guard lock(sleepMutex);
    sleepFunction() = std::move(sleep);
}

}  // namespace platform::media
