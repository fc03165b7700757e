#include "ui/app/QLMDesktopServices.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "ui/app/QLMMainScreenRules.hpp"

extern char** environ;

namespace {

/// The program and its arguments as the null-ended list posix_spawnp takes.
class ArgumentVector {
public:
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
    while (start <= paths.size()) {
        const auto end = std::min(paths.find(':', start), paths.size());
        const std::filesystem::path candidate = std::filesystem::path(paths.substr(start, end - start)) / program;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

bool QLMDesktopServices::spawn(const std::string& program, const std::vector<std::string>& arguments) {
    const ArgumentVector argv(program, arguments);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    // Reap the child off the main thread so it leaves no zombie.
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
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
    for (ssize_t count; (count = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, count);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return output;
}

bool QLMDesktopServices::isPlainMailAddress(const std::string& address) {
    if (address.empty() || address.front() == '-') return false;
    if (std::count(address.begin(), address.end(), '@') != 1) return false;
    return std::none_of(address.begin(), address.end(),
                        [](unsigned char c) { return c <= 0x20 || c == 0x7F || c == ',' || c == '?'; });
}

bool QLMDesktopServices::openURL(const std::string& url) {
    if (!mainscreen::isOpenableLink(url)) return false;
    return spawn("xdg-open", {url});
}

bool QLMDesktopServices::canSendMail() { return available("xdg-email"); }

bool QLMDesktopServices::composeMail(const QLMMailDraft& draft) {
    std::vector<std::string> arguments{"--utf8", "--subject", draft.subject, "--body", draft.body};
    for (const auto& recipient : draft.recipients) {
        if (!isPlainMailAddress(recipient)) return false;
        arguments.push_back(recipient);
    }
    return spawn("xdg-email", arguments);
}
