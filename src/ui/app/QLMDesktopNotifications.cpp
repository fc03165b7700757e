#include "ui/app/QLMDesktopNotifications.hpp"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>

#include "game/NotificationAction.hpp"
#include "platform/Console.hpp"
#include "platform/RunLoop.hpp"
#include "ui/app/AppDelegate.hpp"
#include "ui/app/QLMDesktopServices.hpp"

namespace {

constexpr const char* kShowMode = "--show-notification";
constexpr const char* kOpenedMode = "--opened-from-notification";
constexpr const char* kTimerPrefix = "quillmere-notification-";

std::string entry(const platform::PlistDictionary& info, NotificationActionUserInfoKey key) {
    const auto* value = platform::lookup(info, rawString(key));
    return value && value->string() ? *value->string() : "";
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

std::shared_ptr<QLMDesktopNotifications> QLMDesktopNotifications::install() {
    std::shared_ptr<QLMDesktopNotifications> centre(new QLMDesktopNotifications());
    std::weak_ptr<QLMDesktopNotifications> weak = centre;
    centre->inner_->setDeliveryHandler([weak](const platform::LocalNotification& notification) {
        if (const auto self = weak.lock()) self->deliver(notification);
    });
    platform::LocalNotificationCenter::setShared(centre);
    return centre;
}

QLMDesktopNotifications::QLMDesktopNotifications() : inner_(std::make_shared<platform::InAppLocalNotifications>()) {}

void QLMDesktopNotifications::setBadgeNumber(std::int64_t number) {
    inner_->setBadgeNumber(number);
    if (badgeChanged) badgeChanged(number);
}

void QLMDesktopNotifications::registerSettings(const platform::LocalNotificationSettings& settings) {
    inner_->registerSettings(settings);
    // The desktop asks nobody: the settings count as registered at once.
    std::weak_ptr<AppDelegate> weak = delegate_;
    platform::RunLoop::main().post([weak] {
        if (const auto delegate = weak.lock()) delegate->didRegisterUserNotificationSettings();
    });
}

void QLMDesktopNotifications::connect(const std::shared_ptr<AppDelegate>& delegate, int argc, char** argv) {
    delegate_ = delegate;
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    programPath_ = error ? (argc > 0 ? argv[0] : "quillmere") : self.string();
    if (QLMDesktopServices::available("systemctl"))
        QLMDesktopServices::spawn("systemctl", {"--user", "--quiet", "stop", std::string(kTimerPrefix) + "*.timer"});
    if (const auto info = openedFromNotification(argc, argv)) {
        std::weak_ptr<AppDelegate> weak = delegate;
        const auto userInfo = *info;
        platform::RunLoop::main().post([weak, userInfo] {
            if (const auto target = weak.lock()) target->didReceiveLocalNotification(userInfo);
        });
    }
}

void QLMDesktopNotifications::deliver(const platform::LocalNotification& notification) {
    if (const auto delegate = delegate_.lock()) delegate->didReceiveLocalNotification(notification.userInfo);
    if (!QLMDesktopServices::available("notify-send")) return;
    std::vector<std::string> arguments{"--app-name=Quillmere", "--wait"};
    if (const auto settings = inner_->registeredSettings()) {
        for (const auto& category : settings->categories) {
            if (category.identifier != notification.category) continue;
            for (const auto& action : category.actions)
                arguments.push_back("--action=" + action.identifier + "=" + action.title);
        }
    }
    arguments.push_back("--");
    arguments.push_back(notification.title.empty() ? "Quillmere" : notification.title);
    arguments.push_back(notification.body);
    std::weak_ptr<AppDelegate> weak = delegate_;
    std::thread([arguments, weak] {
        const auto chosen = QLMDesktopServices::runAndRead("notify-send", arguments);
        if (!chosen) return;
        const auto identifier = trimmed(*chosen);
        // Closing the notification chooses nothing.
        if (identifier.empty()) return;
        platform::RunLoop::main().post([weak, identifier] {
            if (const auto delegate = weak.lock()) delegate->handleAction(identifier, {});
        });
    }).detach();
}

std::vector<std::string> QLMDesktopNotifications::helperArguments(const platform::LocalNotification& notification) {
    using K = NotificationActionUserInfoKey;
    return {kShowMode,
            notification.title.empty() ? "Quillmere" : notification.title,
            notification.body,
            entry(notification.userInfo, K::Category),
            entry(notification.userInfo, K::PassageName),
            entry(notification.userInfo, K::LinkName)};
}

void QLMDesktopNotifications::handOver() {
    const auto waiting = inner_->pending();
    if (waiting.empty()) return;
    if (!QLMDesktopServices::available("systemd-run")) {
        platform::console("quillmere: no user systemd; notifications are shown only while the game runs");
        return;
    }
    const double now = platform::RunLoop::main().clock()->now().secondsSince1970;
    int index = 0;
    for (const auto& notification : waiting) {
        const double seconds = std::ceil(notification.fireDate.secondsSince1970 - now);
        if (!(seconds > 0)) continue;
        std::vector<std::string> arguments{
            "--user", "--quiet", "--collect",
            "--unit=" + std::string(kTimerPrefix) + std::to_string(::getpid()) + "-" + std::to_string(index++),
            "--on-active=" + std::to_string(static_cast<long long>(seconds)) + "s", "--timer-property=AccuracySec=1s",
            "--", programPath_};
        for (auto& argument : helperArguments(notification)) arguments.push_back(std::move(argument));
        QLMDesktopServices::spawn("systemd-run", arguments);
    }
}

bool QLMDesktopNotifications::runHelper(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], kShowMode) != 0) return false;
    if (argc != 7) return true;
    const auto chosen = QLMDesktopServices::runAndRead(
        "notify-send", {"--app-name=Quillmere", "--wait", "--action=default=Quillmere", "--", argv[2], argv[3]});
    if (chosen && trimmed(*chosen) == "default") {
        std::vector<char*> open{argv[0], const_cast<char*>(kOpenedMode), argv[4], argv[5], argv[6], nullptr};
        ::execv("/proc/self/exe", open.data());
    }
    return true;
}

std::optional<platform::PlistDictionary> QLMDesktopNotifications::openedFromNotification(int argc, char** argv) {
    if (argc != 5 || std::strcmp(argv[1], kOpenedMode) != 0) return std::nullopt;
    using K = NotificationActionUserInfoKey;
    return platform::PlistDictionary{{rawString(K::Category), std::string(argv[2])},
                                     {rawString(K::PassageName), std::string(argv[3])},
                                     {rawString(K::LinkName), std::string(argv[4])}};
}
