/*
 * Checks local notifications delivered inside the app on the run loop's virtual clock. Scheduled
 * notifications wait in a pending list until their fire date, when the delivery handler receives
 * them; cancelling removes them from that list. Registered settings are stored at once but
 * reported to their handler only on a later turn. LocalNotificationCenter hands out one shared
 * centre, falling back to an in-app one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/LocalNotifications.hpp"
#include "support/VirtualTime.hpp"

namespace {

using platform::Date;
using platform::LocalNotification;

// Builds a notification whose category defaults to NewMessages.
LocalNotification note(const std::string& body, Date fireDate, const std::string& category = "NewMessages") {
    LocalNotification n;
    n.body = body;
    n.fireDate = fireDate;
    n.category = category;
    return n;
}

TEST(InAppLocalNotifications, DeliversEachNotificationWhenItsDateComes) {
    VirtualTime time;
    auto center = std::make_shared<platform::InAppLocalNotifications>();
    std::vector<std::string> delivered;
    center->setDeliveryHandler([&](const LocalNotification& n) { delivered.push_back(n.body); });
    // Fire dates are absolute seconds since 1970 on the virtual clock, so each one is set relative
    // to this reading.
    const double now = time.clock().now().secondsSince1970;

    center->schedule(note("late", Date{now + 120}));
    center->schedule(note("soon", Date{now + 60}, "CancelTimeExpires"));
    center->schedule(note("cancelled", Date{now + 30}));
    // A date already past is not delivered inside schedule but at the next turn of the loop.
    center->schedule(note("overdue", Date{now - 10}));
    center->cancelWhere([](const LocalNotification& n) { return n.body == "cancelled"; });
    EXPECT_EQ(center->pending().size(), 3u);
    EXPECT_TRUE(delivered.empty());

    time.loop().runUntilIdle();
    // Only the overdue one is due at the current time; "soon" is still 60 seconds away.
    EXPECT_EQ(delivered, std::vector<std::string>{"overdue"});
    time.loop().advance(59);
    EXPECT_EQ(delivered.size(), 1u);
    // At 59 + 1 = 60 seconds "soon" falls due, and its different category does not delay it.
    time.loop().advance(1);
    EXPECT_EQ(delivered, (std::vector<std::string>{"overdue", "soon"}));
    ASSERT_EQ(center->pending().size(), 1u);
    EXPECT_EQ(center->pending()[0].body, "late");

    center->cancelAll();
    // Advancing well past "late" delivers nothing once every notification is cancelled.
    time.loop().advance(600);
    EXPECT_EQ(delivered.size(), 2u);
    EXPECT_TRUE(center->pending().empty());
}

TEST(InAppLocalNotifications, ReportsRegisteredSettingsOnALaterTurn) {
    VirtualTime time;
    auto center = std::make_shared<platform::InAppLocalNotifications>();
    int reports = 0;
    center->setSettingsHandler([&](const platform::LocalNotificationSettings& s) {
        ++reports;
        EXPECT_EQ(s.categories.size(), 1u);
    });
    platform::LocalNotificationSettings settings;
    settings.alert = true;
    settings.categories = {{"NewMessages", {{"Show", "View"}}}};
    center->registerSettings(settings);
    EXPECT_EQ(reports, 0);
    // The settings can be read as soon as they are registered, before the handler runs.
    EXPECT_EQ(center->registeredSettings(), settings);
    time.loop().runUntilIdle();
    EXPECT_EQ(reports, 1);
}

TEST(LocalNotificationCenter, TheInstalledCentreIsShared) {
    auto recording = std::make_shared<platform::RecordingLocalNotifications>();
    platform::LocalNotificationCenter::setShared(recording);
    EXPECT_EQ(platform::LocalNotificationCenter::shared(), recording);
    // With no centre installed, shared() makes an in-app centre and returns that same one on the
    // next call.
    platform::LocalNotificationCenter::setShared(nullptr);
    auto fallback = platform::LocalNotificationCenter::shared();
    EXPECT_NE(std::dynamic_pointer_cast<platform::InAppLocalNotifications>(fallback), nullptr);
    EXPECT_EQ(platform::LocalNotificationCenter::shared(), fallback);
}

}  // namespace
