// The commands the sheets send the main screen, the settings they change,
// and the links and mail they lead to.

#include <algorithm>

#include "game/LocalizationManager.hpp"
#include "game/QLMRemotePlayer.hpp"
#include "platform/Console.hpp"
#include "ui/app/QLMMainScreenRules.hpp"
#include "ui/app/QLMMainViewControllerCommon.hpp"
#include "ui/chat/QLMChatSheetController.hpp"
#include "ui/sheets/QLMMenuSheetController.hpp"
#include "utilities/BKFDebugLog.hpp"
#include "utilities/BKFString.hpp"

using namespace mainscreen::common;

namespace {

using Action = QLMRemoteAction;

}  // namespace

// --- Commands ----------------------------------------------------------------------------------

void QLMMainViewController::reenter() { switchToUIState(persistence().uiState(), true, true); }

// The persisted menu flag is cleared before reenter, so switchToUIState already finds the menu
// inactive when it shows the persisted state.
void QLMMainViewController::closeAndReenter() {
    persistence().setMenuActive(false);
    reenter();
}

// The run lambda only does each command's own steps and returns what must follow; the closing
// switch then does nothing, reenter or closeAndReenter. Each follow-up thus runs once, after the
// command's steps.
void QLMMainViewController::handleCommand(const QLMSheet::Command& command) {
    using Case = QLMSheet::Command::Case;
    // What follows a command's own steps: nothing, the current state shown
    // again, or that with the menu closed first.
    enum class Closing { Nothing, Reenter, CloseAndReenter };
    // One case per command and no default: a command added to the
    // enumeration without a case here is a compiler warning.
    const auto run = [&]() -> Closing {
        switch (command.kind()) {
            case Case::switchToUIState: {
                // A command carrying no state leads to the chat.
                const auto state = command.uiState().value_or(QLMUIState::chat);
                // Entering the end state flips the end passage: rfind at position 0 is a prefix
                // test, so a key starting with "EndBooked" leads to the cancelled passage and any
                // other key leads to the booked one.
                if (state == QLMUIState::end) {
                    const bool booked = gameFlow().currentPassageKey().rfind("EndBooked", 0) == 0;
                    gameFlow().switchToPassage(booked ? "EndCanceled\u00A7\u00A7\u00A70" : "EndBooked\u00A7\u00A7\u00A70");
                }
                switchToUIState(state, true, true);
                return Closing::CloseAndReenter;
            }
            case Case::submittedCode:
                // The code reaches the remote player as a watch's action and its result is
                // ignored; without a player the code is dropped, but the state is still shown
                // again.
                if (const auto player = remotePlayer())
                    player->apply(Action::CancelTripEnteredCode{command.text()}, Sender::Watch, [](auto) {});
                return Closing::Reenter;
            case Case::tappedButtonWithIndex: tapButton(command.index()); return Closing::Nothing;
            case Case::sendMailTo: sendMail(command.text()); return Closing::Nothing;
            case Case::openURL: openURL(command.text()); return Closing::Nothing;
            case Case::swipeLeft: handleSwipeLeft(); return Closing::Reenter;
            case Case::swipeRight: handleSwipeRight(); return Closing::Reenter;
            case Case::swipeUp: handleSwipeUp(); return Closing::Reenter;
            case Case::swipeDown: handleSwipeDown(); return Closing::Reenter;
            case Case::back: devTools_.stepBack(); return Closing::Reenter;
            case Case::reportBug: devTools_.presentBugReportMail(); return Closing::Reenter;
            case Case::restart: popups_.showFromIOS("PopupResetReally?"); return Closing::Nothing;
            // With fast messages on, the dev tools play the whole story; otherwise the chat is
            // shown without animation first and autoplay then starts in it.
            case Case::autoplay:
                if (persistence().showMessagesFast()) {
                    devTools_.playWholeStory();
                } else {
                    switchToUIState(QLMUIState::chat, false, false);
                    devTools_.startAutoplay();
                }
                return Closing::Reenter;
            case Case::speakTextVolume: announce("speakTextVolume", persistence().speakTextVolume()); return Closing::Nothing;
            case Case::textSpeed: announce("textSpeed", persistence().textSpeed()); return Closing::Nothing;
            case Case::musicVolume: sound().setMoodVolume(persistence().musicVolume()); return Closing::Nothing;
            // The new volume is assigned before the sample sound, so the sound plays at the volume
            // just chosen.
            case Case::soundEffectsVolume:
                sound().effectsVolume = persistence().soundEffectsVolume();
                play(SoundEffect::SettingsVolumeChanged);
                return Closing::Nothing;
            case Case::swipeMode: toggleSwipeMode(); return Closing::CloseAndReenter;
            // The deferred step holds the screen weakly; if opening the settings fails, it is only
            // logged to the console.
            case Case::notificationSettings:
                // The desktop's notification settings, 0.2 s later.
                later(0.2, [](M& screen) {
                    if (!screen.services_->openNotificationSettings())
                        platform::console("quillmere: the desktop's notification settings could not be opened");
                });
                return Closing::Nothing;
            // Each language switch also raises a debug level that is already at least 1, capped at
            // 5: 2 becomes 3, 5 stays 5, and 0 stays 0.
            case Case::switchLanguage: {
                localization().switchToNextLanguage();
                auto& level = persistence().debugModeLevel;
                if (level >= 1) level = std::min<std::int64_t>(level + 1, 5);
                return Closing::Nothing;
            }
            case Case::bigRedButtonTapped: return Closing::Reenter;
            case Case::debugJumpStory: debugLog({"removed implementation"}); return Closing::Reenter;
            case Case::blockInteraction: interactionBlocked_ = true; return Closing::Reenter;
            case Case::unblockInteraction: interactionBlocked_ = false; return Closing::Reenter;
            case Case::none: return Closing::Reenter;
            // Shows the current uiState_ again without animation; the closing then switches again
            // to the persisted state with the menu closed.
            case Case::reloadUIState: switchToUIState(uiState_, false, true); return Closing::CloseAndReenter;
            case Case::sendTweet: sendTweet(); return Closing::Reenter;
            case Case::fastMode:
                persistence().setShowMessagesFast(!persistence().showMessagesFast());
                return Closing::CloseAndReenter;
            case Case::reset: popups_.showFromIOS("PopupReset"); return Closing::Nothing;
            // $endScreen follows whether the game has ended; the screen reenters only when the
            // persisted state is not already the end.
            case Case::activateEndScreen:
                gameFlow().changeVariable("$endScreen", TWNValue::boolValue(gameFlow().endGame()));
                if (persistence().uiState() != QLMUIState::end) reenter();
                return Closing::Nothing;
            // The end game is marked and the end state shown without animation before the reenter
            // closing shows the persisted state again.
            case Case::transitionToEndScreen:
                gameFlow().setEndGame(true);
                gameFlow().changeVariable("$hideClockAgain", TWNValue::boolValue(true));
                switchToUIState(QLMUIState::end, false, true);
                return Closing::Reenter;
            case Case::revertEnding: revertEnding(); return Closing::Nothing;
            case Case::speedMode: toggleSpeedMode(); return Closing::Nothing;
            // The menu flag is cleared here, and the command asks for no closing because the jump
            // inside chapterSelect has already switched to the chat.
            case Case::chapterSelect:
                chapterSelect();
                persistence().setMenuActive(false);
                return Closing::Nothing;
            case Case::switchToQLMMessage: return Closing::Reenter;
            case Case::switchToEpilogue: return Closing::Reenter;
            case Case::switchToPassagesDebug: devTools_.jumpToNextPassage(); return Closing::CloseAndReenter;
        }
        // A value outside the enumeration is no command: nothing happens.
        return Closing::Nothing;
    };
    switch (run()) {
        case Closing::Nothing: break;
        case Closing::Reenter: reenter(); break;
        case Closing::CloseAndReenter: closeAndReenter(); break;
    }
}

