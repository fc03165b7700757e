#pragma once
// The watch session over a Unix-domain socket: the program listens, the
// watch peer (tools/watch_peer) connects. One peer at a time, and only a
// process of the same user: the socket file is private to the user (0600)
// and each connecting peer's credentials are checked. A peer that has
// connected once counts as a paired watch with the companion program; it is
// reachable while it stays connected.
//
// A peer that sends a broken frame, leaves half a frame waiting longer than
// the allowed time or sends more frames per second than allowed is cut off;
// the game goes on and waits for the next peer. The latest application
// context and complication user info wait for the next peer that connects.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/watch/WatchFrame.hpp"
#include "platform/watch/WatchSession.hpp"

namespace platform {

class SocketWatchSession : public WatchSession, public std::enable_shared_from_this<SocketWatchSession> {
public:
    struct Options {
        std::filesystem::path socketPath;
        /// The only user whose processes may connect.
        uid_t allowedUser = 0;
        std::chrono::milliseconds partialFrameTimeout{5000};
        int maximumFramesPerSecond = 200;
    };

    /// "$XDG_RUNTIME_DIR/quillmere-watch.sock"; nothing when the variable
    /// is unset or not an absolute path to a folder.
    static std::optional<std::filesystem::path> defaultSocketPath();

    static std::shared_ptr<SocketWatchSession> create(Options options);
    ~SocketWatchSession() override;

    void setDelegate(std::weak_ptr<WatchSessionDelegate> delegate) override;
    /// Listens on the socket and starts the session's thread; activation
    /// completes on that thread (with an error when the socket cannot be
    /// made, for example while another program listens on it).
    void activate() override;
    bool isPaired() const override;
    bool isWatchAppInstalled() const override;
    bool isReachable() const override;
    void sendMessage(PlistDictionary message, WatchReplyHandler replyHandler, WatchErrorHandler errorHandler) override;
    void updateApplicationContext(PlistDictionary context) override;
    void transferCurrentComplicationUserInfo(PlistDictionary userInfo) override;

    /// Stops listening, cuts the peer off and removes the socket file.
    void stop();

private:
    explicit SocketWatchSession(Options options) : options_(std::move(options)) {}
    struct Pending {
        WatchReplyHandler reply;
        WatchErrorHandler error;
    };
    void run();
    std::string listen();
    void accept();
    void readPeer();
    void cutPeer(const std::string& why);
    void handleFrame(WatchFrame frame);
    bool sendFrame(const WatchFrame& frame);
    std::shared_ptr<WatchSessionDelegate> delegate() const;

    Options options_;
    mutable std::mutex mutex_;  // everything below the thread
    std::weak_ptr<WatchSessionDelegate> delegate_;
    std::thread thread_;
    int listenFd_ = -1;
    int peerFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    bool stopping_ = false;
    bool pairedOnce_ = false;
    std::uint64_t connection_ = 0;  // counts peers, so a late reply goes nowhere
    std::int64_t nextId_ = 1;
    std::map<std::int64_t, Pending> pending_;
    std::optional<PlistDictionary> context_;
    std::optional<PlistDictionary> complication_;
    // The thread's own.
    WatchFrameReader reader_;
    std::optional<std::chrono::steady_clock::time_point> partialSince_;
    std::chrono::steady_clock::time_point windowStart_;
    int framesInWindow_ = 0;
};

}  // namespace platform
