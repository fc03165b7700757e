/*
 * Serves a watch session over a Unix-domain stream socket, with one background thread doing all
 * socket input and output. `activate` binds and listens under the lock, then starts the thread,
 * which reports activation to the delegate and loops in `poll` over a wake pipe, the listening
 * socket and the peer. Callers on other threads never write to the socket: `sendBytes` appends to
 * `outbox_` under `mutex_` and writes a byte to the wake pipe so the thread flushes it. `mutex_`
 * guards what callers share with the thread (descriptors, queue, pending replies, saved context);
 * the frame reader, rate windows and timers belong to the thread alone.
 */
#include "platform/watch/SocketWatchSession.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/Console.hpp"
#include "platform/ThrottledConsole.hpp"
#include "platform/watch/WatchFrame.hpp"

namespace platform {

namespace {

// Given to error handlers both when a message finds no peer at once and when the peer is cut off
// with replies still outstanding.
constexpr const char* kNotReachable = "the watch is not reachable";

// The path must fit `sun_path` with its terminating NUL, since `memcpy` copies `size() + 1` bytes;
// with a 108-byte `sun_path`, a path of at most 107 characters is accepted.
std::optional<sockaddr_un> socketAddress(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto text = path.string();
    if (text.empty() || text.size() >= sizeof(address.sun_path)) return std::nullopt;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

// Must run right after the failing call, before anything else can change `errno`.
std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

/// Whether some program listens on the socket at `path`, read from the
/// kernel's table of Unix sockets: a probing connection would count as a
/// watch on the other side.
bool isListenedOn(const std::filesystem::path& path) {
    // The "e" mode opens with close-on-exec. An unreadable table counts as nobody listening, so
    // `listen` goes on to unlink the old socket.
    std::FILE* table = std::fopen("/proc/net/unix", "re");
    if (!table) return false;
    constexpr unsigned long kAcceptsConnections = 0x10000;  // __SO_ACCEPTCON
    const std::string wanted = path.string();
    bool listened = false;
    char line[4096 + 256];
    while (!listened && std::fgets(line, sizeof line, table)) {
        unsigned long flags = 0;
        int consumed = 0;
        // Skips three fields, reads the fourth as hex flags, skips three more, and `%n` records
        // where the path column starts. A row without a path leaves `bound` empty, which never
        // matches, because `listen` refused an empty path earlier.
        if (std::sscanf(line, "%*s %*s %*s %lx %*s %*s %*s %n", &flags, &consumed) < 1 || consumed <= 0) continue;
        std::string bound = line + consumed;
        while (!bound.empty() && (bound.back() == '\n' || bound.back() == ' ')) bound.pop_back();
        // The path alone is not enough: the row must also carry the accepts-connections flag.
        listened = (flags & kAcceptsConnections) && bound == wanted;
    }
    std::fclose(table);
    return listened;
}

}  // namespace

// The `error_code` overload keeps `is_directory` from throwing on an unreadable runtime folder.
std::optional<std::filesystem::path> SocketWatchSession::defaultSocketPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/') return std::nullopt;
    std::error_code error;
    if (!std::filesystem::is_directory(runtime, error)) return std::nullopt;
    return std::filesystem::path(runtime) / "quillmere-watch.sock";
}

// The first function reports only whether a path exists. The second builds one session on its
// first call and keeps it in a function-local static, so every later call returns that same
// session, or the same null when there was no path then; only processes of the current user may
// connect.
WatchSessionProvider socketWatchSessionProvider() {
    return WatchSessionProvider{
        [] { return SocketWatchSession::defaultSocketPath().has_value(); },
        []() -> std::shared_ptr<WatchSession> {
            static const std::shared_ptr<SocketWatchSession> session = [] {
                const auto path = SocketWatchSession::defaultSocketPath();
                return path ? SocketWatchSession::create({*path, ::getuid()}) : nullptr;
            }();
            return session;
        },
    };
}

// Shared ownership lets the thread hold the state strongly and reply closures weakly, so the state
// can outlive the public handle while the thread still runs.
class SocketWatchSession::Impl : public std::enable_shared_from_this<SocketWatchSession::Impl> {
public:
    explicit Impl(Options options) : options_(std::move(options)) {}
    ~Impl();
    void setDelegate(std::weak_ptr<WatchSessionDelegate> delegate);
    void activate();
    bool isPaired() const;
    bool isReachable() const;
    void sendMessage(PlistDictionary message, WatchReplyHandler replyHandler, WatchErrorHandler errorHandler);
    void updateApplicationContext(PlistDictionary context);
    void transferCurrentComplicationUserInfo(PlistDictionary userInfo);
    void stop();

private:
    void closeAll();
    struct Pending {
        WatchReplyHandler reply;
        WatchErrorHandler error;
    };
    void runThread(const std::string& error);
    void run();
    std::string listen();
    void accept();
    void readPeer();
    /// Writes what the peer can take of the queued bytes now.
    void flushPeer();
    void cutPeer(const std::string& why);
    /// Makes the thread look at its state again (stop, queued bytes).
    void wake();
    void handleFrame(WatchFrame frame);
    bool sendFrame(const WatchFrame& frame);
    bool sendBytes(std::string_view bytes);
    std::shared_ptr<WatchSessionDelegate> delegate() const;

