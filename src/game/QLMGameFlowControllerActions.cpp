// The game flow's part in remote actions: the dispatcher, one handler per
// action, story commands and popup buttons.

#include <algorithm>
#include <cmath>

#include "game/GeneralPersistenceArchive.hpp"
#include "game/NotificationManager.hpp"
#include "game/QLMGameFlowController.hpp"
#include "story/engine/TWNCommand.hpp"
#include "story/state/TWNStory.hpp"
#include "utilities/BKFConvenience.hpp"
#include "utilities/BKFDebugLog.hpp"
#include "utilities/BKFText.hpp"
#include "utilities/GeneralPersistence.hpp"
#include "utilities/Overloaded.hpp"

namespace {

using Action = QLMRemoteAction;
using Screen = QLMButtonSheetScreen;
using ErrorCode = QLMRemoteAction::ErrorCode;
using Phase = QLMRemoteAction::Phase;

/// The parts of a text between the separators, empty parts kept.
std::vector<std::string> split(const std::string& text, const std::string& separator) {
    // Each match of the separator closes one part, and the search resumes just past it. The text
    // after the last separator is always added, so the result is never empty. For example,
    // "a\n\nb" split on "\n" gives "a", "" and "b", and an empty text gives one empty part.
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + separator.size())
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

}  // namespace

// --- Dispatch -------------------------------------------------------------------

QLMRemoteAction QLMGameFlowController::performRemoteAction(const QLMRemoteAction& action, Sender sender,
                                                           Phase phase) {
    // Handlers therefore only ever see the before or the after phase. A during-interface request
    // is refused here, before any rewrite or state change.
    if (phase == Phase::DuringInterface) throw ErrorCode::wrongInterfacePhase;
    return dispatchRemoteAction(action, sender, phase);
}

QLMRemoteAction QLMGameFlowController::dispatchRemoteAction(const QLMRemoteAction& original, Sender,
                                                            Phase phase) {
    // Only the before-interface pass fills in button texts and popup data. The after pass handles
    // the action exactly as received.
    const QLMRemoteAction action = phase == Phase::BeforeInterface ? actionWithButtonTexts(original) : original;
    // Each action type goes to its own handler, which refuses by throwing an ErrorCode.
    // CancelTripShow and None are accepted and change nothing.
    std::visit(Overloaded{
                   [&](const Action::RestartGame&) { handleRestartGame(phase); },
                   [&](const Action::ButtonShowButton&) { handleButtonShowButton(phase); },
                   [&](const Action::ButtonPushButton&) { handleButtonPushButton(phase); },
                   [&](const Action::ButtonStartUploadPhase& a) { handleButtonStartUploadPhase(a.index, phase); },
                   [&](const Action::ButtonStopUploadPhase&) { handleButtonStopUploadPhase(phase); },
                   [&](const Action::ButtonShowWelcome&) { handleButtonShowWelcome(phase); },
                   [&](const Action::ButtonShowPopup&) { handleButtonShowPopup(phase); },
                   [&](const Action::ButtonLeaveToChat&) { handleButtonLeaveToChat(phase); },
                   [&](const Action::PopupDismiss& a) { handlePopupDismiss(a.passageKey, a.buttonIndex, phase); },
                   [&](const Action::PopupShow& a) { handlePopupShow(a.passageKey, phase); },
                   [&](const Action::CancelTripNotificationSchedule& a) {
                       handleCancelTripNotificationSchedule(a.date, a.passageKey, a.popup, phase);
                   },
                   [&](const Action::TappedLink& a) { handleTappedLink(a.passageKey, a.index, phase); },
                   [&](const Action::PassageShow&) { handlePassageShow(phase); },
                   [&](const Action::ActivateReferenceDate& a) {
                       handleActivateReferenceDate(a.passageKey, a.followedLinksCount, a.date, phase);
                   },
                   [&](const Action::ProcessCommand& a) { handleProcessCommand(a.element, phase); },
                   [&](const Action::CancelTripShow&) {},
                   [&](const Action::CancelTripEnteredCode& a) { handleCancelTripEnteredCode(a.code, phase); },
                   [&](const Action::RequestCurrentState&) { handleRequestCurrentState(phase); },
                   [&](const Action::None&) {},
               },
               action.value());
    // The possibly rewritten action is returned. For example, a PopupShow whose popup could not be
    // found comes back as None and was handled as a no-op.
    return action;
}

