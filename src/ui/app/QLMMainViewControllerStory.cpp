// The main screen over time: the end game's countdown, new messages, the
// program becoming active and inactive, and its answers to the story's
// changes.

#include <variant>

#include "game/GeneralPersistenceArchive.hpp"
#include "game/LocalizationManager.hpp"
#include "game/QLMRemotePlayer.hpp"
#include "platform/Console.hpp"
#include "story/state/TWNPrebuiltStory.hpp"
#include "ui/app/QLMMainScreenRules.hpp"
#include "ui/app/QLMMainViewControllerCommon.hpp"
#include "ui/chat/QLMChatSheetController.hpp"
#include "utilities/BKFDebugLog.hpp"
#include "utilities/BKFString.hpp"
#include "utilities/BKFText.hpp"

using namespace mainscreen::common;

namespace {

using Action = QLMRemoteAction;

/// Whether the story, or the built-in content from the current story on,
/// holds a passage of that name.
bool passageExists(const QLMGameFlowController& flow, const std::string& name) {
    // Returns false when no story is loaded. Otherwise it first searches the story's own passages
    // in the current language. Only when that misses does it search the prebuilt content, starting
    // from the story id split out of the current passage key.
    const auto* story = flow.story();
    if (!story) return false;
    const auto language = flow.localization().languageCode();
    if (TWNStory::findPassage(name, story->passages, language)) return true;
    const auto storyId = TWNPassage::splitKey(flow.currentPassageKey()).storyId;
    return TWNPrebuiltStory::passageForKeyInAnyStory(name, storyId, language).has_value();
}

}  // namespace

// --- Time and activation ---------------------------------------------------------------------------

void QLMMainViewController::checkEndGame() {
    auto& flow = gameFlow();
    // Runs only while a reference date is set and the end game is on. The seconds since that date,
    // together with the index of the last popup shown, decide which countdown mark is due, if any.
    if (!flow.isReferenceDateActive() || !flow.endGame()) return;
    const double seconds =
        platform::RunLoop::main().clock()->now().secondsSince1970 - flow.referenceDate().secondsSince1970;
    const auto due = mainscreen::dueCountdownIndex(seconds, endgamePopupShown_);
    if (!due) return;
    popups_.showFromIOS(mainscreen::countdownMarks[*due].popupKey);
    // Storing the shown index after showing the popup stops the same mark from showing again on
    // the next check.
    endgamePopupShown_ = *due;
}

void QLMMainViewController::notificationTimerDidFire(const std::string&) {
    // In the end game a timer firing moves the story on by its first link and switches straight to
    // the chat. Otherwise the new-message handling runs 0.2 s later.
    if (gameFlow().endGame()) {
        gameFlow().followFirstLink([] {});
        switchToUIState(QLMUIState::chat, false, true);
        return;
    }
    later(0.2, [](M& screen) { screen.newMessagesArrived(); });
}

void QLMMainViewController::newMessagesArrived() {
    // The action identifier decides the path. "Show" is used up by setting it to an empty string,
    // and the chat opens 0.5 s later. Any other set value, including an empty string, returns at
    // once. Only an unset identifier goes on to update the badge and react.
    auto& identifier = persistence().actionIdentifier;
    if (identifier == std::optional<std::string>("Show")) {
        identifier = "";
        later(0.5, [](M& screen) { screen.openChatForNewMessages(); });
        return;
    }
    if (identifier) return;
    gameFlow().updateApplicationBadge();
    // Setting the identifier to empty makes any further call return early while the popup is
    // pending; in the chat branch it is reset at once because the messages are shown immediately.
    identifier = "";
    // The chat reloads in place only when it is the current state and the menu is not active.
    // Otherwise a popup announces the messages and scheduleNewMessages_ is set, which
    // checkAutoSwitchIfs reads.
    if (persistence().uiState() == QLMUIState::chat && !persistence().menuActive()) {
        scheduleNewMessages_ = false;
        identifier.reset();
        stage_.setSheet(Identifier::Popup, false, true);
        reloadChat(false);
        play(SoundEffect::PopupPositive);
    } else {
        scheduleNewMessages_ = true;
        popups_.showFromIOS("PopupNewMessagesArrived");
    }
}

