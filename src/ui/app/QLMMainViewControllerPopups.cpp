// The main screen's part in remote actions, its popups, the entered codes,
// the menu button and what assistive technology is told to look at.

#include <variant>

#include "game/QLMRemotePlayer.hpp"
#include "platform/ui/Accessibility.hpp"
#include "story/engine/TWNCommand.hpp"
#include "ui/app/QLMMainViewControllerCommon.hpp"
#include "ui/chat/QLMChatSheetController.hpp"
#include "ui/sheets/QLMPopupSheetController.hpp"
#include "utilities/BKFDebugLog.hpp"
#include "utilities/BKFString.hpp"

using namespace mainscreen::common;

namespace {

using Action = QLMRemoteAction;
using ErrorCode = QLMRemoteAction::ErrorCode;

// Cuts the key at its first section sign. A key without one comes back whole: "PopupBooked§§§0"
// gives "PopupBooked", and "PopupBooked" stays "PopupBooked".
std::string passageNameOf(const std::string& key) { return key.substr(0, key.find("\u00A7")); }

}  // namespace

// --- Remote actions and popups ----------------------------------------------------------------

QLMRemoteAction QLMMainViewController::performRemoteAction(const QLMRemoteAction& action, Sender,
                                                           QLMRemoteAction::Phase phase) {
    // Actions are accepted only in the interface phase. Any other phase throws wrongInterfacePhase
    // before any sheet sees the action.
    if (phase != QLMRemoteAction::Phase::DuringInterface) throw ErrorCode::wrongInterfacePhase;
    // Every sheet sees the action; one that has no part in it says so and
    // the next is asked. A sheet may change the table (none does today):
    // walk a copy.
    const auto sheets = sheetControllers;
    // Each sheet gets the action as sent from the IOS side, whatever sender arrived. The screen's
    // own reaction below runs only after every sheet has had it.
    for (const auto& [key, sheet] : sheets) sheet->handleRemoteAction(action, Sender::IOS);
    // Alternatives not named in the chain below fall through and leave the screen untouched. The
    // action is still returned.
    std::visit(
        [this](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, Action::PopupDismiss>) {
                dismissPopup(value.passageKey, value.buttonIndex);
            } else if constexpr (std::is_same_v<T, Action::PopupShow>) {
                showPopup(value.passageKey);
            } else if constexpr (std::is_same_v<T, Action::TappedLink>) {
                reloadChat(true);
            } else if constexpr (std::is_same_v<T, Action::ActivateReferenceDate>) {
                scheduleNewMessagesNotification();
            } else if constexpr (std::is_same_v<T, Action::ProcessCommand>) {
                // Only a Command element whose name converts to a known TWNCommand passes.
                // Anything else throws malformedCommand. Of the known commands, only
                // ScheduleCancelTripNotification does anything here: it restarts the end game
                // timer.
                const auto* command = std::get_if<TWNOutputElement::Command>(&value.element.value());
                const auto kind = command ? fromRaw<TWNCommand>(command->name) : std::nullopt;
                if (!kind) throw ErrorCode::malformedCommand;
                if (*kind == TWNCommand::ScheduleCancelTripNotification) startEndGameTimer();
            } else if constexpr (std::is_same_v<T, Action::CancelTripEnteredCode>) {
                handleEnteredCode(value.code);
            } else if constexpr (std::is_same_v<T, Action::RestartGame>) {
                restartGame();
            } else if constexpr (std::is_same_v<T, Action::ButtonLeaveToChat>) {
                switchToChatLater();
            }
        },
        action.value());
    return action;
}

void QLMMainViewController::showPopupFromIOS(const std::string& passageKey) {
    // Goes through the remote player instead of calling showPopup, so the popup comes back in
    // through performRemoteAction. Without a player nothing happens, and the apply result is
    // ignored.
    if (const auto player = remotePlayer()) player->apply(Action::PopupShow{passageKey, std::nullopt}, Sender::IOS, [](auto) {});
}

void QLMMainViewController::showPopup(const std::string& passageKey) {
    // A missing popup sheet throws viewCouldNotBeLoaded before any state is touched.
    const auto sheet = sheetController(Identifier::Popup);
    if (!sheet) throw ErrorCode::viewCouldNotBeLoaded;
    if (displayedPopup_ && displayedPopup_->key == passageKey) {
        debugLog({"Popup is already visible"});
        return;
    }
    // Only the new-messages popup waits behind another popup. It is parked in delayedPopup and
    // shown from dismissPopup's completion. Any other key replaces the displayed popup.
    if (passageKey == "PopupNewMessagesArrived" && displayedPopup_) {
        delayedPopup = passageKey;
        return;
    }
    // The data is read now, so a delayed presentation shows the popup data from the time of the
    // request.
    const auto data = gameFlow().popupData(passageKey, std::nullopt);
    // While the sheet is still running a deferred appearance, presentation waits 0.2 s.
    if (sheet->isShowingDelayed()) {
        later(0.2, [sheet, data](M& screen) { screen.presentPopup(sheet, data); });
    } else {
        presentPopup(sheet, data);
    }
}