void QLMGameFlowController::apply(const QLMRemoteAction& action) {
    // Follow-up actions are sent back through the remote player as if from iOS. Any error it
    // reports is dropped by the empty completion.
    remotePlayer->apply(action, Sender::IOS, [](std::optional<ErrorCode>) {});
}

QLMRemoteAction QLMGameFlowController::actionWithButtonTexts(const QLMRemoteAction& action) const {
    return std::visit(
        Overloaded{
            [&](const Action::ButtonPushButton&) -> Action {
                // The push takes the first reservation line. The line list is never empty, because
                // split always yields at least one part and the fallback has eleven.
                return Action::ButtonPushButton{processingReservationLines().front()};
            },
            [&](const Action::ButtonStartUploadPhase& a) -> Action {
                const auto lines = processingReservationLines();
                if (a.index < 0 || static_cast<std::size_t>(a.index) + 1 >= lines.size()) return a;
                return Action::ButtonStartUploadPhase{a.index, lines[static_cast<std::size_t>(a.index) + 1]};
            },
            [&](const Action::ButtonStopUploadPhase&) -> Action {
                return Action::ButtonStopUploadPhase{processingReservationLines().back()};
            },
            [&](const Action::ButtonShowWelcome&) -> Action {
                // Without the reservation popup the action becomes None, so dispatch ignores it
                // instead of refusing it.
                if (auto popup = processingReservationPopup()) return Action::ButtonShowWelcome{popup->buttonText};
                return Action::None{};
            },
            [&](const Action::PopupShow& a) -> Action {
                // A popup that cannot be resolved turns into None, so the before pass drops the
                // action quietly rather than throwing.
                try {
                    return Action::PopupShow{a.passageKey, popupData(a.passageKey)};
                } catch (ErrorCode) {
                    return Action::None{};
                }
            },
            [&](const Action::CancelTripNotificationSchedule& a) -> Action {
                try {
                    return Action::CancelTripNotificationSchedule{a.date, a.passageKey, popupData(a.passageKey, a.date)};
                } catch (ErrorCode) {
                    return Action::None{};
                }
            },
            [&](const auto&) -> Action { return action; },
        },
        action.value());
}

// --- Checks -----------------------------------------------------------------------

void QLMGameFlowController::checkStartScreen(const std::vector<Screen>& screens) const {
    // The UI state must be the button state, and the stored screen must be one of those listed.
    checkUIState({QLMUIState::button});
    checkButtonScreen(screens);
}

void QLMGameFlowController::checkStory() const {
    // These are the states in which story passages are on screen.
    checkUIState({QLMUIState::chat, QLMUIState::cancelTrip, QLMUIState::credits});
}

void QLMGameFlowController::setButtonScreen(Screen screen) {
    // The screen is stored as a number and read back through buttonSheetScreen when the watch asks
    // for the current state.
    persistence().setBigRedButtonScreenState(static_cast<std::int64_t>(screen));
}

// --- Start screen -------------------------------------------------------------------

void QLMGameFlowController::handleButtonShowButton(Phase phase) {
    if (phase == Phase::BeforeInterface) persistence().setUiState(QLMUIState::button);
}

void QLMGameFlowController::handleButtonPushButton(Phase phase) {
    if (phase != Phase::BeforeInterface) return;
    if (persistence().uiState() != QLMUIState::button) persistence().setWatchChatStarted(true);
    checkStartScreen({Screen::buttonScreen, Screen::buttonScreenPush, Screen::uploadScreen});
    // Zero starts the upload count over. Later upload phases raise it to index + 1, and 10 marks
    // the upload as stopped.
    persistence().setHexagonState(0);
    persistence().setUiState(QLMUIState::button);
    setButtonScreen(Screen::buttonScreenPush);
}

void QLMGameFlowController::handleButtonStartUploadPhase(std::int64_t index, Phase phase) {
    // This is the same value that the stop handler stores. With the eleven fallback lines, index 9
    // also raises the count to 10.
    constexpr std::int64_t stopped = 10;
    if (phase == Phase::BeforeInterface) {
        // The index picks a line of the reservation text: one that names no
        // line is malformed, whatever the state.
        if (index < 0 || index >= static_cast<std::int64_t>(processingReservationLines().size()) - 1)
            throw ErrorCode::malformedCommand;
        // The count only grows. For example, with a count of 2, index 2 moves it to 3, while index
        // 1 or 2 again is refused with wrongState unless the upload is already stopped.
        if (persistence().hexagonState() < index + 1) {
            checkStartScreen({Screen::buttonScreenPush, Screen::uploadScreen});
            persistence().setHexagonState(index + 1);
            persistence().setUiState(QLMUIState::button);
            setButtonScreen(Screen::uploadScreen);
        } else if (persistence().hexagonState() != stopped) {
            throw ErrorCode::wrongState;
        }
    } else if (phase == Phase::AfterInterface && persistence().hexagonState() == stopped) {
        apply(Action::ButtonShowWelcome{""});
    }
}

