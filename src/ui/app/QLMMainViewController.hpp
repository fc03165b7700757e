#pragma once
// The one screen the player spends the game on. It composes the parts that
// do the work: the stage (QLMMainScreenStage) that holds the views and
// sheets and moves them, the popup presenter (QLMMainScreenPopups), the
// answer to remote actions (QLMMainScreenRemoteActions) and the
// development tools (QLMMainScreenDevTools). The screen itself decides
// which interface state is shown (switchToUIState), carries out the
// sheets' commands, watches the end game and restores the player's place
// when it appears or the program becomes active.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "audio/SoundEffect.hpp"
#include "game/NotificationManager.hpp"
#include "game/PopupData.hpp"
#include "platform/Origin.hpp"
#include "platform/TimerSet.hpp"
#include "ui/app/BaseViewController.hpp"
#include "ui/app/QLMDesktopServices.hpp"
#include "ui/app/QLMMainScreenDevTools.hpp"
#include "ui/app/QLMMainScreenPopups.hpp"
#include "ui/app/QLMMainScreenServices.hpp"
#include "ui/app/QLMMainScreenStage.hpp"
#include "ui/sheets/QLMSheet.hpp"
#include "ui/sheets/QLMSheetDelegate.hpp"
#include "utilities/QLMUIState.hpp"

class QLMMainScreenRemoteActions;
class QLMRemotePlayer;

