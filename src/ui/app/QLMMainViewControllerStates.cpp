// The main screen's interface states: which sheets, title, fades and
// shadows each state shows, the end game timer, the swipes of swipe mode,
// the menu button and what assistive technology is told to look at.

#include <variant>

#include "game/QLMRemotePlayer.hpp"
#include "platform/ui/Accessibility.hpp"
#include "ui/app/QLMMainScreenRules.hpp"
#include "ui/app/QLMMainViewControllerCommon.hpp"
#include "ui/sheets/QLMPopupSheetController.hpp"
#include "ui/sheets/QLMSwipeSheetController.hpp"
#include "utilities/BKFString.hpp"

using namespace mainscreen::common;

namespace {

using platform::View;
using Action = QLMRemoteAction;

}  // namespace

// --- Interface states -------------------------------------------------------------------------

void QLMMainViewController::switchToUIState(QLMUIState state, bool animated, bool hidePopupFade,
                                            std::function<void()> completion) {
    if (!completion) completion = [] {};
    auto& flow = gameFlow();
    // The flag is read as a string and counts only when it equals "true".
    const bool clockHiddenAgain = flow.stringValue("$hideClockAgain") == "true";
    // From chat with the clock hidden again, any target but end becomes end. uiState_ is set
    // first, so the nested call sees end as the previous state.
    if (uiState_ == QLMUIState::chat && clockHiddenAgain && state != QLMUIState::end) {
        uiState_ = QLMUIState::end;
        switchToUIState(QLMUIState::end, animated, hidePopupFade, completion);
        return;
    }
    // Leaving button state for chat reloads the chat 0.2 s later.
    if (uiState_ == QLMUIState::button && state == QLMUIState::chat) {
        later(0.2, [](M& screen) { screen.reloadChat(false); });
    }
    stage_.setSpeedModeShown(persistence().speedMode());
    // End without an end game, and without the clock hidden again, falls back to chat.
    if (!flow.endGame() && state == QLMUIState::end && !clockHiddenAgain) {
        switchToUIState(QLMUIState::chat, animated, hidePopupFade, completion);
        return;
    }
    // After a finished end game, moving to any state but end closes the menu.
    if (flow.endGame() && state != QLMUIState::end && flow.endGameFinished()) persistence().setMenuActive(false);
    // Restarted on every switch. The timer method itself leaves none running without an active,
    // unfinished end game.
    startEndGameTimer();
    const QLMUIState previous = uiState_;
    // Speech stops on a real change of state or while the menu is open.
    if (state != previous || persistence().menuActive()) stopSpeech();
    switch (state) {
        case QLMUIState::chat:
            // Static noise plays after the end game finished but before the end screen. Otherwise
            // the game mood plays unless a popup is displayed, in which case the mood is left as
            // is.
            if (flow.endGameFinished() && !flow.endScreen())
                sound().playMood(Mood::MoodStaticNoise);
            else if (!displayedPopup())
                sound().playMood(Mood::MoodGame);
            break;
        case QLMUIState::end: notifications().cancelAllNotifications(); break;
        case QLMUIState::button:
            // With the menu open, button state first runs a full nested switch to chat. This call
            // then carries on with the button state.
            if (persistence().menuActive()) switchToUIState(QLMUIState::chat, animated, hidePopupFade, completion);
            break;
        default: break;
    }
    // Read after the menu may have closed above. An open menu turns off sheet animations, but not
    // those of the button and menu sheets.
    const bool wasMenu = persistence().menuActive();
    const bool sheetAnimated = animated && !wasMenu;
    uiState_ = state;
    persistence().setUiState(state);
    setScreenTitle(screenTitle());

    // The plan gives each sheet's visibility, the title, fades, shadows and the menu image from
    // state, menu, swipe mode and end screen.
    const auto plan = mainscreen::screenPlan(state, persistence().menuActive(), persistence().swipeMode(),
                                             flow.endScreen());
    stage_.menuButton()->setImage(platform::Image::named(plan.menuButtonImage));
    // In chat state the chat sheet is always shown, whatever plan.chat says. The swipe sheet can
    // only appear in chat state.
    if (state == QLMUIState::chat) {
        stage_.setSheet(Identifier::Chat, true, sheetAnimated);
        stage_.setSheet(Identifier::Swipe, plan.swipe, sheetAnimated);
    } else {
        stage_.setSheet(Identifier::Chat, plan.chat, sheetAnimated);
        stage_.setSheet(Identifier::Swipe, false, sheetAnimated);
    }
    stage_.setSheet(Identifier::Archive, plan.archive, sheetAnimated);
    stage_.setSheet(Identifier::CancelTrip, plan.cancelTrip, sheetAnimated);
    stage_.setSheet(Identifier::Credits, plan.credits, sheetAnimated);
    stage_.setSheet(Identifier::End, plan.end, sheetAnimated);
    stage_.setSheet(Identifier::Button, plan.button, animated);
    const auto chat = sheetController(Identifier::Chat);
    // Outside button state the chat view is forced visible and interactive. In button state it is
    // hidden again after the popup step.
    if (state != QLMUIState::button && chat) {
        chat->view()->setHidden(false);
        chat->view()->setUserInteractionEnabled(true);
    }
    stage_.setSheet(Identifier::Menu, plan.menu, animated);

    stage_.setTitleVisible(plan.titleVisible, sheetAnimated);

    // The popup sheet gets the current data again before it is shown.
    if (!displayedPopup()) {
        stage_.setSheet(Identifier::Popup, false, animated);
    } else {
        if (const auto popup = std::dynamic_pointer_cast<QLMPopupSheetController>(sheetController(Identifier::Popup)))
            popup->setPopupData(displayedPopup());
        stage_.setSheet(Identifier::Popup, true, animated);
    }
    // d times the popup fade, the fade view and the completion delay below.
    const double d = mainscreen::switchDuration(state, previous, animated, displayedPopup().has_value());
    if (state == QLMUIState::button && chat) {
        chat->view()->setHidden(true);
        chat->view()->setUserInteractionEnabled(false);
    }
    // The clock runs only when the end game is on and finished, no end screen is set, the state is
    // chat and the clock isn't hidden again. The menu button is disabled while it runs.
    const bool clockRunning = flow.endGameFinished() && !flow.endScreen() && flow.endGame() &&
                              state == QLMUIState::chat && !clockHiddenAgain;
    stage_.menuButton()->setEnabled(!clockRunning);
    stage_.setTitleBarPlaced(plan.frameConstraintActive, animated);
    // The menu button is hidden in button state and shown again only when leaving button state.
    // Other switches leave it alone.
    if (state == QLMUIState::button)
        stage_.menuButton()->setHidden(true);
    else if (previous == QLMUIState::button)
        stage_.menuButton()->setHidden(false);
    // A displayed popup always shows its fade. Without one, the fade is hidden only when the
    // caller asks via hidePopupFade.
    if (displayedPopup())
        stage_.setPopupFadeViewVisible(true, true, d);
    else if (hidePopupFade)
        stage_.setPopupFadeViewVisible(false, true, d);
    stage_.setFadeViewVisible(plan.fadeView, true, d);
    stage_.setScrollShadowsVisible(plan.scrollShadows, animated);
    // Animated switches complete after d + 0.2 s, so d = 0.4 gives 0.6 s. Otherwise completion
    // runs at once.
    if (animated)
        later(d + 0.2, [completion](M&) { completion(); });
    else
        completion();
    // Swipe gestures sit on the screen's view only in swipe mode.
    if (const auto swipe = std::dynamic_pointer_cast<QLMSwipeSheetController>(sheetController(Identifier::Swipe))) {
        if (persistence().swipeMode())
            swipe->attachGestures(view());
        else
            swipe->detachGestures();
    }
    // The woosh plays only for an animated, real change of state.
    if (animated && state != previous) play(SoundEffect::SheetWoosh);
    updateAccessibilityFocus();
    flow.didPerformAction(true, "switchToUI");
}