void QLMGameFlowController::handleButtonStopUploadPhase(Phase phase) {
    // Checked and recorded before the interface like every other action, so
    // a refused stop never reaches the screens or the watch.
    if (phase != Phase::BeforeInterface) return;
    checkStartScreen({Screen::buttonScreenPush, Screen::uploadScreen});
    persistence().setHexagonState(10);
    persistence().setUiState(QLMUIState::button);
    setButtonScreen(Screen::uploadScreenDone);
}

void QLMGameFlowController::handleButtonShowWelcome(Phase phase) {
    if (phase != Phase::BeforeInterface) return;
    // Welcome is reachable from the done, welcome and popup screens, and it resets the upload
    // count.
    checkStartScreen({Screen::uploadScreenWelcome, Screen::uploadScreenDone, Screen::uploadScreenPopup});
    persistence().setHexagonState(0);
    persistence().setUiState(QLMUIState::button);
    setButtonScreen(Screen::uploadScreenWelcome);
}

void QLMGameFlowController::handleButtonShowPopup(Phase phase) {
    // Unlike the other start-screen handlers, the check also runs in the after phase before the
    // popup is sent.
    checkStartScreen({Screen::uploadScreenWelcome, Screen::uploadScreenPopup});
    if (phase == Phase::BeforeInterface) {
        persistence().setUiState(QLMUIState::button);
        setButtonScreen(Screen::uploadScreenPopup);
    } else {
        // The popup data is left out here. The before pass of the new PopupShow looks it up by
        // key.
        apply(Action::PopupShow{"PopupFirstMessageArrived", std::nullopt});
    }
}

void QLMGameFlowController::handleButtonLeaveToChat(Phase phase) {
    if (phase != Phase::BeforeInterface) return;
    checkStartScreen({Screen::uploadScreenPopup});
    // The chat opens at this passage. The button screen is put back so that a later restart finds
    // the start screen.
    switchToPassage("Drück mich!§§§0");
    setChatStarted(true);
    setButtonScreen(Screen::buttonScreen);
    persistence().setUiState(QLMUIState::chat);
}

void QLMGameFlowController::handleRestartGame(Phase phase) {
    // After the interface, the only step is sending the start screen. Every reset below happens in
    // the before pass.
    if (phase == Phase::AfterInterface) return apply(Action::ButtonShowButton{});
    persistence().setCancelTripNotificationsScheduled({});
    switchToPassage("Start§§§0");
    persistence().setUiState(QLMUIState::button);
    setButtonScreen(Screen::buttonScreen);
    setEndScreen(false);
    setChatStarted(false);
    // Queued behind the archive append of the switch above, so the new game
    // starts with an empty archive.
    resetArchive();
    // The debug level goes back to its start value, dropping any level a cheat code unlocked.
    persistence().debugModeLevel = debugModeLevelStart;
    persistence().setEndscreenState(0);
    persistence().setChatDisplayedElementCount(0);
    persistence().setMenuActive(false);
}

// --- Story ----------------------------------------------------------------------------

void QLMGameFlowController::followLinkToPassage(const std::string& passageKey, std::int64_t index) {
    if (!story()) throw ErrorCode::storyMissing;
    const auto all = story()->links();
    // The index must name an existing link, and that link must lead to the given passage. For
    // example, with two links, index 2 is outOfBounds, and a link to another passage is
    // wrongState.
    if (index < 0 || index >= static_cast<std::int64_t>(all.size())) throw ErrorCode::outOfBounds;
    if (all[static_cast<std::size_t>(index)].linkedPassageKey != passageKey) throw ErrorCode::wrongState;
    assignStory(story()->followLink(index));
}

void QLMGameFlowController::followAutoSwitchLinkToPassage(const std::string& passageKey, std::int64_t index) {
    if (!story()) throw ErrorCode::storyMissing;
    // A passage offers only one automatic link, so 0 is the only index that fits.
    if (index != 0) throw ErrorCode::outOfBounds;
    const auto link = story()->autoSwitchLink();
    if (!link || link->linkedPassageKey != passageKey) throw ErrorCode::wrongState;
    assignStory(story()->followAutoSwitchLink());
}

