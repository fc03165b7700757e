#pragma once
// The game's one game-flow controller. On top of the story operations of
// BaseGameFlowController it gives the sheets and the watch what they read of
// the story (UserActionDataSource): the messages and answers of the current
// passage, the wait and when it ends, the passage snapshot, the end-game
// flags, popups and the archive rows. It judges entered codes, and it takes
// part in every remote action through its remote player:
//
//   before the interface  every check and every change of story and
//                         settings, so a refused action reaches no screen;
//   after the interface   the follow-up actions (the new passage, a popup,
//                         the next start-screen step), applied from IOS
//                         through the same remote player.
//
// A remote action is outside input (it may come from the watch): every key,
// count and index in it is checked against the current state before use,
// and a refused one changes nothing.
//
// Create it with create(): the remote player holds it weakly as its
// game-flow delegate.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/BaseGameFlowController.hpp"
#include "game/PassageData.hpp"
#include "game/PopupData.hpp"
#include "game/QLMButtonSheetScreen.hpp"
#include "game/QLMRemoteAction.hpp"
#include "game/QLMRemotePlayer.hpp"
#include "game/QLMRemotePlayerDelegate.hpp"
#include "game/UserActionDataSource.hpp"
#include "utilities/QLMUIState.hpp"

class NotificationManagerDelegate;