void QLMMainViewController::showContent(const std::string& name) {
    if (const auto state = fromRaw<QLMUIState>(name)) switchToUIState(*state, true, true);
}

void QLMMainViewController::startEndGameTimer() {
    // Any running timer is stopped first, so at most one exists. None starts while there is no end
    // game or once it has finished.
    stopEndGameTimer();
    if (!gameFlow().endGame() || gameFlow().endGameFinished()) return;
    std::weak_ptr<QLMMainViewController> weak = weakSelf();
    // Checks every 5 s. The weak pointer lets the screen go away while the timer lives.
    endGameTimer_ = timers_.every(5.0, [weak](platform::Timer&) {
        if (const auto screen = weak.lock()) screen->checkEndGame();
    });
}

void QLMMainViewController::stopEndGameTimer() {
    if (const auto timer = endGameTimer_.lock()) timer->invalidate();
    endGameTimer_.reset();
}

void QLMMainViewController::handleSwipeLeft() {
    const auto speak = [this](const char* key) {
        speech().speak(localized(key), SpeechManager::VoiceType::App, true, Identifier::Swipe);
    };
    // With a popup up, a left swipe presses its first button (0) through the remote player.
    if (displayedPopup()) {
        if (const auto player = remotePlayer())
            player->apply(Action::PopupDismiss{displayedPopup()->key, 0}, Sender::IOS, [](auto) {});
        play(SoundEffect::ButtonTap);
        return;
    }
    // Debug mode taps the first answer directly, without sound.
    if (persistence().debugMode()) {
        tapButton(0);
        return;
    }
    const auto links = gameFlow().links();
    if (links.empty()) {
        // With no links, an auto switch link is tapped 0.3 s later. Otherwise the screen says
        // there are no new messages.
        if (gameFlow().autoSwitchLink()) {
            play(SoundEffect::ButtonTap);
            later(0.3, [](M& screen) { screen.tapButton(0); });
        } else {
            speak("noNewMessages");
            play(SoundEffect::ChatImpossibleAction);
        }
        return;
    }
    const auto& content = links.front().content.value();
    // A text link is tapped at once.
    if (std::holds_alternative<TWNLink::Content::Text>(content)) {
        tapButton(0);
        play(SoundEffect::ChatButtonTap);
    } else if (const auto* wait = std::get_if<TWNLink::Content::WaitMinutes>(&content)) {
        // A wait link is tapped when there is no fire date or speed mode is on. Otherwise waits
        // over one minute say "noNewMessages" and shorter ones "justAMoment"; for example 5
        // minutes gives "noNewMessages".
        if (!gameFlow().fireDate() || persistence().speedMode()) {
            tapButton(0);
            play(SoundEffect::ChatButtonTap);
        } else {
            play(SoundEffect::ChatImpossibleAction);
            speak(wait->minutes > 1 ? "noNewMessages" : "justAMoment");
        }
    } else {
        // Links of any other content kind are refused.
        play(SoundEffect::ChatImpossibleAction);
    }
}

