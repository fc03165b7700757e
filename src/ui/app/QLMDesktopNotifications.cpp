/*
 * Wraps an in-process notification store and mirrors every scheduled notification into a transient
 * user systemd timer, which starts this program in helper mode so the notification can still be
 * shown after the game exits. Scheduling and cancelling update the inner store first, then queue
 * systemd-run or systemctl commands that run one at a time through the command runner. The first
 * failed hand-over stops all further commands. On delivery the delegate hears first, and the
 * desktop popup is shown only while the player is not looking.
 */
#include "ui/app/QLMDesktopNotifications.hpp"

#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "game/NotificationAction.hpp"
#include "platform/Console.hpp"
#include "platform/Files.hpp"
#include "platform/RunLoop.hpp"
#include "ui/app/AppDelegate.hpp"
#include "ui/app/QLMDesktopServices.hpp"

namespace {

constexpr const char* kShowMode = "--show-notification";
constexpr const char* kOpenedMode = "--opened-from-notification";
constexpr const char* kTimerPrefix = "quillmere-notification-";
constexpr const char* kNewMessages = "NewMessages";

std::string entry(const platform::PlistDictionary& info, NotificationActionUserInfoKey key) {
    const auto* value = platform::lookup(info, rawString(key));
    // A missing key or a non-string value yields an empty string, which the helper still receives
    // as its own argument.
    return value && value->string() ? *value->string() : "";
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

/// A short stable name of the data folder, so that the timers of two data
/// folders never meet.
std::string folderTag() {
    // Each byte of the data-directory path is xor-ed in and then multiplied, so the tag depends on
    // the whole path.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : platform::Files::dataDirectory().string()) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    static const char* digits = "0123456789abcdef";
    std::string tag;
    // Shifts 60, 56, ... 32 take the top eight nibbles, so the tag is always eight lowercase hex
    // digits.
    for (int shift = 60; shift >= 32; shift -= 4) tag.push_back(digits[(hash >> shift) & 0xF]);
    return tag;
}

/// Unit names take letters, digits and a few marks only.
std::string unitSafe(const std::string& text) {
    std::string safe;
    // Every byte outside letters and digits becomes an underscore, so "New Messages" gives
    // "New_Messages"; an empty category gives "none".
    for (const unsigned char c : text) safe.push_back(std::isalnum(c) ? static_cast<char>(c) : '_');
    return safe.empty() ? "none" : safe;
}

}  // namespace

std::shared_ptr<QLMDesktopNotifications> QLMDesktopNotifications::create(CommandRunner runner) {
    if (!runner) {
        runner = [](const std::string& program, const std::vector<std::string>& arguments,
                    std::function<void(int)> finished) {
            // A program that could not be spawned reports 127 at once, which the completion in
            // runNext reads as systemd-run missing when the command was a hand-over.
            if (!QLMDesktopServices::spawn(program, arguments, finished)) finished(127);
        };
    }
    std::shared_ptr<QLMDesktopNotifications> centre(new QLMDesktopNotifications(std::move(runner)));
    std::weak_ptr<QLMDesktopNotifications> weak = centre;
    // The handler keeps only a weak pointer, so deliveries after the centre is destroyed are
    // dropped.
    centre->inner_->setDeliveryHandler([weak](const platform::LocalNotification& notification) {
        if (const auto self = weak.lock()) self->deliver(notification);
    });
    return centre;
}

QLMDesktopNotifications::QLMDesktopNotifications(CommandRunner runner)
    : inner_(std::make_shared<platform::InAppLocalNotifications>()), runner_(std::move(runner)) {}

void QLMDesktopNotifications::setBadgeNumber(std::int64_t number) {
    inner_->setBadgeNumber(number);
    if (badgeChanged) badgeChanged(number);
}

void QLMDesktopNotifications::registerSettings(const platform::LocalNotificationSettings& settings) {
    inner_->registerSettings(settings);
    // The desktop asks nobody: the settings count as registered at once.
    std::weak_ptr<AppDelegate> weak = delegate_;
    // Posting runs the callback after registerSettings returns, and skips it if the delegate is
    // gone by then.
    platform::RunLoop::main().post([weak] {
        if (const auto delegate = weak.lock()) delegate->didRegisterUserNotificationSettings();
    });
}

std::string QLMDesktopNotifications::unitPrefix() const { return kTimerPrefix + folderTag() + "-"; }

void QLMDesktopNotifications::connect(const std::shared_ptr<AppDelegate>& delegate, int argc, char** argv) {
    delegate_ = delegate;
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    // If the link cannot be read, the fallback is argv[0], or a fixed name when there are no
    // arguments. A non-empty path is also what enables handOver.
    programPath_ = error ? (argc > 0 ? argv[0] : "quillmere") : self.string();
    // Every launch withdraws the pending new-messages notifications; those
    // an earlier run handed over are withdrawn here.
    run("systemctl", {"--user", "--quiet", "stop", unitPrefix() + kNewMessages + "-*.timer"}, false);
    if (const auto info = openedFromNotification(argc, argv)) {
        std::weak_ptr<AppDelegate> weak = delegate;
        const auto userInfo = *info;
        // The user info is copied into the task, which runs on the main loop after connect
        // returns.
        platform::RunLoop::main().post([weak, userInfo] {
            if (const auto target = weak.lock()) target->didReceiveLocalNotification(userInfo);
        });
    }
}

void QLMDesktopNotifications::schedule(const platform::LocalNotification& notification) {
    inner_->schedule(notification);
    handOver(notification);
}

void QLMDesktopNotifications::cancelWhere(const std::function<bool(const platform::LocalNotification&)>& predicate) {
    inner_->cancelWhere(predicate);
    withdraw(predicate);
}

void QLMDesktopNotifications::cancelAll() {
    inner_->cancelAll();
    withdraw([](const platform::LocalNotification&) { return true; });
    // Also what earlier runs of this data folder left.
    run("systemctl", {"--user", "--quiet", "stop", unitPrefix() + "*.timer"}, false);
}

std::vector<std::string> QLMDesktopNotifications::handedOverTimers() const {
    std::vector<std::string> units;
    for (const auto& handed : handedOver_) units.push_back(handed.unit);
    return units;
}

std::vector<std::string> QLMDesktopNotifications::carriedEnvironment() {
    std::vector<std::string> carried;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"}) {
        const char* value = std::getenv(name);
        if (value && *value) carried.push_back(std::string(name) + "=" + value);
    }
    // The data folder the program uses, even when it came from the default:
    // the started program finds the same settings.
    carried.push_back("XDG_DATA_HOME=" + platform::Files::dataDirectory().parent_path().string());
    return carried;
}

