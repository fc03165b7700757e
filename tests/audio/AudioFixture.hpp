#pragma once
// A sound manager on the recording backend, on virtual time, with a sounds
// folder that holds an (empty) file for every effect and mood name, and the
// settings in a folder of their own, handed to the manager.

#include <memory>

#include <gtest/gtest.h>

#include "audio/MoodAudioPlayer.hpp"
#include "audio/SoundEffect.hpp"
#include "audio/SoundManager.hpp"
#include "platform/media/RecordingAudio.hpp"
#include "support/IsolatedSettings.hpp"
#include "support/SoundFolder.hpp"
#include "support/VirtualTime.hpp"
#include "utilities/GeneralPersistence.hpp"

class AudioFixture : public ::testing::Test {
protected:
    AudioFixture() {
        platform::media::setSleepFunction(
            [this](double seconds) { time.clock().advance(platform::durationFromSeconds(seconds)); });
        manager->preventEffects = false;
    }
    ~AudioFixture() override {
        platform::media::setSleepFunction(nullptr);
    }

    void touch(const std::string& name) { sounds.touch(name); }
    std::filesystem::path file(std::string_view baseName) const { return sounds.file(baseName); }
    std::shared_ptr<platform::media::RecordingAudioPlayer> recording(
        const std::shared_ptr<platform::media::AudioPlayer>& player) const {
        return std::dynamic_pointer_cast<platform::media::RecordingAudioPlayer>(player);
    }
    /// The sounding player of the manager's mood player.
    std::shared_ptr<platform::media::RecordingAudioPlayer> moodSound() const {
        auto mood = manager->moodAudioPlayer();
        return mood ? recording(mood->currentPlayer()) : nullptr;
    }
    double seconds() { return std::chrono::duration<double>(time.clock().monotonicNow()).count(); }

    VirtualTime time;
    IsolatedSettings settings;
    SoundFolder sounds{SoundFolder::Contents::EffectsAndMoods};
    std::shared_ptr<platform::media::RecordingAudioEngine> engine =
        std::make_shared<platform::media::RecordingAudioEngine>();
    std::shared_ptr<GeneralPersistence> persistence = GeneralPersistence::create(platform::SettingsStore::standard());
    std::shared_ptr<SoundManager> manager = SoundManager::create(engine, persistence);
};