    Options options_;
    // Guards every field from `delegate_` down to `outboxOverflowed_`; the fields after the
    // thread-only note are touched by the session's thread alone.
    mutable std::mutex mutex_;  // everything below the thread
    std::weak_ptr<WatchSessionDelegate> delegate_;
    std::thread thread_;
    int listenFd_ = -1;
    int peerFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    bool stopping_ = false;
    bool pairedOnce_ = false;
    std::uint64_t connection_ = 0;  // counts peers, so a late reply goes nowhere
    // Ids start at 1 because 0 marks a message that wants no reply; `handleFrame` builds a reply
    // handler only for ids above 0.
    std::int64_t nextId_ = 1;
    std::map<std::int64_t, Pending> pending_;
    std::optional<PlistDictionary> context_;
    std::optional<PlistDictionary> complication_;
    // Bytes for the peer, written by the thread as the peer takes them.
    std::string outbox_;
    // Set by `sendBytes` when appending would pass `maximumQueuedBytes`; until `run` cuts the
    // peer, every send fails at once.
    bool outboxOverflowed_ = false;
    // The thread's own.
    using Clock = std::chrono::steady_clock;
    // Counts frames since `start`; `reported` keeps the dropped-frames console line to one per
    // window.
    struct Window {
        Clock::time_point start;
        int frames = 0;
        bool reported = false;
    };
    WatchFrameReader reader_;
    // When the reader first held an unfinished frame; `run` cuts the peer once
    // `partialFrameTimeout` has passed since then.
    std::optional<Clock::time_point> partialSince_;
    Window connectionWindow_;
    /// Per peer identity (its user), over all its connections.
    std::map<uid_t, Window> identityWindows_;
    // Peers can provoke these lines at will: one a second at most, with a
    // count of those held back.
    ThrottledConsole refusals_, cutOffs_;
    uid_t peerUser_ = 0;
    // Time of the last complete frame from the current peer, or of its connection; `accept`
    // compares it with `idleTimeout` when a newcomer arrives.
    Clock::time_point lastHeard_;
    /// Since when queued bytes wait without the peer taking any.
    std::optional<Clock::time_point> stalledSince_;
};

std::shared_ptr<SocketWatchSession> SocketWatchSession::create(Options options) {
    // The constructor is private, so `create` is the only way to get a session; the thread holds
    // only `Impl`, so the public destructor can still run and stop it.
    return std::shared_ptr<SocketWatchSession>(new SocketWatchSession(std::make_shared<Impl>(std::move(options))));
}

// Dropping the public handle stops the thread even though the thread shares `Impl`.
SocketWatchSession::~SocketWatchSession() { impl_->stop(); }
void SocketWatchSession::stop() { impl_->stop(); }
void SocketWatchSession::setDelegate(std::weak_ptr<WatchSessionDelegate> delegate) {
    impl_->setDelegate(std::move(delegate));
}
void SocketWatchSession::activate() { impl_->activate(); }
bool SocketWatchSession::isPaired() const { return impl_->isPaired(); }
// Reported the same as paired: a peer that has connected once.
bool SocketWatchSession::isWatchAppInstalled() const { return impl_->isPaired(); }
bool SocketWatchSession::isReachable() const { return impl_->isReachable(); }
void SocketWatchSession::sendMessage(PlistDictionary message, WatchReplyHandler replyHandler,
                                     WatchErrorHandler errorHandler) {
    impl_->sendMessage(std::move(message), std::move(replyHandler), std::move(errorHandler));
}
void SocketWatchSession::updateApplicationContext(PlistDictionary context) {
    impl_->updateApplicationContext(std::move(context));
}
void SocketWatchSession::transferCurrentComplicationUserInfo(PlistDictionary userInfo) {
    impl_->transferCurrentComplicationUserInfo(std::move(userInfo));
}

// When `stop` already ran or detached the thread, it returns early here, and `closeAll` closes
// whatever is still open; `closeAll` skips descriptors already at -1.
SocketWatchSession::Impl::~Impl() {
    stop();
    closeAll();
}

void SocketWatchSession::Impl::setDelegate(std::weak_ptr<WatchSessionDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

std::shared_ptr<WatchSessionDelegate> SocketWatchSession::Impl::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

bool SocketWatchSession::Impl::isPaired() const {
    std::lock_guard lock(mutex_);
    return pairedOnce_;
}

bool SocketWatchSession::Impl::isReachable() const {
    std::lock_guard lock(mutex_);
    return peerFd_ >= 0;
}

// A second call while running, or any call after `stop`, does nothing. The thread starts even when
// the socket cannot be made, so that the failure reaches the delegate on the session's thread; it
// then ends.
void SocketWatchSession::Impl::activate() {
    std::string error;
    {
        std::lock_guard lock(mutex_);
        if (thread_.joinable() || stopping_) return;
        error = listen();
        // Non-blocking, so `wake` never blocks on a full pipe and the drain loop in `run` stops
        // once the pipe is empty.
        if (error.empty() && ::pipe2(wakeFds_, O_CLOEXEC | O_NONBLOCK) != 0) error = errnoText("pipe");
        if (!error.empty()) error = "the watch socket " + options_.socketPath.string() + " cannot be made: " + error;
    }
    // The strong capture keeps `Impl` alive for as long as the thread runs.
    thread_ = std::thread([self = shared_from_this(), error] {
        self->runThread(error);
    });
}

void SocketWatchSession::Impl::runThread(const std::string& error) {
    if (const auto d = delegate()) d->watchSessionActivationDidComplete(error.empty(), error);
    if (error.empty()) run();
}

// Returns an empty string on success, otherwise the reason; `listenFd_` is set only on success.
std::string SocketWatchSession::Impl::listen() {
    const auto address = socketAddress(options_.socketPath);
    if (!address) return "the socket path is too long";
    struct stat info {};
    if (::lstat(options_.socketPath.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) return "the socket path is taken by something else";
        // A socket left behind by an earlier run is removed; one another
        // program still listens on is left alone.
        if (isListenedOn(options_.socketPath)) return "another program listens on the watch socket";
        ::unlink(options_.socketPath.c_str());
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return errnoText("socket");
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
        const auto text = errnoText("bind");
        ::close(fd);
        return text;
    }
    // `chmod` makes the file private to its owner before `listen` lets anyone connect. A backlog
    // of 4 waiting connections is kept; on failure the file made by `bind` is removed.
    if (::chmod(options_.socketPath.c_str(), 0600) != 0 || ::listen(fd, 4) != 0) {
        const auto text = errnoText("listen");
        ::close(fd);
        ::unlink(options_.socketPath.c_str());
        return text;
    }
    listenFd_ = fd;
    return "";
}

// Only the first call acts. Waking the thread makes `poll` return so the loop sees `stopping_` and
// ends.
void SocketWatchSession::Impl::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
    }
    wake();
    if (thread_.joinable()) {
        // Joining from the thread itself would throw `std::system_error`.
        if (thread_.get_id() == std::this_thread::get_id()) {
            // The last owner let go on the session's own thread (inside a
            // callback): the thread ends by itself at its next turn and the
            // descriptors close when it lets go of this state.
            thread_.detach();
            return;
        }
        thread_.join();
    }
    // Descriptors close only after the join, so the thread never polls a closed descriptor.
    closeAll();
}