void QLMGameFlowController::handleTappedLink(const std::string& passageKey, std::int64_t index, Phase phase) {
    if (!story()) throw ErrorCode::storyMissing;
    if (phase == Phase::BeforeInterface) {
        // The story before the move is kept so it can be archived after the new one is saved.
        StoryPointer old = storyPointer();
        if (old->autoSwitchLink()) followAutoSwitchLinkToPassage(passageKey, index);
        else followLinkToPassage(passageKey, index);
        saveStory();
        archiveLeftStory(std::move(old));
    } else {
        // The passage is captured now, and PassageShow is sent later rather than inside the
        // current dispatch. The weak pointer skips the send if the remote player is gone by then.
        const PassageData snapshot = passageData();
        std::weak_ptr<QLMRemotePlayer> player = remotePlayer;
        BKFConvenience::delay(0, [player, snapshot] {
            if (auto p = player.lock()) p->apply(Action::PassageShow{snapshot}, Sender::IOS, [](auto) {});
        });
    }
}

void QLMGameFlowController::handlePassageShow(Phase phase) {
    if (phase == Phase::BeforeInterface) {
        // Once the end game is finished, the story-state check is skipped so the end passage can
        // still be shown. After the interface, the watch gets the end popup instead.
        if (!endGameFinished()) checkStory();
    } else if (endGameFinished()) {
        showWatchEndPopup();
    }
}

void QLMGameFlowController::handleActivateReferenceDate(const std::string& passageKey,
                                                         std::int64_t followedLinksCount, platform::Date date,
                                                         Phase phase) {
    if (phase != Phase::BeforeInterface) return;
    // The key and link count must match the current story, so a request made for an earlier
    // passage is refused with wrongState.
    if (passageKey != currentPassageKey() || followedLinksCount != linksFollowedCount()) throw ErrorCode::wrongState;
    checkStory();
    if (!std::isfinite(date.secondsSince1970)) throw ErrorCode::malformedCommand;
    activateReferenceDate(date);
}

void QLMGameFlowController::handleCancelTripEnteredCode(const std::string& code, Phase phase) {
    if (phase != Phase::AfterInterface) return;
    checkStory();
    // submitCode's result is used as the key of the popup that answers the code.
    apply(Action::PopupShow{submitCode(code), std::nullopt});
}

void QLMGameFlowController::handleCancelTripNotificationSchedule(platform::Date date, const std::string& passageKey,
                                                                  const std::optional<PopupData>& popup, Phase phase) {
    auto scheduled = persistence().cancelTripNotificationsScheduled();
    // A full schedule list ends the action silently in both phases. The other checks run in both
    // phases, so a refusal stops it before the interface.
    if (scheduled.size() >= GeneralPersistence::maxCancelTripNotifications) return;
    if (!popup) throw ErrorCode::popupPassageMissing;
    if (!endGame() || endGameFinished()) throw ErrorCode::wrongState;
    if (phase != Phase::AfterInterface) return;
    scheduled.push_back(BKFSerializable::serialize(*popup));
    persistence().setCancelTripNotificationsScheduled(scheduled);
    // If the notification cannot be scheduled, its popup is shown at once. It stays recorded in
    // the schedule list either way.
    if (!notifications().scheduleNotification(date, popup->body, popup->headline, passageKey, "", true))
        apply(Action::PopupShow{passageKey, std::nullopt});
}

void QLMGameFlowController::handleRequestCurrentState(Phase phase) {
    // The answer goes by priority: a watch popup on display, then the end popup, then the current
    // passage, and otherwise the start screen.
    if (phase != Phase::AfterInterface || !story()) return;
    const auto& displayed = archive().displayedPopup;
    if (displayed && displayed->showsOnWatch) return apply(Action::PopupShow{displayed->key, displayed});
    if (endGameFinished()) return showWatchEndPopup();
    if (chatStarted()) return apply(Action::PassageShow{passageData()});
    sendButtonScreenToWatch();
}

void QLMGameFlowController::sendButtonScreenToWatch() {
    // A stored number that names no screen falls back to the first button screen.
    apply(buttonSheetAction(
        buttonSheetScreen(persistence().bigRedButtonScreenState()).value_or(Screen::buttonScreen)));
}