// A popup's button dismisses the displayed popup with that button's index; with no popup
// displayed, the press does nothing.
void QLMMainViewController::sheetButtonPressed(Identifier identifier, int index) {
    if (identifier == Identifier::Popup) {
        if (displayedPopup()) dismissPopup(displayedPopup()->key, index);
        return;
    }
    stage_.menuButton()->setEnabled(true);
    throw QLMRemoteAction::ErrorCode::notImplemented;
}

// At a speech volume of zero, any speech is stopped instead of announcing; otherwise the localized
// key's text and the value go through percentText and are spoken in the app voice.
void QLMMainViewController::announce(const std::string& key, double value) {
    if (persistence().speakTextVolume() == 0) {
        stopSpeech();
        return;
    }
    speech().speak(mainscreen::percentText(localized(key), value), SpeechManager::VoiceType::App, true,
                                  Identifier::None);
}

// Turning swipe mode off also mutes speech and stops it, while turning it on restores the volume
// kept for swipe mode; the instructions popup appears only the first time either way.
void QLMMainViewController::toggleSwipeMode() {
    const bool old = persistence().swipeMode();
    if (old) {
        persistence().setSwipeMode(false);
        persistence().setSpeakTextVolume(0);
        stopSpeech();
    } else {
        persistence().setSpeakTextVolume(persistence().speakTextVolumeAfterSwipeModeOn());
    }
    if (!persistence().hasShownSwipeModeInstructions()) {
        persistence().setHasShownSwipeModeInstructions(true);
        popups_.showFromIOS("PopupSwipeMode");
    }
    persistence().setSwipeMode(!old);
}

