#include "platform/desktop/SingleInstance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/Console.hpp"
#include "platform/RunLoop.hpp"

namespace platform::desktop {

namespace {

constexpr const char* kHeader = "QLM-ARGS 1\n";
constexpr const char* kLockName = "quillmere.lock";
constexpr int kReadTimeoutSeconds = 2;

std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool socketAddress(const std::filesystem::path& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    const auto text = path.string();
    if (text.empty() || text.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

void setTimeouts(int fd) {
    timeval timeout{kReadTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t count = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        sent += static_cast<std::size_t>(count);
    }
    return true;
}

/// Reads until the peer ends its side; false when it sends more than
/// `limit` bytes or stalls.
bool readAll(int fd, std::string& bytes, std::size_t limit) {
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return false;
        if (count == 0) return true;
        bytes.append(buffer, static_cast<std::size_t>(count));
        if (bytes.size() > limit) return false;
    }
}

std::uint64_t fnv(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

struct SingleInstance::Listener : std::enable_shared_from_this<SingleInstance::Listener> {
    int listenFd = -1;
    int wake[2] = {-1, -1};
    std::thread thread;

    ~Listener() {
        if (listenFd >= 0) ::close(listenFd);
        for (int fd : wake)
            if (fd >= 0) ::close(fd);
    }
    void stop() {
        if (wake[1] >= 0) {
            const char byte = 1;
            [[maybe_unused]] auto written = ::write(wake[1], &byte, 1);
        }
        if (thread.joinable()) thread.join();
    }
    void serve(RunLoop& loop, const std::function<void(std::vector<std::string>)>& handOver) {
        for (;;) {
            pollfd fds[2] = {{wake[0], POLLIN, 0}, {listenFd, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[0].revents) return;
            if (fds[1].revents & POLLIN) take(loop, handOver);
        }
    }
    void take(RunLoop& loop, const std::function<void(std::vector<std::string>)>& handOver) {
        const int peer = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) return;
        ucred credentials{};
        socklen_t size = sizeof credentials;
        if (::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || credentials.uid != ::geteuid()) {
            platform::console("quillmere: refused a hand-over from another user (uid " +
                              std::to_string(credentials.uid) + ")");
            ::close(peer);
            return;
        }
        setTimeouts(peer);
        std::string bytes;
        const std::size_t header = std::strlen(kHeader);
        const bool complete = readAll(peer, bytes, header + kMaxBytes);
        std::vector<std::string> arguments;
        std::string problem;
        if (!complete) {
            problem = bytes.size() > header + kMaxBytes ? "too long" : "incomplete";
        } else if (bytes.compare(0, header, kHeader) != 0) {
            problem = "not a hand-over";
        } else {
            std::size_t start = header;
            while (start < bytes.size()) {
                const auto end = bytes.find('\0', start);
                if (end == std::string::npos) {
                    problem = "malformed";
                    break;
                }
                arguments.push_back(bytes.substr(start, end - start));
                start = end + 1;
            }
            if (problem.empty() && arguments.size() > kMaxArguments) problem = "too many arguments";
        }
        if (!problem.empty()) {
            platform::console("quillmere: refused a hand-over from another start (" + problem + ")");
            ::close(peer);
            return;
        }
        loop.post([handOver, arguments] { handOver(arguments); });
        writeAll(peer, "ok\n");
        ::close(peer);
    }
};

std::filesystem::path SingleInstance::socketPath(const std::filesystem::path& dataFolder,
                                                 const std::filesystem::path& runtimeFolder) {
    const std::uint64_t hash = fnv(std::filesystem::absolute(dataFolder).lexically_normal().string());
    char name[64];
    std::snprintf(name, sizeof name, "quillmere-%016llx.sock", static_cast<unsigned long long>(hash));
    return runtimeFolder / name;
}

bool SingleInstance::isRunning(const std::filesystem::path& dataFolder) {
    const int fd = ::open((dataFolder / kLockName).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool taken = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return taken;
}

bool handArgumentsOver(const std::filesystem::path& socket, const std::vector<std::string>& arguments,
                       std::string& error) {
    sockaddr_un address;
    if (!socketAddress(socket, address)) {
        error = "the socket path is too long";
        return false;
    }
    std::string message = kHeader;
    for (const auto& argument : arguments) {
        if (argument.find('\0') != std::string::npos) {
            error = "an argument holds a zero byte";
            return false;
        }
        message += argument;
        message.push_back('\0');
    }
    if (arguments.size() > SingleInstance::kMaxArguments ||
        message.size() > std::strlen(kHeader) + SingleInstance::kMaxBytes) {
        error = "the arguments are too long to hand over";
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = errnoText("socket");
        return false;
    }
    setTimeouts(fd);
    bool done = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = errnoText("connect");
    } else {
        // Only a copy of our own user may take what we hand over.
        ucred credentials{};
        socklen_t size = sizeof credentials;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || credentials.uid != ::geteuid()) {
            error = "the socket belongs to another user";
        } else if (!writeAll(fd, message) || ::shutdown(fd, SHUT_WR) != 0) {
            error = errnoText("send");
        } else {
            std::string answer;
            done = readAll(fd, answer, 16) && answer == "ok\n";
            if (!done) error = "the running copy did not take the arguments";
        }
    }
    ::close(fd);
    return done;
}

std::unique_ptr<SingleInstance> SingleInstance::start(const std::filesystem::path& dataFolder,
                                                       const std::filesystem::path& runtimeFolder,
                                                       const std::vector<std::string>& arguments, Outcome& outcome,
                                                       std::string& error) {
    outcome = Outcome::failed;
    std::error_code ignored;
    std::filesystem::create_directories(dataFolder, ignored);
    const int fd = ::open((dataFolder / kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot open the lock in " + dataFolder.string() + " (" + std::strerror(errno) + ")";
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool taken = errno == EWOULDBLOCK;
        ::close(fd);
        if (!taken) {
            error = errnoText("lock");
            return nullptr;
        }
        if (runtimeFolder.empty()) {
            error = "another copy runs on " + dataFolder.string() + " and XDG_RUNTIME_DIR is not set";
            return nullptr;
        }
        // The running copy may be starting: its socket comes right after its lock.
        const auto socket = socketPath(dataFolder, runtimeFolder);
        for (int attempt = 0; attempt < 30; ++attempt) {
            if (handArgumentsOver(socket, arguments, error)) {
                outcome = Outcome::handedOver;
                return nullptr;
            }
            if (error.rfind("connect", 0) != 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        error = "another copy runs on " + dataFolder.string() + " but did not answer (" + error + ")";
        return nullptr;
    }
    std::unique_ptr<SingleInstance> instance(new SingleInstance());
    instance->lockFd_ = fd;
    outcome = Outcome::first;
    if (runtimeFolder.empty()) return instance;
    auto listener = std::make_shared<Listener>();
    const auto path = socketPath(dataFolder, runtimeFolder);
    sockaddr_un address;
    if (!socketAddress(path, address)) {
        error = "the hand-over socket's path is too long";
        return instance;
    }
    // We hold the lock: a socket file there is what a killed copy left.
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) ::unlink(path.c_str());
    listener->listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const mode_t mask = ::umask(0177);
    const bool bound = listener->listenFd >= 0 &&
                       ::bind(listener->listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(mask);
    if (!bound || ::chmod(path.c_str(), 0600) != 0 || ::listen(listener->listenFd, 8) != 0 ||
        ::pipe2(listener->wake, O_CLOEXEC) != 0) {
        error = "later starts cannot hand over (" + errnoText("socket") + ")";
        return instance;
    }
    instance->socketPath_ = path;
    instance->listener_ = std::move(listener);
    return instance;
}

void SingleInstance::listen(RunLoop& loop, std::function<void(std::vector<std::string>)> handOver) {
    if (!listener_ || listener_->thread.joinable()) return;
    listener_->thread = std::thread([listener = listener_, &loop, handOver = std::move(handOver)] {
        listener->serve(loop, handOver);
    });
}

void SingleInstance::stopListening() {
    if (!listener_) return;
    listener_->stop();
    ::unlink(socketPath_.c_str());
    listener_.reset();
}

SingleInstance::~SingleInstance() {
    stopListening();
    if (lockFd_ >= 0) ::close(lockFd_);
}

}  // namespace platform::desktop
