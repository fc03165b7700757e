#pragma once
// What the desktop bus tests share: whether run_with_notification_daemon.sh
// started the mocks, and a run loop served until a condition holds.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/RunLoop.hpp"

namespace qlmtest {

/// True in the script's second run, with the mock services on the bus.
inline bool busMocksRun() {
    const char* mode = std::getenv("QLM_NOTIFICATION_DAEMON");
    return mode && std::string(mode) == "mock";
}

/// Runs the loop's work as it arrives until `done` holds (or 10 s pass:
/// a bus that never answers fails the test instead of hanging it).
template <typename Done>
inline bool pumpUntil(platform::RunLoop& loop, Done done) {
    std::mutex mutex;
    std::condition_variable woken;
    bool wake = false;
    loop.setWakeHandler([&] {
        std::lock_guard lock(mutex);
        wake = true;
        woken.notify_one();
    });
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool reached = false;
    for (;;) {
        loop.runUntilIdle();
        if (done()) {
            reached = true;
            break;
        }
        std::unique_lock lock(mutex);
        if (!woken.wait_until(lock, giveUp, [&] { return wake; })) break;
        wake = false;
    }
    loop.setWakeHandler(nullptr);
    return reached;
}

}  // namespace qlmtest
