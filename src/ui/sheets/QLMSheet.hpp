#pragma once
// The base class of every sheet (chat, menu, popup, swipe, start, credits,
// end, archive, code entry). A sheet is a view controller that the main
// screen embeds, shows and hides; it reports what the player does as
// commands and button presses to its delegate (the main screen), reads the
// game's state from its data source (the game-flow controller) and sends
// game actions through the game-flow controller's remote player.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "audio/SoundEffect.hpp"
#include "game/QLMRemoteAction.hpp"
#include "platform/NotificationCenter.hpp"
#include "platform/Origin.hpp"
#include "platform/TimerSet.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/LayoutConstraint.hpp"
#include "platform/ui/ViewController.hpp"
#include "utilities/QLMSheetIdentifier.hpp"
#include "utilities/QLMUIState.hpp"

class QLMGameFlowController;
class QLMRemotePlayer;
class QLMSheetDelegate;
class SoundManager;
class UserActionDataSource;

class QLMSheet : public platform::ViewController {
public:
    /// A sheet's name: the raw value is the case name, also the key of the
    /// main screen's sheet table and the name of the embedding.
    using Identifier = QLMSheetIdentifier;
    /// The identifier with that exact raw value, or nothing.
    static std::optional<Identifier> identifierFromRaw(std::string_view text);
    /// Every identifier but None, in case order.
    static constexpr std::array<Identifier, 10> allSheets{
        Identifier::Chat,   Identifier::Menu,    Identifier::CancelTrip, Identifier::Popup,   Identifier::Swipe,
        Identifier::Button, Identifier::Credits, Identifier::End,        Identifier::Archive, Identifier::Clock,
    };

    class Command;

    /// `sound` plays the show and hide sounds; a sheet made without one
    /// (one that has none) stays silent.
    explicit QLMSheet(std::shared_ptr<SoundManager> sound = nullptr);
    ~QLMSheet() override;

    // --- Stored state ------------------------------------------------------
    virtual bool controllerWillLeave() const { return controllerWillLeave_; }
    virtual void setControllerWillLeave(bool value) { controllerWillLeave_ = value; }
    virtual bool popupVisible() const { return popupVisible_; }
    virtual void setPopupVisible(bool value) { popupVisible_ = value; }
    virtual std::shared_ptr<platform::Button> currentButton() const { return currentButton_; }
    virtual void setCurrentButton(std::shared_ptr<platform::Button> button) { currentButton_ = std::move(button); }
    virtual bool buttonSelected() const { return buttonSelected_; }
    virtual void setButtonSelected(bool value) { buttonSelected_ = value; }
    virtual bool isShowing() const { return isShowing_; }
    virtual void setIsShowing(bool value) { isShowing_ = value; }
    virtual bool isShowingDelayed() const { return isShowingDelayed_; }
    virtual void setIsShowingDelayed(bool value) { isShowingDelayed_ = value; }
    /// The constraints that move the sheet in and out.
    virtual const std::vector<std::shared_ptr<platform::LayoutConstraint>>& constraints() const { return constraints_; }
    virtual void setConstraints(std::vector<std::shared_ptr<platform::LayoutConstraint>> constraints) {
        constraints_ = std::move(constraints);
    }

    virtual bool isPopup() const { return false; }
    virtual Identifier identifier() const { return Identifier::None; }

    virtual std::shared_ptr<QLMSheetDelegate> delegate() const { return delegate_.lock(); }
    virtual void setDelegate(std::weak_ptr<QLMSheetDelegate> delegate) { delegate_ = std::move(delegate); }
    virtual std::shared_ptr<UserActionDataSource> dataSource() const { return dataSource_.lock(); }
    virtual void setDataSource(std::weak_ptr<UserActionDataSource> dataSource) { dataSource_ = std::move(dataSource); }
    /// The game-flow controller's remote player, when the data source is that controller.
    virtual std::shared_ptr<QLMRemotePlayer> remotePlayer() const;

    virtual bool didLoad() const { return didLoad_; }
    virtual void setDidLoad(bool value) { didLoad_ = value; }

    virtual std::optional<SoundEffect> showSoundEffect() const { return std::nullopt; }
    virtual std::optional<SoundEffect> hideSoundEffect() const { return std::nullopt; }

    /// Plays the show sound when the sheet was not showing and `animated`;
    /// then the sheet is showing.
    virtual void show(bool animated);
    /// Ends the sheet's steps that wait Until::Hidden, clears
    /// controllerWillLeave, plays the hide sound when the sheet was showing
    /// and `animated`; isShowingDelayed follows 0.2 s later unless the sheet
    /// is showing again by then.
    virtual void hide(bool animated);
    /// Runs once when the view has loaded; sheets wire their views here.
    virtual void setupSheet() {}

    virtual const std::string& asVoiceOverText() const { return asVoiceOverText_; }
    virtual void setAsVoiceOverText(std::string text) { asVoiceOverText_ = std::move(text); }

    /// Gives the constraints priority 1 (active) or 888 (inactive) and lays
    /// the view out, animated over `duration` seconds when it is above 0;
    /// `completion` runs when that is done (finished or not), at once
    /// without animation.
    virtual void animateConstraints(const std::vector<std::shared_ptr<platform::LayoutConstraint>>& constraints,
                                    bool active, double duration, std::function<void()> completion = {});

