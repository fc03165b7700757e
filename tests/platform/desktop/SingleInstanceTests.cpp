// One copy per data folder: a later start hands its arguments to the copy
// that runs; bad hand-overs and strangers change nothing.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>

#include "platform/Console.hpp"
#include "platform/desktop/SingleInstance.hpp"
#include "support/PumpUntil.hpp"
#include "support/SmallDisk.hpp"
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
    platform::ConsoleCapture console;
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    const Case cases[] = {
        {"not ours", "GET / HTTP/1.0\r\n\r\n", "not a hand-over"},
        {"unterminated argument", std::string("QLM-ARGS 1\nquillmere://x"), "malformed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // (A copy of its own: a copy says at most one such line a second.)
        Outcome outcome{};
        auto first = start({}, outcome);
        ASSERT_EQ(outcome, Outcome::first) << lastError;
        first->listen(loop, [this](std::vector<std::string> arguments) { received.push_back(std::move(arguments)); });
        console.clear();
        EXPECT_EQ(sendRaw(c.bytes), "");
        // The copy answered nothing and, before it hung up, said why in one line.
        ASSERT_EQ(console.lines().size(), 1u);
        EXPECT_NE(console.lines()[0].find(c.says), std::string::npos) << console.lines()[0];
        // A flood of them says no more, until a second has passed.
        for (int i = 0; i < 20; ++i) EXPECT_EQ(sendRaw(c.bytes), "");
        EXPECT_LE(console.lines().size(), 2u);
        loop.runUntilIdle();
        EXPECT_TRUE(received.empty());
        // And the copy still takes a good one.
        EXPECT_EQ(sendRaw(std::string("QLM-ARGS 1\nfine") + '\0'), "ok\n");
        ASSERT_TRUE(receive());
        EXPECT_EQ(received[0], std::vector<std::string>{"fine"});
        received.clear();
    }
}