class QLMGameFlowController : public BaseGameFlowController,
                              public UserActionDataSource,
                              public QLMRemotePlayerDelegate {
public:
    using ErrorCode = QLMRemoteAction::ErrorCode;
    using Phase = QLMRemoteAction::Phase;
    using Sender = QLMRemoteAction::Sender;

    /// The debug-unlock counter (GeneralPersistence::debugModeLevel): a
    /// restart sets it to the starting value; from there the menu's language
    /// switches raise it one step at a time up to the cap; only the second
    /// button of the "PopupSubmittedCheatNPNPN" popup takes it from the cap
    /// to the unlock value, at which the debug-mode code is accepted.
    static constexpr std::int64_t debugModeLevelStart = 1;
    static constexpr std::int64_t debugModeLevelCap = 5;
    static constexpr std::int64_t debugModeLevelUnlock = debugModeLevelCap + 1;

    /// The code no story variable holds: "B–F–A–G–E".
    static constexpr const char* hiddenCode = "B\u2013F\u2013A\u2013G\u2013E";

    /// A new controller with its remote player; registers the player as the
    /// one that receives the watch's actions.
    static std::shared_ptr<QLMGameFlowController> create(QLMGameServices services);

    std::string caller;
    const std::shared_ptr<QLMRemotePlayer> remotePlayer = std::make_shared<QLMRemotePlayer>();

    // --- Data source --------------------------------------------------------
    std::vector<TWNOutputElement> messages() const override;
    std::vector<TWNLink> links() const override;
    TWNLink lastFollowedLink() const override;
    std::optional<platform::Date> fireDate() const override;
    std::vector<TWNOutputElement> musicElements() const override;
    std::vector<TWNOutputElement> soundEffectElements() const override;
    std::string currentPassageKey() const override;
    std::int64_t linksFollowedCount() const override;
    std::string stringValue(const std::string& key) const override;
    std::optional<TWNLink> autoSwitchLink() const override;
    bool endGame() const override;
    void setEndGame(bool value);
    bool chatStarted() const override;
    void setChatStarted(bool value);
    bool endGameFinished() const override;
    bool endScreen() const override;
    void setEndScreen(bool value);
    PopupData popupData(const std::string& passageKey,
                        std::optional<platform::Date> fireDate = std::nullopt) const override;
    bool isEndGame() const override;
    std::string newMessagesText() const override;
    platform::Date referenceDate() const override;
    bool awaitsPlayerAction() const override;
    std::vector<TWNArchiveContent> archiveContent() const override;
    bool isWaiting() const override;
    bool constantFlag() const override { return false; }
    bool clockVisible() const override;
    double minutesSinceFireDate() const override;
    std::string passThroughText(const std::string& text) const override { return text; }

    double waitMinutes() const;
    bool isReferenceDateActive() const;
    PassageData passageData() const;

    // --- Overrides ------------------------------------------------------------
    std::string bugReportText() const override { return characterTraitsDescription(); }
    TWNVariables valueDict() const override;
    std::string historyText() const override;
    std::string characterTraitsDescription() const override;
    void didPerformAction(bool flag, const std::string& name) override;
    void updateApplicationBadge() override;
    bool scheduleNewMessagesNotification() override;
    /// Schedules the new-messages notification; `timerTarget` is told when
    /// its in-app timer fires (none: the one an earlier schedule named).
    bool scheduleNewMessagesNotification(std::weak_ptr<NotificationManagerDelegate> timerTarget);
    std::string submitCode(const std::string& code) override;

    // --- Interface-state checks -------------------------------------------------
    void applyUIState(QLMUIState state, QLMButtonSheetScreen buttonScreen, Sender sender);
    /// Throws wrongState unless the persisted interface state is listed.
    void checkUIState(const std::vector<QLMUIState>& states) const;
    /// Throws wrongState unless the persisted start screen is listed (a
    /// stored value that is no screen never is).
    void checkButtonScreen(const std::vector<QLMButtonSheetScreen>& screens) const;

    // --- Remote actions ---------------------------------------------------------
    QLMRemoteAction performRemoteAction(const QLMRemoteAction& action, Sender sender, Phase phase) override;
    QLMRemoteAction dispatchRemoteAction(const QLMRemoteAction& action, Sender sender, Phase phase);
    /// Fills in the texts the screens and the watch show with the
    /// start-screen actions and the popups; `none` when a popup passage
    /// cannot be built or an upload phase has no line.
    QLMRemoteAction actionWithButtonTexts(const QLMRemoteAction& action) const;

    // --- The link the program was opened with ---------------------------------------
    /// Keeps the query (without "?") of the link the program was last
    /// opened with, replacing an earlier one, until the main screen has used
    /// it. While one waits, no cancel-trip notification is scheduled.
    void setPendingLinkQuery(std::string query) { pendingLinkQuery_ = std::move(query); }
    /// Empty when none waits.
    const std::string& pendingLinkQuery() const { return pendingLinkQuery_; }
    void dropPendingLink() { pendingLinkQuery_.clear(); }

    // --- Popups and the end of the game ------------------------------------------
    void setGameEnded(bool ended, bool cancelNotifications);
    void showWatchEndPopup();
    std::optional<PopupData> processingReservationPopup() const;
    std::vector<std::string> processingReservationLines() const;

protected:
    explicit QLMGameFlowController(QLMGameServices services) : BaseGameFlowController(std::move(services)) {}

private:
    void apply(const QLMRemoteAction& action);
    void followLinkToPassage(const std::string& passageKey, std::int64_t index);
    void followAutoSwitchLinkToPassage(const std::string& passageKey, std::int64_t index);
    void checkStartScreen(const std::vector<QLMButtonSheetScreen>& screens) const;
    void checkStory() const;
    void setButtonScreen(QLMButtonSheetScreen screen);
    void sendButtonScreenToWatch();

    void handleButtonPushButton(Phase phase);
    void handleButtonStartUploadPhase(std::int64_t index, Phase phase);
    void handleButtonStopUploadPhase(Phase phase);
    void handleButtonShowWelcome(Phase phase);
    void handleButtonShowPopup(Phase phase);
    void handleButtonLeaveToChat(Phase phase);
    void handleButtonShowButton(Phase phase);
    void handleRestartGame(Phase phase);
    void handleTappedLink(const std::string& passageKey, std::int64_t index, Phase phase);
    void handlePassageShow(Phase phase);
    void handleActivateReferenceDate(const std::string& passageKey, std::int64_t followedLinksCount,
                                     platform::Date date, Phase phase);
    void handleCancelTripEnteredCode(const std::string& code, Phase phase);
    void handleCancelTripNotificationSchedule(platform::Date date, const std::string& passageKey,
                                              const std::optional<PopupData>& popup, Phase phase);
    void handleRequestCurrentState(Phase phase);
    void handleProcessCommand(const TWNOutputElement& element, Phase phase);
    void handlePopupShow(const std::string& passageKey, Phase phase);
    void handlePopupDismiss(const std::string& passageKey, std::int64_t buttonIndex, Phase phase);
    void handlePopupFirstButton(const std::string& passageKey, Phase phase);
    void handlePopupSecondButton(const std::string& passageKey, Phase phase);
    void scheduleCancelTripNotification(const std::optional<TWNValue>& value);

    std::string pendingLinkQuery_;
};