class QLMMainViewController : public BaseViewController,
                              public QLMSheetDelegate,
                              public NotificationManagerDelegate {
public:
    using Identifier = QLMSheet::Identifier;
    using SheetFactory = QLMMainScreenStage::SheetFactory;

    /// Create it through create(), on the program's services the screen
    /// and its parts use; `sheets` makes the sheets the layout embeds (a
    /// missing one is simply not there), `services` opens links and mail.
    static std::shared_ptr<QLMMainViewController> create(std::shared_ptr<QLMGameFlowController> gameFlow,
                                                         QLMMainScreenServices programServices,
                                                         std::map<Identifier, SheetFactory> sheets,
                                                         std::shared_ptr<QLMDesktopServices> services);
    ~QLMMainViewController() override;

    // --- Parts -----------------------------------------------------------------------------
    const QLMMainScreenStage& stage() const { return stage_; }
    QLMMainScreenStage& stage() { return stage_; }
    QLMMainScreenPopups& popups() { return popups_; }
    QLMMainScreenDevTools& devTools() { return devTools_; }
    QLMDesktopServices& services() const { return *services_; }

    // --- The program's services, as handed in ------------------------------------------------
    GeneralPersistence& persistence() const { return *programServices_.persistence; }
    GeneralPersistenceArchive& archive() const { return *programServices_.archive; }
    LocalizationManager& localization() const { return *programServices_.localization; }
    NotificationManager& notifications() const { return *programServices_.notifications; }
    SoundManager& sound() const { return *programServices_.sound; }
    SpeechManager& speech() const { return *programServices_.speech; }
    void play(SoundEffect effect, bool allowRepeat = false) const;
    /// Stops speaking at once, dropping what waits.
    void stopSpeech() const;

    QLMUIState uiState() const { return uiState_; }
    const std::optional<PopupData>& displayedPopup() const { return popups_.displayed(); }
    QLMGameFlowController& gameFlow() const { return *gameFlowController(); }
    std::shared_ptr<QLMRemotePlayer> remotePlayer() const;

    // --- Sheets --------------------------------------------------------------------------
    std::shared_ptr<QLMSheet> sheetController(Identifier identifier) const { return stage_.sheet(identifier); }
    std::shared_ptr<QLMSheet> sheetController(const std::string& name) const { return stage_.sheet(name); }
    /// The container view a sheet is embedded in.
    std::shared_ptr<platform::View> container(Identifier identifier) const { return stage_.container(identifier); }
    /// Whether the program is in the background (the remote player then has
    /// no screen).
    std::function<bool()> isInBackground = [] { return false; };

    // --- Interface states ----------------------------------------------------------------
    void switchToUIState(QLMUIState state, bool animated, bool hidePopupFade, std::function<void()> completion = {});
    void startEndGameTimer();
    void stopEndGameTimer();
    bool endGameTimerRunning() const { return !endGameTimer_.expired(); }
    void handleSwipeLeft();
    void handleSwipeRight();
    void handleSwipeDown();
    void handleSwipeUp();
    void toggleMenu();
    void updateAccessibilityFocus();
    /// The screens' keys: 1, 2 and 3 answer in the chat, Escape presses the
    /// menu button where it closes the menu or leads back, the arrows turn
    /// the code wheel and move between its positions.
    bool keyCommand(const platform::KeyPress& press) override;

    // --- What remote actions and popups lead to ------------------------------------------
    /// Shortcut for popups().dismiss.
    void dismissPopup(const std::string& passageKey, std::int64_t buttonIndex) {
        popups_.dismiss(passageKey, buttonIndex);
    }
    void openChatForNewMessages();
    void handleEnteredCode(const std::string& code);
    void restartGame();
    void switchToChatLater();

    // QLMSheetDelegate.
    void sheetButtonPressed(Identifier identifier, int index) override;
    void handleCommand(const QLMSheet::Command& command) override;
    bool scheduleNewMessagesNotification() override;
    int numberOfAnswers() override;

    // --- Time and activation ------------------------------------------------------------------
    void notificationTimerDidFire(const std::string& passageName) override;
    void controllerDidBecomeActive() override;
    void controllerWillResignActive() override;

    // --- Links and mail ------------------------------------------------------------------------
    /// Opens the mail program with the draft; a failure shows the popup.
    void composeMail(const QLMMailDraft& draft);
    void showMailDeliveryFailure();

    // --- Appearance and story hooks --------------------------------------------------------------------
    std::string screenTitle() const override;
    void setupScreen() override;
    void screenWillAppear() override;
    void handleFirstScreen() override;
    void hideContent(bool animated) override;
    void showContent(const std::string& name) override;
    void storyDidUpdate() override;
    void didTapButton(int index) override;
    void didPerformDebugAction(int code) override;
    void reloadChat(bool animated);

protected:
    QLMMainViewController(std::shared_ptr<QLMGameFlowController> gameFlow, QLMMainScreenServices programServices,
                          std::map<Identifier, SheetFactory> sheets, std::shared_ptr<QLMDesktopServices> services);
    void loadView() override;
    void viewDidLoad() override;

private:
    std::shared_ptr<QLMMainViewController> self();
    std::weak_ptr<QLMMainViewController> weakSelf();
    /// Runs `step` with the screen `seconds` from now, unless the screen
    /// has gone by then. Every delayed step and timer of the screen goes
    /// through its set and holds the screen weakly.
    void later(double seconds, std::function<void(QLMMainViewController&)> step, platform::Origin origin = {});
    void setRemotePlayerDelegate(bool active);
    /// The arrows as swipes while swipe mode is on.
    bool swipeByKey(const platform::KeyPress& press);
    /// Answers with that index 0.3 s later when the passage offers it.
    void swipeAnswer(int index);
    void checkEndGame();
    void newMessagesArrived();
    void checkPopupToSchedule(const platform::Notification& notification);
    void followFirstAnswer();
    void checkAutoSwitchIfs();
    void reloadChatIfLinksChanged();
    void playCurrentMood();
    void reenter();
    void closeAndReenter();
    void jumpToPassageByName(const std::string& name);
    /// The passage jump of a link the program was opened with: used once
    /// the chat has started, and kept until then.
    void openLinkedPassage();
    void announce(const std::string& key, double value);
    void revertEnding();
    void toggleSwipeMode();
    void toggleSpeedMode();
    void chapterSelect();
    void openURL(const std::string& text);
    void sendTweet();
    void sendMail(const std::string& address);

    std::shared_ptr<QLMDesktopServices> services_;
    const QLMMainScreenServices programServices_;
    QLMUIState uiState_;
    bool interactionBlocked_ = false;
    bool scheduleNewMessages_ = false;
    int endgamePopupShown_ = 4;
    std::weak_ptr<platform::Timer> endGameTimer_;
    /// For the support code of a mail.
    std::mt19937 random_{std::random_device{}()};
    /// The kept link's line has been said.
    bool linkKeptSaid_ = false;
    QLMMainScreenStage stage_;
    QLMMainScreenPopups popups_{*this};
    QLMMainScreenDevTools devTools_{*this};
    std::shared_ptr<QLMMainScreenRemoteActions> remoteActions_;
    // Ends with the screen, taking whatever still waits with it. The
    // screen's timers keep running while the window is minimised.
    platform::TimerSet timers_;
};