// The mode is read back after the toggle, so the label, the popup chosen and the menu's refresh
// all follow the new value.
void QLMMainViewController::toggleSpeedMode() {
    persistence().setSpeedMode(!persistence().speedMode());
    const bool now = persistence().speedMode();
    stage_.setSpeedModeShown(now);
    popups_.showFromIOS(now ? "PopupSubmittedCheatNoWaitCode\u00A7\u00A7\u00A70" : "PopupSubmittedCheatWaitCode\u00A7\u00A7\u00A70");
    if (const auto menu = std::dynamic_pointer_cast<QLMMenuSheetController>(sheetController(Identifier::Menu)))
        menu->setNeedsRefresh();
    storyDidUpdate();
}

// Without a revert target in the history nothing changes. Otherwise the ending flags are reset,
// the persisted state becomes chat, and the jump joins the passage name and story number with the
// separator, except that "Start" goes to a fixed passage.
void QLMMainViewController::revertEnding() {
    const auto target = mainscreen::revertTarget(gameFlow().historyText());
    if (!target) return;
    auto& flow = gameFlow();
    flow.changeVariable("$didRevert", TWNValue::boolValue(true));
    flow.changeVariable("$submittedBackwardCode", TWNValue::boolValue(false));
    flow.setEndGame(false);
    flow.changeVariable("$endGameFinished", TWNValue::boolValue(false));
    persistence().setUiState(QLMUIState::chat);
    if (target->passageName == "Start")
        flow.switchToPassage("Dr\u00FCck mich!\u00A7\u00A7\u00A70");
    else
        flow.switchToPassage(target->passageName + "\u00A7\u00A7\u00A7" + target->storyNumber);
    reloadChat(false);
}

// The displayed element count is reset to 0 and the menu closed before showing the chat;
// notifications are cancelled now and again after the chat reloads 0.1 s later.
void QLMMainViewController::jumpToPassageByName(const std::string& name) {
    gameFlow().switchToPassage(name);
    persistence().setChatDisplayedElementCount(0);
    persistence().setMenuActive(false);
    switchToUIState(QLMUIState::chat, false, true);
    notifications().cancelAllNotifications();
    later(0.1, [](M& screen) {
        screen.reloadChat(true);
        screen.notifications().cancelAllNotifications();
    });
}

// The end screen state is zeroed, the ending left and the pending link dropped before the jump, so
// a kept link does not follow it.
void QLMMainViewController::chapterSelect() {
    persistence().setEndscreenState(0);
    leaveEnding(gameFlow());
    gameFlow().dropPendingLink();
    jumpToPassageByName("DebugStart");
}

// --- Links, mail, restart -----------------------------------------------------------------------

void QLMMainViewController::openURL(const std::string& text) {
    // A failure reported later goes through the callback; an immediate false return is logged only
    // for a link that mainscreen::isOpenableLink accepts.
    const auto link = mainscreen::linkWithScheme(text);
    auto failed = [link] { platform::console("quillmere: the desktop could not open the link " + link); };
    if (!services_->openURL(link, failed) && mainscreen::isOpenableLink(link)) failed();
}

void QLMMainViewController::sendTweet() {
    // There is no social service to post to on the desktop.
    platform::console("error");
}

// Without mail the failure popup shows at once; otherwise the subject is the localized subject
// followed by a support code built from $storyVersion and random_.
void QLMMainViewController::sendMail(const std::string& address) {
    if (!services_->canSendMail()) {
        showMailDeliveryFailure();
        return;
    }
    QLMMailDraft draft;
    draft.recipients = {address};
    draft.subject = localized("emailSubject") + " " + mainscreen::supportCode(gameFlow().stringValue("$storyVersion"), random_);
    draft.body = localized("emailBody");
    composeMail(draft);
}

void QLMMainViewController::composeMail(const QLMMailDraft& draft) {
    // The mail program may start and then find no way to send: it is
    // failed all the same, and the player hears it from the popup.
    std::weak_ptr<QLMMainViewController> weak = weakSelf();
    // Held weakly because the mail program may report failure after the screen has gone.
    auto failed = [weak] {
        if (const auto screen = weak.lock()) screen->showMailDeliveryFailure();
    };
    if (!services_->composeMail(draft, failed)) showMailDeliveryFailure();
}

void QLMMainViewController::showMailDeliveryFailure() { popups_.showFromIOS("PopupMailDeliveryFailure"); }

// The end sheet's scroll position, the menu's scroll and the chat are reset at once. The restart
// action is deferred to a zero-delay timer, and its completion shows the button state only if the
// screen still exists.
void QLMMainViewController::restartGame() {
    if (const auto end = sheetController(Identifier::End)) end->resetScrollPosition();
    if (const auto menu = std::dynamic_pointer_cast<QLMMenuSheetController>(sheetController(Identifier::Menu)))
        menu->scrollToTop(true);
    if (const auto chat = sheetController(Identifier::Chat)) chat->hide(false);
    later(0, [](M& screen) {
        std::weak_ptr<M> weak = screen.weakSelf();
        screen.gameFlow().performDebugAction(0, [weak] {
            if (const auto again = weak.lock()) again->switchToUIState(QLMUIState::button, false, true);
        });
    });
}
