#pragma once
// The start screen: the big red button, then the "upload" (thirteen wheels,
// a bar filling through five hexagons, a status line), then a welcome and
// the first popup, then the chat. Every step arrives as a remote action
// that the main screen hands to the sheet, so the phone and the watch run
// the same sequence whoever started a step; the sheet itself only sends the
// push, the upload phases its progress manager reaches, and two timed
// follow-ups. Which step fits which stored screen is the game flow's
// decision.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/QLMButtonSheetScreen.hpp"
#include "game/QLMRemotePlayer.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/ImageView.hpp"
#include "platform/ui/Label.hpp"
#include "platform/ui/LayoutConstraint.hpp"
#include "platform/ui/Slider.hpp"
#include "ui/sheets/ProgressManager.hpp"
#include "ui/sheets/QLMSheet.hpp"
#include "ui/sheets/QLMSheetServices.hpp"

class QLMButtonSheetController : public QLMSheet {
public:
    using Screen = QLMButtonSheetScreen;
    /// The screen of a stored value; buttonScreen for anything outside 0 to 6.
    static Screen fromStoredValue(std::int64_t value);

    /// The sheet works with `services` and starts on the screen they store.
    explicit QLMButtonSheetController(QLMButtonSheetServices services);

    /// The controls, for tests and tools to find and look at; the sheet
    /// keeps them. Empty until the view has loaded.
    struct Controls {
        std::shared_ptr<platform::Button> bigRedButton;
        std::shared_ptr<platform::View> successView, uploadView;
        std::shared_ptr<platform::ProgressView> progressBar;
        std::shared_ptr<platform::Label> statusLabel, congratulationLabel, congratulationHeadlineLabel, buttonLabel;
        std::shared_ptr<platform::Button> debugButton;
        /// The thirteen upload wheels and the five hexagons.
        std::vector<std::shared_ptr<platform::ImageView>> wheels, hexagons;
        /// Holds the button at the bottom on the button screen.
        std::shared_ptr<platform::LayoutConstraint> bottomConstraint;
    };
    Controls controls() const {
        return {bigRedButton, successView, uploadView, progressBar, statusLabel, congratulationLabel,
                congratulationHeadlineLabel, buttonLabel, debugButton, wheels, hexagons, bottomConstraint};
    }
    /// The step the sheet shows.
    Screen screen() const { return currentScreen; }
    /// The big red button is held down.
    bool isButtonDown() const { return isDown; }
    /// The upload's wheels, bar and hexagons; made with the view.
    ProgressManager& uploadProgress() const { return *progressManager; }

    QLMSheetIdentifier identifier() const override { return QLMSheetIdentifier::Button; }
    void show(bool animated) override;
    void hide(bool animated) override;
    void setupSheet() override;
    Handling handleRemoteAction(const QLMRemoteAction& action, QLMRemoteAction::Sender sender) override;
    /// A step the sheet did not see (it is behind the stored screen, or the
    /// stored screen wants the chat request and none is up) is sent again
    /// for the stored screen, so the sequence goes on from there.
    void catchUp() override;

    virtual void showWelcomeText(const std::string& text);
    virtual void updateButtonLabel();
    virtual void updateTexts();
    virtual void resendScreenAction();
    virtual void applyMood(Screen screen);
    virtual void applyBottomConstraint(Screen screen);
    virtual void updateViews(Screen screen, bool changed);
    virtual void updateProgress(Screen screen, bool changed, std::int64_t phaseIndex);
    virtual void switchToScreen(Screen screen, std::int64_t phaseIndex, const std::optional<std::string>& statusText);
    virtual void updateDebugButton();
    virtual void setButtonPressed(bool down);
    virtual void reportUploadPhase(std::int64_t index);
    virtual void reportUploadStopped();
    virtual void buttonDown();
    virtual void buttonUp();
    virtual void buttonPushed();
    void sendShowWelcome();
    void sendShowPopup();

protected:
    void loadView() override;

private:
    void send(const QLMRemoteAction& action, QLMRemotePlayer::Completion completion = {});
    std::shared_ptr<QLMButtonSheetController> self();
    void speakAsApp(const std::string& text, bool interrupt);

    const QLMButtonSheetServices services_;

    std::shared_ptr<platform::Button> bigRedButton;
    Screen currentScreen = Screen::buttonScreen;
    bool isDown = false;
    std::shared_ptr<platform::View> successView;
    std::shared_ptr<platform::View> uploadView;
    std::shared_ptr<platform::ProgressView> progressBar;
    std::shared_ptr<platform::Label> statusLabel;
    std::shared_ptr<platform::Label> congratulationLabel;
    std::shared_ptr<platform::Label> congratulationHeadlineLabel;
    std::shared_ptr<platform::ImageView> button;
    std::shared_ptr<platform::ImageView> button0, button1, button2, button3;
    std::shared_ptr<platform::ImageView> buttonCord;
    std::shared_ptr<platform::Label> buttonLabel;
    std::shared_ptr<platform::ImageView> shine;
    std::shared_ptr<platform::Button> debugButton;
    std::shared_ptr<platform::ImageView> wheel1, wheel2, wheel3, wheel4, wheel5, wheel6, wheel7, wheel8, wheel9,
        wheel10, wheel11, wheel11b, wheel12;
    std::shared_ptr<platform::ImageView> hexagon1, hexagon2, hexagon3, hexagon4, hexagon5;
    std::shared_ptr<platform::LayoutConstraint> bottomConstraint;
    std::vector<std::shared_ptr<platform::ImageView>> wheels;
    std::vector<std::shared_ptr<platform::ImageView>> hexagons;
    std::unique_ptr<ProgressManager> progressManager;
};
