/*
 * Drives the game flow controller through remote actions with the GameFlowTest fixture: `startAt`
 * places the story at a passage, `play` sends an action and returns its error, `screens` records
 * what reached the displays, and `persistence` holds the UI and start-screen state. The tests
 * check that refused actions return a specific ErrorCode and leave story, UI and screens
 * untouched. They walk the start sequence screen by screen and check that only iOS may set the
 * watch's screens. They also check what each popup button triggers and which cancel-trip command
 * values schedule a notification.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include <functional>
#include <string>
#include <vector>

#include "game/GameFlowTestSupport.hpp"

namespace {

using GameFlowActionTest = GameFlowTest;
using Labels = std::vector<std::string>;

TEST_F(GameFlowActionTest, RefusedActionsChangeNothingAndReachNoScreen) {
    // Builds a command output element, with no value unless one is given.
    const auto command = [](std::string name, std::optional<TWNValue> value = std::nullopt) {
        return TWNPassage::OutputElement::command(std::move(name), std::move(value));
    };
    struct Case {
        std::string name;
        std::string passage;
        std::function<void()> setup;
        QLMRemoteAction action;
        ErrorCode expected;
    };
    // Most refused cases start at `hello`. `who` is used as its link target, so a tap with `hello`
    // as the key fails as the wrong target rather than a bad index.
    const std::string hello = passageKey("Drück mich!", 1);
    const std::string who = passageKey("Who", 1);
    // Each case gives the start passage, an optional setup run after the start, the action and the
    // error it must produce. Setting $submittedWrongCode before the switch cases makes the switch
    // at "Code" the way on that is tapped wrongly.
    const std::vector<Case> cases{
        {"index past the links", hello, {}, Action::TappedLink{who, 2}, ErrorCode::outOfBounds},
        {"negative index", hello, {}, Action::TappedLink{who, -1}, ErrorCode::outOfBounds},
        {"key that is not the link's target", hello, {}, Action::TappedLink{hello, 0}, ErrorCode::wrongState},
        {"switch tapped with another index", passageKey("Code", 1),
         [&] { controller->changeVariable("$submittedWrongCode", TWNValue::boolValue(true)); },
         Action::TappedLink{passageKey("Next", 1), 1}, ErrorCode::outOfBounds},
        {"switch tapped with another target", passageKey("Code", 1),
         [&] { controller->changeVariable("$submittedWrongCode", TWNValue::boolValue(true)); },
         Action::TappedLink{passageKey("Later", 1), 0}, ErrorCode::wrongState},
        {"stale passage key", hello, {}, Action::ActivateReferenceDate{who, 0, TWNStory::now()}, ErrorCode::wrongState},
        {"stale count", hello, {}, Action::ActivateReferenceDate{hello, 7, TWNStory::now()}, ErrorCode::wrongState},
        {"reference date outside the story screens", hello, [&] { persistence().setUiState(QLMUIState::button); },
         Action::ActivateReferenceDate{hello, 0, TWNStory::now()}, ErrorCode::wrongState},
        {"passage shown over the start screen", hello, [&] { persistence().setUiState(QLMUIState::button); },
         Action::PassageShow{controller->passageData()}, ErrorCode::wrongState},
        {"third popup button", hello, {}, Action::PopupDismiss{"PopupNote§§§0", 2}, ErrorCode::wrongState},
        {"command that is no command", hello, {},
         Action::ProcessCommand{hello, 0, TWNPassage::OutputElement::text("ShowScreen")}, ErrorCode::malformedCommand},
        {"unknown command", hello, {}, Action::ProcessCommand{hello, 0, command("ButtonType")},
         ErrorCode::malformedCommand},
        {"screen command", hello, {}, Action::ProcessCommand{hello, 0, command("ShowScreen")},
         ErrorCode::notImplemented},
        {"upload phase without a line", hello, [&] { setStartScreen(QLMUIState::button, Screen::buttonScreenPush); },
         Action::ButtonStartUploadPhase{2, ""}, ErrorCode::malformedCommand},
        {"negative upload phase", hello, [&] { setStartScreen(QLMUIState::button, Screen::buttonScreenPush); },
         Action::ButtonStartUploadPhase{-1, ""}, ErrorCode::malformedCommand},
        {"upload phase at the integer limit", hello,
         [&] { setStartScreen(QLMUIState::button, Screen::buttonScreenPush); },
         Action::ButtonStartUploadPhase{std::numeric_limits<std::int64_t>::max(), ""}, ErrorCode::malformedCommand},
        {"stop before the push", hello, [&] { setStartScreen(QLMUIState::button, Screen::buttonScreen); },
         Action::ButtonStopUploadPhase{""}, ErrorCode::wrongState},
        {"leave to the chat too early", hello, [&] { setStartScreen(QLMUIState::button, Screen::uploadScreenWelcome); },
         Action::ButtonLeaveToChat{}, ErrorCode::wrongState},
        {"start screen value out of range", hello, [&] { persistence().setUiState(QLMUIState::button);
                                                         // 7 is stored directly as the start-screen state, so
                                                         // the push is refused from a state no Screen value
                                                         // holds.
                                                         persistence().setBigRedButtonScreenState(7); },
         Action::ButtonPushButton{""}, ErrorCode::wrongState},
    };
    // Every case restarts at its passage in chat mode before its setup, so a setup that moves the
    // UI to the button screens overrides that default.
    for (const auto& c : cases) {
        startAt(c.passage);
        persistence().setUiState(QLMUIState::chat);
        if (c.setup) c.setup();
        // A copy of the story before the action. The checks after play compare the controller
        // against it, so any change to the passage, link count or reference date shows up.
        const auto before = *controller->story();
        const auto uiState = persistence().uiState();
        const auto screen = persistence().bigRedButtonScreenState();
        // Cleared after setup so that only what the refused action sends would appear.
        screens->seen.clear();

        EXPECT_EQ(play(c.action), c.expected) << c.name;
        EXPECT_TRUE(screens->seen.empty()) << c.name;
        EXPECT_EQ(controller->currentPassageKey(), before.currentPassageKey) << c.name;
        EXPECT_EQ(controller->linksFollowedCount(), before.linksFollowedCount) << c.name;
        EXPECT_EQ(controller->stringValue("$AUTOReferenceDateActivated"),
                  before.stringValue("$AUTOReferenceDateActivated"))
            << c.name;
        EXPECT_EQ(persistence().uiState(), uiState) << c.name;
        EXPECT_EQ(persistence().bigRedButtonScreenState(), screen) << c.name;
    }

    // Without a story.
    controller->setStory(std::nullopt);
    // With no story at all, both a link tap and a reference-date activation report storyMissing,
    // even with an empty key. Neither reaches a screen.
    persistence().setUiState(QLMUIState::chat);
    EXPECT_EQ(play(Action::TappedLink{who, 0}), ErrorCode::storyMissing);
    EXPECT_EQ(play(Action::ActivateReferenceDate{"", 0, TWNStory::now()}), ErrorCode::storyMissing);
    EXPECT_TRUE(screens->seen.empty());
}

// Each step records the error it must return, or none, and the start-screen state and hexagon
// state afterwards. The UI must stay on the button screens throughout. Traced: push gives
// buttonScreenPush. Phase 0 gives uploadScreen with hexagon 1, and repeating it is refused. Phase
// 1 raises the hexagon to 2. Stop moves to uploadScreenDone with hexagon 10.
TEST_F(GameFlowActionTest, TheStartSequence) {
    startAt(passageKey("Start", 1));
    struct Step {
        QLMRemoteAction action;
        std::optional<ErrorCode> error;
        Screen screen;
        std::int64_t hexagon;
    };
    const std::vector<Step> steps{
        {Action::ButtonShowButton{}, std::nullopt, Screen::buttonScreen, 0},
        {Action::ButtonStopUploadPhase{""}, ErrorCode::wrongState, Screen::buttonScreen, 0},
        {Action::ButtonPushButton{""}, std::nullopt, Screen::buttonScreenPush, 0},
        {Action::ButtonStartUploadPhase{0, ""}, std::nullopt, Screen::uploadScreen, 1},
        {Action::ButtonStartUploadPhase{0, ""}, ErrorCode::wrongState, Screen::uploadScreen, 1},
        {Action::ButtonStartUploadPhase{1, ""}, std::nullopt, Screen::uploadScreen, 2},
        {Action::ButtonShowPopup{}, ErrorCode::wrongState, Screen::uploadScreen, 2},
        {Action::ButtonStopUploadPhase{""}, std::nullopt, Screen::uploadScreenDone, 10},
        // Once stopped, a late phase is taken silently and asks for the welcome.
        {Action::ButtonStartUploadPhase{0, ""}, std::nullopt, Screen::uploadScreenWelcome, 0},
        {Action::ButtonShowPopup{}, std::nullopt, Screen::uploadScreenPopup, 0},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto& step = steps[i];
        EXPECT_EQ(play(step.action), step.error) << "step " << i;
        // The persisted screen state is a plain integer, so the expected Screen is cast to
        // compare.
        EXPECT_EQ(persistence().bigRedButtonScreenState(), static_cast<std::int64_t>(step.screen)) << "step " << i;
        EXPECT_EQ(persistence().hexagonState(), step.hexagon) << "step " << i;
        EXPECT_EQ(persistence().uiState(), QLMUIState::button) << "step " << i;
    }
    // The screens got the reservation lines and the popup with its texts.
    ASSERT_GE(screens->seen.size(), 3u);
    const auto* push = screens->seen[1].as<Action::ButtonPushButton>();
    ASSERT_NE(push, nullptr);
    EXPECT_EQ(push->text, "Connecting");
    const auto* first = screens->seen[2].as<Action::ButtonStartUploadPhase>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text, "Checking the seat");
    const auto* popup = screens->seen.back().as<Action::PopupShow>();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->popup);
    EXPECT_EQ(popup->popup->headline, "Chat request");
    // Showing the popup also records it as displayed in the shared archive. The dismissal below
    // must clear it.
    ASSERT_TRUE(GeneralPersistenceArchive::shared().displayedPopup);

    // Its first button leaves for the chat.
    EXPECT_EQ(play(Action::PopupDismiss{"PopupFirstMessageArrived§§§0", 0}), std::nullopt);
    EXPECT_FALSE(GeneralPersistenceArchive::shared().displayedPopup);
    EXPECT_EQ(persistence().uiState(), QLMUIState::chat);
    EXPECT_EQ(persistence().bigRedButtonScreenState(), 0);
    EXPECT_EQ(controller->currentPassageKey(), passageKey("Drück mich!", 0));
    EXPECT_TRUE(controller->chatStarted());
}

TEST_F(GameFlowActionTest, TheScreensOfTheWatchGetTheirTextsOnlyFromIOS) {
    startAt(passageKey("Start", 1));
    persistence().setUiState(QLMUIState::chat);
    // A UI state sent from the watch is ignored. The same call from iOS switches to the button UI
    // and stores uploadScreen, which persists as 2.
    controller->applyUIState(QLMUIState::button, Screen::uploadScreen, Sender::Watch);
    EXPECT_EQ(persistence().uiState(), QLMUIState::chat);
    controller->applyUIState(QLMUIState::button, Screen::uploadScreen, Sender::IOS);
    EXPECT_EQ(persistence().uiState(), QLMUIState::button);
    EXPECT_EQ(persistence().bigRedButtonScreenState(), 2);
}

TEST_F(GameFlowActionTest, PopupFirstButtons) {
    struct Case {
        std::string popup;
        // Labels after the first, which must always be the dismissal itself.
        Labels followUps;  // actions that reached the screens after the dismissal
        QLMUIState uiState;
        std::string passage;
    };
    const std::string hello = passageKey("Drück mich!", 1);
    const std::vector<Case> cases{
        {"PopupCheatCodesAfterOnePlay§§§0", {"restartGame", "buttonShowButton"}, QLMUIState::button,
         passageKey("Start", 0)},
        {"PopupNote§§§0", {}, QLMUIState::chat, hello},
        {"PopupBooked§§§0", {"popupShow:PopupWatchEnd"}, QLMUIState::chat, "EndBooked"},
    };
    for (const auto& c : cases) {
        startAt(hello);
        persistence().setUiState(QLMUIState::chat);
        screens->seen.clear();
        // Button 0 is dismissed as sent from iOS. settle lets the follow-up actions run before the
        // labels are read.
        EXPECT_EQ(play(Action::PopupDismiss{c.popup, 0}, Sender::IOS), std::nullopt) << c.popup;
        settle();
        auto seen = screens->labels();
        ASSERT_FALSE(seen.empty()) << c.popup;
        EXPECT_EQ(seen.front(), "popupDismiss");
        EXPECT_EQ(Labels(seen.begin() + 1, seen.end()), c.followUps) << c.popup;
        EXPECT_EQ(persistence().uiState(), c.uiState) << c.popup;
        // The passage is matched by prefix (rfind at 0), so "EndBooked" passes for any key that
        // begins with it.
        EXPECT_EQ(controller->currentPassageKey().rfind(c.passage, 0), 0u) << controller->currentPassageKey();
    }
    // Ending the game: the flags are set and the notifications cancelled.
    EXPECT_TRUE(controller->endGame());
    EXPECT_TRUE(controller->endGameFinished());
}

TEST_F(GameFlowActionTest, PopupSecondButtons) {
    struct Case {
        std::string popup;
        std::function<void()> setup;
        Labels followUps;
    };
    // Button 1 of each popup. The resetReally case runs with and without a played game: after one
    // played game the cheat-code popup is shown instead of a restart.
    const std::vector<Case> cases{
        {"PopupNewMessagesArrived", {}, {}},
        {"PopupReset§§§0", {}, {"popupShow:PopupResetReally?"}},
        {"PopupResetReally?", {}, {"restartGame", "buttonShowButton"}},
        {"PopupResetReally?", [&] { persistence().setPlayedGames(1); }, {"popupShow:PopupCheatCodesAfterOnePlay"}},
        {"PopupResetCancelTrip1", {}, {"popupShow:PopupResetCancelTrip2"}},
        {"PopupResetCancelTrip2", {}, {"popupShow:PopupSubmittedCorrectCode"}},
        {"PopupSubmittedCheatNPNPN", [&] { persistence().debugModeLevel = QLMGameFlowController::debugModeLevelCap; }, {}},
    };
    for (const auto& c : cases) {
        startAt(passageKey("Drück mich!", 1));
        persistence().setUiState(QLMUIState::chat);
        // One recorded cancel-trip popup is put back before every case, so the clearing done by
        // PopupResetCancelTrip2 can be observed below.
        persistence().setCancelTripNotificationsScheduled({BKFSerializable::serialize(PopupData{})});
        if (c.setup) c.setup();
        screens->seen.clear();
        EXPECT_EQ(play(Action::PopupDismiss{c.popup, 1}, Sender::IOS), std::nullopt) << c.popup;
        settle();
        auto seen = screens->labels();
        ASSERT_FALSE(seen.empty()) << c.popup;
        EXPECT_EQ(Labels(seen.begin() + 1, seen.end()), c.followUps) << c.popup;
    }
    EXPECT_EQ(persistence().debugModeLevel, QLMGameFlowController::debugModeLevelUnlock);
    // "PopupResetCancelTrip2" forgot the recorded cancel-trip popups; the rows after it recorded one again.
    persistence().setCancelTripNotificationsScheduled({BKFSerializable::serialize(PopupData{})});
    EXPECT_EQ(play(Action::PopupDismiss{"PopupResetCancelTrip2", 1}, Sender::IOS), std::nullopt);
    EXPECT_TRUE(persistence().cancelTripNotificationsScheduled().empty());
}

TEST_F(GameFlowActionTest, CancelTripCommandValuesAreCheckedBeforeUse) {
    struct Case {
        std::string value;
        bool schedules;
    };
    // The value is a popup key and one number, separated by " § ". Only a single finite number
    // counts. A missing number, an extra field, trailing words, "nan" and the double-overflowing
    // "1e400" schedule nothing.
    const std::vector<Case> cases{
        {"PopupNote§§§0 \u00a7 600", true},
        {"PopupNote§§§0", false},
        {"PopupNote§§§0 \u00a7 600 \u00a7 5", false},
        {"PopupNote§§§0 \u00a7 10 minutes", false},
        {"PopupNote§§§0 \u00a7 nan", false},
        {"PopupNote§§§0 \u00a7 1e400", false},
    };
    for (const auto& c : cases) {
        startAt(passageKey("Later", 1));
        persistence().setUiState(QLMUIState::chat);
        // Both the recorded list and the pending notifications are emptied per case, so the counts
        // below come from this command only.
        persistence().setCancelTripNotificationsScheduled({});
        controller->setEndGame(true);
        notifications->cancelAll();
        const auto element = TWNPassage::OutputElement::command("ScheduleCancelTripNotification",
                                                                TWNValue::stringValue(c.value));
        // The current passage key and link count are passed so the command is not refused as
        // stale, as the "stale count" case above is.
        play(Action::ProcessCommand{controller->currentPassageKey(), controller->linksFollowedCount(), element});
        EXPECT_EQ(persistence().cancelTripNotificationsScheduled().size(), c.schedules ? 1u : 0u) << c.value;
        EXPECT_EQ(notifications->pending().size(), c.schedules ? 1u : 0u) << c.value;
        if (c.schedules) {
            // The same popup again is scheduled once.
            play(Action::ProcessCommand{controller->currentPassageKey(), controller->linksFollowedCount(), element});
            EXPECT_EQ(persistence().cancelTripNotificationsScheduled().size(), 1u);
        }
    }
}

}  // namespace