// --- Commands ---------------------------------------------------------------------------

void QLMGameFlowController::handleProcessCommand(const TWNPassage::OutputElement& element, Phase phase) {
    const auto* command = std::get_if<TWNPassage::OutputElement::Command>(&element.value());
    if (!command) throw ErrorCode::malformedCommand;
    const auto name = fromRaw<TWNCommand>(command->name);
    if (!name) throw ErrorCode::malformedCommand;
    switch (*name) {
    case TWNCommand::ShowScreen:
        // ShowScreen is refused before the interface and ignored after it.
        if (phase == Phase::BeforeInterface) throw ErrorCode::notImplemented;
        return;
    case TWNCommand::AskForNotificationsIfNecessaryWithPassageKey:
        // Before the interface, notification permission is requested. After it, the popup is
        // dismissed if the user was already asked, and shown otherwise.
        if (phase == Phase::BeforeInterface) return notifications().registerUserNotificationSettings();
        if (persistence().askedForNotifications())
            return apply(Action::PopupDismiss{"PopupAskForNotifications", 0});
        return apply(Action::PopupShow{"PopupAskForNotifications", popupData("PopupAskForNotifications")});
    case TWNCommand::ShowPopupWithPassageKey: {
        if (phase != Phase::AfterInterface) return;
        // The command's value must be a string value holding a text, which is used as the popup's
        // passage key.
        const auto* text = command->value ? std::get_if<TWNValue::StringValue>(&command->value->value()) : nullptr;
        if (!text || !text->value) throw ErrorCode::malformedCommand;
        return apply(Action::PopupShow{*text->value, popupData(*text->value)});
    }
    case TWNCommand::ConnectionLost:
    case TWNCommand::InitiateGameEnd: return;
    case TWNCommand::ScheduleCancelTripNotification:
        if (phase == Phase::AfterInterface) scheduleCancelTripNotification(command->value);
        return;
    }
}

void QLMGameFlowController::scheduleCancelTripNotification(const std::optional<TWNValue>& value) {
    // Nothing is scheduled while a link query is pending.
    if (!pendingLinkQuery_.empty()) return;
    if (!value) throw ErrorCode::malformedCommand;
    // The value reads as "key § seconds". For example, "PopupX § 3600" schedules PopupX for one
    // hour from now. Any other number of parts is malformed.
    const auto parts = split(value->asString(), " \u00a7 ");
    if (parts.size() != 2) throw ErrorCode::malformedCommand;
    const auto seconds = BKFText::readDouble(parts[1]);
    // A delay that is not a finite number is dropped silently rather than refused.
    if (!seconds || !std::isfinite(*seconds)) return;
    const std::string& key = parts[0];
    const platform::Date fire{TWNStory::now().secondsSince1970 + *seconds};
    // This looks up the popup before the duplicate check, so an unknown key still throws.
    const PopupData popup = popupData(key, fire);
    for (const auto& entry : persistence().cancelTripNotificationsScheduled())
        if (auto recorded = PopupData::fromDictionary(&entry); recorded && recorded->schedulingPassageKey == key) return;
    apply(Action::CancelTripNotificationSchedule{fire, key, popup});
}

// --- Popups -----------------------------------------------------------------------------

void QLMGameFlowController::handlePopupShow(const std::string& passageKey, Phase phase) {
    if (phase != Phase::BeforeInterface) return;
    const PopupData popup = popupData(passageKey);
    // The popup is recorded as displayed only if it shows on the platform this code runs on.
    const bool shows = BKFConvenience::runsOnWatch() ? popup.showsOnWatch : popup.showsOnIOS;
    if (shows) archive().displayedPopup = popup;
}

void QLMGameFlowController::handlePopupDismiss(const std::string& passageKey, std::int64_t buttonIndex, Phase phase) {
    if (buttonIndex == 0) handlePopupFirstButton(passageKey, phase);
    else if (buttonIndex == 1) handlePopupSecondButton(passageKey, phase);
    else throw ErrorCode::wrongState;
    // The displayed popup is cleared only after the button handler succeeded. A refused press
    // leaves it in place.
    if (phase == Phase::BeforeInterface) archive().displayedPopup.reset();
}

