/*
 * Keeps one shared manager in a process-wide service slot and sends every scheduling, cancelling
 * and settings call to the local notification centre it was built with. scheduleNotification is
 * the hub. It cancels earlier new-messages notifications and posts the new one. For new messages
 * only, it also starts a main-loop timer; when that timer fires it stops itself and tells the
 * weakly held timer target. currentSchedule records the last future new-messages schedule so that
 * didRegisterUserNotificationSettings can post it again. stopTimer drops the timer together with
 * its user info, and both cancel methods go through it.
 */
#include "game/NotificationManager.hpp"

#include <sstream>

#include "game/NotificationAction.hpp"
#include "platform/ServiceSlot.hpp"
#include "utilities/BKFConvenience.hpp"
#include "utilities/BKFDebugLog.hpp"
#include "utilities/BKFString.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

using Category = NotificationManager::NotificationCategory;

// Maps the flag to a category's raw text: true gives "CancelTimeExpires", false "NewMessages". The
// same text goes into the notification's category and into its user info.
std::string categoryName(bool isCancelTime) {
    return rawString(isCancelTime ? Category::CancelTimeExpires : Category::NewMessages);
}

// Reads the main run loop's clock rather than the system time, so whether a fire date counts as
// future follows whatever clock that loop holds.
platform::Date now() { return platform::RunLoop::main().clock()->now(); }

}  // namespace

namespace {
platform::ServiceSlot<NotificationManager>& managerSlot() {
    // The slot is allocated once and never deleted, so it outlives static destruction and stays
    // reachable from any later caller.
    static auto* instance = new platform::ServiceSlot<NotificationManager>();
    return *instance;
}
}  // namespace

NotificationManager& NotificationManager::shared() {
    return managerSlot().required("NotificationManager");
}

void NotificationManager::install(std::shared_ptr<NotificationManager> manager) {
    managerSlot().install(std::move(manager));
}

platform::PlistDictionary NotificationManager::userInfo(const std::string& passageName, const std::string& linkName,
                                                        bool isCancelTime) {
    return {
        {rawString(NotificationActionUserInfoKey::PassageName), passageName},
        {rawString(NotificationActionUserInfoKey::Category), categoryName(isCancelTime)},
        {rawString(NotificationActionUserInfoKey::LinkName), linkName},
    };
}

void NotificationManager::stopTimer() {
    // Invalidating first keeps the run loop from firing the timer later, whoever else still holds
    // the shared timer object.
    if (notificationTimer) notificationTimer->invalidate();
    notificationTimer.reset();
    notificationTimerUserInfo.clear();
}

void NotificationManager::didRegisterUserNotificationSettings(const platform::Notification&) {
    // Only repeats while a new-messages timer is still pending. A fired or stopped timer, or no
    // recorded schedule, leaves nothing to repeat.
    if (!notificationTimer || !notificationTimer->isValid() || !currentSchedule) return;
    // Copied by value so the delayed closure posts the schedule as it was now, even if a later
    // call replaces currentSchedule within the 0.1 s.
    const Schedule schedule = *currentSchedule;
    std::weak_ptr<NotificationManager> weak = weak_from_this();
    BKFConvenience::delay(0.1, [weak, schedule] {
        if (auto self = weak.lock())
            self->scheduleNotification(schedule.date, schedule.message, schedule.shortMessage, schedule.passageName,
                                       schedule.linkName, false);
    });
}

void NotificationManager::setBadgeNumber(std::int64_t number) {
    centre_->setBadgeNumber(number);
}

