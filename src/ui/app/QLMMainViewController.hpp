#pragma once
// The one screen the player spends the game on. It embeds every sheet in a
// container of its own, shows exactly one interface state at a time
// (switchToUIState), takes part in every remote action while it is the
// remote player's screen, shows and dismisses popups, carries out the
// sheets' commands, watches the end game and restores the player's place
// when it appears or the program becomes active.
//
// Each sheet's container has a presentation constraint: at priority 888 it
// holds the sheet below the screen, at priority 1 it yields to the shown
// position.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "game/NotificationManager.hpp"
#include "game/PopupData.hpp"
#include "game/QLMRemotePlayerDelegate.hpp"
#include "platform/Origin.hpp"
#include "platform/TimerSet.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/ImageView.hpp"
#include "platform/ui/LayoutConstraint.hpp"
#include "ui/app/BaseViewController.hpp"
#include "ui/app/QLMDesktopServices.hpp"
#include "ui/sheets/QLMSheet.hpp"
#include "ui/sheets/QLMSheetDelegate.hpp"
#include "utilities/QLMUIState.hpp"

class QLMMainViewController : public BaseViewController,
                              public QLMSheetDelegate,
                              public QLMRemotePlayerDelegate,
                              public NotificationManagerDelegate {
public:
    using Identifier = QLMSheet::Identifier;
    using SheetFactory = std::function<std::shared_ptr<QLMSheet>()>;
    using Sender = QLMRemoteAction::Sender;

    /// Create it through create(); `sheets` makes the sheets the layout
    /// embeds (a missing one is simply not there), `services` opens links
    /// and mail.
    static std::shared_ptr<QLMMainViewController> create(std::shared_ptr<QLMGameFlowController> gameFlow,
                                                         std::map<Identifier, SheetFactory> sheets,
                                                         std::shared_ptr<QLMDesktopServices> services);
    ~QLMMainViewController() override;

    static constexpr double screenBlendAnimationDuration = 0.2;
    static constexpr double screenChangeAnimationDuration = 0.3;
    static constexpr float shownPriority = 1.0f;
    static constexpr float hiddenPriority = 888.0f;

    // --- Layout outlets -------------------------------------------------------------
    std::shared_ptr<platform::Button> menuButton;
    std::shared_ptr<platform::ImageView> titleLine;
    std::shared_ptr<platform::View> fadeView;
    std::shared_ptr<platform::View> popupFadeView;
    std::shared_ptr<platform::Button> debugBackButton;
    std::shared_ptr<platform::Button> debugSubmitBugButton;
    std::shared_ptr<platform::Label> debugCharacterTraits;
    std::shared_ptr<platform::Label> speedModeLabel;
    std::shared_ptr<platform::LayoutConstraint> swipeContstraint, menuShowConstraint, cancelTripConstraint,
        buttonViewControllerHeightConstraint, frameBottomConstraint, chatConstraint, creditsConstraint, endConstraint,
        archiveConstraint;
    std::shared_ptr<platform::ImageView> scrollShadowTop;
    std::shared_ptr<platform::ImageView> scrollShadowBottom;

    // --- State ------------------------------------------------------------------------
    QLMUIState uiState;
    bool interactionBlocked = false;
    bool scheduledPopupRestartedFlag = true;
    bool scheduleNewMessages = false;
    std::map<std::string, std::shared_ptr<QLMSheet>> sheetControllers;
    std::string delayedPopup;
    int debugSwitchToPassageIndex = 0;
    std::weak_ptr<platform::Timer> endGameTimer;
    std::weak_ptr<platform::Timer> autoPlayTimer;
    int endgamePopupShown = 4;

    const std::optional<PopupData>& displayedPopup() const { return displayedPopup_; }
    void setDisplayedPopup(std::optional<PopupData> popup);

    QLMGameFlowController& gameFlow() const { return *gameFlowController(); }
    std::shared_ptr<QLMRemotePlayer> remotePlayer() const;

    // --- Sheets --------------------------------------------------------------------------
    std::shared_ptr<QLMSheet> sheetController(Identifier identifier) const;
    std::shared_ptr<QLMSheet> sheetController(const std::string& name) const;
    /// The container view a sheet is embedded in.
    std::shared_ptr<platform::View> container(Identifier identifier) const;
    void connectSheets();
    void disconnectSheets();
    void setSheet(Identifier identifier, bool visible, bool animated, std::function<void()> completion = {});
    void fadeSheet(const std::shared_ptr<QLMSheet>& sheet, bool visible, std::function<void()> completion,
                   double duration);
    void animateSheetConstraints(const std::vector<std::shared_ptr<platform::LayoutConstraint>>& constraints,
                                 bool active, std::function<void()> completion, double duration);
    void setRemotePlayerDelegate(bool active);
    /// Every shown sheet catches up with the game flow (QLMSheet::catchUp):
    /// run whenever the screen hooks to the remote player again.
    void catchUpSheets();
    /// Whether the program is in the background (the remote player then has
    /// no screen).
    std::function<bool()> isInBackground = [] { return false; };

    // --- Interface states ----------------------------------------------------------------
    void switchToUIState(QLMUIState state, bool animated, bool hidePopupFade, std::function<void()> completion = {});
    void startEndGameTimer();
    void setFadeViewVisible(bool visible, bool animated, double delay);
    void setPopupFadeViewVisible(bool visible, bool animated, double delay);
    void setScrollShadowsVisible(bool visible, bool animated);
    void handleSwipeLeft();
    void handleSwipeRight();
    void handleSwipeDown();
    void handleSwipeUp();

    // --- Remote actions and popups ---------------------------------------------------------
    QLMRemoteAction performRemoteAction(const QLMRemoteAction& action, Sender sender,
                                        QLMRemoteAction::Phase phase) override;
    void showPopup(const std::string& passageKey);
    void presentPopup(const std::shared_ptr<QLMSheet>& sheet, const PopupData& data);
    void dismissPopup(const std::string& passageKey, std::int64_t buttonIndex);
    void popupFirstButtonPressed(const std::string& passageKey);
    void popupSecondButtonPressed(const std::string& passageKey);
    void openChatForNewMessages();
    void handleEnteredCode(const std::string& code);
    void toggleMenu();
    void updateAccessibilityFocus();
    /// The screens' keys: 1, 2 and 3 answer in the chat, Escape presses the
    /// menu button where it closes the menu or leads back, the arrows turn
    /// the code wheel and move between its positions.
    bool keyCommand(const platform::KeyPress& press) override;
    /// The arrows as swipes while swipe mode is on.
    bool swipeByKey(const platform::KeyPress& press);

    // QLMSheetDelegate.
    void sheetButtonPressed(Identifier identifier, int index) override;
    void handleCommand(const QLMSheet::Command& command) override;
    bool scheduleNewMessagesNotification() override;
    int numberOfAnswers() override;

    // --- Time and activation ------------------------------------------------------------------
    void checkEndGame();
    void notificationTimerDidFire(const std::string& passageName) override;
    void newMessagesArrived();
    void checkPopupToSchedule(const platform::Notification& notification);
    void followFirstAnswer();
    void controllerDidBecomeActive() override;
    void controllerWillResignActive() override;

    // --- Debug tools, links, mail ------------------------------------------------------------------
    void startAutoplay();
    void autoplaytap();
    void generateTranscript();
    void openURL(const std::string& text);
    void sendTweet();
    void sendMail(const std::string& address);
    void presentBugReportMail(const std::string& flag);
    void showMailDeliveryFailure();
    void restartGame();
    std::mt19937 random{std::random_device{}()};
    /// The developers' address of every bug report.
    static constexpr const char* bugReportAddress = "bugs@quillmere.invalid";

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
    void checkAutoSwitchIfs();
    void reloadChat(bool animated);
    void reloadChatIfLinksChanged();
    void updateDebugControls();
    void playCurrentMood();
    void switchToChatLater();
    void performDebugBack();

protected:
    QLMMainViewController(std::shared_ptr<QLMGameFlowController> gameFlow, std::map<Identifier, SheetFactory> sheets,
                          std::shared_ptr<QLMDesktopServices> services);
    void loadView() override;
    void viewDidLoad() override;

private:
    std::shared_ptr<QLMMainViewController> self();
    std::weak_ptr<QLMMainViewController> weakSelf();
    /// Runs `step` with the screen `seconds` from now, unless the screen
    /// has gone by then. Every delayed step and timer of the screen goes
    /// through its set and holds the screen weakly.
    void later(double seconds, std::function<void(QLMMainViewController&)> step, platform::Origin origin = {});
    /// Answers with that index 0.3 s later when the passage offers it.
    void swipeAnswer(int index);
    void showPopupFromIOS(const std::string& passageKey);
    void composeMail(const QLMMailDraft& draft);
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
    void refreshDebugLabel();
    void layoutSheets();
    void fadeOut(const std::shared_ptr<platform::View>& view, bool popup, bool animated, double delay, bool visible);

    std::map<Identifier, SheetFactory> sheetFactories_;
    std::map<Identifier, std::shared_ptr<platform::View>> containers_;
    std::shared_ptr<QLMDesktopServices> services_;
    std::optional<PopupData> displayedPopup_;
    /// The kept link's line has been said.
    bool linkKeptSaid_ = false;
    // Ends with the screen, taking whatever still waits with it. The
    // screen's timers keep running while the window is minimised.
    platform::TimerSet timers_;
};
