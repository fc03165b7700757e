#pragma once
// Local notifications on the desktop. While the program runs they are kept
// in the program and, when their date comes, shown through the desktop's
// notification service (notify-send) with the actions of their category;
// the action the player chooses reaches the application delegate. When the
// program closes, every pending notification is handed to a transient
// per-user systemd timer that shows it then; the next launch withdraws those
// timers, so cancelled notifications never show. Opening the program from
// such a notification delivers it to the program as received.
//
// The badge is the number in the window title.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/LocalNotifications.hpp"

class AppDelegate;

class QLMDesktopNotifications final : public platform::LocalNotificationCenter,
                                      public std::enable_shared_from_this<QLMDesktopNotifications> {
public:
    /// Creates the centre and makes it the shared one.
    static std::shared_ptr<QLMDesktopNotifications> install();

    /// The program path the timers start; withdraws the timers an earlier
    /// run left, and delivers a notification the program was opened from.
    void connect(const std::shared_ptr<AppDelegate>& delegate, int argc, char** argv);
    /// Hands every pending notification to a timer (the program is closing).
    void handOver();

    std::function<void(std::int64_t)> badgeChanged;

    void schedule(const platform::LocalNotification& notification) override { inner_->schedule(notification); }
    void cancelWhere(const std::function<bool(const platform::LocalNotification&)>& predicate) override {
        inner_->cancelWhere(predicate);
    }
    void cancelAll() override { inner_->cancelAll(); }
    std::vector<platform::LocalNotification> pending() const override { return inner_->pending(); }
    void setBadgeNumber(std::int64_t number) override;
    std::int64_t badgeNumber() const override { return inner_->badgeNumber(); }
    void registerSettings(const platform::LocalNotificationSettings& settings) override;
    std::optional<platform::LocalNotificationSettings> registeredSettings() const override {
        return inner_->registeredSettings();
    }

    /// The arguments of the program's helper mode that shows one
    /// notification and, when the player clicks it, opens the program.
    static std::vector<std::string> helperArguments(const platform::LocalNotification& notification);
    /// Runs the helper mode when the arguments ask for it; true when they did.
    static bool runHelper(int argc, char** argv);
    /// The user info of a program opened from a notification, if it was.
    static std::optional<platform::PlistDictionary> openedFromNotification(int argc, char** argv);

private:
    QLMDesktopNotifications();
    void deliver(const platform::LocalNotification& notification);

    std::shared_ptr<platform::InAppLocalNotifications> inner_;
    std::weak_ptr<AppDelegate> delegate_;
    std::string programPath_;
};
