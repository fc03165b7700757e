#include "platform/DispatchQueue.hpp"

#include <pthread.h>
#include <sched.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/RunLoop.hpp"

namespace platform {
namespace {

constexpr std::size_t kPoolThreads = 4;

struct Item {
    DispatchQueue::Work work;
    bool serial;
};

// Background threads are throughput work: they run in the batch class, so
// that waking one never takes the CPU from the thread that queued the work
// (the main thread, in the middle of an answer). They still get their fair
// share of the CPU; where the class cannot be set they run as they are.
void becomeBatchThread() {
    sched_param param{};
    param.sched_priority = 0;
    ::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &param);
}

// Wraps queued work so that an exception is reported, not fatal.
DispatchQueue::Work guarded(DispatchQueue::Work work, const std::string& label, Origin origin) {
    return [work = std::move(work), where = "Work on the queue " + label, origin] {
        runGuarded(work, where, origin);
    };
}

// The threads and queues behind every DispatchQueue. Never destroyed: its
// threads wait for work for the life of the process.
class Executor {
public:
    void submit(Item item) {
        std::condition_variable* ready = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (execution_ == BackgroundExecution::Manual) {
                held_.push_back(std::move(item));
                return;
            }
            ready = enqueueLocked(std::move(item));
        }
        // Signalled after the lock is let go, so that the woken worker does
        // not run straight into it.
        ready->notify_one();
    }

    void setExecution(BackgroundExecution execution) {
        std::unique_lock lock(mutex_);
        if (execution == execution_) return;
        if (execution == BackgroundExecution::Manual) {
            idle_.wait(lock, [&] { return outstanding_ == 0; });
            execution_ = execution;
            return;
        }
        execution_ = execution;
        std::deque<Item> held;
        held.swap(held_);
        for (auto& item : held) enqueueLocked(std::move(item));
        serialReady_.notify_one();
        concurrentReady_.notify_all();
    }

    BackgroundExecution execution() {
        std::lock_guard lock(mutex_);
        return execution_;
    }

    std::size_t runHeld() {
        std::size_t count = 0;
        for (;;) {
            Item item;
            {
                std::lock_guard lock(mutex_);
                if (held_.empty()) return count;
                item = std::move(held_.front());
                held_.pop_front();
            }
            item.work();
            ++count;
        }
    }

    std::size_t discardHeld() {
        std::deque<Item> dropped;
        {
            std::lock_guard lock(mutex_);
            dropped.swap(held_);
        }
        return dropped.size();
    }

    void waitUntilIdle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] { return outstanding_ == 0; });
    }

private:
    // Queues the item and returns the condition its worker waits on, for
    // the caller to signal.
    std::condition_variable* enqueueLocked(Item item) {
        ++outstanding_;
        if (item.serial) {
            serial_.push_back(std::move(item.work));
            if (!serialThread_) {
                serialThread_ = true;
                std::thread([this] { serialWorker(); }).detach();
            }
            return &serialReady_;
        }
        concurrent_.push_back(std::move(item.work));
        if (poolThreads_ < kPoolThreads && concurrent_.size() > poolThreads_ - busyPool_) {
            ++poolThreads_;
            std::thread([this] { poolWorker(); }).detach();
        }
        return &concurrentReady_;
    }

    void finishOne() {
        std::lock_guard lock(mutex_);
        if (--outstanding_ == 0) idle_.notify_all();
    }

    void serialWorker() {
        becomeBatchThread();
        for (;;) {
            DispatchQueue::Work work;
            {
                std::unique_lock lock(mutex_);
                serialReady_.wait(lock, [&] { return !serial_.empty(); });
                work = std::move(serial_.front());
                serial_.pop_front();
            }
            work();
            work = nullptr;
            finishOne();
        }
    }

    void poolWorker() {
        becomeBatchThread();
        for (;;) {
            DispatchQueue::Work work;
            {
                std::unique_lock lock(mutex_);
                concurrentReady_.wait(lock, [&] { return !concurrent_.empty(); });
                work = std::move(concurrent_.front());
                concurrent_.pop_front();
                ++busyPool_;
            }
            work();
            work = nullptr;
            {
                std::lock_guard lock(mutex_);
                --busyPool_;
            }
            finishOne();
        }
    }

    std::mutex mutex_;
    std::condition_variable serialReady_, concurrentReady_, idle_;
    BackgroundExecution execution_ = BackgroundExecution::Threads;
    std::deque<Item> held_;
    std::deque<DispatchQueue::Work> serial_, concurrent_;
    std::size_t outstanding_ = 0;
    bool serialThread_ = false;
    std::size_t poolThreads_ = 0;
    std::size_t busyPool_ = 0;
};

Executor& executor() {
    static Executor* instance = new Executor();
    return *instance;
}

}  // namespace

void DispatchQueue::async(Work work, Origin origin) {
    executor().submit(Item{guarded(std::move(work), label_, origin), serial_});
}

DispatchQueue& globalQueue(QualityOfService qos) {
    static DispatchQueue* queues[] = {
        new DispatchQueue("global.userInteractive", false), new DispatchQueue("global.userInitiated", false),
        new DispatchQueue("global.default", false),         new DispatchQueue("global.utility", false),
        new DispatchQueue("global.background", false),
    };
    return *queues[static_cast<int>(qos)];
}

DispatchQueue& serialQueue() {
    static DispatchQueue* queue = new DispatchQueue("serial", true);
    return *queue;
}

void setBackgroundExecution(BackgroundExecution execution) { executor().setExecution(execution); }
BackgroundExecution backgroundExecution() { return executor().execution(); }
std::size_t runPendingBackgroundWork() { return executor().runHeld(); }
std::size_t discardPendingBackgroundWork() { return executor().discardHeld(); }
void waitUntilBackgroundIdle() { executor().waitUntilIdle(); }

}  // namespace platform
