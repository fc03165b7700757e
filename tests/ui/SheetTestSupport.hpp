#pragma once
// What the start, popup and end sheet tests share: the game flow on the
// built-in story with isolated settings on the virtual clock, the program's
// shared services made afresh, sounds and
// speech on the recording backends (every effect and mood has a file), and
// a stand-in for the main screen that hands every action of the interface
// phase to the sheets and records it with its time.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "audio/SoundEffect.hpp"
#include "audio/SoundManager.hpp"
#include "audio/SpeechManager.hpp"
#include "game/QLMGameFlowController.hpp"
#include "platform/media/RecordingAudio.hpp"
#include "platform/media/RecordingSpeech.hpp"
#include "platform/ui/Image.hpp"
#include "story/state/TWNPrebuiltStory.hpp"
#include "support/HeadlessServices.hpp"
#include "support/IsolatedSettings.hpp"
#include "support/SoundFolder.hpp"
#include "support/VirtualTime.hpp"
#include "ui/sheets/QLMSheet.hpp"
#include "ui/sheets/QLMSheetDelegate.hpp"
#include "utilities/GeneralPersistence.hpp"

/// Knows every image name, so the sheets' layouts find their art.
class AnyImage : public platform::ImageLookup {
public:
    std::optional<platform::Size> sizeOfImage(std::string_view) const override { return platform::Size{40, 40}; }
};

/// The main screen's part in each action: every sheet sees it; a sheet that
/// has no part in it says so with NotHandled.
class SheetScreens : public QLMRemotePlayerDelegate {
public:
    std::vector<std::shared_ptr<QLMSheet>> sheets;
    std::function<void(const QLMRemoteAction&)> onAction;
    std::vector<std::pair<double, std::string>> seen;  // seconds, case name

    QLMRemoteAction performRemoteAction(const QLMRemoteAction& action, QLMRemoteAction::Sender sender,
                                        QLMRemoteAction::Phase phase) override {
        // As the game flow's stand-in it sees an action twice: note it once.
        if (phase == QLMRemoteAction::Phase::AfterInterface) return action;
        const auto name = action.description();
        seen.emplace_back(now(), name.substr(0, name.find('(')));
        if (onAction) onAction(action);
        for (const auto& sheet : sheets) sheet->handleRemoteAction(action, sender);
        return action;
    }
    static double now() {
        return std::chrono::duration<double>(platform::RunLoop::mainNow()).count();
    }
};

/// The main screen as a sheet sees it through its delegate.
class SheetOwner : public QLMSheetDelegate {
public:
    int answers = 0;
    std::vector<std::string> commands;  // printed forms
    void sheetButtonPressed(QLMSheet::Identifier, int) override {}
    void handleCommand(const QLMSheet::Command& command) override { commands.push_back(command.printedForm()); }
    bool scheduleNewMessagesNotification() override { return false; }
    int numberOfAnswers() override { return answers; }
};

class SheetTest : public ::testing::Test {
protected:
    SheetTest() {
        programServices->sound->preventEffects = false;
        programServices->sound->stopMood(false);
        programServices->speech->stopSpeaking();
        auto& persistence = *programServices->persistence;
        persistence.setCurrentLocaleIdentifier(LocaleIdentifier::EnUS);
        persistence.setSpeakTextVolume(0.5);
        controller->setStory(TWNPrebuiltStory::story().start());
        controller->remotePlayer->setIosDelegate(screens);
        controller->remotePlayer->setWatchDelegate({});
    }

    /// The speech engine of the whole test program: it keeps the
    /// synthesizer of every test's speech manager.
    static std::shared_ptr<platform::media::RecordingSpeechEngine> speechEngine() {
        static auto engine = std::make_shared<platform::media::RecordingSpeechEngine>();
        return engine;
    }
    /// Every text read aloud since the test began.
    std::vector<std::string> spoken() const {
        std::vector<std::string> texts;
        for (const auto& synthesizer : speechEngine()->synthesizers())
            for (const auto& utterance : synthesizer->utterances()) texts.push_back(utterance.text);
        return std::vector<std::string>(
            texts.begin() + static_cast<std::ptrdiff_t>(std::min(spokenBefore_, texts.size())), texts.end());
    }
    /// The base names of the sound files played, in order.
    std::vector<std::string> played() const {
        std::vector<std::string> names;
        for (const auto& player : audio->players()) names.push_back(player->url().stem().string());
        return names;
    }
    std::string moodPlaying() const {
        const auto& mood = programServices->sound->moodAudioPlayer();
        if (!mood || !mood->currentPlayer() || !mood->currentPlayer()->isPlaying()) return "";
        return mood->currentPlayer()->url().stem().string();
    }
    /// Plays an action from the phone to its end.
    std::optional<QLMRemoteAction::ErrorCode> play(const QLMRemoteAction& action) {
        std::optional<QLMRemoteAction::ErrorCode> error;
        controller->remotePlayer->apply(action, QLMRemoteAction::Sender::IOS,
                                        [&](std::optional<QLMRemoteAction::ErrorCode> e) { error = e; });
        time.loop().runUntilIdle();
        return error;
    }
    GeneralPersistence& persistence() { return *programServices->persistence; }

    VirtualTime time;
    IsolatedSettings settings;
    SoundFolder sounds{SoundFolder::Contents::EffectsAndMoods};
    std::shared_ptr<platform::media::RecordingAudioEngine> audio =
        std::make_shared<platform::media::RecordingAudioEngine>();
    std::unique_ptr<QLMServices> programServices =
        headlessServices(std::make_shared<platform::RecordingLocalNotifications>(), [this] {
            platform::PlatformServices given;
            given.audio = audio;
            given.speech = speechEngine();
            given.images = std::make_shared<AnyImage>();
            return given;
        }());
    std::shared_ptr<QLMGameFlowController> controller = QLMGameFlowController::create(programServices->game());
    std::shared_ptr<SheetScreens> screens = std::make_shared<SheetScreens>();

private:
    std::size_t spokenBefore_ = [] {
        std::size_t count = 0;
        for (const auto& synthesizer : speechEngine()->synthesizers()) count += synthesizer->utterances().size();
        return count;
    }();
};
