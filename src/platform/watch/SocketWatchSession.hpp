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
// the game goes on and waits for the next peer. The frames a peer identity
// (its user) sends over all its connections are limited per second too: a
// peer that reconnects to get round the limit has what exceeds it dropped
// (with one console line per second; a message that asked for a reply gets
// an error). A peer that has sent nothing for the idle time gives up its
// slot to the next peer that connects; while the slot's peer is active, a
// newcomer is refused and the console says why. Sending never waits for the peer: frames queue for the session's
// thread, and a peer that stops reading (the queue over its limit, or no
// progress for the send time) is cut off. The latest application context
// and complication user info wait for the next peer that connects.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/watch/WatchSession.hpp"

namespace platform {

class SocketWatchSession : public WatchSession {
public:
    struct Options {
        std::filesystem::path socketPath;
        /// The only user whose processes may connect.
        uid_t allowedUser = 0;
        std::chrono::milliseconds partialFrameTimeout{5000};
        /// The most frames one connection, and one peer identity over all
        /// its connections, may send per `rateWindow`.
        int maximumFramesPerSecond = 200;
        std::chrono::milliseconds rateWindow{1000};
        /// A peer silent this long gives up its slot to a newcomer.
        std::chrono::milliseconds idleTimeout{30000};
        /// A peer that takes none of the queued bytes for this long, or lets
        /// more than `maximumQueuedBytes` wait, is cut off.
        std::chrono::milliseconds sendTimeout{5000};
        std::size_t maximumQueuedBytes = 4 * 1024 * 1024;
    };

    /// "$XDG_RUNTIME_DIR/quillmere-watch.sock"; nothing when the variable
    /// is unset or not an absolute path to a folder.
    static std::optional<std::filesystem::path> defaultSocketPath();

    static std::shared_ptr<SocketWatchSession> create(Options options);
    ~SocketWatchSession() override;

    void setDelegate(std::weak_ptr<WatchSessionDelegate> delegate) override;
    /// Listens on the socket and starts the session's thread; activation
    /// completes on that thread (with an error naming the socket's path and
    /// the reason when the socket cannot be made, for example while another
    /// program listens on it).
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
    class Impl;
    explicit SocketWatchSession(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<Impl> impl_;  // shared with the session's thread
};

}  // namespace platform