void QLMMainViewController::checkPopupToSchedule(const platform::Notification& notification) {
    // A notification carrying a string under "popup" shows that popup and skips the end-game
    // check; without one, the countdown is checked.
    if (const auto* popup = platform::lookup(notification.userInfo, "popup"); popup && popup->string()) {
        popups_.showFromIOS(*popup->string());
        return;
    }
    checkEndGame();
}

void QLMMainViewController::followFirstAnswer() {
    tapButton(0);
    // Clearing the identifier after the tap lets the next newMessagesArrived call go past its
    // early returns.
    persistence().actionIdentifier.reset();
}

void QLMMainViewController::controllerDidBecomeActive() {
    // Restores the popup recorded in the archive, the music, and a chat whose links changed while
    // away. After the story resumes, a started chat turns the button state into chat and keeps any
    // other state, while a chat that has not started lands on the button state.
    popups_.setDisplayed(archive().displayedPopup);
    playCurrentMood();
    reloadChatIfLinksChanged();
    // Captured by value so the resume callback can still reach the screen after this method
    // returns.
    const auto screen = self();
    gameFlow().resumeStory([screen] {
        screen->setRemotePlayerDelegate(true);
        const auto s = screen->uiState_;
        const auto target = screen->gameFlow().chatStarted() ? (s == QLMUIState::button ? QLMUIState::chat : s)
                                                             : QLMUIState::button;
        screen->switchToUIState(target, true, true);
    });
    // Called here, outside the resume callback, so it does not wait for the resumed state switch.
    openLinkedPassage();
}

void QLMMainViewController::openLinkedPassage() {
    const auto query = gameFlow().pendingLinkQuery();
    // A query becomes a jump only when a passage name parses out of it and passageExists finds
    // that name.
    if (query.empty()) return;
    const auto name = mainscreen::passageNameFromQuery(query);
    const bool jump = name && passageExists(gameFlow(), *name);
    // Before the chat has started there is no chat to jump in: the start
    // sequence leads there first, and the jump waits for it.
    if (jump && !gameFlow().chatStarted()) {
        // linkKeptSaid_ limits the console note to once per held-back link. The query stays
        // pending, and switchToChatLater tries it again.
        if (!linkKeptSaid_)
            platform::console("quillmere: the link to \"" + *name + "\" opens once the chat has started");
        linkKeptSaid_ = true;
        return;
    }
    // A query is used once, whatever it holds; only a well-formed jump to a
    // passage that exists changes the story.
    gameFlow().dropPendingLink();
    // Reset here so that the next link held back prints its note again.
    linkKeptSaid_ = false;
    if (!jump) return;
    // The order is: leave the ending, jump by name, then report the action tagged with
    // "controllerDidBecomeActive".
    leaveEnding(gameFlow());
    jumpToPassageByName(*name);
    gameFlow().didPerformAction(true, "controllerDidBecomeActive");
}

void QLMMainViewController::controllerWillResignActive() {
    // Clearing the identifier on resign means a value set before going inactive is not acted on
    // after the next activation.
    setRemotePlayerDelegate(false);
    persistence().actionIdentifier.reset();
}

// --- Appearance and story hooks ------------------------------------------------------------------------

std::string QLMMainViewController::screenTitle() const {
    // A chat whose end game has finished is titled "End". Any other case uses the localised raw
    // name of the current state; either title is uppercased.
    if (uiState_ == QLMUIState::chat && gameFlowController()->endGameFinished())
        return BKFText::uppercased(localized("End"));
    return BKFText::uppercased(localized(rawString(uiState_)));
}

void QLMMainViewController::screenWillAppear() {
    // Reattaches the remote player, then reapplies the current state each time the screen appears.
    setRemotePlayerDelegate(true);
    switchToUIState(uiState_, true, true);
}

