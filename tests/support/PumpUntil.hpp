#pragma once
// For tests whose answers come from other threads (a bus, a socket, a child
// program): serves a run loop's work as it arrives until a condition holds.
// Gives up after 10 s, so a peer that never answers fails the test instead
// of hanging it.

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/RunLoop.hpp"

namespace qlmtest {

template <typename Done>
bool pumpUntil(platform::RunLoop& loop, Done done) {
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