// The lock keeps `closeAll` from closing the pipe mid-write; before `activate` made the pipe, or
// after it closed, this does nothing.
void SocketWatchSession::Impl::wake() {
    std::lock_guard lock(mutex_);
    if (wakeFds_[1] < 0) return;
    // A full pipe already wakes the thread.
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(wakeFds_[1], &byte, 1);
}

// The file is unlinked only when this session held the listening socket, so a failed activation
// never removes a file another program uses. Pending handlers are dropped without being called.
void SocketWatchSession::Impl::closeAll() {
    std::lock_guard lock(mutex_);
    if (peerFd_ >= 0) ::close(peerFd_);
    peerFd_ = -1;
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        ::unlink(options_.socketPath.c_str());
    }
    listenFd_ = -1;
    for (int& fd : wakeFds_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    pending_.clear();
}

// Each turn copies shared state under the lock, handles an overflowed queue, finds the nearest
// cut-off deadline, polls, then handles wake, write, read and accept in that order before checking
// the deadlines.
void SocketWatchSession::Impl::run() {
    for (;;) {
        int peer;
        bool sending, overflowed;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            peer = peerFd_;
            sending = !outbox_.empty();
            overflowed = outboxOverflowed_;
        }
        // `continue` makes the next turn see that no peer is left.
        if (overflowed) {
            cutPeer("it stopped reading (more than " + std::to_string(options_.maximumQueuedBytes) +
                    " bytes waited for it)");
            continue;
        }
        const auto now = Clock::now();
        // The stall clock starts when bytes first wait, and `flushPeer` resets it whenever any
        // byte goes out, so `sendTimeout` measures time without progress, not total sending time.
        if (sending && !stalledSince_) stalledSince_ = now;
        if (!sending) stalledSince_.reset();
        pollfd fds[3] = {{wakeFds_[0], POLLIN, 0},
                         {listenFd_, POLLIN, 0},
                         {peer, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0}};
        // The earliest of the deadlines that cut the peer off.
        std::optional<Clock::time_point> deadline;
        if (partialSince_) deadline = *partialSince_ + options_.partialFrameTimeout;
        if (stalledSince_ && (!deadline || *stalledSince_ + options_.sendTimeout < *deadline))
            deadline = *stalledSince_ + options_.sendTimeout;
        int timeout = -1;
        if (deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - now);
            // The +1 rounds up so `poll` does not return just before the deadline and spin: 2.4 ms
            // left casts to 2, becomes 3, and the deadline has passed when `poll` returns; a
            // deadline already past gives 0.
            timeout = static_cast<int>(std::max<std::int64_t>(0, left.count() + 1));
        }
        // With no peer, only the pipe and the listening socket are polled.
        const int ready = ::poll(fds, peer >= 0 ? 3 : 2, timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            console(errnoText("watch link: poll"));
            return;
        }
        if (fds[0].revents) {
            char drained[64];
            // Reads until the non-blocking pipe is empty, so one wake is not seen again on the
            // next turn.
            while (::read(wakeFds_[0], drained, sizeof drained) > 0) {
            }
        }
        if (peer >= 0 && (fds[2].revents & POLLOUT)) flushPeer();
        // Any event other than writability, including hang-up or error, goes to `readPeer`, whose
        // failing read cuts the peer.
        if (peer >= 0 && (fds[2].revents & ~POLLOUT)) readPeer();
        if (fds[1].revents & POLLIN) accept();
        const auto later = Clock::now();
        if (partialSince_ && later - *partialSince_ >= options_.partialFrameTimeout)
            cutPeer("half a frame waited too long");
        if (stalledSince_ && later - *stalledSince_ >= options_.sendTimeout)
            cutPeer("it stopped reading (nothing sent could be delivered for " +
                    std::to_string(options_.sendTimeout.count()) + " ms)");
    }
}