void QLMMainViewController::presentPopup(const std::shared_ptr<QLMSheet>& sheet, const PopupData& data) {
    // Popups whose data says they don't show on iOS are dropped without sound or state change.
    if (!data.showsOnIOS) return;
    // A GreenSmall button type plays the positive sound; every other type plays the negative one.
    play(data.type == QLMButtonType::GreenSmall ? SoundEffect::PopupPositive : SoundEffect::PopupNegative);
    setDisplayedPopup(data);
    if (const auto popup = std::dynamic_pointer_cast<QLMPopupSheetController>(sheet)) popup->setPopupData(data);
    // Re-enters the current state so that switchToUIState lays out the popup sheet and its fade
    // for the new displayed popup.
    switchToUIState(uiState, true, true);
}

void QLMMainViewController::dismissPopup(const std::string& passageKey, std::int64_t buttonIndex) {
    // The dismissal must name the displayed popup. A stale or different key, or no popup at all,
    // throws wrongState.
    if (!displayedPopup_ || displayedPopup_->key != passageKey) throw ErrorCode::wrongState;
    // Only the two buttons a popup has: anything else is refused before
    // the popup is touched.
    if (buttonIndex != 0 && buttonIndex != 1) throw ErrorCode::wrongState;
    // The popup is cleared before the button handler runs, so a handler that switches state
    // already sees no popup.
    setDisplayedPopup(std::nullopt);
    menuButton->setEnabled(true);
    if (buttonIndex == 0)
        popupFirstButtonPressed(passageKey);
    else
        popupSecondButtonPressed(passageKey);
    if (const auto chat = sheetController(Identifier::Chat)) chat->show(false);
    std::weak_ptr<QLMMainViewController> weak = weakSelf();
    // Once the popup sheet is hidden, a step 0.1 s later either shows the queued popup or restores
    // the persisted UI state. The weak pointer keeps a screen that is already gone from being
    // touched.
    setSheet(Identifier::Popup, false, true, [weak] {
        const auto screen = weak.lock();
        if (!screen) return;
        screen->later(0.1, [](M& again) {
            if (!again.delayedPopup.empty()) {
                try {
                    // Errors from showing the queued popup are swallowed, so the queue is cleared
                    // either way.
                    again.showPopupFromIOS(again.delayedPopup);
                } catch (const ErrorCode&) {
                }
                again.delayedPopup.clear();
            } else {
                again.switchToUIState(persistence().uiState(), true, true);
            }
        });
    });
}

void QLMMainViewController::popupFirstButtonPressed(const std::string& passageKey) {
    // Here the stored action identifier is reset to no value. The second button instead sets it to
    // an empty string, which openChatForNewMessages's retry looks for.
    if (passageNameOf(passageKey) == "PopupNewMessagesArrived") persistence().actionIdentifier.reset();
}

void QLMMainViewController::popupSecondButtonPressed(const std::string& passageKey) {
    const auto name = passageNameOf(passageKey);
    if (name == "PopupNewMessagesArrived") {
        if (const auto chat = sheetController(Identifier::Chat)) chat->setControllerWillLeave(true);
        // An empty string, as opposed to no value, keeps the delayed retry in
        // openChatForNewMessages going.
        persistence().actionIdentifier = "";
        openChatForNewMessages();
    } else if (name == "PopupResetCancelTrip2") {
        // Marks the backward code as submitted and stops and drops the end game timer.
        gameFlow().changeVariable("$submittedBackwardCode", TWNValue::boolValue(true));
        if (const auto timer = endGameTimer.lock()) timer->invalidate();
        endGameTimer.reset();
    } else if (name == "PopupBooked" || name == "PopupSubmittedCorrectCode") {
        play(SoundEffect::ClockStart);
        switchToUIState(QLMUIState::chat, true, true);
    } else if (name == "PopupSubmittedCheatNPNPN") {
        play(SoundEffect::Panic);
    }
}

void QLMMainViewController::sheetButtonPressed(Identifier identifier, int index) {
    if (identifier == Identifier::Popup) {
        // The button index goes to dismissPopup, which throws wrongState for anything but 0 or 1.
        // With no popup displayed, the press is ignored.
        if (displayedPopup_) dismissPopup(displayedPopup_->key, index);
        return;
    }
    // Buttons of every other sheet re-enable the menu button and then throw notImplemented.
    menuButton->setEnabled(true);
    throw ErrorCode::notImplemented;
}

bool QLMMainViewController::scheduleNewMessagesNotification() {
    // The screen itself is handed over as the notification delegate. The result is whatever the
    // game flow returns.
    return gameFlow().scheduleNewMessagesNotification(std::static_pointer_cast<NotificationManagerDelegate>(self()));
}

