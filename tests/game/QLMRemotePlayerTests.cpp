/*
 * Tests QLMRemotePlayer's pipeline for one action, as the tests bear it out. The game-flow
 * delegate's BeforeInterface phase runs first and its outcome goes to the completion. Then the iOS
 * and watch delegates run DuringInterface, and the game flow runs AfterInterface.
 * RecordingDelegate appends "name:phase:action" to a log owned by Harness, and the completion
 * writes into the same log, so most tests compare one ordered list of strings. Behaviour tells
 * each delegate, per phase, whether to pass the action on, replace it or throw. Further tests
 * cover console output, weakly held delegates, installing the watch link and error-code numbering.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/ConnectivityManagerErrorCode.hpp"
#include "game/QLMRemotePlayer.hpp"
#include "game/QLMWatchLink.hpp"
#include "story/engine/TWNAutoVariables.hpp"
#include "platform/Console.hpp"
#include "utilities/BKFDebugLog.hpp"

namespace {

using Action = QLMRemoteAction;
using Code = Action::ErrorCode;
using Phase = Action::Phase;
using Sender = Action::Sender;

/// What a delegate does when it is called.
struct Behaviour {
    // passOn is the default, so a phase with no entry in the behaviour map hands back the action
    // it received.
    enum Kind { passOn, replace, throwCode, throwLinkError, throwOther } kind = passOn;
    Code code = Code::unknown;
    ConnectivityManagerErrorCode linkError = ConnectivityManagerErrorCode::noSession;
    Action replacement;

    // Aggregate order is kind, code, linkError, replacement; each factory sets only the field its
    // kind reads and leaves the rest at defaults.
    static Behaviour fails(Code c) { return {throwCode, c, {}, {}}; }
    static Behaviour linkFails(ConnectivityManagerErrorCode e) { return {throwLinkError, Code::unknown, e, {}}; }
    static Behaviour throwsOther() { return {throwOther, Code::unknown, {}, {}}; }
    static Behaviour returns(Action a) { return {replace, Code::unknown, {}, std::move(a)}; }
};

/// A delegate that writes "name:phase:action" to a shared log and behaves
/// per phase as told.
class RecordingDelegate : public QLMRemotePlayerDelegate {
public:
    // log_ is a reference, so the vector must outlive the delegate; in Harness the log is declared
    // first and destroyed last.
    RecordingDelegate(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}

    // Keyed by phase, so one delegate can pass on in one phase and throw in another.
    std::map<Phase, Behaviour> behaviour;
    // Runs after the log line is written and before the behaviour, so a test can inspect the
    // incoming action or apply further actions from inside a phase.
    std::function<void(const Action&, Phase)> hook;

    Action performRemoteAction(const Action& action, Sender, Phase phase) override {
        log_.push_back(name_ + ":" + rawString(phase) + ":" + rawString(action.identifier()));
        if (hook) hook(action, phase);
        // count() is checked before at() to avoid out_of_range; an absent phase gets a default
        // Behaviour, which means pass on.
        const Behaviour b = behaviour.count(phase) ? behaviour.at(phase) : Behaviour{};
        switch (b.kind) {
            case Behaviour::passOn: return action;
            case Behaviour::replace: return b.replacement;
            // The enum value itself is thrown, not an exception class; the player's handling
            // depends on which of the three thrown types arrives.
            case Behaviour::throwCode: throw b.code;
            case Behaviour::throwLinkError: throw b.linkError;
            case Behaviour::throwOther: throw std::runtime_error("disk on fire");
        }
        // Reached only if kind holds a value outside the enum.
        return action;
    }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

struct Harness {
    std::vector<std::string> log;
    // The log is declared above, so it already exists when each delegate binds its reference to
    // it.
    std::shared_ptr<RecordingDelegate> flow = std::make_shared<RecordingDelegate>("flow", log);
    std::shared_ptr<RecordingDelegate> ios = std::make_shared<RecordingDelegate>("ios", log);
    std::shared_ptr<RecordingDelegate> watch = std::make_shared<RecordingDelegate>("watch", log);
    // The player holds its delegates weakly, so an arrange step that resets one of these pointers
    // makes that delegate absent for the player.
    QLMRemotePlayer player;

    Harness() {
        player.setGameFlowControllerDelegate(flow);
        player.setIosDelegate(ios);
        player.setWatchDelegate(watch);
    }

    void apply(const Action& action, Sender sender) {
        // The completion writes "completion:ok" when no code is given, else "completion:" followed
        // by the code's name.
        player.apply(action, sender, [this](std::optional<Code> error) {
            log.push_back(std::string("completion:") + (error ? std::string(errorCodeName(*error)) : "ok"));
        });
    }
};

// Shared action whose identifier appears as "tappedLink" in every log line.
const Action kTap = Action::TappedLink{"Start\u00a7\u00a7\u00a71", 0};

TEST(QLMRemotePlayer, OutcomeOfEachFailure) {
    using B = Behaviour;
    using L = ConnectivityManagerErrorCode;
    const std::string before = "flow:BeforeInterface:tappedLink";
    const std::string ios = "ios:DuringInterface:tappedLink";
    const std::string watch = "watch:DuringInterface:tappedLink";
    const std::string after = "flow:AfterInterface:tappedLink";

    struct Case {
        const char* what;
        Sender sender;
        std::function<void(Harness&)> arrange;
        std::vector<std::string> expected;
    };
    // Per the expectations, a failure before the interface ends the action: no later phase runs,
    // and the completion reports the code, or "unknown" for other thrown types. A wrongState from
    // the phone gets no completion at all. Failures or absences during or after the interface
    // never stop the later phases, and the completion still says ok.
    const std::vector<Case> cases = {
        {"all goes well", Sender::IOS, [](Harness&) {}, {before, "completion:ok", ios, watch, after}},
        {"no game flow", Sender::IOS, [](Harness& h) { h.flow.reset(); }, {"completion:delegateMissing"}},
        {"wrongState from the phone: no completion", Sender::IOS,
         [](Harness& h) { h.flow->behaviour[Phase::BeforeInterface] = B::fails(Code::wrongState); }, {before}},
        {"wrongState from the watch", Sender::Watch,
         [](Harness& h) { h.flow->behaviour[Phase::BeforeInterface] = B::fails(Code::wrongState); },
         {before, "completion:wrongState"}},
        {"another error code", Sender::IOS,
         [](Harness& h) { h.flow->behaviour[Phase::BeforeInterface] = B::fails(Code::outOfBounds); },
         {before, "completion:outOfBounds"}},
        {"an error that is no error code", Sender::IOS,
         [](Harness& h) { h.flow->behaviour[Phase::BeforeInterface] = B::throwsOther(); },
         {before, "completion:unknown"}},
        {"a watch-link error before the interface", Sender::Watch,
         [](Harness& h) { h.flow->behaviour[Phase::BeforeInterface] = B::linkFails(L::notReachable); },
         {before, "completion:unknown"}},
        {"screens absent (background)", Sender::IOS, [](Harness& h) { h.ios.reset(); },
         {before, "completion:ok", watch, after}},
        {"screens fail", Sender::IOS,
         [](Harness& h) { h.ios->behaviour[Phase::DuringInterface] = B::fails(Code::notImplemented); },
         {before, "completion:ok", ios, watch, after}},
        {"screens refuse the sender", Sender::Watch,
         [](Harness& h) { h.ios->behaviour[Phase::DuringInterface] = B::linkFails(L::wrongSender); },
         {before, "completion:ok", ios, watch, after}},
        {"watch absent", Sender::IOS, [](Harness& h) { h.watch.reset(); }, {before, "completion:ok", ios, after}},
        {"watch has no session", Sender::IOS,
         [](Harness& h) { h.watch->behaviour[Phase::DuringInterface] = B::linkFails(L::noSession); },
         {before, "completion:ok", ios, watch, after}},
        {"watch fails otherwise", Sender::IOS,
         [](Harness& h) { h.watch->behaviour[Phase::DuringInterface] = B::throwsOther(); },
         {before, "completion:ok", ios, watch, after}},
        {"after phase fails", Sender::IOS,
         [](Harness& h) { h.flow->behaviour[Phase::AfterInterface] = B::fails(Code::storyMissing); },
         {before, "completion:ok", ios, watch, after}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new Harness per case keeps one case's behaviours, resets and log lines from leaking
        // into the next.
        Harness h;
        c.arrange(h);
        h.apply(kTap, c.sender);
        EXPECT_EQ(h.log, c.expected);
    }
}

// Of the AfterInterface failures here, storyMissing and a foreign exception each print exactly one
// console line naming the phase and the code or message; notImplemented and success print nothing.
TEST(QLMRemotePlayer, AFailureAfterTheInterfaceIsSaidOnTheConsole) {
    struct Case {
        Behaviour behaviour;
        const char* expectedFragment;  // nullptr: nothing is said
    };
    const std::vector<Case> cases = {
        {Behaviour::fails(Code::storyMissing), "storyMissing"},
        {Behaviour::throwsOther(), "disk on fire"},
        {Behaviour::fails(Code::notImplemented), nullptr},
        {Behaviour{}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expectedFragment ? c.expectedFragment : "(silent)");
        // The capture is created before the harness, so it records everything the apply prints.
        platform::ConsoleCapture capture;
        Harness h;
        h.flow->behaviour[Phase::AfterInterface] = c.behaviour;
        h.apply(kTap, Sender::IOS);
        if (c.expectedFragment) {
            ASSERT_EQ(capture.lines().size(), 1u);
            EXPECT_TRUE(capture.contains("After the interface"));
            EXPECT_TRUE(capture.contains(c.expectedFragment));
        } else {
            EXPECT_TRUE(capture.lines().empty());
        }
    }
}

// The action returned by BeforeInterface replaces the applied one for every later delegate. A
// replacement returned by the screens phase reaches neither the watch nor AfterInterface, so all
// three later calls see "Connecting".
TEST(QLMRemotePlayer, LaterPhasesSeeTheActionReturnedBeforeTheInterface) {
    Harness h;
    h.flow->behaviour[Phase::BeforeInterface] = Behaviour::returns(Action::ButtonPushButton{"Connecting"});
    std::vector<std::string> texts;
    // BeforeInterface is skipped because it still receives the original button with empty text.
    auto record = [&](const Action& action, Phase phase) {
        if (phase != Phase::BeforeInterface) texts.push_back(action.as<Action::ButtonPushButton>()->text);
    };
    h.ios->hook = record;
    h.watch->hook = record;
    h.flow->hook = record;
    // What the screens return is dropped.
    h.ios->behaviour[Phase::DuringInterface] = Behaviour::returns(Action::None{});
    h.apply(Action::ButtonPushButton{""}, Sender::IOS);
    EXPECT_EQ(texts, (std::vector<std::string>{"Connecting", "Connecting", "Connecting"}));
}

// The expected order shows that an action applied from the first action's completion runs through
// all its phases before the first action reaches its screens. An action applied from
// AfterInterface is logged only after the tappedLink AfterInterface line.
TEST(QLMRemotePlayer, ActionsAppliedFromInsideAPhaseRunToTheirEndSeparately) {
    Harness h;
    // After a tapped link the game flow shows the new passage through the
    // same player; the completion of the first action applies another.
    h.flow->hook = [&](const Action& action, Phase phase) {
        if (phase == Phase::AfterInterface && action.identifier() == Action::Identifier::tappedLink)
            h.player.apply(Action::PassageShow{}, Sender::IOS, [&](std::optional<Code>) {
                h.log.push_back("completion:passageShow");
            });
    };
    // The flag limits this completion to a single extra apply.
    bool applied = false;
    h.player.apply(kTap, Sender::IOS, [&](std::optional<Code> error) {
        h.log.push_back("completion:tappedLink");
        EXPECT_EQ(error, std::nullopt);
        if (!applied) {
            applied = true;
            // An empty completion is accepted; this action's phases still run.
            h.player.apply(Action::RequestCurrentState{}, Sender::IOS, {});
        }
    });
    const std::vector<std::string> expected = {
        "flow:BeforeInterface:tappedLink",
        "completion:tappedLink",
        "flow:BeforeInterface:requestCurrentState",
        "ios:DuringInterface:requestCurrentState",
        "watch:DuringInterface:requestCurrentState",
        "flow:AfterInterface:requestCurrentState",
        "ios:DuringInterface:tappedLink",
        "watch:DuringInterface:tappedLink",
        "flow:AfterInterface:tappedLink",
        "flow:BeforeInterface:passageShow",
        "completion:passageShow",
        "ios:DuringInterface:passageShow",
        "watch:DuringInterface:passageShow",
        "flow:AfterInterface:passageShow",
    };
    EXPECT_EQ(h.log, expected);
}

/// A watch link that records the player it was handed.
class RecordingLink : public QLMWatchLink {
public:
    // Held weakly, so the link keeps no player alive; the test checks it with lock().
    std::weak_ptr<QLMRemotePlayer> player;
    bool installed = false;
    void setSharedRemotePlayer(std::weak_ptr<QLMRemotePlayer> p) override { player = std::move(p); }
    bool isWatchAppInstalled() override { return installed; }
    Action performRemoteAction(const Action& action, Sender, Phase) override { return action; }
};

// A player announced before any link has no watch delegate. Installing the link makes it that
// player's watch delegate and hands it the player. The environment's isWatchAppInstalled then
// follows the link's flag.
TEST(QLMRemotePlayer, ReachesTheWatchLinkHoweverLateItIsInstalled) {
    auto player = std::make_shared<QLMRemotePlayer>();
    QLMWatchLink::announceRemotePlayer(player);
    EXPECT_EQ(player->watchDelegate(), nullptr);

    auto link = std::make_shared<RecordingLink>();
    QLMWatchLink::install(link);
    EXPECT_EQ(player->watchDelegate(), link);
    EXPECT_EQ(link->player.lock(), player);
    EXPECT_FALSE(TWNAutoVariables::environment().isWatchAppInstalled());
    link->installed = true;
    EXPECT_TRUE(TWNAutoVariables::environment().isWatchAppInstalled());

    // A player announced later is handed to the installed link at once.
    auto next = std::make_shared<QLMRemotePlayer>();
    QLMWatchLink::announceRemotePlayer(next);
    EXPECT_EQ(link->player.lock(), next);

    // A player told to have no watch keeps to it.
    next->setWatchDelegate({});
    // An explicit empty delegate stays empty even though a link is installed.
    EXPECT_EQ(next->watchDelegate(), nullptr);

    // Uninstalling the link and announcing an empty player reset the shared state, so later tests
    // see no link and no watch app.
    QLMWatchLink::install(nullptr);
    QLMWatchLink::announceRemotePlayer({});
    EXPECT_EQ(player->watchDelegate(), nullptr);
    EXPECT_FALSE(TWNAutoVariables::environment().isWatchAppInstalled());
}

TEST(QLMRemotePlayer, DelegatesAreHeldWeakly) {
    std::vector<std::string> log;
    QLMRemotePlayer player;
    EXPECT_EQ(player.iosDelegate(), nullptr);
    EXPECT_EQ(player.gameFlowControllerDelegate(), nullptr);

    auto flow = std::make_shared<RecordingDelegate>("flow", log);
    player.setGameFlowControllerDelegate(flow);
    // A use count of 1 shows the player kept no strong reference.
    EXPECT_EQ(flow.use_count(), 1);
    flow.reset();
    std::optional<Code> result;
    player.apply(kTap, Sender::IOS, [&](std::optional<Code> error) { result = error; });
    // With the only strong reference gone, the completion gets delegateMissing and no phase writes
    // a log line.
    EXPECT_EQ(result, Code::delegateMissing);
    EXPECT_TRUE(log.empty());
}

// Debug lines print only while tag 0 is enabled. The first enabled apply fails before the
// interface and prints the recovery line. The second apply, with behaviours cleared, reaches the
// screens phase and prints the warning about the absent iOS delegate.
TEST(QLMRemotePlayer, DebugLinesOnlyWithTheirTagEnabled) {
    Harness h;
    h.flow->behaviour[Phase::BeforeInterface] = Behaviour::fails(Code::wrongState);
    h.ios.reset();
    {
        platform::ConsoleCapture console;
        h.apply(kTap, Sender::IOS);
        EXPECT_TRUE(console.lines().empty());
    }
    debugLogEnabledTags() = {0};
    platform::ConsoleCapture console;
    h.apply(kTap, Sender::IOS);
    h.flow->behaviour.clear();
    h.apply(kTap, Sender::IOS);
    // Clearing the tags restores the shared setting for later tests.
    debugLogEnabledTags().clear();
    EXPECT_TRUE(console.contains("try to recover from error  wrongState  sender: IOS"));
    EXPECT_TRUE(console.contains("WARING: No iOS remote delegate. This is supposed to happen in Background mode."));
}

// Each code's numeric value is its position in the enum, so unknown is 0, delegateMissing 5 and
// referenceDateAlreadyActivated 12, and errorCodeName returns the enumerator's own spelling.
TEST(QLMRemoteActionErrorCode, CodesAreTheirPositions) {
    EXPECT_EQ(errorCodeValue(Code::unknown), 0);
    EXPECT_EQ(errorCodeValue(Code::delegateMissing), 5);
    EXPECT_EQ(errorCodeValue(Code::referenceDateAlreadyActivated), 12);
    EXPECT_EQ(errorCodeName(Code::mustBeSentFromWatch), "mustBeSentFromWatch");
}

}  // namespace