// Writes what the kernel takes without blocking and erases only that much, leaving the rest for
// the next `POLLOUT`; `MSG_NOSIGNAL` keeps a closed peer from raising SIGPIPE.
void SocketWatchSession::Impl::flushPeer() {
    std::lock_guard lock(mutex_);
    if (peerFd_ < 0) return;
    std::size_t sent = 0;
    while (sent < outbox_.size()) {
        const auto count = ::send(peerFd_, outbox_.data() + sent, outbox_.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // Closing is left to `cutPeer`, which also fails the pending replies and tells the
        // delegate.
        if (count <= 0) {
            // The read side sees the end and cuts the peer off.
            ::shutdown(peerFd_, SHUT_RDWR);
            outbox_.clear();
            return;
        }
        sent += static_cast<std::size_t>(count);
    }
    outbox_.erase(0, sent);
    if (sent > 0) stalledSince_.reset();
}

// A failed `accept4` is ignored. `SO_PEERCRED` gives the connecting process's user; one whose
// credentials cannot be read or differ from `allowedUser` is closed at once.
void SocketWatchSession::Impl::accept() {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        credentials.uid != options_.allowedUser) {
        refusals_.line("watch link: refused a peer of another user");
        ::close(fd);
        return;
    }
    bool taken;
    {
        std::lock_guard lock(mutex_);
        taken = peerFd_ >= 0;
    }
    if (taken) {
        // One watch at a time: a silent one gives way, an active one keeps
        // its slot and the newcomer learns why it is refused.
        const auto silent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastHeard_);
        // With `idleTimeout` at 30000 ms, a peer last heard 31 s ago is cut and the newcomer takes
        // the slot; one heard 10 s ago keeps it.
        if (silent >= options_.idleTimeout) {
            cutPeer("it sent nothing for " + std::to_string(silent.count()) + " ms and another peer connected");
        } else {
            refusals_.line("watch link: refused a peer: another watch is connected and sent something " +
                           std::to_string(silent.count()) + " ms ago");
            ::close(fd);
            return;
        }
    }
    {
        std::lock_guard lock(mutex_);
        peerFd_ = fd;
        pairedOnce_ = true;
        // Bumping the count makes reply closures of the earlier peer go nowhere; clearing the
        // queue keeps bytes meant for it from reaching the new one.
        ++connection_;
        outbox_.clear();
        outboxOverflowed_ = false;
    }
    // The per-connection state starts afresh, while `identityWindows_` keeps its count per user
    // across connections.
    reader_ = WatchFrameReader();
    partialSince_.reset();
    stalledSince_.reset();
    lastHeard_ = Clock::now();
    connectionWindow_ = Window{lastHeard_};
    peerUser_ = credentials.uid;
    // Copied under the lock and sent after it, because `sendFrame` takes the lock itself; the new
    // peer thus gets the latest context and complication before anything else.
    std::optional<PlistDictionary> context, complication;
    {
        std::lock_guard lock(mutex_);
        context = context_;
        complication = complication_;
    }
    if (context) sendFrame({WatchFrame::Kind::Context, 0, *context});
    if (complication) sendFrame({WatchFrame::Kind::ComplicationUserInfo, 0, *complication});
    if (const auto d = delegate()) d->watchSessionReachabilityDidChange(true);
}

