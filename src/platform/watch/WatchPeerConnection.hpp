#pragma once
// The watch's end of the local socket: connects to the program's watch
// socket and exchanges frames, blocking. For the watch peer tool and tests.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/watch/WatchFrame.hpp"

namespace platform {

class WatchPeerConnection {
public:
    /// Nothing (and why) when no program listens at the path.
    static std::optional<WatchPeerConnection> connect(const std::filesystem::path& socketPath,
                                                      std::string* error = nullptr);
    WatchPeerConnection(WatchPeerConnection&& other) noexcept;
    WatchPeerConnection& operator=(WatchPeerConnection&& other) noexcept;
    WatchPeerConnection(const WatchPeerConnection&) = delete;
    WatchPeerConnection& operator=(const WatchPeerConnection&) = delete;
    ~WatchPeerConnection();

    bool send(const WatchFrame& frame);
    /// Any bytes, framed or not.
    bool sendBytes(std::string_view bytes);
    /// Blocks for the next frame; nothing once the program closed the
    /// connection or sent something that is not a frame.
    std::optional<WatchFrame> receive();
    /// Waits up to `milliseconds` for bytes; false when none came.
    bool waitForInput(int milliseconds) const;
    int descriptor() const { return fd_; }

private:
    explicit WatchPeerConnection(int fd) : fd_(fd) {}
    int fd_ = -1;
    WatchFrameReader reader_;
    std::vector<WatchFrame> waiting_;
};

}  // namespace platform
