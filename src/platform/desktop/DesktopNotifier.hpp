#pragma once
// The desktop's notification service (org.freedesktop.Notifications on the
// session bus), spoken to in process through the GLib thread: no program is
// started per notification, and nothing waits for the service.
//
// `show` hands one notification over and returns at once; the service's
// answers (the action the player chose, "default" for a click on the
// notification itself) come back on the given run loop. Without a session
// bus or a service, `unavailable` is called once, with one line that says
// why, and every later `show` is dropped at once.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class RunLoop;
}  // namespace platform


namespace platform::desktop {

class GLibLoop;

struct DesktopNotification {
    std::string summary;
    std::string body;
    /// Pairs of action key and label, in the order the player sees them;
    /// the key "default" is the click on the notification.
    std::vector<std::pair<std::string, std::string>> actions;
    /// The desktop entry's name (without ".desktop") and an icon name.
    std::string desktopEntry;
    std::string icon;
};

class DesktopNotifier : public std::enable_shared_from_this<DesktopNotifier> {
public:
    static constexpr int kCallTimeoutMs = 5000;

    /// A notifier whose answers run on `loop`.
    static std::shared_ptr<DesktopNotifier> create(GLibLoop& glib, RunLoop& loop);
    ~DesktopNotifier();

    /// The player chose `action` on the notification with `token`.
    std::function<void(std::uint64_t token, const std::string& action)> actionInvoked;
    /// The service took the notification with `token` (it is on the desktop).
    std::function<void(std::uint64_t token)> taken;
    /// There is no service: `why` is one line.
    std::function<void(const std::string& why)> unavailable;

    /// Shows the notification; the token names it in `actionInvoked` and
    /// `close`.
    std::uint64_t show(const DesktopNotification& notification);
    /// Withdraws a notification still on the desktop.
    void close(std::uint64_t token);

private:
    DesktopNotifier(GLibLoop& glib, RunLoop& loop) : glib_(glib), loop_(loop) {}
    // GLib thread only.
    bool connect();
    void failed(const std::string& why);
    friend struct DesktopNotifierCallbacks;

    GLibLoop& glib_;
    RunLoop& loop_;
    std::uint64_t nextToken_ = 1;
    // GLib thread only.
    unsigned subscription_ = 0;
    bool connected_ = false;
    bool dead_ = false;
    std::map<std::uint32_t, std::uint64_t> tokenOfId_;
    std::map<std::uint64_t, std::uint32_t> idOfToken_;
    // Handed to the service, no id yet; true when closed meanwhile.
    std::map<std::uint64_t, bool> awaitingId_;
};

}  // namespace platform::desktop