// One read of up to 64 KiB per wake-up; `poll` reports the peer again next turn while more bytes
// wait.
void SocketWatchSession::Impl::readPeer() {
    int fd;
    {
        std::lock_guard lock(mutex_);
        fd = peerFd_;
    }
    char buffer[64 * 1024];
    ssize_t count;
    do {
        count = ::read(fd, buffer, sizeof(buffer));
    } while (count < 0 && errno == EINTR);
    if (count <= 0) {
        // A read of 0 means the peer closed, cut without a console line; an error is logged.
        cutPeer(count == 0 ? "" : errnoText("read"));
        return;
    }
    std::vector<WatchFrame> frames;
    std::string error;
    if (!reader_.feed(std::string_view(buffer, static_cast<std::size_t>(count)), frames, &error)) {
        cutPeer(error);
        return;
    }
    const auto now = Clock::now();
    // Windows are fixed, not sliding: with `rateWindow` 1000 ms started at t=0, a frame at t=999
    // counts in it, and the first one at or after t=1000 starts a new window.
    const auto rolled = [&](Window& window) {
        if (now - window.start >= options_.rateWindow) window = Window{now};
        return &window;
    };
    Window& connection = *rolled(connectionWindow_);
    connection.frames += static_cast<int>(frames.size());
    // With a maximum of 200, 150 frames and then 60 in the same window make 210, so the peer is
    // cut and none of the 60 is handled.
    if (connection.frames > options_.maximumFramesPerSecond) {
        cutPeer("too many frames");
        return;
    }
    // The partial-frame timer starts when leftover bytes first appear and does not move while
    // further reads stay partial.
    if (!reader_.hasPartialFrame())
        partialSince_.reset();
    else if (!partialSince_)
        partialSince_ = now;
    // Only complete frames count as being heard, so a peer dribbling partial bytes still looks
    // silent to `accept`.
    if (!frames.empty()) lastHeard_ = now;
    // The same limit for everything the peer's identity sent this second,
    // over all its connections: what exceeds it is dropped.
    Window& identity = *rolled(identityWindows_[peerUser_]);
    // With a maximum of 200 and 180 already counted for the user this window, 50 new frames allow
    // 20: the count reaches 200 and 30 are dropped.
    const auto allowed = static_cast<std::size_t>(std::max(0, options_.maximumFramesPerSecond - identity.frames));
    identity.frames += static_cast<int>(std::min(frames.size(), allowed));
    if (frames.size() > allowed) {
        if (!identity.reported)
            console("watch link: the peer's user sent more than " + std::to_string(options_.maximumFramesPerSecond) +
                    " frames in " + std::to_string(options_.rateWindow.count()) +
                    " ms over its connections; the rest of them are dropped");
        identity.reported = true;
        // Dropped messages that asked for a reply get an error frame so the peer's caller learns
        // why; other dropped frames go without a word.
        for (std::size_t i = allowed; i < frames.size(); ++i)
            if (frames[i].kind == WatchFrame::Kind::Message && frames[i].id > 0)
                sendFrame({WatchFrame::Kind::Error, frames[i].id, {{"Error", "too many frames"}}});
        frames.resize(allowed);
    }
    for (auto& frame : frames) handleFrame(std::move(frame));
}

