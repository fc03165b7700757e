// The main screen's interface states: which sheets, title, fades and
// shadows each state shows, the end game timer, and the swipes of swipe
// mode.

#include <variant>

#include "game/QLMRemotePlayer.hpp"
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
    const bool clockHiddenAgain = flow.stringValue("$hideClockAgain") == "true";
    if (uiState == QLMUIState::chat && clockHiddenAgain && state != QLMUIState::end) {
        uiState = QLMUIState::end;
        switchToUIState(QLMUIState::end, animated, hidePopupFade, completion);
        return;
    }
    if (uiState == QLMUIState::button && state == QLMUIState::chat) {
        later(0.2, [](M& screen) { screen.reloadChat(false); });
    }
    speedModeLabel->setHidden(!persistence().speedMode());
    if (!flow.endGame() && state == QLMUIState::end && !clockHiddenAgain) {
        switchToUIState(QLMUIState::chat, animated, hidePopupFade, completion);
        return;
    }
    if (flow.endGame() && state != QLMUIState::end && flow.endGameFinished()) persistence().setMenuActive(false);
    startEndGameTimer();
    const QLMUIState previous = uiState;
    if (state != previous || persistence().menuActive()) stopSpeech();
    switch (state) {
        case QLMUIState::chat:
            if (flow.endGameFinished() && !flow.endScreen())
                SoundManager::shared().playMood(Mood::MoodStaticNoise);
            else if (!displayedPopup_)
                SoundManager::shared().playMood(Mood::MoodGame);
            break;
        case QLMUIState::end: NotificationManager::shared().cancelAllNotifications(); break;
        case QLMUIState::button:
            if (persistence().menuActive()) switchToUIState(QLMUIState::chat, animated, hidePopupFade, completion);
            break;
        default: break;
    }
    const bool wasMenu = persistence().menuActive();
    const bool sheetAnimated = animated && !wasMenu;
    uiState = state;
    persistence().setUiState(state);
    setScreenTitle(screenTitle());

    const auto plan = mainscreen::screenPlan(state, persistence().menuActive(), persistence().swipeMode(),
                                             flow.endScreen());
    menuButton->setImage(platform::Image::named(plan.menuButtonImage));
    if (state == QLMUIState::chat) {
        setSheet(Identifier::Chat, true, sheetAnimated);
        setSheet(Identifier::Swipe, plan.swipe, sheetAnimated);
    } else {
        setSheet(Identifier::Chat, plan.chat, sheetAnimated);
        setSheet(Identifier::Swipe, false, sheetAnimated);
    }
    setSheet(Identifier::Archive, plan.archive, sheetAnimated);
    setSheet(Identifier::CancelTrip, plan.cancelTrip, sheetAnimated);
    setSheet(Identifier::Credits, plan.credits, sheetAnimated);
    setSheet(Identifier::End, plan.end, sheetAnimated);
    setSheet(Identifier::Button, plan.button, animated);
    const auto chat = sheetController(Identifier::Chat);
    if (state != QLMUIState::button && chat) {
        chat->view()->setHidden(false);
        chat->view()->setUserInteractionEnabled(true);
    }
    setSheet(Identifier::Menu, plan.menu, animated);

    const bool titleVisible = plan.titleVisible;
    if (sheetAnimated) {
        titleLine->setHidden(false);
        screenTitleLabel->setHidden(false);
        const auto line = titleLine;
        const auto label = screenTitleLabel;
        View::animate(0.1, 0, platform::AnimationCurve::EaseInOut, [&] {
            line->setAlpha(titleVisible ? 1 : 0);
            label->setAlpha(titleVisible ? 1 : 0);
        }, [line, label, titleVisible](bool finished) {
            if (finished && !titleVisible) {
                line->setHidden(true);
                label->setHidden(true);
            }
        });
    } else {
        for (const auto& view : {std::static_pointer_cast<View>(titleLine), std::static_pointer_cast<View>(screenTitleLabel)}) {
            view->setAlpha(titleVisible ? 1 : 0);
            view->setHidden(!titleVisible);
        }
    }

    if (!displayedPopup_) {
        setSheet(Identifier::Popup, false, animated);
    } else {
        if (const auto popup = std::dynamic_pointer_cast<QLMPopupSheetController>(sheetController(Identifier::Popup)))
            popup->setPopupData(displayedPopup_);
        setSheet(Identifier::Popup, true, animated);
    }
    const double d = mainscreen::switchDuration(state, previous, animated, displayedPopup_.has_value());
    if (state == QLMUIState::button && chat) {
        chat->view()->setHidden(true);
        chat->view()->setUserInteractionEnabled(false);
    }
    const bool clockRunning = flow.endGameFinished() && !flow.endScreen() && flow.endGame() &&
                              state == QLMUIState::chat && !clockHiddenAgain;
    menuButton->setEnabled(!clockRunning);
    animateSheetConstraints({frameBottomConstraint}, plan.frameConstraintActive, {}, animated ? 0.2 : 0);
    if (state == QLMUIState::button)
        menuButton->setHidden(true);
    else if (previous == QLMUIState::button)
        menuButton->setHidden(false);
    if (displayedPopup_)
        setPopupFadeViewVisible(true, true, d);
    else if (hidePopupFade)
        setPopupFadeViewVisible(false, true, d);
    setFadeViewVisible(plan.fadeView, true, d);
    setScrollShadowsVisible(plan.scrollShadows, animated);
    if (animated)
        later(d + 0.2, [completion](M&) { completion(); });
    else
        completion();
    if (const auto swipe = std::dynamic_pointer_cast<QLMSwipeSheetController>(sheetController(Identifier::Swipe))) {
        if (persistence().swipeMode())
            swipe->attachGestures(view());
        else
            swipe->detachGestures();
    }
    if (animated && state != previous) play(SoundEffect::SheetWoosh);
    updateAccessibilityFocus();
    flow.didPerformAction(true, "switchToUI");
}

