#pragma once
// Local notifications on the desktop.
//
// While the program runs, notifications are kept in the program and, when
// their date comes, delivered to the application delegate. When the player
// is not looking (the window has no focus or is minimised) they are also
// shown on the desktop through `showOnDesktop` (the desktop's notification
// service, in process); the action the player chooses there comes back
// through `desktopActionChosen`.
//
// For the time the program is closed, every notification is handed, when
// it is scheduled, to a transient per-user systemd timer that starts the
// program's helper mode at its date; cancelling the notification withdraws
// the timer. So a crash or a kill loses none. The helper shows the
// notification only when no copy of the game runs then (a running game
// shows it itself). The timer carries the session's display, bus and data
// folder. A failing systemd-run (no user manager, no session bus) is named
// in one console line per run; the in-game delivery stays. The commands run
// one after another, each awaited off the main loop.
//
// The badge is the number in the window title.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/LocalNotifications.hpp"

class AppDelegate;

class QLMDesktopNotifications final : public platform::LocalNotificationCenter,
                                      public std::enable_shared_from_this<QLMDesktopNotifications> {
public:
    using Actions = std::vector<std::pair<std::string, std::string>>;
    /// Runs a program with its arguments; `finished` gets its exit status
    /// on the main loop (127 when it could not be started).
    using CommandRunner = std::function<void(const std::string& program, const std::vector<std::string>& arguments,
                                             std::function<void(int status)> finished)>;

    /// Creates the centre (the program's root installs it as the shared
    /// one). Without a runner the commands are started on the desktop
    /// (QLMDesktopServices::spawn).
    static std::shared_ptr<QLMDesktopNotifications> create(CommandRunner runner = {});

    /// The delegate that receives notifications, and the program the timers
    /// start; withdraws the timers an earlier run of this data folder left,
    /// and delivers a notification the program was opened from.
    void connect(const std::shared_ptr<AppDelegate>& delegate, int argc, char** argv);

    /// Shows one notification on the desktop with its actions (key, label;
    /// "default" is the click on the notification itself).
    std::function<void(const platform::LocalNotification&, const Actions&)> showOnDesktop;
    /// Whether the player sees the game; without an answer, never.
    std::function<bool()> playerIsLooking;
    /// The player chose `action` on a notification shown on the desktop:
    /// the delegate hears of a named action, then the window comes to the
    /// front through `bringToFront`.
    void desktopActionChosen(const std::string& action);
    std::function<void()> bringToFront;
    std::function<void(std::int64_t)> badgeChanged;

    void schedule(const platform::LocalNotification& notification) override;
    void cancelWhere(const std::function<bool(const platform::LocalNotification&)>& predicate) override;
    void cancelAll() override;
    std::vector<platform::LocalNotification> pending() const override { return inner_->pending(); }
    void setBadgeNumber(std::int64_t number) override;
    std::int64_t badgeNumber() const override { return inner_->badgeNumber(); }
    void registerSettings(const platform::LocalNotificationSettings& settings) override;
    std::optional<platform::LocalNotificationSettings> registeredSettings() const override {
        return inner_->registeredSettings();
    }

    /// The timer units this run handed over and has not withdrawn.
    std::vector<std::string> handedOverTimers() const;

    /// The arguments of the program's helper mode that shows one
    /// notification and, when the player clicks it, opens the program.
    static std::vector<std::string> helperArguments(const platform::LocalNotification& notification);
    /// Runs the helper mode when the arguments ask for it; true when they
    /// did. `gameRuns` tells whether a copy of the game runs now.
    static bool runHelper(int argc, char** argv, const std::function<bool()>& gameRuns);
    /// The user info of a program opened from a notification, if it was.
    static std::optional<platform::PlistDictionary> openedFromNotification(int argc, char** argv);
    /// The argument that marks a program opened from a notification.
    static const char* openedFromNotificationArgument();
    /// The environment variables a timer hands to the program it starts.
    static std::vector<std::string> carriedEnvironment();

private:
    explicit QLMDesktopNotifications(CommandRunner runner);
    void deliver(const platform::LocalNotification& notification);
    void handOver(const platform::LocalNotification& notification);
    void withdraw(const std::function<bool(const platform::LocalNotification&)>& predicate);
    void run(std::string program, std::vector<std::string> arguments, bool isHandOver);
    void runNext();
    std::string unitPrefix() const;

    struct Command {
        std::string program;
        std::vector<std::string> arguments;
        bool isHandOver;
    };
    struct HandedOver {
        platform::LocalNotification notification;
        std::string unit;
    };

    std::shared_ptr<platform::InAppLocalNotifications> inner_;
    CommandRunner runner_;
    std::weak_ptr<AppDelegate> delegate_;
    std::string programPath_;
    std::vector<HandedOver> handedOver_;
    std::deque<Command> commands_;
    bool commandRunning_ = false;
    bool handOverFailed_ = false;
    std::uint64_t nextUnit_ = 0;
};
