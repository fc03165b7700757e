#pragma once
// A bench for the menu, archive and code-entry sheets: isolated settings,
// the main loop on virtual time, sounds recorded by a silent engine, the
// sheet's view in a phone-sized window that takes simulated touches, and
// a delegate that records the commands it gets.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioFileLookup.hpp"
#include "audio/SoundEffect.hpp"
#include "audio/SoundManager.hpp"
#include "game/GameFlowTestSupport.hpp"
#include "platform/media/RecordingAudio.hpp"
#include "platform/ui/Accessibility.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Window.hpp"
#include "support/IsolatedSettings.hpp"
#include "support/TemporaryDirectory.hpp"
#include "support/VirtualTime.hpp"
#include "ui/sheets/QLMSheet.hpp"
#include "ui/sheets/QLMSheetDelegate.hpp"
#include "utilities/GeneralPersistence.hpp"

/// Records every command as its printed form.
class RecordingSheetDelegate : public QLMSheetDelegate {
public:
    std::vector<std::string> commands;
    std::function<void(const QLMSheet::Command&)> onCommand;

    void sheetButtonPressed(QLMSheet::Identifier, int) override {}
    void handleCommand(const QLMSheet::Command& command) override {
        commands.push_back(command.printedForm());
        if (onCommand) onCommand(command);
    }
    bool scheduleNewMessagesNotification() override { return false; }
    int numberOfAnswers() override { return 0; }
};

class SheetBench : public ::testing::Test {
protected:
    SheetBench() {
        GeneralPersistence::shared().resetInMemoryState();
        for (auto effect : allCases<SoundEffect>())
            std::ofstream(sounds.path() / (std::string(soundEffectFileName(effect)) + ".wav")) << "";
        setAudioFileDirectory(sounds.path());
        platform::media::setAudioEngine(engine);
        SoundManager::shared().preventEffects = false;
        platform::Accessibility::setVoiceOverRunning(false);
        auto images = std::make_shared<platform::ImageTable>();
        for (const char* name : {"codeFieldRed", "codeFieldGreen", "codeDisc1a", "codeDisc1b", "codeDisc1c",
                                 "codeDisc2a", "codeDisc3a", "codeDisc4a", "codeDisc4b", "codeDisc4c", "codeDisc4d",
                                 "codeDecoLeft", "codeDecoRight", "messageBg", "textSeparator", "chatNewMessageIcon",
                                 "interfaceButton", "answerButton", "frame", "photoStation", "buttonDecoLeft",
                                 "buttonDecoRight", "buttonArrow", "codeCircleArrowLeftGreen",
                                 "codeCircleArrowRightGreen", "codeCircleArrowLeftRed", "codeCircleArrowRightRed",
                                 "sliderSliderWhite", "sliderSliderGreen", "sliderButton"})
            images->add(name, {40, 40});
        platform::setImageLookup(images);
    }
    ~SheetBench() override {
        SoundManager::shared().stopWheelEffect();
        SoundManager::shared().wheelEffectTargetVolumeFactor = 0;
        SoundManager::shared().preventEffects = true;
        platform::media::setAudioEngine(nullptr);
        setAudioFileDirectory(std::nullopt);
        platform::Accessibility::setVoiceOverRunning(false);
        platform::setImageLookup(nullptr);
        platform::LocalNotificationCenter::setShared(nullptr);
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
        GeneralPersistence::shared().setCurrentLocaleIdentifier(LocaleIdentifier::EnUS);
        GeneralPersistenceArchive::shared().resetInMemoryState();
        std::ifstream file(std::string(QLM_TEST_DATA_DIR) + "/game/fixtures/gameflow-story.html");
        std::stringstream text;
        text << file.rdbuf();
        auto flow = QLMGameFlowController::create();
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

    /// The effects started so far, by file name without extension.
    std::vector<std::string> effects() const {
        std::vector<std::string> names;
        for (const auto& player : engine->players()) names.push_back(player->url().stem().string());
        return names;
    }
    std::size_t count(SoundEffect effect) const {
        const auto all = effects();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), soundEffectFileName(effect)));
    }

    VirtualTime time;
    IsolatedSettings settings;
    TemporaryDirectory sounds;
    std::shared_ptr<platform::media::RecordingAudioEngine> engine =
        std::make_shared<platform::media::RecordingAudioEngine>();
    platform::Window window;
    std::shared_ptr<RecordingSheetDelegate> delegate = std::make_shared<RecordingSheetDelegate>();
    std::shared_ptr<platform::RecordingLocalNotifications> notifications = [] {
        auto recording = std::make_shared<platform::RecordingLocalNotifications>();
        platform::LocalNotificationCenter::setShared(recording);
        return recording;
    }();
    std::shared_ptr<RecordingScreens> screens = std::make_shared<RecordingScreens>();
};
