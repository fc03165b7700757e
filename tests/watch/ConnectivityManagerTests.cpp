#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "game/QLMRemotePlayer.hpp"
#include "platform/Console.hpp"
#include "platform/RunLoop.hpp"
#include "platform/watch/FakeWatchSession.hpp"
#include "platform/watch/SocketWatchSession.hpp"
#include "platform/watch/WatchPeerConnection.hpp"
#include "support/InstalledPersistence.hpp"
#include "support/TemporaryDirectory.hpp"
#include "support/VirtualTime.hpp"
#include "watch/ConnectivityManager.hpp"

namespace {

using Action = QLMRemoteAction;
using Code = Action::ErrorCode;
using Phase = Action::Phase;
using Sender = Action::Sender;
using platform::FakeWatchSession;
using platform::PlistDictionary;
using platform::PlistValue;
using LinkError = ConnectivityManagerErrorCode;

const Action kTap = Action::TappedLink{"Start§§§1", 0};

/// The game flow or the screens: logs each call and may refuse the action.
class Participant : public QLMRemotePlayerDelegate {
public:
    Participant(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    std::optional<Code> refusal;
    Action performRemoteAction(const Action& action, Sender sender, Phase phase) override {
        log_.push_back(name_ + ":" + rawString(phase) + ":" + action.description() + ":" + rawString(sender));
        if (refusal && phase == Phase::BeforeInterface) throw *refusal;
        return action;
    }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

/// A message as the watch sends it, in German (the settings start on the
/// system's language).
PlistDictionary fromWatch(const Action& action, std::map<std::string, PlistValue> extra = {}) {
    auto message = action.dictionary("de-DE");
    message["Sender"] = "Watch";
    for (auto& [key, value] : extra) message[key] = value;
    return message;
}

struct Link {
    VirtualTime time;
    // Keeps the chosen language, which the link's messages carry.
    InstalledPersistence persistence;
    std::vector<std::string> log;
    std::shared_ptr<FakeWatchSession> session = std::make_shared<FakeWatchSession>();
    bool supported = true;
    std::shared_ptr<ConnectivityManager> manager = ConnectivityManager::create(
        {[this] { return supported; }, [this]() -> std::shared_ptr<platform::WatchSession> { return session; }},
        persistence.service());
    std::shared_ptr<Participant> flow = std::make_shared<Participant>("flow", log);
    std::shared_ptr<Participant> screens = std::make_shared<Participant>("screens", log);
    std::shared_ptr<QLMRemotePlayer> player = std::make_shared<QLMRemotePlayer>();
    std::vector<PlistDictionary> replies;
    std::vector<std::map<std::string, std::string>> storedTranslations;

    Link() {
        player->setGameFlowControllerDelegate(flow);
        player->setIosDelegate(screens);
        player->setWatchDelegate(manager);
        manager->setSharedRemotePlayer(player);
        Action::setTranslationExchange(
            {{}, [this](std::map<std::string, std::string> table) { storedTranslations.push_back(table); }});
    }
    ~Link() { Action::setTranslationExchange({}); }

    platform::WatchReplyHandler reply() {
        return [this](PlistDictionary r) { replies.push_back(std::move(r)); };
    }
    /// The messages sent to the watch, as actions with their senders.
    std::vector<std::string> sent() const {
        std::vector<std::string> result;
        for (const auto& m : session->sentMessages)
            result.push_back(Action::fromDictionary(m.message).description() + ":" +
                             rawString(Action::sender(m.message)));
        return result;
    }
};

TEST(ConnectivityManager, WithoutARemotePlayerRepliesThatItIsMissingAndDecodesNothing) {
    Link link;
    link.manager->startSession();
    link.manager->setSharedRemotePlayer({});
    link.session->receiveMessage(fromWatch(kTap, {{"Translations", PlistDictionary{{"OK", "Gut"}}}}), link.reply());
    link.time.loop().runUntilIdle();
    ASSERT_EQ(link.replies.size(), 1u);
    EXPECT_EQ(link.replies[0], (PlistDictionary{{"Error", "RemotePlayerMissing"}}));
    EXPECT_TRUE(link.storedTranslations.empty());
    EXPECT_TRUE(link.log.empty());
}

TEST(ConnectivityManager, AnAcceptedWatchMessageIsAnsweredThenShownAndSentBackFromThePhone) {
    Link link;
    link.persistence->setCurrentLocaleIdentifierString("en-US");
    link.manager->startSession();
    link.session->receiveMessage(fromWatch(kTap, {{"Translations", PlistDictionary{{"OK", "Gut"}}}}), link.reply());
    // Nothing is decoded or applied on the session's thread.
    EXPECT_TRUE(link.storedTranslations.empty());
    EXPECT_TRUE(link.log.empty());
    link.time.loop().runUntilIdle();

    ASSERT_EQ(link.replies.size(), 1u);
    EXPECT_EQ(link.replies[0], (PlistDictionary{{kTap.description() + ", error", "nil"}}));
    EXPECT_EQ(link.storedTranslations.size(), 1u);
    // The watch's language becomes the chosen one, and the phone answers in it.
    EXPECT_EQ(link.persistence->currentLocaleIdentifierString(), "de-DE");
    ASSERT_EQ(link.session->sentMessages.size(), 1u);
    EXPECT_EQ(link.session->sentMessages[0].message.at("Language"), PlistValue("de-DE"));
    EXPECT_EQ(link.log, (std::vector<std::string>{"flow:BeforeInterface:" + kTap.description() + ":Watch",
                                                  "screens:DuringInterface:" + kTap.description() + ":Watch",
                                                  "flow:AfterInterface:" + kTap.description() + ":Watch"}));
    EXPECT_EQ(link.sent(), (std::vector<std::string>{kTap.description() + ":IOS"}));
}

TEST(ConnectivityManager, RefusedMessagesAreAnsweredWithWhyAndGoNoFurther) {
    struct Case {
        const char* name;
        PlistDictionary message;
        std::optional<Code> gameRefusal;
        PlistValue answer;
        bool reachesGame;
    };
    auto fromPhone = kTap.dictionary("de-DE");  // names "IOS" as its sender
    auto noSender = fromWatch(kTap);
    noSender.erase("Sender");
    auto unknown = fromWatch(kTap);
    unknown["Identifier"] = "launchRockets";
    auto badPayload = fromWatch(kTap);
    badPayload["Payload"] = platform::PlistArray{PlistValue(true)};
    const std::vector<Case> cases{
        {"game refuses", fromWatch(kTap), Code::wrongState, "wrongState", true},
        {"sender claims to be the phone", fromPhone, std::nullopt, "wrongSender", false},
        {"no sender", noSender, std::nullopt, "wrongSender", false},
        {"unknown identifier", unknown, std::nullopt, "unknownIdentifier", false},
        {"malformed payload", badPayload, std::nullopt, "malformedPayload", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Link link;
        link.persistence->setCurrentLocaleIdentifierString("en-US");
        link.manager->startSession();
        link.flow->refusal = c.gameRefusal;
        link.session->receiveMessage(c.message, link.reply());
        link.time.loop().runUntilIdle();
        ASSERT_EQ(link.replies.size(), 1u);
        ASSERT_EQ(link.replies[0].size(), 1u);
        EXPECT_EQ(link.replies[0].begin()->second, c.answer);
        if (c.reachesGame) {
            EXPECT_EQ(link.replies[0].begin()->first, kTap.description() + ", error");
        }
        EXPECT_EQ(link.log.size(), c.reachesGame ? 1u : 0u);  // never shown on the phone's screens
        EXPECT_TRUE(link.session->sentMessages.empty());
        // A message the link refuses stores nothing it carries.
        EXPECT_EQ(link.storedTranslations.empty(), !c.reachesGame);
        EXPECT_EQ(link.persistence->currentLocaleIdentifierString() == "de-DE", c.reachesGame);
    }
}

TEST(ConnectivityManager, ApplicationContextsAndMessagesAreAppliedInArrivalOrderWithoutReplies) {
    Link link;
    link.manager->startSession();
    const Action second = Action::PopupDismiss{"Hilfe§§§0", 1};
    link.session->receiveApplicationContext(fromWatch(kTap));
    link.session->receiveMessage(fromWatch(second));
    link.time.loop().runUntilIdle();
    ASSERT_EQ(link.log.size(), 6u);
    EXPECT_EQ(link.log[0], "flow:BeforeInterface:" + kTap.description() + ":Watch");
    EXPECT_EQ(link.log[3], "flow:BeforeInterface:" + second.description() + ":Watch");
    EXPECT_TRUE(link.replies.empty());
    EXPECT_EQ(link.sent(), (std::vector<std::string>{kTap.description() + ":IOS", second.description() + ":IOS"}));
}

TEST(ConnectivityManager, AnInactiveWatchIsEvaluatedAgainOnActivationAndReachability) {
    Link link;
    link.session->installed = false;
    link.manager->startSession();
    EXPECT_FALSE(link.manager->watchActive());
    EXPECT_THROW(link.manager->performRemoteAction(kTap, Sender::IOS, Phase::DuringInterface), LinkError);
    EXPECT_TRUE(link.session->sentMessages.empty());
    EXPECT_FALSE(link.session->applicationContext);

    // The companion program turns up by the time activation completes.
    link.session->installed = true;
    link.session->completeActivation();
    EXPECT_TRUE(link.manager->watchActive());
    link.manager->performRemoteAction(kTap, Sender::IOS, Phase::DuringInterface);
    EXPECT_EQ(link.session->sentMessages.size(), 1u);

    // Removed while the watch is reachable: seen at the reachability change.
    link.session->installed = false;
    link.session->changeReachability(true);
    EXPECT_FALSE(link.manager->watchActive());
    link.session->installed = true;
    link.session->changeReachability(false);
    EXPECT_TRUE(link.manager->watchActive());
}

TEST(ConnectivityManager, WhileUnreachableOnlyTheLastActionWaitsAsTheContext) {
    Link link;
    link.manager->startSession();
    link.session->reachable = false;
    const Action second = Action::PopupDismiss{"Hilfe§§§0", 1};
    link.manager->performRemoteAction(kTap, Sender::IOS, Phase::DuringInterface);
    link.manager->performRemoteAction(second, Sender::Watch, Phase::DuringInterface);
    EXPECT_TRUE(link.session->sentMessages.empty());
    ASSERT_TRUE(link.session->applicationContext);
    EXPECT_EQ(Action::fromDictionary(*link.session->applicationContext), second);

    // A refused context reaches the remote player as an error.
    link.session->contextRefusal = "full";
    EXPECT_THROW(link.manager->performRemoteAction(kTap, Sender::IOS, Phase::DuringInterface),
                 platform::WatchSessionError);
}

TEST(ConnectivityManager, WithoutWatchSupportNothingIsInstalledAndEverySendFailsWithNoSession) {
    Link link;
    link.supported = false;
    link.manager->startSession();
    EXPECT_FALSE(link.manager->started());
    EXPECT_FALSE(link.manager->isWatchAppInstalled());
    EXPECT_FALSE(link.manager->isReachable());
    link.manager->transferComplicationUserInfo({{"A", 1}});
    for (int i = 0; i < 2; ++i) {
        try {
            link.manager->performRemoteAction(kTap, Sender::IOS, Phase::DuringInterface);
            ADD_FAILURE() << "sent without a session";
        } catch (LinkError code) {
            EXPECT_EQ(code, LinkError::noSession);
        }
    }
    EXPECT_TRUE(link.session->complicationUserInfos.empty());
    EXPECT_EQ(link.session->activationCount, 0);
}

TEST(ConnectivityManager, StartsOnceLazilyAndPassesComplicationDataOn) {
    Link link;
    link.session->installed = false;
    EXPECT_FALSE(link.manager->isWatchAppInstalled());  // starts the session
    EXPECT_TRUE(link.manager->started());
    link.session->installed = true;
    EXPECT_TRUE(link.manager->isWatchAppInstalled());
    link.manager->startSession();
    EXPECT_EQ(link.session->activationCount, 1);
    EXPECT_FALSE(link.manager->watchActive());  // evaluated at the one start
    link.manager->transferComplicationUserInfo({{"PassageKey", "A§§§1"}});
    EXPECT_EQ(link.session->complicationUserInfos, (std::vector<PlistDictionary>{{{"PassageKey", "A§§§1"}}}));
}

TEST(ConnectivityManager, TheSecondSendFallsBackToTheContextWhenTheMessageFails) {
    Link link;
    link.manager->startSession();
    link.manager->sendAction(kTap);
    ASSERT_EQ(link.session->sentMessages.size(), 1u);
    EXPECT_FALSE(link.session->sentMessages[0].replyHandler);
    link.session->sentMessages[0].errorHandler("gone");
    ASSERT_TRUE(link.session->applicationContext);
    EXPECT_EQ(Action::fromDictionary(*link.session->applicationContext), kTap);
}

/// The manager on the real socket session, with the game's side recorded.
struct SocketLink {
    SocketLink(platform::SocketWatchSession::Options options, std::shared_ptr<GeneralPersistence> persistence)
        : session(platform::SocketWatchSession::create(std::move(options))),
          manager(ConnectivityManager::create(
              {[] { return true; }, [this]() -> std::shared_ptr<platform::WatchSession> { return session; }},
              std::move(persistence))) {
        player->setGameFlowControllerDelegate(flow);
        player->setIosDelegate(screens);
        player->setWatchDelegate(manager);
        manager->setSharedRemotePlayer(player);
    }
    ~SocketLink() { session->stop(); }

    std::vector<std::string> log;
    std::shared_ptr<platform::SocketWatchSession> session;
    std::shared_ptr<ConnectivityManager> manager;
    std::shared_ptr<Participant> flow = std::make_shared<Participant>("flow", log);
    std::shared_ptr<Participant> screens = std::make_shared<Participant>("screens", log);
    std::shared_ptr<QLMRemotePlayer> player = std::make_shared<QLMRemotePlayer>();
};

TEST(ConnectivityManager, WhenTheWatchSocketCannotBeMadeTheConsoleSaysWhy) {
    for (const char* what : {"symlink", "file", "folder"}) {
        SCOPED_TRACE(what);
        TemporaryDirectory directory;
        const auto path = directory.path() / "watch.sock";
        if (std::string(what) == "symlink") std::filesystem::create_symlink(directory.path() / "elsewhere", path);
        if (std::string(what) == "file") std::ofstream(path) << "mine";
        if (std::string(what) == "folder") std::filesystem::create_directory(path);
        platform::ConsoleCapture console;
        {
            SocketLink link({path, ::getuid()}, GeneralPersistence::create(platform::SettingsStore::standard()));
            link.manager->startSession();
            link.session->stop();  // activation has completed on the session's thread
        }
        EXPECT_TRUE(console.contains("watch link: the watch socket " + path.string() +
                                     " cannot be made: the socket path is taken by something else"))
            << (console.lines().empty() ? "" : console.lines().front());
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(path)));  // left as it was
    }
}

TEST(ConnectivityManager, AFloodAndAnIdlePeerOnARealSocketLeaveTheMainLoopResponsiveAndARealPeerServed) {
    VirtualTime time;
    InstalledPersistence persistence;
    TemporaryDirectory directory;
    platform::SocketWatchSession::Options options{directory.path() / "watch.sock", ::getuid()};
    options.idleTimeout = std::chrono::milliseconds(0);
    options.rateWindow = std::chrono::milliseconds(20);  // shorter, so the real peer waits less
    SocketLink link(options, persistence.service());
    platform::ConsoleCapture console;
    link.manager->startSession();

    // Each main loop turn handles a bounded number of the watch's messages,
    // however many arrive.
    std::size_t mostInOneTurn = 0, mostWaiting = 0, turns = 0;
    const auto turn = [&] {
        const std::size_t before = link.log.size();
        mostWaiting = std::max(mostWaiting, link.manager->waitingMessageCount());
        // A millisecond passes between turns (the window's events take it).
        time.clock().advance(std::chrono::milliseconds(1));
        time.loop().runUntilIdle();
        ++turns;
        // Three entries per applied action (the flow's two, the screens' one).
        mostInOneTurn = std::max(mostInOneTurn, (link.log.size() - before) / 3);
    };

    // A peer that connects and never speaks holds the slot...
    auto idle = platform::WatchPeerConnection::connect(options.socketPath);
    ASSERT_TRUE(idle);
    // ...until a flood comes: a peer that reconnects after every 150 frames,
    // under the limit of one connection.
    const std::string frame = *platform::encodeWatchFrame({platform::WatchFrame::Kind::Message, 0, fromWatch(kTap)});
    std::string burst;
    for (int i = 0; i < 150; ++i) burst += frame;
    for (int connection = 0; connection < 20; ++connection) {
        auto flooder = platform::WatchPeerConnection::connect(options.socketPath);
        ASSERT_TRUE(flooder);
        flooder->sendBytes(burst);
        if (connection % 4 == 0) turn();
    }
    EXPECT_EQ(idle->receive(), std::nullopt);  // the silent one gave way
    EXPECT_LE(link.manager->waitingMessageCount(), ConnectivityManager::maximumWaitingMessages);

    // A real peer (the same user, so it may have to wait out the time the
    // flood used up) asks, and is answered while the loop goes on turning.
    auto peer = platform::WatchPeerConnection::connect(options.socketPath);
    ASSERT_TRUE(peer);
    std::optional<platform::WatchFrame> reply;
    for (std::int64_t id = 1; !reply && id < 200; ++id) {
        ASSERT_TRUE(peer->send({platform::WatchFrame::Kind::Message, id, fromWatch(kTap)}));
        // The answer to this message (the phone's own messages to the watch
        // may come first); a refusal ("too many frames", "Busy") is tried
        // again after a few turns, as a watch would.
        std::optional<platform::WatchFrame> answer;
        while (!answer) {
            for (int wait = 0; wait < 5000 && !peer->waitForInput(1); ++wait) turn();
            auto frame = peer->receive();
            ASSERT_TRUE(frame);
            if (frame->id == id && frame->kind != platform::WatchFrame::Kind::Message) answer = std::move(frame);
        }
        if (answer->kind == platform::WatchFrame::Kind::Reply && !answer->body.count("Error")) {
            reply = answer;
        } else {
            for (int wait = 0; wait < 30; ++wait) {
                peer->waitForInput(1);
                turn();
            }
        }
    }
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body.count(kTap.description() + ", error"), 1u);
    while (link.manager->waitingMessageCount() > 0) turn();

    // A turn with the messages of a flood took two drains at most (one
    // begun as the queue filled again, one due from the turn before).
    EXPECT_GE(turns, 1u);
    EXPECT_LE(mostInOneTurn, 2 * ConnectivityManager::messagesPerTurn);
    EXPECT_LE(mostWaiting, ConnectivityManager::maximumWaitingMessages);
    // Far fewer than the 3,000 sent were taken, and the drops were said once
    // per second and once per full queue, not per frame.
    EXPECT_LT(link.log.size() / 3, 1000u);
    std::size_t dropLines = 0;
    for (const auto& line : console.lines()) dropLines += line.find("dropped") != std::string::npos ? 1 : 0;
    EXPECT_GE(dropLines, 1u);
    EXPECT_LE(dropLines, 20u);
}

}  // namespace
