#pragma once
// Local notifications of the game. When the story character goes quiet for
// a real-time wait, a "NewMessages" notification is scheduled for the end of
// the wait, and a one-shot in-app timer fires at the same moment so the main
// screen can react while the program runs. Popups that a passage schedules
// announce that the time for cancelling the trip runs out with
// "CancelTimeExpires" notifications (no timer). The manager also registers
// the notification settings and sets the badge.
//
// Everything goes through the local notification centre the manager is made
// with. Calls come on the main thread; the timer runs on the main run loop's
// clock and, when it fires, tells the target the last new-messages schedule
// named.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/LocalNotifications.hpp"
#include "platform/NotificationCenter.hpp"
#include "platform/PlistValue.hpp"
#include "platform/RunLoop.hpp"
#include "utilities/BKFRawEnum.hpp"

class GeneralPersistence;

class NotificationManagerDelegate {
public:
    virtual ~NotificationManagerDelegate() = default;
    /// The in-app timer fired. The text is the timer's user info when that
    /// is a text; it is a dictionary, so the text is empty.
    virtual void notificationTimerDidFire(const std::string& text) = 0;
};

class NotificationManager : public std::enable_shared_from_this<NotificationManager> {
public:
    enum class NotificationCategory { NewMessages, CancelTimeExpires };

    /// A new-messages schedule whose date lay in the future.
    struct Schedule {
        platform::Date date;
        std::string message;
        std::string shortMessage;
        std::string passageName;
        std::string linkName;
        bool operator==(const Schedule&) const = default;
    };

    /// The sound of every local notification.
    static constexpr const char* soundName = "LocalNotification.caf";
    /// The name of the in-process notification that the application posts
    /// once the notification settings are registered.
    static constexpr const char* didRegisterSettingsNotificationName = "DidRegisterUserNotificationSettings";

    /// The manager the program's root installed (or the tool or test that runs
    /// without one); none installed throws platform::MissingService.
    static NotificationManager& shared();
    /// Makes `manager` the one shared() returns (empty takes it out).
    static void install(std::shared_ptr<NotificationManager> manager);

    /// Create it with std::make_shared, on the centre it schedules with and
    /// the settings that keep the scheduled cancel-trip notifications.
    NotificationManager(std::shared_ptr<platform::LocalNotificationCenter> centre,
                        std::shared_ptr<GeneralPersistence> persistence)
        : centre_(std::move(centre)), persistence_(std::move(persistence)) {}

    // Fields.
    std::shared_ptr<platform::Timer> notificationTimer;
    /// The user info the pending timer carries.
    platform::PlistDictionary notificationTimerUserInfo;
    /// The last new-messages schedule whose date lay in the future; what a
    /// new registration of the settings repeats. Cancel-time schedules
    /// never take its place.
    std::optional<Schedule> currentSchedule;
    std::int64_t times = 0;

    /// Observer of "DidRegisterUserNotificationSettings": while a
    /// new-messages timer is pending, schedules the current new-messages
    /// schedule again 0.1 s later (as new messages, whatever was scheduled
    /// since).
    void didRegisterUserNotificationSettings(const platform::Notification& notification);
    void setBadgeNumber(std::int64_t number);
    /// Unless `isCancelTime`, first cancels the pending new-messages
    /// notifications. With a fire date in the future: posts the
    /// notification, starts the in-app timer (new messages only) and gives
    /// true. Otherwise stops the timer and gives false. A `timerTarget`
    /// given is told when the in-app timer fires, from now on (held weakly);
    /// none keeps the one an earlier schedule named.
    bool scheduleNotification(std::optional<platform::Date> fireDate, const std::string& message,
                              const std::string& shortMessage, const std::string& passageName,
                              const std::string& linkName, bool isCancelTime,
                              std::weak_ptr<NotificationManagerDelegate> timerTarget = {});
    void startNotificationTimer(const std::string& passageName, const std::string& linkName, bool isCancelTime,
                                double interval);
    void didFireLocalNotificationTimer();
    void postLocalNotification(platform::Date fireDate, const std::string& body, const std::string& title,
                               const std::string& alertAction, const std::string& passageName,
                               const std::string& linkName, bool isCancelTime);
    /// Stops the timer, forgets the recorded cancel-trip popups and cancels
    /// every pending notification.
    void cancelAllNotifications();
    /// Stops the timer and cancels the pending "NewMessages" notifications.
    void cancelNewMessagesNotifications();
    /// Alert, badge and sound; "NewMessages" with the actions "Show"
    /// (titled "View") and "Dismiss" (titled "Later"); "CancelTimeExpires"
    /// without actions.
    void registerUserNotificationSettings();

    /// The user info of a notification or of the in-app timer.
    static platform::PlistDictionary userInfo(const std::string& passageName, const std::string& linkName,
                                              bool isCancelTime);

private:
    void stopTimer();

    std::shared_ptr<platform::LocalNotificationCenter> centre_;
    std::shared_ptr<GeneralPersistence> persistence_;
    std::weak_ptr<NotificationManagerDelegate> timerTarget_;
};

template <>
struct BKFRawValues<NotificationManager::NotificationCategory> {
    using C = NotificationManager::NotificationCategory;
    static constexpr std::array<std::pair<C, std::string_view>, 2> table{{
        {C::NewMessages, "NewMessages"},
        {C::CancelTimeExpires, "CancelTimeExpires"},
    }};
};
