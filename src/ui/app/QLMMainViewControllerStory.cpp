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
#include "utilities/BKFDebugLog.hpp"
#include "utilities/BKFString.hpp"
#include "utilities/BKFText.hpp"

using namespace mainscreen::common;

namespace {

using Action = QLMRemoteAction;

/// Whether the story, or the built-in content from the current story on,
/// holds a passage of that name.
bool passageExists(const QLMGameFlowController& flow, const std::string& name) {
    const auto* story = flow.story();
    if (!story) return false;
    const auto language = LocalizationManager::shared().languageCode();
    if (TWNStory::findPassage(name, story->passages, language)) return true;
    const auto storyId = TWNPassage::splitKey(flow.currentPassageKey()).storyId;
    return TWNPrebuiltStory::passageForKeyInAnyStory(name, storyId, language).has_value();
}

}  // namespace

// --- Time and activation ---------------------------------------------------------------------------

void QLMMainViewController::checkEndGame() {
    auto& flow = gameFlow();
    if (!flow.isReferenceDateActive() || !flow.endGame()) return;
    const double seconds =
        platform::RunLoop::main().clock()->now().secondsSince1970 - flow.referenceDate().secondsSince1970;
    const auto due = mainscreen::dueCountdownIndex(seconds, endgamePopupShown);
    if (!due) return;
    scheduledPopupRestartedFlag = false;
    showPopupFromIOS(mainscreen::countdownMarks[*due].popupKey);
    endgamePopupShown = *due;
}

void QLMMainViewController::notificationTimerDidFire(const std::string&) {
    if (gameFlow().endGame()) {
        gameFlow().followFirstLink([] {});
        switchToUIState(QLMUIState::chat, false, true);
        return;
    }
    later(0.2, [](M& screen) { screen.newMessagesArrived(); });
}

void QLMMainViewController::newMessagesArrived() {
    auto& identifier = persistence().actionIdentifier;
    if (identifier == std::optional<std::string>("Show")) {
        identifier = "";
        later(0.5, [](M& screen) { screen.openChatForNewMessages(); });
        return;
    }
    if (identifier) return;
    gameFlow().updateApplicationBadge();
    identifier = "";
    if (persistence().uiState() == QLMUIState::chat && !persistence().menuActive()) {
        scheduleNewMessages = false;
        identifier.reset();
        setSheet(Identifier::Popup, false, true);
        reloadChat(false);
        play(SoundEffect::PopupPositive);
    } else {
        scheduleNewMessages = true;
        showPopupFromIOS("PopupNewMessagesArrived");
    }
}

void QLMMainViewController::checkPopupToSchedule(const platform::Notification& notification) {
    if (const auto* popup = platform::lookup(notification.userInfo, "popup"); popup && popup->string()) {
        showPopupFromIOS(*popup->string());
        return;
    }
    checkEndGame();
}

void QLMMainViewController::followFirstAnswer() {
    tapButton(0);
    persistence().actionIdentifier.reset();
}

void QLMMainViewController::controllerDidBecomeActive() {
    setDisplayedPopup(GeneralPersistenceArchive::shared().displayedPopup);
    playCurrentMood();
    reloadChatIfLinksChanged();
    const auto screen = self();
    gameFlow().resumeStory([screen] {
        screen->setRemotePlayerDelegate(true);
        const auto s = screen->uiState;
        const auto target = screen->gameFlow().chatStarted() ? (s == QLMUIState::button ? QLMUIState::chat : s)
                                                             : QLMUIState::button;
        screen->switchToUIState(target, true, true);
    });
    openLinkedPassage();
}

void QLMMainViewController::openLinkedPassage() {
    const auto query = persistence().openURLQuery;
    if (query.empty()) return;
    const auto name = mainscreen::passageNameFromQuery(query);
    const bool jump = name && passageExists(gameFlow(), *name);
    // Before the chat has started there is no chat to jump in: the start
    // sequence leads there first, and the jump waits for it.
    if (jump && !gameFlow().chatStarted()) {
        if (!linkKeptSaid_)
            platform::console("quillmere: the link to \"" + *name + "\" opens once the chat has started");
        linkKeptSaid_ = true;
        return;
    }
    // A query is used once, whatever it holds; only a well-formed jump to a
    // passage that exists changes the story.
    persistence().openURLQuery.clear();
    linkKeptSaid_ = false;
    if (!jump) return;
    leaveEnding(gameFlow());
    jumpToPassageByName(*name);
    gameFlow().didPerformAction(true, "controllerDidBecomeActive");
}

void QLMMainViewController::controllerWillResignActive() {
    setRemotePlayerDelegate(false);
    persistence().actionIdentifier.reset();
}

// --- Appearance and story hooks ------------------------------------------------------------------------

std::string QLMMainViewController::screenTitle() const {
    if (uiState == QLMUIState::chat && gameFlowController()->endGameFinished())
        return BKFText::uppercased(localized("End"));
    return BKFText::uppercased(localized(rawString(uiState)));
}

void QLMMainViewController::screenWillAppear() {
    setRemotePlayerDelegate(true);
    switchToUIState(uiState, true, true);
}

