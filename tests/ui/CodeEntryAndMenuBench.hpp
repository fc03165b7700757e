#pragma once
// A bench for the menu, archive and code-entry sheets, on the interface
// layer's test ground (virtual time, own settings, every image known,
// effects recorded): the sheet's view in a phone-sized window that takes
// simulated touches, a game flow on the small fixture story, and the main
// screen's delegate recording the commands it gets.

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "game/GameFlowTestSupport.hpp"
#include "game/LocalizationManager.hpp"
#include "platform/LocalNotifications.hpp"
#include "platform/ui/Accessibility.hpp"
#include "platform/ui/Window.hpp"
#include "ui/SheetTestSupport.hpp"
#include "ui/UiFixture.hpp"

/// The main screen's delegate, which can also act on a command.
class RecordingSheetDelegate : public SheetOwner {
public:
    std::function<void(const QLMSheet::Command&)> onCommand;
    void handleCommand(const QLMSheet::Command& command) override {
        SheetOwner::handleCommand(command);
        if (onCommand) onCommand(command);
    }
};

class SheetBench : public UiFixture {
protected:
    explicit SheetBench(ScreenReader screenReader = ScreenReader::Off) : UiFixture(screenReader) {
        programServices->persistence->setCurrentLocaleIdentifier(LocaleIdentifier::EnUS);
    }
    ~SheetBench() override {
        programServices->sound->stopWheelEffect();
        programServices->sound->wheelEffectTargetVolumeFactor = 0;
    }

    /// Puts the sheet's view into the window and lets it appear.
    template <class Sheet>
    std::shared_ptr<Sheet> mount(std::shared_ptr<Sheet> sheet) {
        window.rootView()->addSubview(sheet->view());
        sheet->beginAppearanceTransition(true, false);
        sheet->endAppearanceTransition(true, false);
        sheet->setDelegate(delegate);
        window.layoutIfNeeded();
        return sheet;
    }

    /// A game flow on the small fixture story, moved to the passage, with
    /// the screens recorded.
    std::shared_ptr<QLMGameFlowController> gameFlowAt(const std::string& passageKey) {
        programServices->persistence->setCurrentLocaleIdentifier(LocaleIdentifier::EnUS);
        std::ifstream file(std::string(QLM_TEST_DATA_DIR) + "/game/fixtures/gameflow-story.html");
        std::stringstream text;
        text << file.rdbuf();
        auto flow = QLMGameFlowController::create(programServices->game());
        flow->remotePlayer->setIosDelegate(screens);
        flow->remotePlayer->setWatchDelegate({});
        flow->setStory(TWNStory::fromSource(text.str(), "EN").start().switchToPassage(passageKey));
        return flow;
    }
    /// A press as the finger makes it: down, then up inside.
    static void press(platform::Control& control) {
        control.sendActions(platform::ControlEvent::TouchDown);
        control.sendActions(platform::ControlEvent::TouchUpInside);
    }

    /// Moves virtual time on, running what falls due.
    void run(double seconds) { time.loop().advance(seconds); }
    std::size_t count(SoundEffect effect) const { return static_cast<std::size_t>(played(effect)); }

    platform::Window window;
    std::shared_ptr<RecordingSheetDelegate> delegate = std::make_shared<RecordingSheetDelegate>();
    std::shared_ptr<RecordingScreens> screens = std::make_shared<RecordingScreens>();
};
