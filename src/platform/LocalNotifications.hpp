#pragma once
// Local notifications: notifications scheduled for a date, with a body, a
// title, an action text, a sound, user info, a category and a badge; the
// settings (alert, badge, sound and the categories with their actions) the
// program registers; and the application's badge number.
//
// Two backends:
// - RecordingLocalNotifications keeps what it is asked and never delivers:
//   tests read the pending list, the registered settings and the badge.
// - InAppLocalNotifications (the program's) delivers each notification
//   when its date comes, through a one-shot timer on the main run loop (and
//   so on that loop's clock), to the delivery handler.
//
// The shared centre is the in-app backend unless one is installed. Calls
// come on the main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/PlistValue.hpp"
#include "platform/RunLoop.hpp"

namespace platform {

struct LocalNotification {
    Date fireDate;
    std::string body;
    std::string title;
    std::string alertAction;
    std::string soundName;
    PlistDictionary userInfo;
    std::string category;
    std::int64_t badgeNumber = 0;
    bool operator==(const LocalNotification&) const = default;
};

struct LocalNotificationAction {
    std::string identifier;
    std::string title;
    bool activatesInForeground = true;
    bool destructive = false;
    bool authenticationRequired = false;
    bool operator==(const LocalNotificationAction&) const = default;
};

struct LocalNotificationCategory {
    std::string identifier;
    /// The actions for the default context, in order.
    std::vector<LocalNotificationAction> actions;
    bool operator==(const LocalNotificationCategory&) const = default;
};

struct LocalNotificationSettings {
    bool alert = false;
    bool badge = false;
    bool sound = false;
    std::vector<LocalNotificationCategory> categories;
    bool operator==(const LocalNotificationSettings&) const = default;
};

class LocalNotificationCenter {
public:
    virtual ~LocalNotificationCenter() = default;

    virtual void schedule(const LocalNotification& notification) = 0;
    /// Cancels every pending notification the predicate accepts.
    virtual void cancelWhere(const std::function<bool(const LocalNotification&)>& predicate) = 0;
    virtual void cancelAll() = 0;
    /// The notifications not yet delivered, in scheduling order.
    virtual std::vector<LocalNotification> pending() const = 0;

    virtual void setBadgeNumber(std::int64_t number) = 0;
    virtual std::int64_t badgeNumber() const = 0;

    virtual void registerSettings(const LocalNotificationSettings& settings) = 0;
    virtual std::optional<LocalNotificationSettings> registeredSettings() const = 0;

    /// The centre the program uses: the installed one, else an in-app
    /// backend on the main run loop created on first use.
    static std::shared_ptr<LocalNotificationCenter> shared();
    /// Installs a centre (tests install a recording one); null goes back to
    /// the in-app backend.
    static void setShared(std::shared_ptr<LocalNotificationCenter> center);
};

class RecordingLocalNotifications final : public LocalNotificationCenter {
public:
    void schedule(const LocalNotification& notification) override;
    void cancelWhere(const std::function<bool(const LocalNotification&)>& predicate) override;
    void cancelAll() override;
    std::vector<LocalNotification> pending() const override { return pending_; }
    void setBadgeNumber(std::int64_t number) override { badgeNumber_ = number; }
    std::int64_t badgeNumber() const override { return badgeNumber_; }
    void registerSettings(const LocalNotificationSettings& settings) override;
    std::optional<LocalNotificationSettings> registeredSettings() const override { return settings_; }

    /// Every notification ever scheduled, and every one cancelled, in order.
    const std::vector<LocalNotification>& scheduled() const { return scheduled_; }
    const std::vector<LocalNotification>& cancelled() const { return cancelled_; }
    int registrationCount() const { return registrations_; }

private:
    std::vector<LocalNotification> pending_;
    std::vector<LocalNotification> scheduled_;
    std::vector<LocalNotification> cancelled_;
    std::int64_t badgeNumber_ = 0;
    std::optional<LocalNotificationSettings> settings_;
    int registrations_ = 0;
};

class InAppLocalNotifications final : public LocalNotificationCenter,
                                      public std::enable_shared_from_this<InAppLocalNotifications> {
public:
    using DeliveryHandler = std::function<void(const LocalNotification&)>;
    using SettingsHandler = std::function<void(const LocalNotificationSettings&)>;

    /// Create it with std::make_shared: its timers reach it through a weak
    /// reference.
    explicit InAppLocalNotifications(RunLoop& loop = RunLoop::main());
    ~InAppLocalNotifications() override;

    void schedule(const LocalNotification& notification) override;
    void cancelWhere(const std::function<bool(const LocalNotification&)>& predicate) override;
    void cancelAll() override;
    std::vector<LocalNotification> pending() const override;
    void setBadgeNumber(std::int64_t number) override { badgeNumber_ = number; }
    std::int64_t badgeNumber() const override { return badgeNumber_; }
    /// Keeps the settings and reports them to the settings handler on a
    /// later turn of the loop, as a system would once the player answered.
    void registerSettings(const LocalNotificationSettings& settings) override;
    std::optional<LocalNotificationSettings> registeredSettings() const override { return settings_; }

    /// Called with each notification when its date comes; it is no longer
    /// pending by then. A notification whose date has passed is delivered on
    /// the next turn of the loop.
    void setDeliveryHandler(DeliveryHandler handler) { deliveryHandler_ = std::move(handler); }
    void setSettingsHandler(SettingsHandler handler) { settingsHandler_ = std::move(handler); }

private:
    struct Entry {
        std::uint64_t id;
        LocalNotification notification;
        std::shared_ptr<Timer> timer;
    };
    void deliver(std::uint64_t id);

    RunLoop& loop_;
    std::vector<Entry> pending_;
    std::uint64_t nextId_ = 1;
    std::int64_t badgeNumber_ = 0;
    std::optional<LocalNotificationSettings> settings_;
    DeliveryHandler deliveryHandler_;
    SettingsHandler settingsHandler_;
};

}  // namespace platform
