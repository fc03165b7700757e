#pragma once
// The desktop's services the main screen hands the player over to: web
// links through xdg-open and mail through xdg-email. Each program is started
// with its arguments as a list, never through a shell, and only with
// arguments that cannot pass for options. A handler that starts but then
// fails (an exit status other than 0) is reported on the main run loop:
// its exit is awaited on a thread of its own, never on the main loop.
// What the helpers write to the terminal is not the player's business:
// their output goes nowhere, and the program says in one line what failed.

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct QLMMailDraft {
    std::vector<std::string> recipients;
    std::string subject;
    std::string body;
};

class QLMDesktopServices {
public:
    virtual ~QLMDesktopServices() = default;
    using Failed = std::function<void()>;
    /// Opens an http(s) link in the desktop's browser; false when it could
    /// not be started. `failed` runs later when the opener fails.
    virtual bool openURL(const std::string& url, Failed failed = {});
    /// Whether the desktop has a way to write mail.
    virtual bool canSendMail();
    /// Opens the desktop's mail program with the draft; `failed` runs later
    /// when it fails (no mail program behind it, for one).
    virtual bool composeMail(const QLMMailDraft& draft, Failed failed = {});

    /// Whether a known notification-settings program of the desktop is
    /// installed (GNOME, Plasma, Xfce, MATE, Cinnamon).
    virtual bool canOpenNotificationSettings();
    /// Opens the desktop's notification settings; false when there is no
    /// known program for them or it could not be started.
    virtual bool openNotificationSettings();
    /// The known notification-settings programs with their arguments, in
    /// the order they are tried.
    static const std::vector<std::vector<std::string>>& notificationSettingsCommands();

    /// Starts the program found on PATH with the arguments, its output
    /// silenced, and does not wait for it; false when it could not be
    /// started. `finished`, when given, runs on the main run loop with the
    /// exit status (0 for success; 128 + the signal when one ended it).
    static bool spawn(const std::string& program, const std::vector<std::string>& arguments,
                      std::function<void(int status)> finished = {});
    /// Runs the program to its end and gives what it wrote to its standard
    /// output; nothing when it could not be started. Blocks: call it off
    /// the main thread.
    static std::optional<std::string> runAndRead(const std::string& program, const std::vector<std::string>& arguments);
    /// Whether the program is on PATH.
    static bool available(const std::string& program);
    /// A plain mail address: one "@", no blanks, controls or leading "-".
    static bool isPlainMailAddress(const std::string& address);
};
