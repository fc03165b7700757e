/*
 * Drives the notification manager against a recording notification center, virtual time, isolated
 * settings and installed persistence, and checks what each scheduling, cancelling and registration
 * call leaves pending. The fixture builds a fresh manager for each test. Two helpers post the two
 * kinds used here: a new-messages notification that names a delegate, and a cancel-time
 * notification with an empty link that names none. The in-app timer is checked by advancing the
 * virtual loop by exact amounts and counting the texts the delegate receives. Persisted
 * cancel-trip records are read back through the shared GeneralPersistence.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/NotificationAction.hpp"
#include "game/NotificationManager.hpp"
#include "support/FakeLocalizationProvider.hpp"
#include "support/InstalledPersistence.hpp"
#include "support/IsolatedSettings.hpp"
#include "support/VirtualTime.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

using platform::Date;
using platform::LocalNotification;
using platform::PlistDictionary;

// Records each text the manager's timer hands over, in order, so tests can count firings. In these
// tests the text delivered is the empty string.
class CountingDelegate : public NotificationManagerDelegate {
public:
    std::vector<std::string> calls;
    void notificationTimerDidFire(const std::string& text) override { calls.push_back(text); }
};

class NotificationManagerTest : public ::testing::Test {
protected:
    NotificationManagerTest() {
        // Only the EN table is filled. The new-messages test expects the alert action "Show it",
        // which comes from the "Show" entry here, so that value must differ from its key for the
        // lookup to be visible.
        localization->tables["EN"] = {{"Show", "Show it"}, {"View", "View"}, {"Later", "Later"}};
    }
    // Absolute date `seconds` after the virtual clock's current time. The clock is read on each
    // call, so in(90) before and after an advance gives different dates.
    Date in(double seconds) { return Date{time.clock().now().secondsSince1970 + seconds}; }
    // Posts a new-messages notification (last flag false) that names the fixture's delegate as
    // timer target. The default passage is the one later asserted in the user info and in
    // currentSchedule.
    bool scheduleNewMessages(double seconds, const std::string& passage = "Hotel\u00a7\u00a7\u00a71") {
        return manager->scheduleNotification(in(seconds), "She wrote again", "New messages:", passage,
                                             "Next\u00a7\u00a7\u00a71", false, delegate);
    }
    // Posts a cancel-time notification: flag true, empty link name and no delegate. The tests show
    // it replaces nothing and starts no timer.
    bool scheduleCancelTime(double seconds) {
        return manager->scheduleNotification(in(seconds), "Time runs out", "Cancel now",
                                             "PopupCancel\u00a7\u00a7\u00a70", "", true);
    }
    // Categories of pending notifications in the center's order, so comparisons also check order:
    // a replaced new-messages notification moves behind an existing cancel-time one.
    std::vector<std::string> pendingCategories() const {
        std::vector<std::string> categories;
        for (const auto& n : center->pending()) categories.push_back(n.category);
        return categories;
    }

    // Members are built in declaration order, so clock, settings, persistence and localization
    // exist before the manager below, which takes the persistence service in its constructor;
    // destruction runs in reverse, so the manager goes first.
    VirtualTime time;
    IsolatedSettings settings;
    InstalledPersistence persistence;
    ScopedFakeLocalization localization;
    // Records scheduled and pending notifications, registered settings and the badge; the manager
    // shares ownership of it.
    std::shared_ptr<platform::RecordingLocalNotifications> center =
        std::make_shared<platform::RecordingLocalNotifications>();
    std::shared_ptr<NotificationManager> manager = std::make_shared<NotificationManager>(center, persistence.service());
    // The manager receives targets as weak_ptr, so this fixture member is what keeps the delegate
    // alive.
    std::shared_ptr<CountingDelegate> delegate = std::make_shared<CountingDelegate>();
};

// A second new-messages notification removes the first from pending but leaves the cancel-time
// one, so the new one ends up last.
TEST_F(NotificationManagerTest, NewMessagesReplaceTheEarlierOnesAndStartTheInAppTimer) {
    ASSERT_TRUE(scheduleNewMessages(600, "Old\u00a7\u00a7\u00a71"));
    ASSERT_TRUE(scheduleCancelTime(3600));
    ASSERT_TRUE(scheduleNewMessages(90));

    EXPECT_EQ(pendingCategories(), (std::vector<std::string>{"CancelTimeExpires", "NewMessages"}));
    const LocalNotification posted = center->pending().back();
    EXPECT_EQ(posted.fireDate, in(90));
    EXPECT_EQ(posted.body, "She wrote again");
    EXPECT_EQ(posted.title, "New messages:");
    EXPECT_EQ(posted.alertAction, "Show it");
    EXPECT_EQ(posted.soundName, "LocalNotification.caf");
    EXPECT_EQ(posted.badgeNumber, 1);
    const PlistDictionary userInfo{{"PassageName", "Hotel\u00a7\u00a7\u00a71"},
                                   {"Category", "NewMessages"},
                                   {"LinkName", "Next\u00a7\u00a7\u00a71"}};
    EXPECT_EQ(posted.userInfo, userInfo);
    // The in-app timer carries the same user info as the posted notification, and the schedule
    // remembers the passage it named.
    ASSERT_TRUE(manager->notificationTimer);
    EXPECT_EQ(manager->notificationTimerUserInfo, userInfo);
    EXPECT_EQ(manager->currentSchedule->passageName, "Hotel\u00a7\u00a7\u00a71");

    // Advancing 89.9 s and then 0.1 s pins the firing to exactly 90 s, not earlier.
    time.loop().advance(89.9);
    EXPECT_TRUE(delegate->calls.empty());
    time.loop().advance(0.1);
    EXPECT_EQ(delegate->calls, std::vector<std::string>{""});
    // After firing, the manager drops its timer. The further 600 s passes the replaced 600 s date
    // without a second call, so the first schedule's timer did not survive the replacement.
    EXPECT_EQ(manager->notificationTimer, nullptr);
    time.loop().advance(600);
    EXPECT_EQ(delegate->calls.size(), 1u);
}

// A call naming no target keeps the previous target; a call naming a new target switches to it;
// targets are held weakly.
TEST_F(NotificationManagerTest, TheTimerTellsTheTargetTheLastScheduleNamedWithoutKeepingItAlive) {
    auto later = std::make_shared<CountingDelegate>();
    auto newMessages = [&](double seconds, std::weak_ptr<NotificationManagerDelegate> target) {
        return manager->scheduleNotification(in(seconds), "m", "s", "p", "l", false, std::move(target));
    };
    ASSERT_TRUE(scheduleNewMessages(60));
    ASSERT_TRUE(newMessages(30, {}));  // names none: the earlier target stays
    time.loop().advance(30);
    EXPECT_EQ(delegate->calls.size(), 1u);

    ASSERT_TRUE(newMessages(30, later));
    time.loop().advance(30);
    EXPECT_EQ(delegate->calls.size(), 1u);
    EXPECT_EQ(later->calls.size(), 1u);

    // A target that is gone is told nothing, and the manager did not keep it.
    ASSERT_TRUE(newMessages(30, {}));
    // Taking a weak_ptr before the reset lets the test prove the manager held no strong reference
    // to the delegate.
    const std::weak_ptr<CountingDelegate> gone = later;
    later.reset();
    EXPECT_TRUE(gone.expired());
    time.loop().advance(30);
    EXPECT_EQ(delegate->calls.size(), 1u);
    // The timer still fires and clears itself although its target is gone.
    EXPECT_EQ(manager->notificationTimer, nullptr);
}

// A cancel-time notification leaves both the pending new-messages notification and the running
// timer in place.
TEST_F(NotificationManagerTest, CancelTimeNotificationsCancelNothingAndStartNoTimer) {
    ASSERT_TRUE(scheduleNewMessages(600));
    const auto timer = manager->notificationTimer;
    ASSERT_TRUE(scheduleCancelTime(120));
    EXPECT_EQ(pendingCategories(), (std::vector<std::string>{"NewMessages", "CancelTimeExpires"}));
    // Compares shared_ptr identity, so this shows the timer object was not replaced.
    EXPECT_EQ(manager->notificationTimer, timer);
    EXPECT_EQ(center->pending().back().userInfo.at("Category"), platform::PlistValue("CancelTimeExpires"));
    EXPECT_EQ(center->pending().back().userInfo.at("LinkName"), platform::PlistValue(""));
    // The cancel-time date passes at 120 s without a delegate call, while the 600 s timer is still
    // waiting.
    time.loop().advance(120);
    EXPECT_TRUE(delegate->calls.empty());
}

TEST_F(NotificationManagerTest, NoDateOrADateNotInTheFutureSchedulesNothing) {
    ASSERT_TRUE(scheduleCancelTime(300));
    ASSERT_TRUE(scheduleNewMessages(300));
    // A missing date is refused, and the call still stops the running timer.
    EXPECT_FALSE(manager->scheduleNotification(std::nullopt, "m", "s", "p", "l", false));
    EXPECT_EQ(manager->notificationTimer, nullptr);
    ASSERT_TRUE(scheduleNewMessages(300));
    EXPECT_FALSE(scheduleNewMessages(0));
    EXPECT_FALSE(scheduleNewMessages(-5));
    EXPECT_EQ(manager->notificationTimer, nullptr);
    // Refused new-messages calls with a zero or negative offset also removed the pending
    // new-messages notification, leaving only the cancel-time one.
    EXPECT_EQ(pendingCategories(), std::vector<std::string>{"CancelTimeExpires"});
    EXPECT_FALSE(scheduleCancelTime(0));
    // Three posts reached the center: one cancel-time and two new-messages. No refused call,
    // including the zero-second cancel-time call, posted anything.
    EXPECT_EQ(center->scheduled().size(), 3u);
    // No timer is left, so even a long advance brings no call.
    time.loop().advance(600);
    EXPECT_TRUE(delegate->calls.empty());
}

TEST_F(NotificationManagerTest, CancellingAllForgetsTheRecordedCancelTripPopups) {
    // Seeds the shared persistence with one record so cancelAllNotifications can be seen to empty
    // it.
    GeneralPersistence::shared().setCancelTripNotificationsScheduled({PlistDictionary{{"Headline", "x"}}});
    ASSERT_TRUE(scheduleNewMessages(60));
    ASSERT_TRUE(scheduleCancelTime(60));
    manager->cancelAllNotifications();
    EXPECT_TRUE(center->pending().empty());
    EXPECT_EQ(manager->notificationTimer, nullptr);
    EXPECT_TRUE(GeneralPersistence::shared().cancelTripNotificationsScheduled().empty());

    ASSERT_TRUE(scheduleNewMessages(60));
    ASSERT_TRUE(scheduleCancelTime(60));
    // Cancelling new messages alone keeps the cancel-time notification and stops the timer, so
    // nothing arrives when its 60 s pass.
    manager->cancelNewMessagesNotifications();
    EXPECT_EQ(pendingCategories(), std::vector<std::string>{"CancelTimeExpires"});
    time.loop().advance(60);
    EXPECT_TRUE(delegate->calls.empty());
}

// Registration asks for alert, badge and sound and two categories; only the new-messages category
// carries actions.
TEST_F(NotificationManagerTest, SettingsCategoriesActionsAndBadge) {
    manager->registerUserNotificationSettings();
    const auto registered = center->registeredSettings();
    ASSERT_TRUE(registered);
    EXPECT_TRUE(registered->alert && registered->badge && registered->sound);
    ASSERT_EQ(registered->categories.size(), 2u);
    EXPECT_EQ(registered->categories[0].identifier, "NewMessages");
    const std::vector<platform::LocalNotificationAction> actions = {
        {"Show", "View", true, false, false},
        {"Dismiss", "Later", true, false, false},
    };
    EXPECT_EQ(registered->categories[0].actions, actions);
    EXPECT_EQ(registered->categories[1].identifier, "CancelTimeExpires");
    EXPECT_TRUE(registered->categories[1].actions.empty());

    // Badge numbers reach the center unchanged, including zero.
    manager->setBadgeNumber(1);
    EXPECT_EQ(center->badgeNumber(), 1);
    manager->setBadgeNumber(0);
    EXPECT_EQ(center->badgeNumber(), 0);
}

// After a settings registration, the manager posts the new-messages notification again on a later
// loop turn, keeping its original date.
TEST_F(NotificationManagerTest, RegisteringAgainRepeatsOnlyTheNewMessagesSchedule) {
    const platform::Notification registeredNote{NotificationManager::didRegisterSettingsNotificationName, nullptr, {}};
    ASSERT_TRUE(scheduleNewMessages(600));
    ASSERT_TRUE(scheduleCancelTime(1200));
    time.loop().advance(100);
    manager->didRegisterUserNotificationSettings(registeredNote);
    // The repost is deferred rather than done inside the handler, so nothing is added until the
    // loop advances.
    EXPECT_EQ(center->scheduled().size(), 2u);  // not at once
    time.loop().advance(0.1);

    // The new-messages notification is posted again with its own texts;
    // the cancel-trip one stays as it was and is not posted as new messages.
    ASSERT_EQ(center->scheduled().size(), 3u);
    const LocalNotification repeated = center->scheduled().back();
    EXPECT_EQ(repeated.category, "NewMessages");
    EXPECT_EQ(repeated.body, "She wrote again");
    // Worked from the clock: scheduled at start + 600 s, and 100.1 s have passed by this check, so
    // in(499.9) is still start + 600 s. The date is kept, not restarted from now.
    EXPECT_EQ(repeated.fireDate, in(499.9));
    EXPECT_EQ(pendingCategories(), (std::vector<std::string>{"CancelTimeExpires", "NewMessages"}));
    ASSERT_TRUE(manager->notificationTimer);
    // 100.1 + 499.8 = 599.9 s, just short of the date; the next 0.2 s crosses start + 600 s.
    time.loop().advance(499.8);
    EXPECT_TRUE(delegate->calls.empty());
    time.loop().advance(0.2);
    EXPECT_EQ(delegate->calls.size(), 1u);

    // Without a pending timer a registration repeats nothing.
    manager->didRegisterUserNotificationSettings(registeredNote);
    // The timer has fired and cleared itself, so the registration reposts nothing and the count
    // stays at three.
    time.loop().advance(1);
    EXPECT_EQ(center->scheduled().size(), 3u);
}

// Raw values are exact, case-sensitive strings: the title "View" is no action name, and lower-case
// spellings of keys and categories match nothing.
TEST(NotificationActionNames, RawValuesAreExact) {
    EXPECT_EQ(fromRaw<NotificationAction>("Show"), NotificationAction::Show);
    EXPECT_EQ(fromRaw<NotificationAction>("Dismiss"), NotificationAction::Dismiss);
    EXPECT_EQ(fromRaw<NotificationAction>("View"), std::nullopt);
    EXPECT_EQ(fromRaw<NotificationActionUserInfoKey>("passageName"), std::nullopt);
    EXPECT_EQ(fromRaw<NotificationActionUserInfoKey>("LinkName"), NotificationActionUserInfoKey::LinkName);
    EXPECT_EQ(fromRaw<NotificationManager::NotificationCategory>("CancelTimeExpires"),
              NotificationManager::NotificationCategory::CancelTimeExpires);
    EXPECT_EQ(fromRaw<NotificationManager::NotificationCategory>("newMessages"), std::nullopt);
}

}  // namespace
