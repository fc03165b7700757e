#pragma once
// Background work. Global queues (by quality of service) run work on a small
// pool of threads, concurrently; the one serial queue runs its work one item
// at a time in submission order, for work whose order matters (saves of the
// story, writes of the archive files). Results go back to the main loop with
// RunLoop::main().post. The worker threads run in the scheduler's batch
// class: queueing work never takes the CPU from the thread that queues it.
//
// Tests switch to manual execution: every submitted item is then held until
// the test calls runPendingBackgroundWork, which runs them on the calling
// thread in submission order.

#include <cstddef>
#include <functional>
#include <string>

#include "platform/Origin.hpp"

namespace platform {

enum class QualityOfService { UserInteractive, UserInitiated, Default, Utility, Background };

class DispatchQueue {
public:
    using Work = std::function<void()>;
    /// Queues the work and returns at once. Any thread. Work that throws is
    /// caught on the queue's thread and reported on the console with the
    /// place it was queued from; the queue goes on.
    void async(Work work, Origin origin = {});
    bool isSerial() const { return serial_; }
    const std::string& label() const { return label_; }

private:
    friend DispatchQueue& globalQueue(QualityOfService);
    friend DispatchQueue& serialQueue();
    DispatchQueue(std::string label, bool serial) : label_(std::move(label)), serial_(serial) {}
    std::string label_;
    bool serial_;
};

/// A concurrent queue. The quality of service names the kind of work; the
/// pool does not rank one kind above another.
DispatchQueue& globalQueue(QualityOfService qos = QualityOfService::Default);
/// The one serial queue.
DispatchQueue& serialQueue();

enum class BackgroundExecution {
    Threads,  // the program's way: worker threads
    Manual,   // tests: work waits for runPendingBackgroundWork
};

/// Switches the way background work runs. Switching to Manual first waits
/// for running work to finish; switching to Threads hands held work to the
/// threads.
void setBackgroundExecution(BackgroundExecution execution);
BackgroundExecution backgroundExecution();

/// Manual execution: runs every held item (and items they submit) on the
/// calling thread in submission order; returns how many ran.
std::size_t runPendingBackgroundWork();

/// Manual execution: drops every held item without running it (a test that
/// ends while work is still held, whose captures may be gone).
std::size_t discardPendingBackgroundWork();

/// Threaded execution: blocks until every submitted item has finished.
void waitUntilBackgroundIdle();

}  // namespace platform
