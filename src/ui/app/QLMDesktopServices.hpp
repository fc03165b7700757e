#pragma once
// The desktop's services the main screen hands the player over to: web
// links through xdg-open and mail through xdg-email. Each program is started
// with its arguments as a list, never through a shell, and only with
// arguments that cannot pass for options.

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
    /// Opens an http(s) link in the desktop's browser; false when it could not be started.
    virtual bool openURL(const std::string& url);
    /// Whether the desktop has a way to write mail.
    virtual bool canSendMail();
    /// Opens the desktop's mail program with the draft.
    virtual bool composeMail(const QLMMailDraft& draft);

    /// Starts the program found on PATH with the arguments and does not wait
    /// for it; false when it could not be started.
    static bool spawn(const std::string& program, const std::vector<std::string>& arguments);
    /// Runs the program to its end and gives what it wrote to its standard
    /// output; nothing when it could not be started. Blocks: call it off
    /// the main thread.
    static std::optional<std::string> runAndRead(const std::string& program, const std::vector<std::string>& arguments);
    /// Whether the program is on PATH.
    static bool available(const std::string& program);
    /// A plain mail address: one "@", no blanks, controls or leading "-".
    static bool isPlainMailAddress(const std::string& address);
};
