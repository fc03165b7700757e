#pragma once
// The interface layer's test ground: virtual time, settings of its own, the
// program's shared services made afresh (on recorded local notifications),
// an image lookup that knows every name but the ones a test takes away, and
// the sound manager on the recording backend, so a test can see which
// effects played; the lookup, the engine and whether the screen reader runs
// are handed to the services.

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/SoundEffect.hpp"
#include "audio/SoundManager.hpp"
#include "platform/media/AudioPlayer.hpp"
#include "platform/media/RecordingAudio.hpp"
#include "platform/ui/Image.hpp"
#include "support/HeadlessServices.hpp"
#include "support/IsolatedSettings.hpp"
#include "support/SoundFolder.hpp"
#include "support/VirtualTime.hpp"

/// Every name is an image of 20 × 20 points, except the missing ones.
class EveryImage final : public platform::ImageLookup {
public:
    std::optional<platform::Size> sizeOfImage(std::string_view name) const override {
        if (missing.count(std::string(name))) return std::nullopt;
        return platform::Size{20, 20};
    }
    std::set<std::string> missing;
};

class UiFixture : public ::testing::Test {
protected:
    enum class ScreenReader { Off, On };
    explicit UiFixture(ScreenReader screenReader = ScreenReader::Off) : screenReader_(screenReader) {
        programServices->sound->preventEffects = false;
    }

    /// How often the effect's sound started.
    int played(SoundEffect effect) const {
        const std::string file = std::string(soundEffectFileName(effect)) + ".wav";
        const auto players = engine->players();
        return static_cast<int>(std::count_if(players.begin(), players.end(),
                                              [&](const auto& p) { return p->url().filename() == file; }));
    }
    int playedAny() const { return static_cast<int>(engine->players().size()); }

    VirtualTime time;
    IsolatedSettings settings;
    std::shared_ptr<platform::RecordingLocalNotifications> notifications =
        std::make_shared<platform::RecordingLocalNotifications>();
    SoundFolder sounds{SoundFolder::Contents::Effects};
    std::shared_ptr<platform::media::RecordingAudioEngine> engine =
        std::make_shared<platform::media::RecordingAudioEngine>();
    std::shared_ptr<EveryImage> images = std::make_shared<EveryImage>();

private:
    ScreenReader screenReader_;

protected:
    std::unique_ptr<QLMServices> programServices = headlessServices(notifications, [this] {
        platform::PlatformServices given;
        given.audio = engine;
        given.images = images;
        if (screenReader_ == ScreenReader::On) given.screenReaderRunning = true;
        return given;
    }());
};