void QLMMainViewController::handleFirstScreen() {
    auto& flow = gameFlow();
    // Normalises the stored state before the first display: archive never opens first, a started
    // chat skips the button state, and a chat that has not started forces the button state.
    if (uiState_ == QLMUIState::archive) uiState_ = QLMUIState::chat;
    if (uiState_ == QLMUIState::button && flow.chatStarted()) uiState_ = QLMUIState::chat;
    if (!flow.chatStarted()) {
        uiState_ = QLMUIState::button;
        // rfind with position 0 is a prefix test. For example, a key "Start01" keeps its place,
        // while "Intro" restarts the game.
        if (flow.currentPassageKey().rfind("Start", 0) != 0) restartGame();
    }
    hideContent(false);
    // A waiting story with no pending action takes the timer path at once, as if its notification
    // had fired.
    if (flow.isWaiting() && !persistence().actionIdentifier) notificationTimerDidFire(flow.currentPassageKey());
    // The no-wait code works once: it turns speed mode on and is then set back to false so it is
    // not applied again.
    if (flow.stringValue("$submittedCheatNoWaitCode") == "true") {
        persistence().setSpeedMode(true);
        stage_.setSpeedModeShown(true);
        flow.changeVariable("$submittedCheatNoWaitCode", TWNValue::boolValue(false));
    }
    devTools_.updateControls();
    sound().preventEffects = false;
    if (uiState_ == QLMUIState::chat) {
        // Any remote player is shown the current passage before the chat state is applied.
        if (const auto player = remotePlayer())
            player->apply(Action::PassageShow{flow.passageData()}, Sender::IOS, [](auto) {});
    }
    switchToUIState(uiState_, false, true);
}

void QLMMainViewController::storyDidUpdate() {
    // Only passages with an auto-switch link are checked, and the check runs 0.2 s later.
    if (!gameFlow().autoSwitchLink()) return;
    later(0.2, [](M& screen) { screen.checkAutoSwitchIfs(); });
}

void QLMMainViewController::checkAutoSwitchIfs() {
    gameFlow().updateApplicationBadge();
    auto& identifier = persistence().actionIdentifier;
    // With an identifier set and no new-message popup scheduled, only "Show" does anything: it is
    // used up and the chat opens. Otherwise the action is recorded, the flag is cleared, the
    // identifier is set to empty, and the popup is shown.
    if (identifier && !scheduleNewMessages_) {
        if (*identifier == "Show") {
            identifier = "";
            openChatForNewMessages();
        }
        return;
    }
    gameFlow().didPerformAction(true, "checkAutoSwitchIfs");
    scheduleNewMessages_ = false;
    identifier = "";
    popups_.showFromIOS("PopupNewMessagesArrived");
}

void QLMMainViewController::reloadChat(bool animated) {
    // This only logs; the reload still goes ahead in any state.
    if (uiState_ != QLMUIState::chat) debugLog({"Should switch to Chat"});
    // The remote player gets the passage at once. The sheet is rebuilt 0.2 s later.
    if (const auto player = remotePlayer())
        player->apply(Action::PassageShow{gameFlow().passageData()}, Sender::IOS, [](auto) {});
    later(0.2, [animated](M& screen) {
        // Animated: the content is hidden and the sheet is shown 0.1 s later, so 0.3 s after the
        // call in total.
        if (animated) {
            screen.hideContent(true);
            screen.later(0.1, [](M& again) {
                again.stopSpeech();
                again.stage_.setSheet(Identifier::Chat, true, true);
                again.devTools_.refreshLabel();
            });
            return;
        }
        // Not animated: the sheet is switched off and on in the same pass, and "newMessages" is
        // spoken 0.1 s later.
        screen.stage_.setSheet(Identifier::Chat, false, false);
        screen.stopSpeech();
        screen.stage_.setSheet(Identifier::Chat, true, false);
        screen.devTools_.refreshLabel();
        screen.later(0.1, [](M& again) {
            again.stopSpeech();
            again.speech().speak(localized("newMessages"), SpeechManager::VoiceType::App, true, Identifier::Chat);
        });
    });
}

void QLMMainViewController::reloadChatIfLinksChanged() {
    // The reload happens only when the followed-link count differs from the one stored when the
    // chat was first displayed, and only if the chat has started.
    if (persistence().chatFollowedLinkCountWhenFirstDisplayed() != gameFlow().linksFollowedCount() &&
        gameFlow().chatStarted())
        reloadChat(true);
}

void QLMMainViewController::didTapButton(int) { reloadChat(true); }

void QLMMainViewController::didPerformDebugAction(int code) {
    // Only debug codes 0 and 1 reload the chat.
    if (code == 0 || code == 1) reloadChat(true);
}

