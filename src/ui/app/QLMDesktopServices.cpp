/*
 * Starts the desktop's helper programs by handing a program name and an argument list to
 * posix_spawnp, which searches PATH, so no shell ever parses them. spawn silences the child's
 * standard streams and waits for it on a detached thread, then posts the mapped exit status to the
 * main run loop. runAndRead instead pipes the child's standard output back and blocks until it
 * ends. openURL and composeMail check their input before anything is started, and onFailure turns
 * a nonzero status into the caller's `failed`.
 */
#include "ui/app/QLMDesktopServices.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/RunLoop.hpp"
#include "ui/app/QLMMainScreenRules.hpp"

// Passed to posix_spawnp so each helper inherits this program's environment.
extern char** environ;

namespace {

/// The program and its arguments as the null-ended list posix_spawnp takes.
class ArgumentVector {
public:
    // argv[0] is the program name; the pointers are taken only after every string is in
    // `storage_`, so no later insert can move them, which is also why copying is deleted.
    ArgumentVector(const std::string& program, const std::vector<std::string>& arguments) : storage_{program} {
        storage_.insert(storage_.end(), arguments.begin(), arguments.end());
        for (auto& argument : storage_) pointers_.push_back(argument.data());
        pointers_.push_back(nullptr);
    }
    ArgumentVector(const ArgumentVector&) = delete;
    ArgumentVector& operator=(const ArgumentVector&) = delete;
    char* const* data() const { return pointers_.data(); }

private:
    std::vector<std::string> storage_;
    std::vector<char*> pointers_;
};

}  // namespace

bool QLMDesktopServices::available(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string paths = path;
    std::size_t start = 0;
    // `<=` lets the last segment be checked. For PATH "/a:" the loop checks "/a/prog", then meets
    // the empty tail (end == start == 3), skips it and ends at start 4.
    while (start <= paths.size()) {
        const auto end = std::min(paths.find(':', start), paths.size());
        const std::filesystem::path candidate = std::filesystem::path(paths.substr(start, end - start)) / program;
        // An empty segment is skipped rather than read as the current folder.
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

bool QLMDesktopServices::spawn(const std::string& program, const std::vector<std::string>& arguments,
                               std::function<void(int status)> finished) {
    const ArgumentVector argv(program, arguments);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // All three streams point at /dev/null, so nothing from the helper reaches the terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns an error number rather than setting errno; on failure no child exists
    // and `finished` is dropped.
    if (started != 0) return false;
    // Reap the child off the main thread so it leaves no zombie and the
    // main loop never waits for it.
    std::thread([pid, finished = std::move(finished)]() mutable {
        int status = 0;
        // Retried only on EINTR; any other error leaves `status` at 0.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // Without a callback the thread still waits, so the child is reaped either way.
        if (!finished) return;
        // A normal exit gives its code, a signal gives 128 + its number (SIGTERM, 15, gives 143),
        // and anything else gives 1.
        const int result = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
        platform::RunLoop::main().post([finished = std::move(finished), result] { finished(result); });
    }).detach();
    return true;
}

std::optional<std::string> QLMDesktopServices::runAndRead(const std::string& program,
                                                          const std::vector<std::string>& arguments) {
    const ArgumentVector argv(program, arguments);
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (started != 0) {
        ::close(pipeEnds[0]);
        return std::nullopt;
    }
    std::string output;
    char buffer[256];
    // Stops at end of file or a read error; either way the output gathered so far is returned.
    for (ssize_t count; (count = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, count);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return output;
}

bool QLMDesktopServices::isPlainMailAddress(const std::string& address) {
    // A leading "-" would be read by xdg-email as an option, so "-x@y" is refused.
    if (address.empty() || address.front() == '-') return false;
    if (std::count(address.begin(), address.end(), '@') != 1) return false;
    return std::none_of(address.begin(), address.end(),
                        [](unsigned char c) { return c <= 0x20 || c == 0x7F || c == ',' || c == '?'; });
}

namespace {

// With no `failed` the result is empty, so spawn gets no `finished` and only reaps the child.
std::function<void(int)> onFailure(QLMDesktopServices::Failed failed) {
    if (!failed) return {};
    return [failed = std::move(failed)](int status) {
        if (status != 0) failed();
    };
}

}  // namespace

bool QLMDesktopServices::openURL(const std::string& url, Failed failed) {
    // A refused link starts nothing, returns false and never calls `failed`.
    if (!mainscreen::isOpenableLink(url)) return false;
    return spawn("xdg-open", {url}, onFailure(std::move(failed)));
}

bool QLMDesktopServices::canSendMail() { return available("xdg-email"); }

bool QLMDesktopServices::composeMail(const QLMMailDraft& draft, Failed failed) {
    std::vector<std::string> arguments{"--utf8", "--subject", draft.subject, "--body", draft.body};
    for (const auto& recipient : draft.recipients) {
        // One bad recipient refuses the whole draft before anything is started; with no recipients
        // the mail program opens with only subject and body.
        if (!isPlainMailAddress(recipient)) return false;
        arguments.push_back(recipient);
    }
    return spawn("xdg-email", arguments, onFailure(std::move(failed)));
}

const std::vector<std::vector<std::string>>& QLMDesktopServices::notificationSettingsCommands() {
    static const std::vector<std::vector<std::string>> commands{
        {"gnome-control-center", "notifications"}, {"systemsettings", "kcm_notifications"},
        {"systemsettings5", "kcm_notifications"}, {"xfce4-notifyd-config"}, {"mate-notification-properties"},
        {"cinnamon-settings", "notifications"}};
    return commands;
}

bool QLMDesktopServices::canOpenNotificationSettings() {
    // Asked each time the menu is drawn; the answer of the first ask holds.
    static const bool found = [] {
        for (const auto& command : notificationSettingsCommands())
            if (available(command.front())) return true;
        return false;
    }();
    return found;
}

bool QLMDesktopServices::openNotificationSettings() {
    for (const auto& command : notificationSettingsCommands()) {
        if (!available(command.front())) continue;
        // Only the first program found is started; when it fails to start, false is returned and
        // later entries are not tried.
        return spawn(command.front(), {command.begin() + 1, command.end()});
    }
    return false;
}
