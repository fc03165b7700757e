/*
 * Exercises a session that listens on a Unix domain socket in a temporary directory, serves one
 * watch peer at a time, and carries Message, Reply and Context frames between that peer and a
 * delegate. Each test creates a session, sets a Recorder as its delegate and activates it. It then
 * waits for the "activated" callback before connecting peers through WatchPeerConnection. The
 * Recorder's mutex and condition variable let the test thread wait for callbacks that arrive on
 * the session's own thread. The cases cover the socket file's mode, the peer's user, malformed or
 * flooding peers, a peer that stops reading, idle replacement, and a socket file that already
 * exists.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Console.hpp"
#include "platform/watch/SocketWatchSession.hpp"
#include "platform/watch/WatchPeerConnection.hpp"
#include "support/TemporaryDirectory.hpp"

namespace {

using platform::PlistDictionary;
using platform::WatchFrame;
using platform::WatchPeerConnection;
using Kind = WatchFrame::Kind;

/// Records the session's callbacks, which arrive on its own thread, and
/// answers every message that asks for a reply with {"Echo": <message>}.
class Recorder : public platform::WatchSessionDelegate {
public:
    // Callback names in arrival order, appended by add under mutex_; waitUntil and waitFor return
    // copies taken under that lock.
    std::vector<std::string> events;

    void watchSessionActivationDidComplete(bool activated, const std::string& error) override {
        add(activated ? "activated" : "failed: " + error);
    }
    void watchSessionDidReceiveMessage(PlistDictionary message, platform::WatchReplyHandler reply) override {
        // The reply is handed back before the event is recorded, so once a test sees "message X"
        // the Echo reply has already been passed to the session.
        if (reply) reply({{"Echo", message}});
        add("message " + name(message));
    }
    void watchSessionDidReceiveApplicationContext(PlistDictionary context) override { add("context " + name(context)); }
    void watchSessionReachabilityDidChange(bool reachable) override { add(reachable ? "reachable" : "unreachable"); }

    /// Waits (at most ten seconds) until the event has come.
    std::vector<std::string> waitUntil(const std::string& event) {
        std::unique_lock lock(mutex_);
        // wait_for with a predicate also returns on timeout, so a missing event shows up as a
        // mismatched vector in the caller's expectation instead of a hang.
        changed_.wait_for(lock, std::chrono::seconds(10),
                          [&] { return std::find(events.begin(), events.end(), event) != events.end(); });
        return events;
    }
    /// Waits (at most ten seconds) until `count` events have come.
    std::vector<std::string> waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return events.size() >= count; });
        return events;
    }

private:
    static std::string name(const PlistDictionary& d) {
        const auto* value = platform::lookup(d, "Name");
        // A dictionary without a string "Name" entry is recorded as "?".
        return value && value->string() ? *value->string() : "?";
    }
    void add(std::string event) {
        std::lock_guard lock(mutex_);
        events.push_back(std::move(event));
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
};

// Members initialize in declaration order, so the directory exists before path is built from it,
// and the recorder exists before the constructor hands it to the session.
struct Socket {
    TemporaryDirectory directory;
    std::filesystem::path path = directory.path() / "watch.sock";
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<platform::SocketWatchSession> session;

    // Tests pass a user other than the current one to make the session refuse this process's own
    // connections.
    explicit Socket(uid_t user = ::getuid()) {
        session = platform::SocketWatchSession::create({path, user, std::chrono::milliseconds(100), 20});
        session->setDelegate(recorder);
        session->activate();
    }
    WatchPeerConnection connect() {
        auto peer = WatchPeerConnection::connect(path);
        // Throwing makes a failed connect end the test at once instead of dereferencing an empty
        // optional.
        if (!peer) throw std::runtime_error("no connection");
        return std::move(*peer);
    }
};

PlistDictionary named(const std::string& name) { return {{"Name", name}}; }

TEST(SocketWatchSession, CarriesMessagesRepliesAndContextBothWaysToOnePeerOfTheSameUser) {
    Socket socket;
    EXPECT_EQ(socket.recorder->waitFor(1), std::vector<std::string>{"activated"});
    struct stat info {};
    ASSERT_EQ(::stat(socket.path.c_str(), &info), 0);
    // Only the permission bits are compared: the socket file must be readable and writable by its
    // owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(socket.session->isPaired());
    EXPECT_FALSE(socket.session->isReachable());

    // A context set before any watch connected waits for the first one.
    socket.session->updateApplicationContext(named("early"));
    auto peer = socket.connect();
    // The context set before any peer connected is the first frame the first peer gets, with id 0.
    EXPECT_EQ(peer.receive(), (WatchFrame{Kind::Context, 0, named("early")}));
    // The second event is "reachable"; waiting for it orders the reachability checks after the
    // session has taken the peer.
    socket.recorder->waitFor(2);
    EXPECT_TRUE(socket.session->isReachable());
    EXPECT_TRUE(socket.session->isPaired());
    EXPECT_TRUE(socket.session->isWatchAppInstalled());

    // The watch asks; the reply comes back under its id.
    ASSERT_TRUE(peer.send({Kind::Message, 9, named("tap")}));
    // The reply carries the same id, 9, that the watch put on its message.
    EXPECT_EQ(peer.receive(), (WatchFrame{Kind::Reply, 9, {{"Echo", named("tap")}}}));
    ASSERT_TRUE(peer.send({Kind::Context, 0, named("state")}));

    // The phone asks; the watch's reply reaches the handler.
    std::mutex mutex;
    std::condition_variable answered;
    std::vector<std::string> answers;
    const auto record = [&](std::string text) {
        std::lock_guard lock(mutex);
        answers.push_back(std::move(text));
        answered.notify_all();
    };
    socket.session->sendMessage(
        named("show"), [&](PlistDictionary reply) { record("reply " + *reply.at("Name").string()); },
        [&](std::string error) { record("error " + error); });
    const auto asked = peer.receive();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->body, named("show"));
    // The session gives its own outgoing message a positive id; the peer echoes that id in its
    // Reply so the session can route it to the handler.
    ASSERT_GT(asked->id, 0);
    ASSERT_TRUE(peer.send({Kind::Reply, asked->id, named("seen")}));

    // A second watch is turned away while the first is connected.
    auto second = socket.connect();
    // receive yields nullopt once the session closes the second connection.
    EXPECT_EQ(second.receive(), std::nullopt);

    // A message left unanswered fails when the watch goes.
    socket.session->sendMessage(named("lost"), [&](PlistDictionary) { record("reply to lost"); },
                                [&](std::string) { record("error lost"); });
    // Confirms that "lost" reached the peer before the peer goes, so the error comes from the
    // disconnect and not from a failed send.
    ASSERT_TRUE(peer.receive());
    { const auto gone = std::move(peer); }
    // Five events are expected: activated, reachable, message tap, context state, unreachable.
    const auto events = socket.recorder->waitFor(5);
    {
        std::unique_lock lock(mutex);
        // The handlers write answers on the session's thread, so the test reads it under the same
        // mutex.
        answered.wait_for(lock, std::chrono::seconds(10), [&] { return answers.size() >= 2; });
        EXPECT_EQ(answers, (std::vector<std::string>{"reply seen", "error lost"}));
    }
    EXPECT_EQ(events, (std::vector<std::string>{"activated", "reachable", "message tap", "context state", "unreachable"}));
}

TEST(SocketWatchSession, ThePeerOfAnotherUserIsRefused) {
    // The session accepts only getuid() + 1, so this process's connection is refused and the
    // delegate hears nothing beyond activation.
    Socket socket(::getuid() + 1);
    socket.recorder->waitFor(1);
    auto peer = socket.connect();
    EXPECT_EQ(peer.receive(), std::nullopt);
    EXPECT_FALSE(socket.session->isPaired());
    EXPECT_FALSE(socket.session->isReachable());
    EXPECT_EQ(socket.recorder->events, std::vector<std::string>{"activated"});
}

TEST(SocketWatchSession, HostilePeersAreCutOffAndTheNextPeerIsServed) {
    // encodeWatchFrame returns an optional; these small frames are assumed to encode.
    const auto frame = [](const WatchFrame& f) { return *platform::encodeWatchFrame(f); };
    std::string flood;
    // Thirty Context frames go out in one write.
    for (int i = 0; i < 30; ++i) flood += frame({Kind::Context, 0, named("again")});
    // Only the first 20 bytes of an encoded frame are sent, leaving it incomplete.
    const std::string half = frame({Kind::Message, 0, named("half")}).substr(0, 20);
    // Only a length prefix, read big-endian as 0x00100001 = 1,048,577 bytes, with no body
    // following.
    const std::string tooLong("\x00\x10\x00\x01", 4);
    // The prefix announces 5 bytes, and "hello" is no property list.
    const std::string junk = std::string("\x00\x00\x00\x05", 4) + "hello";
    const std::string unknownKind = [] {
        const std::string xml =
            "<plist version=\"1.0\"><dict><key>Kind</key><string>Launch</string>"
            "<key>Body</key><dict/></dict></plist>";
        std::string prefix(4, '\0');
        // Only the last prefix byte is set, so the length is big-endian and the XML must stay
        // under 256 bytes.
        prefix[3] = static_cast<char>(xml.size());
        return prefix + xml;
    }();
    struct Case {
        const char* name;
        std::string bytes;
    };
    for (const auto& c : std::vector<Case>{{"half a frame", half},
                                           {"length over the limit", tooLong},
                                           {"not a property list", junk},
                                           {"unknown kind", unknownKind},
                                           {"flood", flood}}) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh session, so one case's cut-off cannot affect the next.
        Socket socket;
        socket.recorder->waitFor(1);
        auto peer = socket.connect();
        ASSERT_TRUE(peer.sendBytes(c.bytes));
        EXPECT_EQ(peer.receive(), std::nullopt);
        auto events = socket.recorder->waitUntil("unreachable");
        // A flood's first frames may have been taken before it was cut off.
        std::erase(events, "context again");
        EXPECT_EQ(events, (std::vector<std::string>{"activated", "reachable", "unreachable"}));

        // After cutting off the hostile peer, the same session must still serve a new one.
        auto next = socket.connect();
        ASSERT_TRUE(next.send({Kind::Message, 1, named("fine")}));
        EXPECT_EQ(next.receive(), (WatchFrame{Kind::Reply, 1, {{"Echo", named("fine")}}}));
    }
}

// What a peer sent and the line about it repeats is shown as text: bytes that
// are no text become escapes.
TEST(SocketWatchSession, ALineAboutAPeerShowsItsBytesThatAreNoTextAsEscapes) {
    const std::string xml = "<plist version=\"1.0\"><dict><key>Kind</key><string>Message</string>"
                            "<key>Body</key><dict/><key>\xff\xfe\xc3</key><string>x</string></dict></plist>";
    std::string prefix(4, '\0');
    prefix[3] = static_cast<char>(xml.size());
    // The capture starts before the session is created, so the session's log lines are collected.
    platform::ConsoleCapture console;
    Socket socket;
    socket.recorder->waitFor(1);
    auto peer = socket.connect();
    ASSERT_TRUE(peer.sendBytes(prefix + xml));
    EXPECT_EQ(peer.receive(), std::nullopt);
    socket.recorder->waitUntil("unreachable");
    // The key appears in the log line as uppercase hex escapes.
    EXPECT_TRUE(console.contains("unknown frame entry \"\\xFF\\xFE\\xC3\"")) << ::testing::PrintToString(console.lines());
    // No captured line may contain the raw 0xFF byte.
    for (const auto& line : console.lines()) EXPECT_EQ(line.find('\xff'), std::string::npos);
}

TEST(SocketWatchSession, APeerThatStopsReadingIsCutOffWhileSendingNeverWaitsForIt) {
    TemporaryDirectory directory;
    platform::SocketWatchSession::Options options{directory.path() / "watch.sock", ::getuid()};
    // The queue is limited to 256 KiB for this session.
    options.maximumQueuedBytes = 256 * 1024;
    auto session = platform::SocketWatchSession::create(options);
    auto recorder = std::make_shared<Recorder>();
    session->setDelegate(recorder);
    session->activate();
    recorder->waitFor(1);
    platform::ConsoleCapture console;
    auto peer = WatchPeerConnection::connect(options.socketPath);  // and never reads
    ASSERT_TRUE(peer);
    recorder->waitUntil("reachable");

    // Far more than the socket's buffers and the queue hold; with a send
    // that waited for the peer, every one of these would block the caller.
    std::atomic<int> failed{0};
    // Each body is 16 KiB of 'x', so 200 sends are about 3.2 MB, far past the 256 KiB queue.
    const PlistDictionary big{{"Name", std::string(16 * 1024, 'x')}};
    constexpr int kSends = 200;
    for (int i = 0; i < kSends; ++i)
        session->sendMessage(big, [](PlistDictionary) {}, [&](std::string) { ++failed; });
    const auto events = recorder->waitUntil("unreachable");
    // However many sends overflow, the peer is dropped exactly once.
    EXPECT_EQ(std::count(events.begin(), events.end(), "unreachable"), 1);
    // Every message is answered: none can reach a peer that was cut off.
    session->stop();
    EXPECT_EQ(failed.load(), kSends);
    EXPECT_TRUE(console.contains("stopped reading"));
}

TEST(SocketWatchSession, AnIdlePeerGivesWayToTheNextAndAnActiveOneKeepsItsSlotWithTheRefusalSaidWhy) {
    struct Case {
        const char* what;
        std::chrono::milliseconds idleTimeout;
        bool newcomerServed;
    };
    // An idle timeout of zero makes the silent first peer count as idle once a second peer
    // arrives; one hour keeps it active for the whole test.
    for (const auto& c : std::vector<Case>{{"idle past the limit", std::chrono::milliseconds(0), true},
                                           {"active", std::chrono::hours(1), false}}) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory directory;
        platform::SocketWatchSession::Options options{directory.path() / "watch.sock", ::getuid()};
        options.idleTimeout = c.idleTimeout;
        auto session = platform::SocketWatchSession::create(options);
        auto recorder = std::make_shared<Recorder>();
        session->setDelegate(recorder);
        session->activate();
        recorder->waitFor(1);
        platform::ConsoleCapture console;
        auto first = WatchPeerConnection::connect(options.socketPath);  // connects and says nothing
        ASSERT_TRUE(first);
        recorder->waitUntil("reachable");

        auto next = WatchPeerConnection::connect(options.socketPath);
        ASSERT_TRUE(next);
        if (c.newcomerServed) {
            // The first peer's connection is closed to make room for the newcomer.
            EXPECT_EQ(first->receive(), std::nullopt);  // cut off
            ASSERT_TRUE(next->send({Kind::Message, 1, named("next")}));
            EXPECT_EQ(next->receive(), (WatchFrame{Kind::Reply, 1, {{"Echo", named("next")}}}));
            EXPECT_TRUE(console.contains("sent nothing"));
        } else {
            EXPECT_EQ(next->receive(), std::nullopt);
            EXPECT_TRUE(console.contains("refused a peer: another watch is connected"));
            // The refused newcomer does not disturb the first peer, which is still answered.
            ASSERT_TRUE(first->send({Kind::Message, 1, named("first")}));
            EXPECT_EQ(first->receive(), (WatchFrame{Kind::Reply, 1, {{"Echo", named("first")}}}));
        }
    }
}

TEST(SocketWatchSession, AnotherProgramsSocketIsLeftAloneAndAStaleOneReplaced) {
    Socket first;
    first.recorder->waitFor(1);
    // A second session on the path where the first is already listening.
    auto second = platform::SocketWatchSession::create({first.path, ::getuid()});
    auto recorder = std::make_shared<Recorder>();
    second->setDelegate(recorder);
    second->activate();
    ASSERT_EQ(recorder->waitFor(1).size(), 1u);
    // Activation fails, and the recorded event starts with "failed: ".
    EXPECT_EQ(recorder->events[0].rfind("failed: ", 0), 0u);
    // After a failed activation, updateApplicationContext throws WatchSessionError.
    EXPECT_THROW(second->updateApplicationContext(named("x")), platform::WatchSessionError);
    EXPECT_FALSE(first.session->isPaired()) << "the other program's check is no watch";
    EXPECT_FALSE(first.session->isWatchAppInstalled());
    // Destroying the failed session leaves the first one's socket file in place, so connections
    // still reach the first session.
    second.reset();
    EXPECT_TRUE(WatchPeerConnection::connect(first.path));  // still served

    first.session->stop();
    // A socket file nobody listens on any more.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, first.path.c_str());
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(stale);
    // A third session on that path activates, replacing the file; the reused recorder therefore
    // sees "activated" as its second event.
    auto third = platform::SocketWatchSession::create({first.path, ::getuid()});
    third->setDelegate(recorder);
    third->activate();
    EXPECT_EQ(recorder->waitFor(2).at(1), "activated");
}

}  // namespace