void QLMMainViewController::handleSwipeRight() {
    if (displayedPopup()) {
        // With a popup up, a right swipe presses its second button (1).
        if (const auto player = remotePlayer())
            player->apply(Action::PopupDismiss{displayedPopup()->key, 1}, Sender::IOS, [](auto) {});
        play(SoundEffect::ButtonTap);
        return;
    }
    // Without a popup, the right swipe answers with the second link.
    swipeAnswer(1);
}

void QLMMainViewController::swipeAnswer(int index) {
    // The index must be below the link count: with 2 links, index 2 is refused. The tap comes 0.3
    // s after the sound.
    if (gameFlow().links().size() <= static_cast<std::size_t>(index)) {
        play(SoundEffect::ChatImpossibleAction);
        return;
    }
    play(SoundEffect::ChatButtonTap);
    later(0.3, [index](M& screen) { screen.tapButton(index); });
}

void QLMMainViewController::handleSwipeDown() {
    // A down swipe answers with the third link (index 2) unless a popup is up.
    if (displayedPopup())
        play(SoundEffect::ChatImpossibleAction);
    else
        swipeAnswer(2);
}

void QLMMainViewController::handleSwipeUp() {
    // An up swipe opens or closes the menu unless a popup is up.
    if (displayedPopup())
        play(SoundEffect::ChatImpossibleAction);
    else
        toggleMenu();
}

// --- The menu and what assistive technology looks at -----------------------------------------

void QLMMainViewController::toggleMenu() {
    // A blocked screen refuses the tap with the impossible-action sound and changes nothing.
    if (interactionBlocked_) {
        play(SoundEffect::ChatImpossibleAction, true);
        return;
    }
    play(SoundEffect::ButtonOpenCloseMenuTap, true);
    // Only chat and end states flip the menu flag.
    if (uiState_ == QLMUIState::chat || uiState_ == QLMUIState::end)
        persistence().setMenuActive(!persistence().menuActive());
    // Closing the menu returns to end when the end screen is set, otherwise to chat.
    if (persistence().menuActive())
        switchToUIState(uiState_, true, false);
    else
        switchToUIState(gameFlow().endScreen() ? QLMUIState::end : QLMUIState::chat, true, false);
}

void QLMMainViewController::updateAccessibilityFocus() {
    // Hides every sheet of the stage first, so at most one is revealed below.
    for (const auto& [key, sheet] : stage_.sheets()) sheet->view()->setAccessibilityElementsHidden(true);
    const auto announce = [this](std::string text) {
        later(0.1, [text](M&) { platform::Accessibility::post(platform::AccessibilityNotification::ScreenChanged, nullptr, text); });
    };
    if (!displayedPopup()) {
        stage_.menuButton()->setAccessibilityLabel(localized("Menu"));
        if (persistence().uiState() == QLMUIState::button) {
            // For a first game under VoiceOver, spoken text is turned down to 0.5.
            if (platform::Accessibility::isVoiceOverRunning() && persistence().playedGames() == 0)
                persistence().setSpeakTextVolume(0.5);
            stage_.menuButton()->setIsAccessibilityElement(false);
        } else {
            stage_.menuButton()->setIsAccessibilityElement(!stage_.menuButton()->isHidden());
        }
        if (persistence().menuActive()) {
            const auto menu = sheetController(Identifier::Menu);
            if (!menu) return;
            menu->view()->setAccessibilityElementsHidden(false);
            announce(localized("Menu"));
        } else {
            // The case-insensitive lookup matches the persisted state's raw name to a sheet key.
            const auto sheet = sheetController(rawString(persistence().uiState()));
            if (!sheet) return;
            sheet->view()->setAccessibilityElementsHidden(false);
            // Announces the localized name of the current state, 0.1 s later.
            announce(localized(rawString(uiState_)));
        }
        return;
    }
    const auto popup = sheetController(Identifier::Popup);
    if (!popup) return;
    popup->view()->setAccessibilityElementsHidden(false);
    // With a popup up, only the popup sheet is exposed and announced.
    announce(localized("Popup"));
}
