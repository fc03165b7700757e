#pragma once
// Operations and operation queues: a unit of background work that can be
// cancelled and that runs a completion action when it is done, and a queue
// that runs operations concurrently on the platform's global queues.
//
// Work that waits between steps sleeps through `sleepForSeconds`, which a
// test replaces so that the wait moves a virtual clock instead of the thread.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform::media {

class Operation {
public:
    virtual ~Operation() = default;

    /// The work itself; runs on a thread of the queue.
    virtual void main() = 0;

    /// Marks the operation cancelled; the work checks this between steps. An
    /// operation cancelled before it starts skips `main`. Any thread.
    void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_; }
    bool isFinished() const { return finished_; }

    /// Runs once the operation has finished (also when it was cancelled), on
    /// the thread that ran it.
    void setCompletionBlock(std::function<void()> completion);

    /// Runs `main` unless cancelled, then the completion action. The queue
    /// calls this; calling it a second time does nothing.
    void start();

private:
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> started_{false};
    std::atomic<bool> finished_{false};
    std::mutex mutex_;
    std::function<void()> completion_;
};

/// Runs every added operation on the global queue of default quality;
/// operations may run at the same time. The queue keeps an operation alive
/// until it has finished.
class OperationQueue {
public:
    explicit OperationQueue(std::string name = {}) : name_(std::move(name)) {}
    virtual ~OperationQueue() = default;
    void addOperation(std::shared_ptr<Operation> operation);
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

/// Puts the calling thread to sleep (through the replaceable sleep function).
void sleepForSeconds(double seconds);
/// Replaces the sleep function; nothing restores the real sleep.
void setSleepFunction(std::function<void(double seconds)> sleep);

}  // namespace platform::media
