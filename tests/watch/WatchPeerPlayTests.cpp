// The watch peer answers a passage over a real socket against the game flow.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "WatchPeer.hpp"
#include "game/GameFlowTestSupport.hpp"
#include "platform/watch/SocketWatchSession.hpp"
#include "platform/watch/WatchPeerConnection.hpp"
#include "support/TemporaryDirectory.hpp"
#include "watch/ConnectivityManager.hpp"

namespace {

// Plays a passage end to end through a real socket. The fixture starts a ConnectivityManager on a
// SocketWatchSession in a temporary directory, installs it as the watch link and gives it the game
// flow's remote player. The test connects a WatchPeerConnection to the socket, sends commands
// built by WatchPeer and checks the lines the peer shows. showUntil alternates settle() on the
// main loop with draining frames, so the manager's replies only arrive while the loop runs. The
// destructor stops the session and clears the link and the announced player, so the next test
// starts without them.
class WatchPeerPlayTest : public GameFlowTest {
protected:
    WatchPeerPlayTest() {
        manager->startSession();
        // As the program's root does: the link, and the game flow's player for it.
        QLMWatchLink::install(manager);
        QLMWatchLink::announceRemotePlayer(controller->remotePlayer);
        // The player reports to the manager; the test checks this link through sharedRemotePlayer.
        controller->remotePlayer->setWatchDelegate(manager);
    }
    ~WatchPeerPlayTest() override {
        session->stop();
        QLMWatchLink::install(nullptr);
        QLMWatchLink::announceRemotePlayer({});
    }

    /// Runs the main loop and shows what reaches the peer until a shown line
    /// contains `text` (ten seconds at most); the lines shown on the way.
    std::vector<std::string> showUntil(platform::WatchPeerConnection& connection, const std::string& text) {
        std::vector<std::string> lines;
        // The ten seconds are wall-clock time. When the deadline passes, whatever was gathered is
        // returned, so a missing line fails the caller's EXPECT checks instead of hanging the
        // test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            settle();
            // Drains every frame that is ready before the text is searched, so lines that arrive
            // in the same batch as the match are returned too.
            while (connection.waitForInput(5)) {
                const auto frame = connection.receive();
                // No frame from receive ends the wait at once with the lines so far.
                if (!frame) return lines;
                for (auto& line : peer.show(*frame)) lines.push_back(std::move(line));
            }
            if (std::any_of(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.find(text) != std::string::npos; }))
                return lines;
        }
        return lines;
    }

    TemporaryDirectory directory;
    // Fields are built in declaration order, so the directory exists before the session's socket
    // path is taken from it.
    std::shared_ptr<platform::SocketWatchSession> session =
        platform::SocketWatchSession::create({directory.path() / "watch.sock", ::getuid()});
    // The second callback hands out the fixture's own session; it captures this, which is safe
    // only because session is declared before manager.
    std::shared_ptr<ConnectivityManager> manager = ConnectivityManager::create(
        {[] { return true; }, [this]() -> std::shared_ptr<platform::WatchSession> { return session; }},
        programServices->persistence);
    WatchPeer peer;
};

TEST_F(WatchPeerPlayTest, ThePeerAnswersAPassageEndToEnd) {
    startAt(passageKey("Drück mich!", 1));
    controller->setChatStarted(true);
    persistence().setUiState(QLMUIState::chat);
    EXPECT_EQ(manager->sharedRemotePlayer(), controller->remotePlayer);

    auto connection = platform::WatchPeerConnection::connect(directory.path() / "watch.sock");
    ASSERT_TRUE(connection);
    std::string error;
    // The state request must come first: the peer offers answers only from what it has been shown.
    ASSERT_TRUE(connection->send(*peer.command("state", error)));
    auto lines = showUntil(*connection, "[1] Hello");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  > Is anyone there?"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  reply: requestCurrentState, error = nil"), lines.end());
    EXPECT_TRUE(manager->watchActive());

    // What the peer refuses to send never reaches the game.
    EXPECT_FALSE(peer.command("answer 2", error));
    EXPECT_EQ(error, "no answer 2 is offered");
    EXPECT_FALSE(peer.command("dismiss 0", error));
    EXPECT_FALSE(peer.command("dance", error));

    // Answer 1 is the only one the shown state offered; the reply carries tappedLink and the peer
    // echoes the chosen text.
    ASSERT_TRUE(connection->send(*peer.command("answer 1", error)));
    lines = showUntil(*connection, "I'm Mia.");
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.rfind("  reply: tappedLink(", 0) == 0 &&
                                                             l.ends_with(", error = nil"); }),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  you: Hello"), lines.end());
    EXPECT_EQ(passageName(controller->passageData().passageKey), "Who");
}

}  // namespace