int QLMMainViewController::numberOfAnswers() {
    auto& flow = gameFlow();
    // An auto-switch passage always offers one answer, and debug mode offers every link. With no
    // links, or with two or more, the answer is the link count.
    if (flow.autoSwitchLink()) return 1;
    const auto links = flow.links();
    if (persistence().debugMode()) return static_cast<int>(links.size());
    if (links.size() != 1) return static_cast<int>(links.size());
    // A single link counts as one answer if it is text, or if it is a wait link with no fire date
    // or with speed mode on. For example, a wait link with a fire date and speed mode off gives 0,
    // and any other kind of content gives 0.
    const auto& content = links.front().content.value();
    if (std::holds_alternative<TWNLink::Content::Text>(content)) return 1;
    if (std::holds_alternative<TWNLink::Content::WaitMinutes>(content))
        return !flow.fireDate() || persistence().speedMode() ? 1 : 0;
    return 0;
}

void QLMMainViewController::playCurrentMood() {
    // The passage's first music element sets the mood when its file name maps to a known mood;
    // otherwise the stored mood plays.
    const auto music = gameFlow().musicElements();
    if (!music.empty()) {
        if (const auto* element = std::get_if<TWNPassage::OutputElement::Music>(&music.front().value())) {
            if (const auto mood = fromRaw<Mood>(element->fileName)) {
                sound().playMood(*mood);
                return;
            }
        }
    }
    sound().playMood(persistence().mood());
}

void QLMMainViewController::switchToChatLater() {
    // After 0.6 s the chat is shown, and then any link held back before the chat started is tried
    // again.
    later(0.6, [](M& screen) {
        screen.switchToUIState(QLMUIState::chat, true, false);
        // A link that came before the chat had started.
        screen.openLinkedPassage();
    });
}

// --- New messages and entered codes ------------------------------------------------------------

bool QLMMainViewController::scheduleNewMessagesNotification() {
    // The screen itself is passed as the notification delegate; the game flow decides the result.
    return gameFlow().scheduleNewMessagesNotification(std::static_pointer_cast<NotificationManagerDelegate>(self()));
}

void QLMMainViewController::openChatForNewMessages() {
    // Clears the flag and sets the chat's displayed element count to zero before deciding which
    // path to take.
    scheduleNewMessages_ = false;
    persistence().setChatDisplayedElementCount(0);
    const bool wasMenu = persistence().menuActive();
    // Already in the chat with no menu open, the first answer is followed: after a showing popup
    // is hidden, or 0.3 s later if none is showing.
    if (uiState_ == QLMUIState::chat) {
        persistence().setMenuActive(false);
        if (!wasMenu) {
            uiState_ = QLMUIState::chat;
            const auto popup = sheetController(Identifier::Popup);
            if (!popup) return;
            // Weak, so a screen that is gone before the popup closes or the delay ends follows
            // nothing.
            std::weak_ptr<QLMMainViewController> weak = weakSelf();
            const auto follow = [weak] {
                if (const auto screen = weak.lock()) screen->followFirstAnswer();
            };
            if (popup->isShowing())
                stage_.setSheet(Identifier::Popup, false, true, follow);
            else
                later(0.3, [follow](M&) { follow(); });
            return;
        }
    }
    // With the menu open or another state showing, the menu is closed and the chat switched to.
    // The method then runs again 0.2 s later, but only while the identifier is still an empty
    // string.
    persistence().setMenuActive(false);
    std::weak_ptr<M> weak = weakSelf();
    switchToUIState(QLMUIState::chat, true, true, [weak] {
        if (const auto screen = weak.lock()) screen->later(0.2, [](M& again) {
            if (again.persistence().actionIdentifier == std::optional<std::string>(""))
                again.openChatForNewMessages();
        });
    });
}

void QLMMainViewController::handleEnteredCode(const std::string& code) {
    // The hidden code restarts the passage display, but only if the chat sheet really is a chat
    // controller.
    if (code == QLMGameFlowController::hiddenCode) {
        if (const auto chat = std::dynamic_pointer_cast<QLMChatSheetController>(sheetController(Identifier::Chat)))
            chat->restartPassageDisplay();
    }
    // This code matches the story variable's value only after at least one played game and with
    // sound effects at full volume. It then switches to a fixed passage and reloads without
    // animation.
    if (code == gameFlow().stringValue("$AUTOcheatWXWXW") && persistence().playedGames() >= 1 &&
        persistence().soundEffectsVolume() == 1.0) {
        gameFlow().switchToPassage("Ja, ja. Ich habe schon verstanden\u00A7\u00A7\u00A70");
        reloadChat(false);
    }
    // Every code, matched or not, ends with the auto-switch check.
    storyDidUpdate();
}
