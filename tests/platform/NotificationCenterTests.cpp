/*
 * Checks the in-process notification centre. addObserver registers a callback for a name and,
 * optionally, for one sender. It returns an ObserverToken whose reset or destruction unregisters
 * the callback. post calls the matching callbacks on the posting thread. Removing an observer
 * during a post stops its later calls, removal from another thread waits for a call in progress,
 * and a token may outlive its centre.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/NotificationCenter.hpp"

namespace {

using platform::NotificationCenter;
using platform::ObserverToken;

TEST(NotificationCenter, PostReachesObserversOfTheNameAndSender) {
    NotificationCenter center;
    int sender = 0, other = 0;
    std::vector<std::string> seen;
    // A null sender matches posts from any sender.
    auto any = center.addObserver("CheckPopupToSchedule", nullptr, [&](const platform::Notification& n) {
        seen.push_back("any:" + *platform::lookup(n.userInfo, "popup")->string());
    });
    auto fromSender = center.addObserver("CheckPopupToSchedule", &sender,
                                         [&](const platform::Notification&) { seen.push_back("sender"); });
    // Both observers match this post and run in the order they were added; the post from other
    // reaches only the any-sender one, and the other name reaches neither.
    center.post("CheckPopupToSchedule", &sender, {{"popup", "Popup§§§0"}});
    center.post("CheckPopupToSchedule", &other, {{"popup", "x"}});
    center.post("SomethingElse", &sender);
    EXPECT_EQ(seen, (std::vector<std::string>{"any:Popup§§§0", "sender", "any:x"}));

    seen.clear();
    any.reset();
    { ObserverToken moved = std::move(fromSender); }  // destroyed with its owner
    center.post("CheckPopupToSchedule", &sender, {{"popup", "y"}});
    EXPECT_TRUE(seen.empty());
}

TEST(NotificationCenter, AnObserverRemovedDuringAPostIsNotCalledByIt) {
    NotificationCenter center;
    std::vector<std::string> seen;
    std::optional<ObserverToken> second;
    auto first = center.addObserver("N", nullptr, [&](const platform::Notification&) {
        seen.push_back("first");
        // The second observer has not been called yet in this post, and removing it here means it
        // never is.
        second.reset();  // its owner goes away while the post runs
    });
    second = center.addObserver("N", nullptr, [&](const platform::Notification&) { seen.push_back("second"); });
    center.post("N");
    EXPECT_EQ(seen, (std::vector<std::string>{"first"}));
}

TEST(NotificationCenter, RemovalWaitsForACallInProgressOnAnotherThread) {
    NotificationCenter center;
    std::atomic<bool> inside{false}, release{false}, finished{false};
    auto owner = std::make_unique<ObserverToken>(center.addObserver("N", nullptr, [&](const platform::Notification&) {
        inside = true;
        while (!release) std::this_thread::yield();
        finished = true;
    }));
    // The post runs on its own thread and spins inside the callback until released.
    std::thread poster([&] { center.post("N"); });
    while (!inside) std::this_thread::yield();
    std::thread remover([&] {
        // Blocks until the callback running on the poster thread returns.
        owner.reset();
        // Once removal returns, the call that was running has ended.
        EXPECT_TRUE(finished.load());
    });
    // Gives the remover time to reach its wait before the callback is released.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release = true;
    poster.join();
    remover.join();
    int calls = 0;
    auto counter = center.addObserver("M", nullptr, [&](const platform::Notification&) { ++calls; });
    // The removed observer no longer receives "N"; the new one counts exactly one "M".
    center.post("N");
    center.post("M");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, ATokenOutlivingItsCentreIsHarmless) {
    ObserverToken token;
    {
        NotificationCenter center;
        token = center.addObserver("N", nullptr, [](const platform::Notification&) {});
        EXPECT_TRUE(token.isRegistered());
    }
    // Resetting after the centre is destroyed still leaves the token unregistered.
    token.reset();
    EXPECT_FALSE(token.isRegistered());
}

}  // namespace