TEST(SingleInstanceRequest, ARequestIsTakenWholeOrRefusedForWhatIsWrongWithIt) {
    using Problem = SingleInstance::Request::Problem;
    const std::string header = "QLM-ARGS 1\n";
    const struct {
        const char* what;
        std::string bytes;
        Problem problem;
        std::vector<std::string> arguments;
    } cases[] = {
        {"no arguments", header, Problem::none, {}},
        {"a link and an empty one", header + "quillmere://x" + '\0' + '\0', Problem::none, {"quillmere://x", ""}},
        {"the most arguments", header + std::string(SingleInstance::kMaxArguments, '\0'), Problem::none,
         std::vector<std::string>(SingleInstance::kMaxArguments)},
        {"one argument too many", header + std::string(SingleInstance::kMaxArguments + 1, '\0'), Problem::tooLong, {}},
        {"the most bytes", header + std::string(SingleInstance::kMaxBytes - 1, 'a') + '\0', Problem::none,
         {std::string(SingleInstance::kMaxBytes - 1, 'a')}},
        {"a byte too many", header + std::string(SingleInstance::kMaxBytes, 'a') + '\0', Problem::tooLong, {}},
        {"an argument without its end", header + "a" + '\0' + "b", Problem::malformed, {}},
        {"another header", "QLM-ARGS 2\n", Problem::notAHandOver, {}},
        {"nothing", "", Problem::notAHandOver, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto request = SingleInstance::parseRequest(c.bytes);
        EXPECT_EQ(request.problem, c.problem);
        EXPECT_EQ(request.arguments, c.arguments);
    }
}

// A peer that sends slowly, or never finishes, holds no later start up: every
// connection is served at once and has a deadline of its own.
TEST_F(SingleInstanceTest, ASlowPeerHoldsNoLaterStartUpAndIsCutOffAtItsDeadline) {
    Outcome outcome{};
    auto first = start({}, outcome);
    ASSERT_EQ(outcome, Outcome::first) << lastError;
    platform::ConsoleCapture console;
    first->listen(
        loop, [this](std::vector<std::string> arguments) { received.push_back(std::move(arguments)); },
        std::chrono::milliseconds(300));
    const int slow = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, SingleInstance::socketPath(data(), runtime.path()).c_str());
    ASSERT_EQ(::connect(slow, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::send(slow, "QLM", 3, MSG_NOSIGNAL), 3);

    // Starts come and go while the slow one is still sending.
    for (const char* link : {"quillmere://one", "quillmere://two"}) {
        EXPECT_EQ(start({link}, outcome), nullptr);
        EXPECT_EQ(outcome, Outcome::handedOver) << lastError;
        ASSERT_EQ(::send(slow, "-", 1, MSG_NOSIGNAL), 1);
    }
    ASSERT_TRUE(qlmtest::pumpUntil(loop, [&] { return received.size() == 2; }));
    EXPECT_EQ(received[1], std::vector<std::string>{"quillmere://two"});

    // The slow one is hung up on when its time is up, with one line.
    char byte;
    EXPECT_EQ(::recv(slow, &byte, 1, 0), 0);
    ::close(slow);
    EXPECT_TRUE(console.contains("did not finish within 300 ms"));
    loop.runUntilIdle();
    EXPECT_EQ(received.size(), 2u);
}

// A request with more than a hand-over may hold is not taken, but the game
// still comes forward, and the start says the request was too long.
TEST_F(SingleInstanceTest, AnOverLongHandOverBringsTheGameForwardAndSaysSo) {
    Outcome outcome{};
    auto first = start({}, outcome);
    ASSERT_EQ(outcome, Outcome::first) << lastError;
    first->listen(loop, [this](std::vector<std::string> arguments) { received.push_back(std::move(arguments)); });
    const std::vector<std::vector<std::string>> requests = {
        std::vector<std::string>(SingleInstance::kMaxArguments + 1, "x"),
        {std::string(SingleInstance::kMaxBytes + 1, 'y')},
    };
    for (const auto& arguments : requests) {
        received.clear();
        EXPECT_EQ(start(arguments, outcome), nullptr);
        EXPECT_EQ(outcome, Outcome::handedOver) << lastError;
        EXPECT_NE(lastError.find("too long"), std::string::npos) << lastError;
        ASSERT_TRUE(receive());
        EXPECT_EQ(received[0], std::vector<std::string>{});  // forward, with nothing to read
    }
    // From a peer that sends it anyway, likewise.
    platform::ConsoleCapture console;
    received.clear();
    EXPECT_EQ(sendRaw("QLM-ARGS 1\n" + std::string(SingleInstance::kMaxBytes + 10, 'a') + '\0'), "too long\n");
    ASSERT_TRUE(receive());
    EXPECT_EQ(received[0], std::vector<std::string>{});
    EXPECT_TRUE(console.contains("too long"));
}

// Something in the way of the socket is named, by the copy that cannot make
// it and by every later start, which says what to remove at once.
TEST_F(SingleInstanceTest, AFileInTheWayOfTheSocketIsNamedWithWhatToRemove) {
    const auto socket = SingleInstance::socketPath(data(), runtime.path());
    const auto elsewhere = folder.path() / "elsewhere";
    std::ofstream(elsewhere) << "not a socket";
    for (const bool symlink : {false, true}) {
        SCOPED_TRACE(symlink ? "a symbolic link" : "a file");
        std::filesystem::remove(socket);
        if (symlink) std::filesystem::create_symlink(elsewhere, socket);
        else std::ofstream(socket) << "in the way";
        Outcome outcome{};
        auto first = start({}, outcome);
        ASSERT_EQ(outcome, Outcome::first);
        EXPECT_NE(lastError.find(socket.string()), std::string::npos) << lastError;
        EXPECT_NE(lastError.find(symlink ? "symbolic link" : "a file"), std::string::npos) << lastError;
        EXPECT_NE(lastError.find("remove it"), std::string::npos) << lastError;
        EXPECT_EQ(start({"later"}, outcome), nullptr);
        EXPECT_EQ(outcome, Outcome::failed);
        EXPECT_NE(lastError.find(socket.string() + " is"), std::string::npos) << lastError;
        EXPECT_NE(lastError.find("remove it"), std::string::npos) << lastError;
        // What was there is left alone.
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(socket)));
        EXPECT_EQ(std::filesystem::is_symlink(socket), symlink);
    }
    std::ifstream kept(elsewhere);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not a socket");
}

// A data folder on a read-only file system: the game starts (and plays
// without saving), and a second start is still handed to it, by the lock
// opened for reading or, without a lock file, by the socket.
TEST_F(SingleInstanceTest, AReadOnlyDataFolderStartsAndStillKeepsASecondCopyAway) {
    for (const bool lockFileExists : {true, false}) {
        SCOPED_TRACE(lockFileExists ? "with its lock file" : "without a lock file");
        SmallDisk disk(64 * 1024);
        if (!disk.mounted()) GTEST_SKIP() << disk.reason();
        const auto dataFolder = disk.path() / "data";
        std::filesystem::create_directories(dataFolder);
        if (lockFileExists) std::ofstream(dataFolder / "quillmere.lock");
        ASSERT_TRUE(disk.setReadOnly(true));
        std::string error;
        Outcome outcome{};
        auto first = SingleInstance::start(dataFolder, runtime.path(), {}, outcome, error);
        ASSERT_EQ(outcome, Outcome::first) << error;
        EXPECT_TRUE(first->dataFolderReadOnly());
        received.clear();
        first->listen(loop, [this](std::vector<std::string> arguments) { received.push_back(std::move(arguments)); });
        EXPECT_EQ(SingleInstance::start(dataFolder, runtime.path(), {"second"}, outcome, error), nullptr);
        EXPECT_EQ(outcome, Outcome::handedOver) << error;
        ASSERT_TRUE(receive());
        EXPECT_EQ(received[0], std::vector<std::string>{"second"});
        first.reset();
        disk.setReadOnly(false);
    }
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