void QLMGameFlowController::handlePopupFirstButton(const std::string& passageKey, Phase phase) {
    // The name is the key up to its first "§", so "PopupBooked§§§0" matches "PopupBooked". Popups
    // not listed here are dismissed with no further effect.
    const std::string popup = passageName(passageKey);
    const bool before = phase == Phase::BeforeInterface;
    if (popup == "PopupCheatCodesAfterOnePlay") {
        if (!before) apply(Action::RestartGame{});
    } else if (popup == "PopupFirstMessageArrived") {
        if (!before) apply(Action::ButtonLeaveToChat{});
    } else if (popup == "PopupBooked" || popup == "PopupSubmittedCorrectCode") {
        if (before) {
            persistence().setUiState(QLMUIState::chat);
            // Ending the game also cancels every scheduled notification.
            setGameEnded(true, true);
        } else {
            showWatchEndPopup();
        }
    }
}

void QLMGameFlowController::handlePopupSecondButton(const std::string& passageKey, Phase phase) {
    const std::string popup = passageName(passageKey);
    const bool before = phase == Phase::BeforeInterface;
    if (popup == "PopupReset") {
        if (!before) apply(Action::PopupShow{"PopupResetReally?", std::nullopt});
    } else if (popup == "PopupResetReally?") {
        if (before) return;
        // Once a game has been played, the cheat-code popup is shown instead of restarting.
        if (persistence().playedGames() >= 1) return apply(Action::PopupShow{"PopupCheatCodesAfterOnePlay", std::nullopt});
        std::weak_ptr<QLMRemotePlayer> player = remotePlayer;
        // The restart is sent later, not inside the current dispatch, and only if the remote
        // player still exists.
        BKFConvenience::delay(0, [player] {
            if (auto p = player.lock()) p->apply(Action::RestartGame{}, Sender::IOS, [](auto) {});
        });
    } else if (popup == "PopupSubmittedCheatNPNPN") {
        // The level is raised only from the cap, so a lower level stays as it is.
        if (before && persistence().debugModeLevel == debugModeLevelCap) persistence().debugModeLevel = debugModeLevelUnlock;
    } else if (popup == "PopupResetCancelTrip1") {
        if (!before) apply(Action::PopupShow{"PopupResetCancelTrip2", std::nullopt});
    } else if (popup == "PopupResetCancelTrip2") {
        if (before) {
            notifications().cancelAllNotifications();
            // Clearing the list together with the system notifications keeps the two in step.
            persistence().setCancelTripNotificationsScheduled({});
        } else {
            apply(Action::PopupShow{"PopupSubmittedCorrectCode", std::nullopt});
        }
    }
}

void QLMGameFlowController::setGameEnded(bool ended, bool cancelNotifications) {
    // Both end-game variables are set together, so ending and un-ending flip them as a pair.
    changeVariable("$endGameFinished", TWNValue::boolValue(ended));
    changeVariable("$endGame", TWNValue::boolValue(ended));
    if (ended) {
        // The end passage depends on whether $submittedBackwardCode holds the text "true".
        switchToPassage(stringValue("$submittedBackwardCode") == "true" ? "EndCanceled§§§0" : "EndBooked§§§0");
    } else {
        // Un-ending also clears these flags, so a new run does not inherit them.
        for (const char* name : {"$submittedBackwardCode", "$endScreen", "$hideClockAgain"})
            changeVariable(name, TWNValue::boolValue(false));
    }
    persistence().setMenuActive(false);
    persistence().setEndscreenState(0);
    persistence().setUiState(QLMUIState::chat);
    if (cancelNotifications) {
        notifications().cancelAllNotifications();
        persistence().setCancelTripNotificationsScheduled({});
    }
}

void QLMGameFlowController::showWatchEndPopup() {
    apply(Action::PopupShow{"PopupWatchEnd", popupData("PopupWatchEnd")});
}

std::optional<PopupData> QLMGameFlowController::processingReservationPopup() const {
    try {
        // A missing popup is logged and reported as nullopt, not as an ErrorCode.
        return popupData("ProcessingReservation");
    } catch (ErrorCode) {
        debugLog({"ProcessingReservation popup not found"});
        return std::nullopt;
    }
}

std::vector<std::string> QLMGameFlowController::processingReservationLines() const {
    // The headline and body lines form one list. For example, headline "A" and body "B\nC" give
    // the push "A", phase 0 "B" and the stop "C".
    if (auto popup = processingReservationPopup()) return split(popup->headline + "\n" + popup->body, "\n");
    // Without the popup, eleven ellipsis lines keep indexes 0 to 9 usable.
    return std::vector<std::string>(11, "\u2026");
}