    virtual bool firstLaunch() const { return firstLaunch_; }
    virtual void setFirstLaunch(bool value) { firstLaunch_ = value; }
    /// The first call shows at once; every later one on the next turn of the main loop.
    virtual void showDeferred(bool animated);
    /// As showDeferred, through activate; both share the first-launch flag.
    virtual void activateDeferred(bool animated);
    virtual void activate(bool animated) { show(animated); }
    virtual void deactivate(bool animated) { hide(animated); }
    virtual void sheetWillResignActive(const platform::Notification&) {}
    virtual void sheetDidBecomeActive(const platform::Notification&) {}
    /// Puts scrolled content back at its start (the end sheet's text).
    virtual void resetScrollPosition() {}
    /// Brings the shown sheet to the state the game flow holds, whatever
    /// steps went by while the main screen was not the remote player's
    /// screen (the program in the background, or coming back from a link).
    /// The main screen calls it whenever it hooks to the remote player
    /// again; a sheet that reads everything it shows when it is shown has
    /// nothing to do.
    virtual void catchUp() {}
    virtual std::shared_ptr<QLMGameFlowController> gameFlowController() const;
    virtual void addApplicationObservers();
    virtual void removeApplicationObservers();
    /// Whether a sheet took part in a game action.
    enum class Handling { Handled, NotHandled };
    /// Applies a game action to the sheet: NotHandled when the sheet has no
    /// part in it (here, for every action); a part it refuses throws its
    /// QLMRemoteAction::ErrorCode.
    virtual Handling handleRemoteAction(const QLMRemoteAction& action, QLMRemoteAction::Sender sender);

    /// How long a delayed step of the sheet may wait. Hidden: only until
    /// the sheet is hidden, for a step that matters only to a sheet in view
    /// and whose work hiding does or undoes itself. Gone: until the sheet
    /// goes, for a step the game or the player still waits on when the
    /// sheet is out of view (the chat is hidden as part of showing it, the
    /// main screen hides sheets that stay on screen under the menu).
    enum class Until { Hidden, Gone };

protected:
    void viewDidLoad() override;

    /// Runs `step` on the main loop `seconds` from now, unless the sheet has
    /// gone by then or, waiting Until::Hidden, has been hidden. The sheet is
    /// held weakly until then and kept alive while the step runs, so the
    /// step may use `this`. Even 0 seconds runs on a later turn of the loop.
    void later(double seconds, Until until, std::function<void()> step, platform::Origin origin = {});
    /// Ends the steps that wait Until::Hidden. QLMSheet::hide does it first;
    /// a sheet whose hide does not call QLMSheet::hide calls it itself.
    void endShownSteps() { whileShown_.cancel(); }

private:
    void deferred(bool animated, void (QLMSheet::*operation)(bool));

    bool controllerWillLeave_ = false;
    bool popupVisible_ = false;
    std::shared_ptr<platform::Button> currentButton_;
    bool buttonSelected_ = false;
    bool isShowing_ = false;
    bool isShowingDelayed_ = false;
    std::vector<std::shared_ptr<platform::LayoutConstraint>> constraints_;
    std::weak_ptr<QLMSheetDelegate> delegate_;
    std::weak_ptr<UserActionDataSource> dataSource_;
    bool didLoad_ = false;
    std::string asVoiceOverText_;
    bool firstLaunch_ = true;
    std::shared_ptr<SoundManager> sound_;
    std::vector<platform::ObserverToken> observers_;
    // Destroyed with the sheet, which cancels whatever still waits.
    platform::TimerSet whileShown_;
    platform::TimerSet whileAlive_;
};

/// What a sheet asks the main screen to do. Five cases carry a payload;
/// the main screen dispatches by kind().
class QLMSheet::Command {
public:
    enum class Case {
        switchToUIState,
        submittedCode,
        tappedButtonWithIndex,
        sendMailTo,
        openURL,
        swipeLeft,
        swipeRight,
        swipeUp,
        swipeDown,
        back,
        reportBug,
        restart,
        autoplay,
        speakTextVolume,
        textSpeed,
        musicVolume,
        soundEffectsVolume,
        swipeMode,
        notificationSettings,
        switchLanguage,
        bigRedButtonTapped,
        debugJumpStory,
        blockInteraction,
        unblockInteraction,
        none,
        reloadUIState,
        sendTweet,
        fastMode,
        reset,
        activateEndScreen,
        transitionToEndScreen,
        revertEnding,
        speedMode,
        chapterSelect,
        switchToQLMMessage,
        switchToEpilogue,
        switchToPassagesDebug,
    };
    static constexpr int caseCount = 37;

    static Command switchToUIState(QLMUIState state) { return Command(Case::switchToUIState, state); }
    static Command submittedCode(std::string code) { return Command(Case::submittedCode, std::move(code)); }
    static Command tappedButtonWithIndex(int index) { return Command(Case::tappedButtonWithIndex, index); }
    static Command sendMailTo(std::string address) { return Command(Case::sendMailTo, std::move(address)); }
    static Command openURL(std::string url) { return Command(Case::openURL, std::move(url)); }
    /// A case without payload; nothing for the five with one.
    static std::optional<Command> plain(Case kind);

    Case kind() const { return kind_; }
    /// The payload of switchToUIState.
    std::optional<QLMUIState> uiState() const;
    /// The payload of submittedCode, sendMailTo and openURL ("" otherwise).
    std::string text() const;
    /// The payload of tappedButtonWithIndex (0 otherwise).
    int index() const;

    /// The case name.
    static std::string_view caseName(Case kind);
    /// The case name, followed for a payload case by the payload in
    /// parentheses, a text payload in quotation marks.
    std::string printedForm() const;
    /// The interface-text key of the command's title.
    std::string localizationKey() const;

private:
    using Payload = std::variant<std::monostate, QLMUIState, std::string, int>;
    Command(Case kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
    Case kind_;
    Payload payload_;
};
