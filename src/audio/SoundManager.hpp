#pragma once
// The one player of the program's sounds: interface effects, the looping
// wheel sound of the code entry and the mood music.
//
// Used from the main thread. Effect players live in `effectsPlayers` from
// their start until they report that they finished. The wheel sound's
// volume follows `wheelEffectTargetVolumeFactor` on a 0.1 s timer, halving
// the distance at each tick. A mood change fades the old music out while
// the new one starts at once; fade completions do their work on the main
// loop.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "audio/FadeOperation.hpp"
#include "audio/MoodAudioPlayer.hpp"
#include "audio/SoundEffect.hpp"
#include "platform/media/AudioPlayer.hpp"

class GeneralPersistence;
namespace platform {
class Timer;
}  // namespace platform

class SoundManager : public platform::media::AudioPlayerDelegate,
                     public MoodAudioPlayerDelegate,
                     public std::enable_shared_from_this<SoundManager> {
public:
    /// Seconds between two volume steps of the wheel sound.
    static constexpr double wheelEffectTimerInterval = 0.1;

    /// The manager the program's root installed (or the tool or test that runs
    /// without one); none installed throws platform::MissingService.
    static SoundManager& shared();
    /// Makes `manager` the one shared() returns (empty takes it out).
    static void install(std::shared_ptr<SoundManager> manager);
    /// A manager of its own (the root; tests) that reads and writes the
    /// volumes and the mood in `persistence`. Without an engine it asks the
    /// platform for its engine at each use.
    static std::shared_ptr<SoundManager> create(std::shared_ptr<platform::media::AudioEngine> engine,
                                                std::shared_ptr<GeneralPersistence> persistence);
    ~SoundManager() override;

    /// Tells whether the program is in the background (where nothing
    /// plays); without one the program counts as in the foreground.
    void setApplicationStateProvider(std::function<bool()> isInBackground);

    bool preventEffects = true;
    std::shared_ptr<FadeOperation> wheelFadeOperation;
    std::optional<std::filesystem::path> wheelEffectURL() const;
    const std::shared_ptr<platform::media::AudioPlayer>& wheelEffectPlayer() const { return wheelEffectPlayer_; }
    const std::vector<std::shared_ptr<platform::media::AudioPlayer>>& effectsPlayers() const {
        return effectsPlayers_;
    }
    double effectsVolume = 1.0;
    double moodVolume() const { return moodVolume_; }
    /// Keeps the value within 0...1 and applies it to the current mood
    /// player at once.
    void setMoodVolume(double volume);
    const std::shared_ptr<MoodAudioPlayer>& moodAudioPlayer() const { return moodAudioPlayer_; }

    /// Takes the volumes from the settings and sets up the audio session.
    void setupAudioSession();

    float wheelEffectTargetVolumeFactor = 0.0f;
    std::shared_ptr<platform::Timer> wheelEffectTimer() const { return wheelEffectTimer_.lock(); }
    void wheelEffectTimerTick();
    void prepareWheelEffect();
    void startWheelEffect();
    void stopWheelEffect();

    void playEffect(SoundEffect effect, bool allowRepeat = false);
    void playMood(Mood mood);
    void stopMood(bool fade);
    /// While held, a mood asked for is only noted (its music is neither read
    /// nor started); `releaseMoods` plays the last one still wanted. The
    /// program holds them until its first frame is shown.
    void holdMoods();
    void releaseMoods();
    void removeFinishedPlayer(platform::media::AudioPlayer& player);

    void audioPlayerDidFinishPlaying(platform::media::AudioPlayer& player, bool successfully) override;
    void moodAudioPlayerDidStart(MoodAudioPlayer&) override {}
    void moodAudioPlayerDidFinish(MoodAudioPlayer&) override {}

    /// The fade-out time before the given new mood's music.
    static double moodChangeFadeDuration(Mood newMood);

private:
    SoundManager(std::shared_ptr<platform::media::AudioEngine> engine, std::shared_ptr<GeneralPersistence> persistence);
    /// Its own engine, else the program's (asked at each use).
    std::shared_ptr<platform::media::AudioEngine> engine() const;
    bool isInBackground() const;

    std::shared_ptr<platform::media::AudioEngine> engine_;
    std::shared_ptr<GeneralPersistence> persistence_;
    std::function<bool()> isInBackground_;
    std::shared_ptr<platform::media::AudioPlayer> wheelEffectPlayer_;
    std::vector<std::shared_ptr<platform::media::AudioPlayer>> effectsPlayers_;
    double moodVolume_ = 1.0;
    std::shared_ptr<MoodAudioPlayer> moodAudioPlayer_;
    std::weak_ptr<platform::Timer> wheelEffectTimer_;
    // The mood player a fading stopMood is about to drop.
    std::weak_ptr<MoodAudioPlayer> stoppingMoodPlayer_;
    bool moodsHeld_ = false;
    std::optional<Mood> heldMood_;
};

/// An empty helper type of the sound code; nothing creates it.
class BKFSoundManager {};