void QLMDesktopNotifications::handOver(const platform::LocalNotification& notification) {
    if (programPath_.empty()) return;  // not connected: tests of other things
    const double now = platform::RunLoop::main().clock()->now().secondsSince1970;
    // Whole seconds, rounded up: a fire date 2.3 s ahead gives --on-active=3s. Dates already past,
    // a NaN difference or more than 1e9 seconds away are not handed over and live only in the
    // inner store.
    const double seconds = std::ceil(notification.fireDate.secondsSince1970 - now);
    if (!(seconds > 0) || seconds > 1e9) return;
    // Prefix, folder tag, category, process id and a per-run counter keep the units of different
    // folders, categories, runs and calls apart.
    const std::string unit = unitPrefix() + unitSafe(notification.category) + "-" + std::to_string(::getpid()) + "-" +
                             std::to_string(nextUnit_++);
    std::vector<std::string> arguments{"--user", "--quiet", "--collect", "--unit=" + unit,
                                       "--on-active=" + std::to_string(static_cast<long long>(seconds)) + "s",
                                       "--timer-property=AccuracySec=1s"};
    // The started program gets the display, bus and data-folder variables through --setenv, then
    // the helper arguments after --.
    for (const auto& variable : carriedEnvironment()) arguments.push_back("--setenv=" + variable);
    arguments.push_back("--");
    arguments.push_back(programPath_);
    for (auto& argument : helperArguments(notification)) arguments.push_back(std::move(argument));
    // The entry is recorded before the command is queued; since commands run in queue order, a
    // later withdraw's stop follows the start.
    handedOver_.push_back({notification, unit});
    run("systemd-run", std::move(arguments), true);
}

void QLMDesktopNotifications::withdraw(const std::function<bool(const platform::LocalNotification&)>& predicate) {
    for (auto it = handedOver_.begin(); it != handedOver_.end();) {
        if (!predicate(it->notification)) {
            ++it;
            continue;
        }
        run("systemctl", {"--user", "--quiet", "stop", it->unit + ".timer"}, false);
        // Matching entries are stopped and erased, so a repeated cancel with the same predicate
        // stops each timer only once.
        it = handedOver_.erase(it);
    }
}

