/*
 * Serves canned HTTP answers on loopback for tests. The constructor binds to port 0, reads back
 * the port the system chose, opens a wake pipe and starts one thread running serve. serve waits on
 * both the listening socket and the pipe, and answers each accepted connection inline, one request
 * at a time. The routes and the request counts are shared with the test's thread under the mutex.
 * The destructor writes to the pipe to end the loop, joins the thread, and only then closes the
 * held connections and the descriptors.
 */
#include "support/LocalHttpServer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <stdexcept>

namespace qlmtest {

namespace {

// Codes not listed get the generic phrase "Status", which keeps the status line well formed.
const char* reasonPhrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 204: return "No Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

// Loops because send may write only part of the data. It retries on EINTR and stops silently on an
// error or a zero return. MSG_NOSIGNAL stops a closed peer from raising SIGPIPE.
void writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

LocalHttpServer::LocalHttpServer() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 16) != 0)
        throw std::runtime_error("bind/listen on 127.0.0.1 failed");
    socklen_t length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    // The port is known only after bind, so getsockname reads back the one assigned to port 0.
    port_ = ntohs(address.sin_port);
    if (::pipe2(wakeFds_, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    thread_ = std::thread([this] { serve(); });
}

LocalHttpServer::~LocalHttpServer() {
    const char byte = 'x';
    // The byte only serves to wake poll in serve; the pipe's read side is never drained.
    [[maybe_unused]] ssize_t ignored = ::write(wakeFds_[1], &byte, 1);
    thread_.join();
    // This comes after the join, so the server thread no longer touches hanging_. A client held by
    // a hanging route sees its connection end only here.
    for (int fd : hanging_) ::close(fd);
    ::close(listenFd_);
    ::close(wakeFds_[0]);
    ::close(wakeFds_[1]);
}

void LocalHttpServer::route(const std::string& path, Route route) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(route);
}

std::string LocalHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int LocalHttpServer::requestCount(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = counts_.find(path);
    return it == counts_.end() ? 0 : it->second;
}

void LocalHttpServer::serve() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        // An interrupted poll is retried; any other poll failure ends the thread.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Any event on the pipe stops the loop, even when connections are still waiting.
        if (fds[1].revents != 0) return;
        if (fds[0].revents & POLLIN) {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) answer(fd);
        }
    }
}

void LocalHttpServer::answer(int fd) {
    std::string request;
    char buffer[4096];
    // Reads only up to the end of the headers or 64 KiB, whichever comes first; a request body is
    // never read.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0) break;  // a silent client is dropped, not waited for
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    // The path is the text between the first two spaces, including any query. For "GET /a?b=1
    // HTTP/1.1" it is "/a?b=1". Without two spaces it stays "/".
    std::string path = "/";
    const auto firstSpace = request.find(' ');
    if (firstSpace != std::string::npos) {
        const auto secondSpace = request.find(' ', firstSpace + 1);
        if (secondSpace != std::string::npos) path = request.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    }
    Route route;
    bool known = false;
    {
        std::lock_guard lock(mutex_);
        // Every request is counted before the lookup, so unknown paths and hanging routes count
        // too.
        ++counts_[path];
        auto it = routes_.find(path);
        if (it != routes_.end()) {
            // The route is copied under the lock, so the answer is built without holding it while
            // the test may change routes.
            route = it->second;
            known = true;
        }
    }
    if (!known) route = Route{404, "not found", {}, false};
    if (route.hang) {
        hanging_.push_back(fd);
        return;
    }
    // Content-Length comes from the body, and "Connection: close" matches the shutdown and close
    // that follow. Extra headers are appended in their given order.
    std::string response = "HTTP/1.1 " + std::to_string(route.status) + " " + reasonPhrase(route.status) + "\r\n";
    response += "Content-Length: " + std::to_string(route.body.size()) + "\r\n";
    response += "Connection: close\r\n";
    for (const auto& header : route.extraHeaders) response += header + "\r\n";
    response += "\r\n";
    response += route.body;
    writeAll(fd, response);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

}  // namespace qlmtest