void QLMMainViewController::showContent(const std::string& name) {
    if (const auto state = fromRaw<QLMUIState>(name)) switchToUIState(*state, true, true);
}

void QLMMainViewController::startEndGameTimer() {
    if (const auto timer = endGameTimer.lock()) timer->invalidate();
    endGameTimer.reset();
    if (!gameFlow().endGame() || gameFlow().endGameFinished()) return;
    std::weak_ptr<QLMMainViewController> weak = weakSelf();
    endGameTimer = timers_.every(5.0, [weak](platform::Timer&) {
        if (const auto screen = weak.lock()) screen->checkEndGame();
    });
}

void QLMMainViewController::fadeOut(const std::shared_ptr<View>& view, bool popup, bool animated, double delaySeconds,
                                    bool visible) {
    if (!animated) {
        view->setAlpha(visible ? 1 : 0);
        view->setHidden(!visible);
        return;
    }
    if (popup) view->setUserInteractionEnabled(true);
    view->setHidden(false);
    std::function<void(bool)> done;
    if (!visible) {
        std::weak_ptr<M> weak = weakSelf();
        // A fade-out overtaken by a fade-in leaves the view shown.
        done = [weak, view, popup](bool) {
            const auto screen = weak.lock();
            if (popup && screen && !screen->displayedPopup_) view->setAlpha(0);
            if (view->alpha() != 1.0) view->setHidden(true);
        };
    }
    View::animate(0.2, delaySeconds, platform::AnimationCurve::EaseInOut, [&] { view->setAlpha(visible ? 1 : 0); },
                  done);
}

void QLMMainViewController::setFadeViewVisible(bool visible, bool animated, double delaySeconds) {
    fadeOut(fadeView, false, animated, delaySeconds, visible);
}

void QLMMainViewController::setPopupFadeViewVisible(bool visible, bool animated, double delaySeconds) {
    fadeOut(popupFadeView, true, animated, delaySeconds, visible);
}

void QLMMainViewController::setScrollShadowsVisible(bool visible, bool animated) {
    for (const auto& shadow : {scrollShadowTop, scrollShadowBottom}) {
        if (!animated) {
            shadow->setHidden(!visible);
            shadow->setAlpha(visible ? 1 : 0);
            continue;
        }
        shadow->setHidden(false);
        View::animate(0.3, [&] {
            shadow->setAlpha(visible ? 1 : 0);
            if (!visible) shadow->setHidden(true);
        });
    }
}

void QLMMainViewController::handleSwipeLeft() {
    const auto speak = [](const char* key) {
        SpeechManager::shared().speak(localized(key), SpeechManager::VoiceType::App, true, Identifier::Swipe);
    };
    if (displayedPopup_) {
        if (const auto player = remotePlayer())
            player->apply(Action::PopupDismiss{displayedPopup_->key, 0}, Sender::IOS, [](auto) {});
        play(SoundEffect::ButtonTap);
        return;
    }
    if (persistence().debugMode()) {
        tapButton(0);
        return;
    }
    const auto links = gameFlow().links();
    if (links.empty()) {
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
    if (std::holds_alternative<TWNLink::Content::Text>(content)) {
        tapButton(0);
        play(SoundEffect::ChatButtonTap);
    } else if (const auto* wait = std::get_if<TWNLink::Content::WaitMinutes>(&content)) {
        if (!gameFlow().fireDate() || persistence().speedMode()) {
            tapButton(0);
            play(SoundEffect::ChatButtonTap);
        } else {
            play(SoundEffect::ChatImpossibleAction);
            speak(wait->minutes > 1 ? "noNewMessages" : "justAMoment");
        }
    } else {
        play(SoundEffect::ChatImpossibleAction);
    }
}

void QLMMainViewController::handleSwipeRight() {
    if (displayedPopup_) {
        if (const auto player = remotePlayer())
            player->apply(Action::PopupDismiss{displayedPopup_->key, 1}, Sender::IOS, [](auto) {});
        play(SoundEffect::ButtonTap);
        return;
    }
    swipeAnswer(1);
}

void QLMMainViewController::swipeAnswer(int index) {
    if (gameFlow().links().size() <= static_cast<std::size_t>(index)) {
        play(SoundEffect::ChatImpossibleAction);
        return;
    }
    play(SoundEffect::ChatButtonTap);
    later(0.3, [index](M& screen) { screen.tapButton(index); });
}

void QLMMainViewController::handleSwipeDown() {
    if (displayedPopup_)
        play(SoundEffect::ChatImpossibleAction);
    else
        swipeAnswer(2);
}

void QLMMainViewController::handleSwipeUp() {
    if (displayedPopup_)
        play(SoundEffect::ChatImpossibleAction);
    else
        toggleMenu();
}