void QLMDesktopNotifications::run(std::string program, std::vector<std::string> arguments, bool isHandOver) {
    // Once set, stops are dropped as well as new hand-overs.
    if (handOverFailed_) return;  // said once; the rest would fail the same way
    commands_.push_back({std::move(program), std::move(arguments), isHandOver});
    runNext();
}

void QLMDesktopNotifications::runNext() {
    // Only one command is in flight at a time; the next one starts from the completion callback.
    if (commandRunning_ || commands_.empty()) return;
    commandRunning_ = true;
    const Command command = std::move(commands_.front());
    commands_.pop_front();
    std::weak_ptr<QLMDesktopNotifications> weak = weak_from_this();
    runner_(command.program, command.arguments, [weak, isHandOver = command.isHandOver](int status) {
        const auto self = weak.lock();
        if (!self) return;
        self->commandRunning_ = false;
        // Only a hand-over's non-zero status counts; a failed stop changes nothing.
        if (isHandOver && status != 0 && !self->handOverFailed_) {
            self->handOverFailed_ = true;
            self->commands_.clear();
            platform::console(std::string("quillmere: notifications cannot wait for a closed game (systemd-run ") +
                              (status == 127 ? "is missing" : "failed: no user systemd session") +
                              "); they show only while the game runs");
        }
        self->runNext();
    });
}

void QLMDesktopNotifications::deliver(const platform::LocalNotification& notification) {
    // Its timer has fired or fires now; the helper it starts finds the game
    // running and leaves the notification to it.
    std::erase_if(handedOver_, [&](const HandedOver& handed) { return handed.notification == notification; });
    if (const auto delegate = delegate_.lock()) delegate->didReceiveLocalNotification(notification.userInfo);
    const bool looking = playerIsLooking && playerIsLooking();
    if (looking || !showOnDesktop) return;
    // The click on the popup itself is always the first action. The actions of every registered
    // category with a matching identifier follow.
    Actions actions{{"default", "Quillmere"}};
    if (const auto settings = inner_->registeredSettings()) {
        for (const auto& category : settings->categories) {
            if (category.identifier != notification.category) continue;
            for (const auto& action : category.actions) actions.emplace_back(action.identifier, action.title);
        }
    }
    showOnDesktop(notification, actions);
}

void QLMDesktopNotifications::desktopActionChosen(const std::string& action) {
    if (action != "default") {
        // Named actions reach the delegate with empty user info.
        if (const auto delegate = delegate_.lock()) delegate->handleAction(action, {});
    }
    // "Later" leaves the game where it is.
    if (action == rawString(NotificationAction::Dismiss)) return;
    if (bringToFront) bringToFront();
}

std::vector<std::string> QLMDesktopNotifications::helperArguments(const platform::LocalNotification& notification) {
    using K = NotificationActionUserInfoKey;
    // Six arguments: the mode, the title (the game's name when empty), the body and the three
    // user-info entries. Together with the program path, that makes argc 7 in runHelper.
    return {kShowMode,
            notification.title.empty() ? "Quillmere" : notification.title,
            notification.body,
            entry(notification.userInfo, K::Category),
            entry(notification.userInfo, K::PassageName),
            entry(notification.userInfo, K::LinkName)};
}

const char* QLMDesktopNotifications::openedFromNotificationArgument() { return kOpenedMode; }

bool QLMDesktopNotifications::runHelper(int argc, char** argv, const std::function<bool()>& gameRuns) {
    if (argc < 2 || std::strcmp(argv[1], kShowMode) != 0) return false;
    // A wrong count shows nothing, but true still tells the caller the arguments were helper mode.
    if (argc != 7) return true;
    // A running game delivers its notifications itself.
    if (gameRuns && gameRuns()) return true;
    const auto chosen = QLMDesktopServices::runAndRead(
        "notify-send", {"--app-name=Quillmere", "--icon=quillmere", "--hint=string:desktop-entry:quillmere",
                        "--wait", "--expire-time=600000", "--action=default=Quillmere", "--", argv[2], argv[3]});
    // Only a click on the notification body relaunches; expiry, dismissal or a failed notify-send
    // fall through.
    if (chosen && trimmed(*chosen) == "default") {
        // Re-executes this program as argv[0] --opened-from-notification category passage link,
        // the argc of 5 that openedFromNotification expects. execv returns only if it fails, which
        // ends in true.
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
