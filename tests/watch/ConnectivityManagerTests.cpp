#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/QLMRemotePlayer.hpp"
#include "platform/watch/FakeWatchSession.hpp"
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

/// A message as the watch sends it.
PlistDictionary fromWatch(const Action& action, std::map<std::string, PlistValue> extra = {}) {
    auto message = action.dictionary();
    message["Sender"] = "Watch";
    for (auto& [key, value] : extra) message[key] = value;
    return message;
}

struct Link {
    VirtualTime time;
    std::vector<std::string> log;
    std::shared_ptr<FakeWatchSession> session = std::make_shared<FakeWatchSession>();
    bool supported = true;
    std::shared_ptr<ConnectivityManager> manager = ConnectivityManager::create(
        {[this] { return supported; }, [this]() -> std::shared_ptr<platform::WatchSession> { return session; }});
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
    link.manager->startSession();
    link.session->receiveMessage(fromWatch(kTap, {{"Translations", PlistDictionary{{"OK", "Gut"}}}}), link.reply());
    // Nothing is decoded or applied on the session's thread.
    EXPECT_TRUE(link.storedTranslations.empty());
    EXPECT_TRUE(link.log.empty());
    link.time.loop().runUntilIdle();

    ASSERT_EQ(link.replies.size(), 1u);
    EXPECT_EQ(link.replies[0], (PlistDictionary{{kTap.description() + ", error", "nil"}}));
    EXPECT_EQ(link.storedTranslations.size(), 1u);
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
    auto fromPhone = kTap.dictionary();  // names "IOS" as its sender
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

}  // namespace