// Does nothing without a peer, so a second cut in the same turn is harmless. Pending handlers are
// taken out under the lock and called after it is released, so they may call back into the
// session.
void SocketWatchSession::Impl::cutPeer(const std::string& why) {
    std::map<std::int64_t, Pending> pending;
    {
        std::lock_guard lock(mutex_);
        if (peerFd_ < 0) return;
        ::close(peerFd_);
        peerFd_ = -1;
        pending.swap(pending_);
        outbox_.clear();
        outboxOverflowed_ = false;
    }
    stalledSince_.reset();
    if (!why.empty()) cutOffs_.line("watch link: the peer was cut off: " + printable(why));
    reader_ = WatchFrameReader();
    partialSince_.reset();
    for (auto& [id, handlers] : pending)
        if (handlers.error) handlers.error(kNotReachable);
    if (const auto d = delegate()) d->watchSessionReachabilityDidChange(false);
}

void SocketWatchSession::Impl::handleFrame(WatchFrame frame) {
    switch (frame.kind) {
        case WatchFrame::Kind::Message: {
            WatchReplyHandler reply;
            // The closure holds the state weakly, so a kept reply does not keep the session alive
            // and goes nowhere once it is gone; for id 0 the delegate gets an empty handler.
            if (frame.id > 0) {
                std::uint64_t connection;
                {
                    std::lock_guard lock(mutex_);
                    connection = connection_;
                }
                reply = [weak = weak_from_this(), connection, id = frame.id](PlistDictionary body) {
                    const auto self = weak.lock();
                    if (!self) return;
                    {
                        // A reply after the peer that asked has gone goes nowhere.
                        std::lock_guard lock(self->mutex_);
                        if (self->connection_ != connection) return;
                    }
                    self->sendFrame({WatchFrame::Kind::Reply, id, std::move(body)});
                };
            }
            if (const auto d = delegate()) d->watchSessionDidReceiveMessage(std::move(frame.body), std::move(reply));
            break;
        }
        case WatchFrame::Kind::Context:
            if (const auto d = delegate()) d->watchSessionDidReceiveApplicationContext(std::move(frame.body));
            break;
        case WatchFrame::Kind::Reply:
        case WatchFrame::Kind::Error: {
            std::optional<Pending> handlers;
            {
                std::lock_guard lock(mutex_);
                // The entry is removed on the first answer, so a second reply or error with the
                // same id finds nothing.
                if (const auto found = pending_.find(frame.id); found != pending_.end()) {
                    handlers = std::move(found->second);
                    pending_.erase(found);
                }
            }
            if (!handlers) break;  // an answer to nothing asked, or asked of an earlier peer
            if (frame.kind == WatchFrame::Kind::Reply) {
                if (handlers->reply) handlers->reply(std::move(frame.body));
            } else if (handlers->error) {
                const auto* text = lookup(frame.body, "Error");
                handlers->error(text && text->string() ? *text->string() : "the watch reported an error");
            }
            break;
        }
        case WatchFrame::Kind::ComplicationUserInfo:
            // Only the phone feeds the complication.
            console("watch link: ignored complication data from the peer");
            break;
    }
}

