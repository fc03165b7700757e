// One copy per data folder: a later start hands its arguments to the copy
// that runs; bad hand-overs and strangers change nothing.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "platform/Console.hpp"
#include "platform/desktop/SingleInstance.hpp"
#include "support/PumpUntil.hpp"
#include "support/TemporaryDirectory.hpp"

namespace {

using platform::desktop::SingleInstance;
using Outcome = SingleInstance::Outcome;

class SingleInstanceTest : public ::testing::Test {
protected:
    std::unique_ptr<SingleInstance> start(const std::vector<std::string>& arguments, Outcome& outcome) {
        std::string error;
        auto instance = SingleInstance::start(data(), runtime.path(), arguments, outcome, error);
        lastError = error;
        return instance;
    }
    std::filesystem::path data() const { return folder.path() / "data"; }
    /// Runs the loop until a hand-over arrived (10 s at most).
    bool receive() {
        return qlmtest::pumpUntil(loop, [&] { return !received.empty(); });
    }
    /// Sends raw bytes as a stranger would and waits for the copy's answer.
    std::string sendRaw(const std::string& bytes) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, SingleInstance::socketPath(data(), runtime.path()).c_str());
        EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        std::string answer;
        char buffer[64];
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, n);
        ::close(fd);
        return answer;
    }

    TemporaryDirectory folder;
    TemporaryDirectory runtime;
    platform::RunLoop loop;
    std::vector<std::vector<std::string>> received;
    std::string lastError;
};

TEST_F(SingleInstanceTest, ALaterStartHandsItsArgumentsToTheRunningCopy) {
    Outcome outcome{};
    auto first = start({}, outcome);
    ASSERT_EQ(outcome, Outcome::first) << lastError;
    EXPECT_TRUE(SingleInstance::isRunning(data()));
    first->listen(loop, [this](std::vector<std::string> arguments) { received.push_back(std::move(arguments)); });
    const auto socket = SingleInstance::socketPath(data(), runtime.path());
    struct stat info {};
    ASSERT_EQ(::stat(socket.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const std::vector<std::string> arguments{"quillmere://open?byName=Foo_Bar", "", "ä"};
    EXPECT_EQ(start(arguments, outcome), nullptr);
    EXPECT_EQ(outcome, Outcome::handedOver) << lastError;
    ASSERT_TRUE(receive());
    EXPECT_EQ(received, std::vector<std::vector<std::string>>{arguments});

    // Once the copy has ended, the next start is the one copy, and a socket
    // file the first left behind (as a killed copy would) is replaced.
    first.reset();
    EXPECT_FALSE(SingleInstance::isRunning(data()));
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket.c_str());
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
    auto next = start({}, outcome);
    ASSERT_EQ(outcome, Outcome::first) << lastError;
    next->listen(loop, [this](std::vector<std::string> arguments) { received.push_back(std::move(arguments)); });
    received.clear();
    EXPECT_EQ(start({"again"}, outcome), nullptr);
    EXPECT_EQ(outcome, Outcome::handedOver) << lastError;
    ASSERT_TRUE(receive());
    EXPECT_EQ(received[0], std::vector<std::string>{"again"});
}

TEST_F(SingleInstanceTest, BadHandOversAreRefusedWithOneLineAndChangeNothing) {
    Outcome outcome{};
    auto first = start({}, outcome);
    ASSERT_EQ(outcome, Outcome::first) << lastError;
    first->listen(loop, [this](std::vector<std::string> arguments) { received.push_back(std::move(arguments)); });
    platform::ConsoleCapture console;
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    const Case cases[] = {
        {"not ours", "GET / HTTP/1.0\r\n\r\n", "not a hand-over"},
        {"unterminated argument", std::string("QLM-ARGS 1\nquillmere://x"), "malformed"},
        {"over-long", "QLM-ARGS 1\n" + std::string(SingleInstance::kMaxBytes + 10, 'a') + '\0', "too long"},
        {"too many", "QLM-ARGS 1\n" + std::string(SingleInstance::kMaxArguments + 1, '\0'), "too many"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        console.clear();
        EXPECT_EQ(sendRaw(c.bytes), "");
        // The copy answered nothing and, before it hung up, said why in one line.
        ASSERT_EQ(console.lines().size(), 1u);
        EXPECT_NE(console.lines()[0].find(c.says), std::string::npos) << console.lines()[0];
    }
    // The arguments a start cannot hand over are refused before sending.
    std::string error;
    EXPECT_FALSE(platform::desktop::handArgumentsOver(SingleInstance::socketPath(data(), runtime.path()),
                                                      std::vector<std::string>(SingleInstance::kMaxArguments + 1, "x"),
                                                      error));
    loop.runUntilIdle();
    EXPECT_TRUE(received.empty());
    // And the copy still takes a good one.
    EXPECT_EQ(sendRaw(std::string("QLM-ARGS 1\nfine") + '\0'), "ok\n");
    ASSERT_TRUE(receive());
    EXPECT_EQ(received[0], std::vector<std::string>{"fine"});
}

TEST_F(SingleInstanceTest, AnotherUserCannotHandOver) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs to become another user";
    Outcome outcome{};
    auto first = start({}, outcome);
    ASSERT_EQ(outcome, Outcome::first) << lastError;
    first->listen(loop, [this](std::vector<std::string> arguments) { received.push_back(std::move(arguments)); });
    const auto socket = SingleInstance::socketPath(data(), runtime.path());
    ::chmod(runtime.path().c_str(), 0755);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket.c_str());
    // The child only makes system calls: other threads run in this process.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ::_exit(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the socket is private to its user";
    loop.runUntilIdle();
    EXPECT_TRUE(received.empty());
}

}  // namespace
