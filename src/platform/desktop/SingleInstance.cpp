/*
 * Keeps one running copy per data folder. The first start takes an exclusive flock on a lock file
 * in that folder and serves a Unix socket in the runtime folder, named from the data folder's
 * path. Later starts find the lock taken and send their arguments over that socket instead. A
 * hand-over is the text header followed by each argument, each ending in a zero byte. The sender
 * shuts its writing side; the receiver checks the peer's user, parses with `parseRequest`, posts
 * the arguments to the run loop and answers "ok" or "too long". `start` comes before `listen`,
 * whose thread runs until `stopListening` wakes it through a pipe.
 */
#include "platform/desktop/SingleInstance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/Console.hpp"
#include "platform/ThrottledConsole.hpp"
#include "platform/RunLoop.hpp"

namespace platform::desktop {

namespace {

constexpr const char* kHeader = "QLM-ARGS 1\n";
constexpr const char* kLockName = "quillmere.lock";
constexpr int kReadTimeoutSeconds = 2;

std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// sun_path must hold the text and its zero byte, so a path as long as the field or longer is
// refused; the address is zeroed first.
bool socketAddress(const std::filesystem::path& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    const auto text = path.string();
    if (text.empty() || text.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

// Two-second send and receive timeouts make a peer that stops answering fail a send or recv
// instead of blocking the start.
void setTimeouts(int fd) {
    timeval timeout{kReadTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // With MSG_NOSIGNAL, a peer that has gone makes send fail instead of raising SIGPIPE.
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
        // The limit is checked after appending, so up to one buffer past it may be read before
        // giving up.
        if (bytes.size() > limit) return false;
    }
}

// Folds each byte in by xor, then multiplies. The same text always gives the same 64-bit value;
// only the socket name uses it.
std::uint64_t fnv(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

/// What is at a socket's path when it is not a socket, for a line that says
/// what to remove; nothing when nothing or a socket is there.
std::optional<std::string> obstacleAt(const std::filesystem::path& path) {
    struct stat info {};
    // lstat is used so that a symbolic link is named as one rather than followed.
    if (::lstat(path.c_str(), &info) != 0 || S_ISSOCK(info.st_mode)) return std::nullopt;
    const char* what = S_ISLNK(info.st_mode)  ? "a symbolic link"
                       : S_ISDIR(info.st_mode) ? "a folder"
                       : S_ISREG(info.st_mode) ? "a file"
                                               : "something that is no socket";
    return path.string() + " is " + what + ", not the game's hand-over socket; remove it";
}

}  // namespace

SingleInstance::Request SingleInstance::parseRequest(std::string_view bytes) {
    Request request;
    const std::string_view header = kHeader;
    // A request longer than the header plus kMaxBytes is refused before its content is looked at.
    if (bytes.size() > header.size() + kMaxBytes) {
        request.problem = Request::Problem::tooLong;
        return request;
    }
    if (bytes.substr(0, header.size()) != header) {
        request.problem = Request::Problem::notAHandOver;
        return request;
    }
    std::size_t start = header.size();
    // Each argument ends in a zero byte. The header followed by "a", a zero byte, "b" and a zero
    // byte gives the arguments a and b. The header alone gives none. A trailing "a" without its
    // zero byte is malformed.
    while (start < bytes.size()) {
        const auto end = bytes.find('\0', start);
        if (end == std::string_view::npos) {
            request.problem = Request::Problem::malformed;
            request.arguments.clear();
            return request;
        }
        // The check runs before each argument is added, so exactly kMaxArguments arguments pass
        // and one more is too long. A refused request keeps no partial arguments.
        if (request.arguments.size() == kMaxArguments) {
            request.problem = Request::Problem::tooLong;
            request.arguments.clear();
            return request;
        }
        request.arguments.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return request;
}

// Shared between the SingleInstance and its thread. The destructor closes the listening socket,
// both ends of the wake pipe and any connections still open.
struct SingleInstance::Listener : std::enable_shared_from_this<SingleInstance::Listener> {
    using Clock = std::chrono::steady_clock;
    struct Connection {
        int fd = -1;
        Clock::time_point deadline;
        std::string bytes;
    };
    int listenFd = -1;
    int wake[2] = {-1, -1};
    std::thread thread;
    std::vector<Connection> connections;
    /// Lines about refused peers: one a second at most.
    platform::ThrottledConsole refusals;

    ~Listener() {
        if (listenFd >= 0) ::close(listenFd);
        for (int fd : wake)
            if (fd >= 0) ::close(fd);
        for (const auto& connection : connections) ::close(connection.fd);
    }
    void stop() {
        if (wake[1] >= 0) {
            const char byte = 1;
            [[maybe_unused]] auto written = ::write(wake[1], &byte, 1);
        }
        if (thread.joinable()) thread.join();
    }
    void serve(RunLoop& loop, const std::function<void(std::vector<std::string>)>& handOver,
               std::chrono::milliseconds deadline) {
        std::vector<pollfd> fds;
        for (;;) {
            // Slot 0 is the wake pipe, slot 1 the listening socket, and connection i sits in slot
            // i + 2.
            fds.assign({{wake[0], POLLIN, 0}, {listenFd, POLLIN, 0}});
            for (const auto& connection : connections) fds.push_back({connection.fd, POLLIN, 0});
            int timeout = -1;
            if (!connections.empty()) {
                auto first = connections.front().deadline;
                for (const auto& connection : connections) first = std::min(first, connection.deadline);
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(first - Clock::now());
                // Poll sleeps until the earliest deadline. The added millisecond covers
                // duration_cast's truncation: 1.4 ms left gives 2, not 1, so the deadline has
                // passed on waking. A deadline already past gives 0.
                timeout = static_cast<int>(std::max<std::int64_t>(0, left.count() + 1));
            }
            // Any poll failure other than an interruption ends the thread.
            if (::poll(fds.data(), fds.size(), timeout) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // Any event on the wake pipe, which is the byte from `stop`, ends serving.
            if (fds[0].revents) return;
            // The connections first (their places in `fds` follow theirs in
            // `connections`), then the new ones.
            std::vector<bool> done(connections.size(), false);
            for (std::size_t i = 0; i < connections.size(); ++i)
                if (fds[i + 2].revents) done[i] = read(connections[i], loop, handOver);
            const auto now = Clock::now();
            for (std::size_t i = 0; i < connections.size(); ++i) {
                if (!done[i] && now >= connections[i].deadline) {
                    refuse("it did not finish within " + std::to_string(deadline.count()) + " ms");
                    done[i] = true;
                }
            }
            // The loop goes backwards so that erasing one connection leaves the indices still to
            // visit unchanged.
            for (std::size_t i = connections.size(); i-- > 0;) {
                if (!done[i]) continue;
                ::close(connections[i].fd);
                connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
            }
            // New peers are accepted last, because `accept` can erase and append connections,
            // which would break the index match with `fds` and `done` above.
            if (fds[1].revents & POLLIN) accept(deadline);
        }
    }
    void refuse(const std::string& why) {
        refusals.line("quillmere: refused a hand-over from another start (" + why + ")");
    }
    void accept(std::chrono::milliseconds deadline) {
        const int peer = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer < 0) return;
        ucred credentials{};
        socklen_t size = sizeof credentials;
        // Only peers running as the same effective user are served; any other peer is closed at
        // once.
        if (::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || credentials.uid != ::geteuid()) {
            refusals.line("quillmere: refused a hand-over from another user (uid " + std::to_string(credentials.uid) +
                            ")");
            ::close(peer);
            return;
        }
        // Every connection gets the same span, so the earliest deadline belongs to the oldest
        // connection.
        if (connections.size() >= kMaxConnections) {
            // The one that has had longest makes room.
            auto oldest = std::min_element(connections.begin(), connections.end(),
                                           [](const Connection& a, const Connection& b) { return a.deadline < b.deadline; });
            refuse("more than " + std::to_string(kMaxConnections) + " starts at once; the oldest makes room");
            ::close(oldest->fd);
            connections.erase(oldest);
        }
        connections.push_back({peer, Clock::now() + deadline, {}});
    }
    /// Takes what a peer sent; true when its connection is done.
    bool read(Connection& connection, RunLoop& loop, const std::function<void(std::vector<std::string>)>& handOver) {
        const std::size_t limit = std::strlen(kHeader) + kMaxBytes;
        char buffer[4096];
        for (;;) {
            const ssize_t count = ::recv(connection.fd, buffer, sizeof buffer, 0);
            if (count < 0 && errno == EINTR) continue;
            // The socket is nonblocking: no data yet leaves the connection open for the next poll.
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
            if (count < 0) {
                refuse(errnoText("recv"));
                return true;
            }
            // A read of zero bytes means the peer shut its writing side, so the request is
            // complete.
            if (count > 0) {
                connection.bytes.append(buffer, static_cast<std::size_t>(count));
                // Past the limit, reading stops and `parseRequest` reports the request as too
                // long.
                if (connection.bytes.size() <= limit) continue;
            }
            break;  // the end of the request, or more than a request may hold
        }
        const Request request = parseRequest(connection.bytes);
        using Problem = Request::Problem;
        switch (request.problem) {
            case Problem::none:
                // `handOver` runs later on the run loop, not on this thread, with its own copy of
                // the arguments.
                loop.post([handOver, arguments = request.arguments] { handOver(arguments); });
                writeAll(connection.fd, "ok\n");
                return true;
            case Problem::tooLong:
                // Not taken, but the start that asked still sees the game.
                refuse("too long: more than " + std::to_string(kMaxArguments) + " arguments or " +
                       std::to_string(kMaxBytes / 1024) + " KiB; the game comes forward without them");
                // An empty list still reaches `handOver`, so the game comes forward.
                loop.post([handOver] { handOver({}); });
                writeAll(connection.fd, "too long\n");
                return true;
            // These two cases get no answer, so the sender reads the end of the stream and reports
            // a failure.
            case Problem::notAHandOver: refuse("not a hand-over"); return true;
            case Problem::malformed: refuse("malformed"); return true;
        }
        return true;
    }
};

std::filesystem::path SingleInstance::socketPath(const std::filesystem::path& dataFolder,
                                                 const std::filesystem::path& runtimeFolder) {
    // The name comes from the absolute, lexically normal path, so data and data/../data give the
    // same socket; the hash is written as 16 hex digits.
    const std::uint64_t hash = fnv(std::filesystem::absolute(dataFolder).lexically_normal().string());
    char name[64];
    std::snprintf(name, sizeof name, "quillmere-%016llx.sock", static_cast<unsigned long long>(hash));
    return runtimeFolder / name;
}

bool SingleInstance::isRunning(const std::filesystem::path& dataFolder) {
    const int fd = ::open((dataFolder / kLockName).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // A shared, non-blocking lock fails with EWOULDBLOCK only while another process holds the
    // exclusive lock. A lock taken here is released by the close, and a missing lock file counts
    // as not running.
    const bool taken = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return taken;
}

bool handArgumentsOver(const std::filesystem::path& socket, const std::vector<std::string>& arguments,
                       std::string& error, std::string* note) {
    sockaddr_un address;
    if (!socketAddress(socket, address)) {
        error = "the socket path is too long";
        return false;
    }
    std::string message = kHeader;
    for (const auto& argument : arguments) {
        // A zero byte ends an argument on the wire, so an argument that contains one cannot be
        // sent.
        if (argument.find('\0') != std::string::npos) {
            error = "an argument holds a zero byte";
            return false;
        }
        message += argument;
        message.push_back('\0');
    }
    std::string leftOut;
    // When there are too many arguments or they are too long, only the header goes. The running
    // copy then comes forward with no arguments, and the note tells the caller.
    if (arguments.size() > SingleInstance::kMaxArguments ||
        message.size() > std::strlen(kHeader) + SingleInstance::kMaxBytes) {
        // The game still comes forward, without them.
        leftOut = "the arguments are too long to hand over (" + std::to_string(arguments.size()) + " arguments, " +
                  std::to_string(message.size() - std::strlen(kHeader)) + " bytes; at most " +
                  std::to_string(SingleInstance::kMaxArguments) + " and " +
                  std::to_string(SingleInstance::kMaxBytes / 1024) + " KiB) and were left out";
        message = kHeader;
    }
    // When something other than a socket is at the path, it is named in the error instead of
    // connecting.
    if (const auto obstacle = obstacleAt(socket)) {
        error = *obstacle;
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
            // The writing side was shut after the message, which marks its end. The answers are
            // short, so one longer than 16 bytes counts as no answer, as do a timeout and a close
            // without text.
            const bool answered = readAll(fd, answer, 16);
            done = answered && (answer == "ok\n" || answer == "too long\n");
            // A left-out note made on this side is kept over the listener's "too long".
            if (done && answer == "too long\n" && leftOut.empty())
                leftOut = "the running copy found the arguments too long and came forward without them";
            if (!done) error = "the running copy did not take the arguments";
        }
    }
    ::close(fd);
    if (done && note) *note = leftOut;
    return done;
}

std::unique_ptr<SingleInstance> SingleInstance::start(const std::filesystem::path& dataFolder,
                                                       const std::filesystem::path& runtimeFolder,
                                                       const std::vector<std::string>& arguments, Outcome& outcome,
                                                       std::string& error) {
    // The outcome stays failed until a branch says otherwise.
    outcome = Outcome::failed;
    std::error_code ignored;
    // Errors are ignored here; the open below reports a folder that cannot be used.
    std::filesystem::create_directories(dataFolder, ignored);
    const auto lockPath = dataFolder / kLockName;
    bool readOnly = false;
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EROFS || errno == EACCES || errno == EPERM)) {
        // A folder that cannot be written: the lock on the file opened for
        // reading, when there is one (flock does not mind the mode).
        readOnly = true;
        fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
        // On a folder that cannot be written, ENOENT is not fatal: fd stays -1, and the start goes
        // on without a lock.
        if (fd < 0 && errno != ENOENT) {
            error = "cannot open the lock " + lockPath.string() + " (" + std::strerror(errno) + ")";
            return nullptr;
        }
    } else if (fd < 0) {
        error = "cannot open the lock " + lockPath.string() + " (" + std::strerror(errno) + ")";
        return nullptr;
    }
    // Tries to give the arguments to the copy that runs. It always returns null, and sets
    // `outcome` to handedOver on success.
    const auto handOver = [&](bool lockTaken) -> std::unique_ptr<SingleInstance> {
        if (runtimeFolder.empty()) {
            error = "another copy runs on " + dataFolder.string() + " and XDG_RUNTIME_DIR is not set";
            return nullptr;
        }
        // The running copy may be starting: its socket comes right after its lock.
        const auto socket = socketPath(dataFolder, runtimeFolder);
        std::string note;
        // When the lock is held, its holder may still be making its socket, so there are up to 30
        // tries 100 ms apart, about 3 seconds in all. Without a lock there is one try.
        const int attempts = lockTaken ? 30 : 1;
        for (int attempt = 0; attempt < attempts; ++attempt) {
            if (handArgumentsOver(socket, arguments, error, &note)) {
                outcome = Outcome::handedOver;
                // On success, `error` carries the left-out note or is empty.
                error = note;
                return nullptr;
            }
            // Only a failed connect is retried. Any other error, such as a socket owned by another
            // user, ends the tries at once.
            if (error.rfind("connect", 0) != 0) break;
            if (attempt + 1 < attempts) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        error = "another copy runs on " + dataFolder.string() + " but did not answer (" + error + ")";
        return nullptr;
    };
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool taken = errno == EWOULDBLOCK;
        ::close(fd);
        if (!taken) {
            error = errnoText("lock");
            return nullptr;
        }
        return handOver(true);
    }
    if (fd < 0 && !runtimeFolder.empty()) {
        // No lock file on a read-only folder: a copy that runs is known by
        // its socket alone.
        const auto socket = socketPath(dataFolder, runtimeFolder);
        struct stat info {};
        if (::lstat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
            auto instance = handOver(false);
            // A hand-over, or any failure other than a failed connect, ends the start; a failed
            // connect lets this start become the first copy.
            if (outcome == Outcome::handedOver || error.find("connect") == std::string::npos) return instance;
            error.clear();  // nobody answers there: a socket a killed copy left
        }
    }
    std::unique_ptr<SingleInstance> instance(new SingleInstance());
    // The lock descriptor stays open for the instance's life, because closing it releases the
    // lock. It is -1 on a read-only folder without a lock file.
    instance->lockFd_ = fd;
    instance->readOnly_ = readOnly;
    outcome = Outcome::first;
    // Without a runtime folder there is no socket, so later starts cannot hand over, but this copy
    // still runs.
    if (runtimeFolder.empty()) return instance;
    auto listener = std::make_shared<Listener>();
    const auto path = socketPath(dataFolder, runtimeFolder);
    sockaddr_un address;
    if (!socketAddress(path, address)) {
        error = "later starts cannot hand over: the socket path " + path.string() + " is too long";
        return instance;
    }
    // We hold the lock: a socket file there is what a killed copy left.
    // Anything else is left alone and named.
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) ::unlink(path.c_str());
    if (const auto obstacle = obstacleAt(path)) {
        error = "later starts cannot hand over: " + *obstacle;
        return instance;
    }
    listener->listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The umask makes the socket file 0600 from the moment bind creates it, before the chmod.
    const mode_t mask = ::umask(0177);
    const bool bound = listener->listenFd >= 0 &&
                       ::bind(listener->listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(mask);
    // The pipe is how `stop` wakes the thread. A failure here leaves a first copy without a
    // listener, and `error` says so.
    if (!bound || ::chmod(path.c_str(), 0600) != 0 || ::listen(listener->listenFd, 8) != 0 ||
        ::pipe2(listener->wake, O_CLOEXEC) != 0) {
        error = "later starts cannot hand over: cannot make the socket " + path.string() + " (" +
                std::strerror(errno) + ")";
        return instance;
    }
    instance->socketPath_ = path;
    instance->listener_ = std::move(listener);
    return instance;
}

void SingleInstance::listen(RunLoop& loop, std::function<void(std::vector<std::string>)> handOver,
                            std::chrono::milliseconds deadline) {
    // There is only one thread: a second call, or an instance with no listener, does nothing.
    if (!listener_ || listener_->thread.joinable()) return;
    // The thread holds its own reference to the listener. `loop` is captured by reference, so it
    // must outlive the thread.
    listener_->thread = std::thread([listener = listener_, &loop, handOver = std::move(handOver), deadline] {
        listener->serve(loop, handOver, deadline);
    });
}

void SingleInstance::stopListening() {
    if (!listener_) return;
    // `stop` writes to the wake pipe and joins the thread before the socket file is removed.
    listener_->stop();
    ::unlink(socketPath_.c_str());
    listener_.reset();
}

SingleInstance::~SingleInstance() {
    // The socket is removed while the lock is still held. Once the lock goes, a new copy may bind
    // the same path, and removing the file then would take away its socket.
    stopListening();
    if (lockFd_ >= 0) ::close(lockFd_);
}

}  // namespace platform::desktop