// Fails when `encodeWatchFrame` gives nothing for the frame, or when `sendBytes` refuses it.
bool SocketWatchSession::Impl::sendFrame(const WatchFrame& frame) {
    const auto bytes = encodeWatchFrame(frame);
    return bytes && sendBytes(*bytes);
}

// Fails with no peer or an already overflowed queue. Bytes that would pass the limit are not
// queued; the flag alone makes the thread cut the peer: with 4 MiB allowed and 3.9 MiB waiting, a
// 200 KiB frame overflows. `wake` runs outside the lock because it takes the lock itself.
bool SocketWatchSession::Impl::sendBytes(std::string_view bytes) {
    {
        // Queued for the session's thread: no caller waits for the peer.
        std::lock_guard lock(mutex_);
        if (peerFd_ < 0 || outboxOverflowed_) return false;
        if (outbox_.size() + bytes.size() > options_.maximumQueuedBytes) {
            outboxOverflowed_ = true;  // the thread cuts the peer off
        } else {
            outbox_.append(bytes);
        }
    }
    wake();
    std::lock_guard lock(mutex_);
    return !outboxOverflowed_;
}

void SocketWatchSession::Impl::sendMessage(PlistDictionary message, WatchReplyHandler replyHandler,
                                     WatchErrorHandler errorHandler) {
    // The pending entry is registered before the frame is queued, so a fast reply finds it; with
    // no peer the id stays 0 and the error handler runs at once.
    const bool wantsReply = static_cast<bool>(replyHandler);
    std::int64_t id = 0;
    if (wantsReply) {
        std::lock_guard lock(mutex_);
        if (peerFd_ >= 0) {
            id = nextId_++;
            pending_[id] = {std::move(replyHandler), errorHandler};
        }
    }
    // The error handler was copied into the entry, so it is still at hand when queueing fails
    // here.
    if ((wantsReply && id == 0) || !sendFrame({WatchFrame::Kind::Message, id, std::move(message)})) {
        if (id != 0) {
            std::lock_guard lock(mutex_);
            if (pending_.erase(id) == 0) return;  // already failed when the peer was cut off
        }
        if (errorHandler) errorHandler(kNotReachable);
    }
}

// Encoding first refuses an oversized context before it replaces the saved one. It throws while
// the session does not listen; with no peer the context just waits for the next one, since the
// send result is ignored.
void SocketWatchSession::Impl::updateApplicationContext(PlistDictionary context) {
    const auto bytes = encodeWatchFrame({WatchFrame::Kind::Context, 0, context});
    if (!bytes) throw WatchSessionError("the application context is too large");
    {
        std::lock_guard lock(mutex_);
        if (listenFd_ < 0) throw WatchSessionError("the watch session is not active");
        context_ = std::move(context);
    }
    sendBytes(*bytes);
}

// Saved before sending, so `accept` offers it to the next peer even when no peer is connected now.
void SocketWatchSession::Impl::transferCurrentComplicationUserInfo(PlistDictionary userInfo) {
    {
        std::lock_guard lock(mutex_);
        complication_ = userInfo;
    }
    sendFrame({WatchFrame::Kind::ComplicationUserInfo, 0, std::move(userInfo)});
}

}  // namespace platform
