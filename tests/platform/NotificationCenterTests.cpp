#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/NotificationCenter.hpp"

namespace {

using platform::NotificationCenter;

TEST(NotificationCenter, PostReachesObserversOfTheNameAndSender) {
    NotificationCenter center;
    int sender = 0, other = 0;
    std::vector<std::string> seen;
    auto any = center.addObserver("CheckPopupToSchedule", nullptr, [&](const platform::Notification& n) {
        seen.push_back("any:" + *platform::lookup(n.userInfo, "popup")->string());
    });
    auto fromSender = center.addObserver("CheckPopupToSchedule", &sender,
                                         [&](const platform::Notification&) { seen.push_back("sender"); });
    center.post("CheckPopupToSchedule", &sender, {{"popup", "Popup§§§0"}});
    center.post("CheckPopupToSchedule", &other, {{"popup", "x"}});
    center.post("SomethingElse", &sender);
    EXPECT_EQ(seen, (std::vector<std::string>{"any:Popup§§§0", "sender", "any:x"}));

    seen.clear();
    center.removeObserver(any);
    center.removeObserver(fromSender);
    center.post("CheckPopupToSchedule", &sender, {{"popup", "y"}});
    EXPECT_TRUE(seen.empty());
}

}  // namespace
