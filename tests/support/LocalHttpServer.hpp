#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for tests: an ephemeral port, one
// thread, canned answers by path. Routes that hang keep the connection open
// without answering until the server stops, so a client's time-out can be
// tested. Requests are read up to 64 KiB; everything is closed on
// destruction.

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qlmtest {

class LocalHttpServer {
public:
    struct Route {
        int status = 200;
        std::string body;
        std::vector<std::string> extraHeaders;  ///< e.g. "Location: ftp://x/"
        bool hang = false;                      ///< never answer
    };

    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    void route(const std::string& path, Route route);
    /// "http://127.0.0.1:<port>" + path.
    std::string url(const std::string& path) const;
    /// How many requests asked for this path so far.
    int requestCount(const std::string& path) const;

private:
    void serve();
    void answer(int fd);

    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<std::string, Route> routes_;
    std::map<std::string, int> counts_;
    std::vector<int> hanging_;
};

}  // namespace qlmtest
