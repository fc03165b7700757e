/*
 * Client end of the watch link over a Unix stream socket. connect opens the descriptor, which the
 * object then owns; send encodes a frame and writes all its bytes. receive reads until the frame
 * reader yields at least one frame, queuing extras in waiting_ for later calls. waitForInput looks
 * at that queue before polling, because queued frames need no more bytes.
 */
#include "platform/watch/WatchPeerConnection.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

std::optional<WatchPeerConnection> WatchPeerConnection::connect(const std::filesystem::path& socketPath,
                                                                std::string* error) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto text = socketPath.string();
    // sun_path must hold the path and its terminating NUL, so a path of exactly sizeof(sun_path)
    // bytes is refused, as is an empty one.
    if (text.empty() || text.size() >= sizeof(address.sun_path)) {
        if (error) *error = "the socket path is too long";
        return std::nullopt;
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        if (error) *error = std::string("cannot connect to ") + text + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return std::nullopt;
    }
    return WatchPeerConnection(fd);
}

// The moved-from object is left with fd -1, so its destructor does not close the descriptor now
// owned here.
WatchPeerConnection::WatchPeerConnection(WatchPeerConnection&& other) noexcept
    : fd_(other.fd_), reader_(std::move(other.reader_)), waiting_(std::move(other.waiting_)) {
    other.fd_ = -1;
}

WatchPeerConnection& WatchPeerConnection::operator=(WatchPeerConnection&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        reader_ = std::move(other.reader_);
        waiting_ = std::move(other.waiting_);
        other.fd_ = -1;
    }
    return *this;
}

WatchPeerConnection::~WatchPeerConnection() {
    if (fd_ >= 0) ::close(fd_);
}

bool WatchPeerConnection::send(const WatchFrame& frame) {
    const auto bytes = encodeWatchFrame(frame);
    return bytes && sendBytes(*bytes);
}

bool WatchPeerConnection::sendBytes(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes writing to a closed peer fail with an error instead of raising
        // SIGPIPE; partial writes loop until every byte is sent.
        const auto count = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

std::optional<WatchFrame> WatchPeerConnection::receive() {
    while (waiting_.empty()) {
        char buffer[64 * 1024];
        const auto count = ::read(fd_, buffer, sizeof(buffer));
        if (count < 0 && errno == EINTR) continue;
        // A read of 0 means the peer closed; like a read error or a broken reader, it ends the
        // call with nothing.
        if (count <= 0) return std::nullopt;
        if (!reader_.feed(std::string_view(buffer, static_cast<std::size_t>(count)), waiting_)) return std::nullopt;
    }
    auto frame = std::move(waiting_.front());
    waiting_.erase(waiting_.begin());
    return frame;
}

bool WatchPeerConnection::waitForInput(int milliseconds) const {
    if (!waiting_.empty()) return true;
    pollfd fds{fd_, POLLIN, 0};
    return ::poll(&fds, 1, milliseconds) > 0;
}

}  // namespace platform