void QLMMainViewController::handleFirstScreen() {
    auto& flow = gameFlow();
    if (uiState == QLMUIState::archive) uiState = QLMUIState::chat;
    if (uiState == QLMUIState::button && flow.chatStarted()) uiState = QLMUIState::chat;
    if (!flow.chatStarted()) {
        uiState = QLMUIState::button;
        if (flow.currentPassageKey().rfind("Start", 0) != 0) restartGame();
    }
    hideContent(false);
    if (flow.isWaiting() && !persistence().actionIdentifier) notificationTimerDidFire(flow.currentPassageKey());
    if (flow.stringValue("$submittedCheatNoWaitCode") == "true") {
        persistence().setSpeedMode(true);
        speedModeLabel->setHidden(false);
        flow.changeVariable("$submittedCheatNoWaitCode", TWNValue::boolValue(false));
    }
    updateDebugControls();
    SoundManager::shared().preventEffects = false;
    if (uiState == QLMUIState::chat) {
        if (const auto player = remotePlayer())
            player->apply(Action::PassageShow{flow.passageData()}, Sender::IOS, [](auto) {});
    }
    switchToUIState(uiState, false, true);
}

void QLMMainViewController::storyDidUpdate() {
    if (!gameFlow().autoSwitchLink()) return;
    later(0.2, [](M& screen) { screen.checkAutoSwitchIfs(); });
}

void QLMMainViewController::checkAutoSwitchIfs() {
    gameFlow().updateApplicationBadge();
    auto& identifier = persistence().actionIdentifier;
    if (identifier && !scheduleNewMessages) {
        if (*identifier == "Show") {
            identifier = "";
            openChatForNewMessages();
        }
        return;
    }
    gameFlow().didPerformAction(true, "checkAutoSwitchIfs");
    scheduleNewMessages = false;
    identifier = "";
    showPopupFromIOS("PopupNewMessagesArrived");
}

void QLMMainViewController::reloadChat(bool animated) {
    if (uiState != QLMUIState::chat) debugLog({"Should switch to Chat"});
    if (const auto player = remotePlayer())
        player->apply(Action::PassageShow{gameFlow().passageData()}, Sender::IOS, [](auto) {});
    later(0.2, [animated](M& screen) {
        if (animated) {
            screen.hideContent(true);
            screen.later(0.1, [](M& again) {
                stopSpeech();
                again.setSheet(Identifier::Chat, true, true);
                again.refreshDebugLabel();
            });
            return;
        }
        screen.setSheet(Identifier::Chat, false, false);
        stopSpeech();
        screen.setSheet(Identifier::Chat, true, false);
        screen.refreshDebugLabel();
        screen.later(0.1, [](M&) {
            stopSpeech();
            SpeechManager::shared().speak(localized("newMessages"), SpeechManager::VoiceType::App, true, Identifier::Chat);
        });
    });
}

void QLMMainViewController::refreshDebugLabel() {
    std::string text = gameFlow().characterTraitsDescription();
    if (const auto fire = gameFlow().fireDate()) text += " " + TWNDate::standardDescription(*fire);
    debugCharacterTraits->setText(text);
}

void QLMMainViewController::reloadChatIfLinksChanged() {
    if (persistence().chatFollowedLinkCountWhenFirstDisplayed() != gameFlow().linksFollowedCount() &&
        gameFlow().chatStarted())
        reloadChat(true);
}

void QLMMainViewController::didTapButton(int) { reloadChat(true); }

void QLMMainViewController::didPerformDebugAction(int code) {
    if (code == 0 || code == 1) reloadChat(true);
}

void QLMMainViewController::performDebugBack() {
    std::weak_ptr<QLMMainViewController> weak = weakSelf();
    gameFlow().performDebugAction(1, [weak] {
        if (const auto screen = weak.lock()) screen->didPerformDebugAction(1);
    });
}

int QLMMainViewController::numberOfAnswers() {
    auto& flow = gameFlow();
    if (flow.autoSwitchLink()) return 1;
    const auto links = flow.links();
    if (persistence().debugMode()) return static_cast<int>(links.size());
    if (links.size() != 1) return static_cast<int>(links.size());
    const auto& content = links.front().content.value();
    if (std::holds_alternative<TWNLink::Content::Text>(content)) return 1;
    if (std::holds_alternative<TWNLink::Content::WaitMinutes>(content))
        return !flow.fireDate() || persistence().speedMode() ? 1 : 0;
    return 0;
}

void QLMMainViewController::updateDebugControls() {
    const bool debug = persistence().debugMode();
    debugBackButton->setHidden(!debug);
    debugCharacterTraits->setHidden(!debug);
    debugSubmitBugButton->setHidden(!debug);
    if (debug) debugSubmitBugButton->setAlpha(1.0);
}

void QLMMainViewController::playCurrentMood() {
    const auto music = gameFlow().musicElements();
    if (!music.empty()) {
        if (const auto* element = std::get_if<TWNPassage::OutputElement::Music>(&music.front().value())) {
            if (const auto mood = fromRaw<Mood>(element->fileName)) {
                SoundManager::shared().playMood(*mood);
                return;
            }
        }
    }
    SoundManager::shared().playMood(persistence().mood());
}

void QLMMainViewController::switchToChatLater() {
    later(0.6, [](M& screen) {
        screen.switchToUIState(QLMUIState::chat, true, false);
        // A link that came before the chat had started.
        screen.openLinkedPassage();
    });
}