bool NotificationManager::scheduleNotification(std::optional<platform::Date> fireDate, const std::string& message,
                                               const std::string& shortMessage, const std::string& passageName,
                                               const std::string& linkName, bool isCancelTime,
                                               std::weak_ptr<NotificationManagerDelegate> timerTarget) {
    // An empty or expired weak pointer leaves the earlier target in place; only a live one
    // replaces it.
    if (!timerTarget.expired()) timerTarget_ = std::move(timerTarget);
    // Cancelling comes before the date checks, so a call with no date or a past date still removes
    // pending new-messages notifications and stops the timer.
    if (!isCancelTime) cancelNewMessagesNotifications();
    if (!fireDate) return false;
    // Example: a fire date 90 s after the clock's now gives 90, which becomes the timer interval
    // below.
    const double seconds = fireDate->secondsSince1970 - now().secondsSince1970;
    // Written as a negated comparison so a zero or NaN difference also counts as not in the
    // future.
    if (!(seconds > 0)) {
        stopTimer();
        return false;
    }
    // Cancel-time schedules neither replace the recorded schedule nor start a timer; they only
    // post.
    if (!isCancelTime) currentSchedule = Schedule{*fireDate, message, shortMessage, passageName, linkName};
    postLocalNotification(*fireDate, message, shortMessage, localized("Show"), passageName, linkName, isCancelTime);
    if (!isCancelTime) startNotificationTimer(passageName, linkName, false, seconds);
    return true;
}

void NotificationManager::startNotificationTimer(const std::string& passageName, const std::string& linkName,
                                                 bool isCancelTime, double interval) {
    std::weak_ptr<NotificationManager> weak = weak_from_this();
    // The timer carries the same user info a posted notification would; stopTimer clears it again.
    notificationTimerUserInfo = userInfo(passageName, linkName, isCancelTime);
    // The closure holds the manager weakly, so a pending timer does not keep it alive.
    notificationTimer = platform::RunLoop::main().scheduleTimer(interval, false, [weak](platform::Timer&) {
        if (auto self = weak.lock()) self->didFireLocalNotificationTimer();
    });
}

void NotificationManager::didFireLocalNotificationTimer() {
    // Stops first, so a target that schedules again from inside its callback gets a new timer that
    // is not cleared afterwards.
    stopTimer();
    // The timer's user info is a dictionary, never a text.
    if (const auto target = timerTarget_.lock()) target->notificationTimerDidFire("");
}

void NotificationManager::postLocalNotification(platform::Date fireDate, const std::string& body,
                                                const std::string& title, const std::string& alertAction,
                                                const std::string& passageName, const std::string& linkName,
                                                bool isCancelTime) {
    std::ostringstream date;
    // Seventeen significant digits let the logged seconds value round-trip the double exactly.
    date.precision(17);
    date << fireDate.secondsSince1970;
    debugLog({"\U0001F680SD:", date.str()}, {1});

    platform::LocalNotification notification;
    notification.fireDate = fireDate;
    notification.body = body;
    notification.title = title;
    notification.alertAction = alertAction;
    notification.soundName = soundName;
    notification.userInfo = userInfo(passageName, linkName, isCancelTime);
    notification.category = categoryName(isCancelTime);
    // Each notification sets the badge to 1 rather than a running count.
    notification.badgeNumber = 1;
    centre_->schedule(notification);
}

void NotificationManager::cancelAllNotifications() {
    stopTimer();
    persistence_->setCancelTripNotificationsScheduled({});
    centre_->cancelAll();
}

void NotificationManager::cancelNewMessagesNotifications() {
    stopTimer();
    const std::string newMessages = rawString(Category::NewMessages);
    // Matches on each pending notification's category text, so cancel-time notifications stay
    // scheduled.
    centre_->cancelWhere(
        [&](const platform::LocalNotification& notification) { return notification.category == newMessages; });
}

void NotificationManager::registerUserNotificationSettings() {
    platform::LocalNotificationAction show;
    show.identifier = rawString(NotificationAction::Show);
    show.title = localized("View");
    platform::LocalNotificationAction dismiss;
    dismiss.identifier = rawString(NotificationAction::Dismiss);
    dismiss.title = localized("Later");

    platform::LocalNotificationSettings settings;
    settings.alert = settings.badge = settings.sound = true;
    // Only the new-messages category gets the two actions; the cancel-time category is registered
    // with an empty action list.
    settings.categories = {
        {rawString(Category::NewMessages), {show, dismiss}},
        {rawString(Category::CancelTimeExpires), {}},
    };
    centre_->registerSettings(settings);
}