void QLMMainViewController::openChatForNewMessages() {
    scheduleNewMessages = false;
    persistence().setChatDisplayedElementCount(0);
    const bool wasMenu = persistence().menuActive();
    // Already in chat with no menu open: only the popup is closed, or 0.3 s waited if it isn't
    // showing, before the first answer is followed. From the menu or another state, the screen
    // switches to chat first. Then it calls itself again after 0.2 s, which now takes this branch.
    if (uiState == QLMUIState::chat) {
        persistence().setMenuActive(false);
        if (!wasMenu) {
            uiState = QLMUIState::chat;
            const auto popup = sheetController(Identifier::Popup);
            if (!popup) return;
            std::weak_ptr<QLMMainViewController> weak = weakSelf();
            const auto follow = [weak] {
                if (const auto screen = weak.lock()) screen->followFirstAnswer();
            };
            if (popup->isShowing())
                setSheet(Identifier::Popup, false, true, follow);
            else
                later(0.3, [follow](M&) { follow(); });
            return;
        }
    }
    persistence().setMenuActive(false);
    std::weak_ptr<M> weak = weakSelf();
    switchToUIState(QLMUIState::chat, true, true, [weak] {
        if (const auto screen = weak.lock()) screen->later(0.2, [](M& again) {
            // Retries only while actionIdentifier holds an empty string. A reset or any other
            // value ends the loop.
            if (persistence().actionIdentifier == std::optional<std::string>("")) again.openChatForNewMessages();
        });
    });
}

void QLMMainViewController::handleEnteredCode(const std::string& code) {
    // The hidden code resets the chat's displayed element count to 0.
    if (code == QLMGameFlowController::hiddenCode) {
        if (const auto chat = std::dynamic_pointer_cast<QLMChatSheetController>(sheetController(Identifier::Chat)))
            chat->chatShowCoordinator->setDisplayedElementCount(0);
    }
    // The cheat code counts only after at least one played game and with sound effects at exactly
    // 1.0. On a match, the story jumps to a fixed passage and the chat is reloaded.
    if (code == gameFlow().stringValue("$AUTOcheatWXWXW") && persistence().playedGames() >= 1 &&
        persistence().soundEffectsVolume() == 1.0) {
        gameFlow().switchToPassage("Ja, ja. Ich habe schon verstanden\u00A7\u00A7\u00A70");
        reloadChat(false);
    }
    // Runs for every entered code, whether or not it matched.
    storyDidUpdate();
}

void QLMMainViewController::toggleMenu() {
    // While interaction is blocked, a tap only plays the impossible-action sound.
    if (interactionBlocked) {
        play(SoundEffect::ChatImpossibleAction, true);
        return;
    }
    play(SoundEffect::ButtonOpenCloseMenuTap, true);
    // The menu flag flips only in the chat or end state. In other states the tap just re-applies
    // the state.
    if (uiState == QLMUIState::chat || uiState == QLMUIState::end)
        persistence().setMenuActive(!persistence().menuActive());
    // An open menu re-enters the current state so the plan shows the menu. Closing goes to end if
    // the end screen is set, else to chat. The popup fade is left alone (false).
    if (persistence().menuActive())
        switchToUIState(uiState, true, false);
    else
        switchToUIState(gameFlow().endScreen() ? QLMUIState::end : QLMUIState::chat, true, false);
}

void QLMMainViewController::updateAccessibilityFocus() {
    // Every sheet is first hidden from assistive technology. Then exactly one of the popup, the
    // menu or the sheet of the persisted state is revealed.
    for (const auto& [key, sheet] : sheetControllers) sheet->view()->setAccessibilityElementsHidden(true);
    const auto announce = [this](std::string text) {
        // The announcement waits 0.1 s so it follows the visibility changes.
        later(0.1, [text](M&) { platform::Accessibility::post(platform::AccessibilityNotification::ScreenChanged, nullptr, text); });
    };
    if (!displayedPopup_) {
        menuButton->setAccessibilityLabel(localized("Menu"));
        if (persistence().uiState() == QLMUIState::button) {
            // In button state the menu button is no accessibility element. If VoiceOver runs
            // before any game was played, the spoken text volume is set to 0.5.
            if (platform::Accessibility::isVoiceOverRunning() && persistence().playedGames() == 0)
                persistence().setSpeakTextVolume(0.5);
            menuButton->setIsAccessibilityElement(false);
        } else {
            menuButton->setIsAccessibilityElement(!menuButton->isHidden());
        }
        if (persistence().menuActive()) {
            const auto menu = sheetController(Identifier::Menu);
            if (!menu) return;
            menu->view()->setAccessibilityElementsHidden(false);
            announce(localized("Menu"));
        } else {
            // Uses the case-insensitive lookup, so a raw state name that differs from the sheet
            // key only in letter case still finds the sheet.
            const auto sheet = sheetController(rawString(persistence().uiState()));
            if (!sheet) return;
            sheet->view()->setAccessibilityElementsHidden(false);
            announce(localized(rawString(uiState)));
        }
        return;
    }
    const auto popup = sheetController(Identifier::Popup);
    if (!popup) return;
    popup->view()->setAccessibilityElementsHidden(false);
    announce(localized("Popup"));
}
