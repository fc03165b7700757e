/*
 * Plays effects, the wheel sound and mood music for the one installed manager. Each effect gets a
 * new engine player, kept in `effectsPlayers_` until its finish report removes it. The wheel sound
 * is one reused player whose volume a repeating main-loop timer eases toward a target. A mood
 * change starts the new mood player at once and hands the old one a fade whose completion hops to
 * the main loop. While moods are held, only the last requested mood is remembered.
 */
#include "audio/SoundManager.hpp"

#include <algorithm>

#include "audio/AudioFileLookup.hpp"
#include "platform/Console.hpp"
#include "platform/RunLoop.hpp"
#include "platform/ServiceSlot.hpp"
#include "utilities/GeneralPersistence.hpp"

using platform::media::AudioPlayer;

SoundManager::SoundManager(std::shared_ptr<platform::media::AudioEngine> engine,
                           std::shared_ptr<GeneralPersistence> persistence)
    : engine_(std::move(engine)), persistence_(std::move(persistence)) {}

namespace {
platform::ServiceSlot<SoundManager>& managerSlot() {
    // Allocated on first use and never deleted, so the slot outlives static destruction at exit.
    static auto* instance = new platform::ServiceSlot<SoundManager>();
    return *instance;
}
}  // namespace

SoundManager& SoundManager::shared() {
    return managerSlot().required("SoundManager");
}

void SoundManager::install(std::shared_ptr<SoundManager> manager) { managerSlot().install(std::move(manager)); }

std::shared_ptr<SoundManager> SoundManager::create(std::shared_ptr<platform::media::AudioEngine> engine,
                                                   std::shared_ptr<GeneralPersistence> persistence) {
    // The constructor is private, so `make_shared` cannot be used here.
    return std::shared_ptr<SoundManager>(new SoundManager(std::move(engine), std::move(persistence)));
}

SoundManager::~SoundManager() {
    // Effect players still held stop reporting to this manager, and a running wheel timer is
    // stopped.
    for (const auto& player : effectsPlayers_) player->setDelegate({});
    if (auto timer = wheelEffectTimer_.lock()) timer->invalidate();
}

void SoundManager::setApplicationStateProvider(std::function<bool()> isInBackground) {
    isInBackground_ = std::move(isInBackground);
}

std::shared_ptr<platform::media::AudioEngine> SoundManager::engine() const {
    return engine_ ? engine_ : platform::media::audioEngine();
}

// No provider set means the foreground.
bool SoundManager::isInBackground() const { return isInBackground_ && isInBackground_(); }

std::optional<std::filesystem::path> SoundManager::wheelEffectURL() const {
    return audioFileURL(soundEffectFileName(SoundEffect::WheelTurn));
}

void SoundManager::setupAudioSession() {
    // The music volume goes through the clamping setter; the effects volume is taken as stored,
    // unclamped.
    setMoodVolume(persistence_->musicVolume());
    effectsVolume = persistence_->soundEffectsVolume();
    auto& session = platform::media::AudioSession::shared();
    // The session is activated only if setting its category succeeded.
    if (session.setCategory(platform::media::AudioSession::Category::Ambient)) session.setActive(true);
}

// Effects

void SoundManager::playEffect(SoundEffect effect, bool allowRepeat) {
    // `preventEffects` starts true, so no effect plays until it is cleared; a missing file is
    // ignored silently.
    if (isInBackground()) return;
    if (preventEffects) return;
    const auto file = audioFileURL(soundEffectFileName(effect));
    if (!file) return;
    // Matching is by file, so effects that share a file block each other: ButtonTap is dropped
    // while SettingsVolumeChanged's sound still plays.
    if (!allowRepeat) {
        for (const auto& player : effectsPlayers_)
            if (player->url() == *file && player->isPlaying()) return;
    }
    std::string error;
    auto player = engine()->makePlayer(*file, error);
    if (!player) {
        platform::console(error);
        return;
    }
    // Kept in the list before `play`, so it is held until its finish report calls
    // `removeFinishedPlayer`.
    effectsPlayers_.push_back(player);
    player->setDelegate(weak_from_this());
    player->setVolume(static_cast<float>(effectsVolume));
    player->setPan(0.5f);
    // A player that cannot start would never report its end: drop it now.
    if (!player->play()) removeFinishedPlayer(*player);
}

void SoundManager::removeFinishedPlayer(AudioPlayer& player) {
    // Matches by address and erases only the first match; an unknown player is a no-op.
    auto found = std::find_if(effectsPlayers_.begin(), effectsPlayers_.end(),
                              [&](const auto& entry) { return entry.get() == &player; });
    if (found != effectsPlayers_.end()) effectsPlayers_.erase(found);
}

void SoundManager::audioPlayerDidFinishPlaying(AudioPlayer& player, bool) { removeFinishedPlayer(player); }

// The wheel sound

void SoundManager::prepareWheelEffect() {
    // Made once; later calls reuse the same player.
    if (wheelEffectPlayer_) return;
    const auto file = wheelEffectURL();
    if (!file) return;
    std::string error;
    auto player = engine()->makePlayer(*file, error);
    if (!player) return;
    wheelEffectPlayer_ = player;
    player->setNumberOfLoops(-1);
    // Starts silent; the timer ticks raise it toward the target.
    player->setVolume(0.0f);
    player->prepareToPlay();
}

void SoundManager::startWheelEffect() {
    prepareWheelEffect();
    if (!wheelEffectPlayer_) return;
    wheelEffectPlayer_->play();
    // Restarting replaces any earlier timer, so only one ever ticks.
    if (auto timer = wheelEffectTimer_.lock()) timer->invalidate();
    wheelEffectTimer_.reset();
    std::weak_ptr<SoundManager> weak = weak_from_this();
    // The timer holds only a weak pointer and does nothing once the manager is gone.
    wheelEffectTimer_ = platform::RunLoop::main().scheduleTimer(wheelEffectTimerInterval, true, [weak](platform::Timer&) {
        if (auto self = weak.lock()) self->wheelEffectTimerTick();
    });
}

void SoundManager::wheelEffectTimerTick() {
    if (!wheelEffectPlayer_) return;
    // Each tick moves halfway to factor × effectsVolume; from 0 with both at 1 it gives 0.5, 0.75,
    // then 0.875.
    const float volume = wheelEffectPlayer_->volume() * 0.5f +
                         wheelEffectTargetVolumeFactor * static_cast<float>(effectsVolume) * 0.5f;
    wheelEffectPlayer_->setVolume(volume);
}

void SoundManager::stopWheelEffect() {
    if (auto timer = wheelEffectTimer_.lock()) timer->invalidate();
    wheelEffectTimer_.reset();
    // The player and its last volume are kept, so a restart eases on from that level.
    if (wheelEffectPlayer_) wheelEffectPlayer_->stop();
}

// Mood music

double SoundManager::moodChangeFadeDuration(Mood newMood) {
    switch (newMood) {
        case Mood::MoodStaticNoise: return 3.0;
        case Mood::MoodEnd: return 7.0;
        case Mood::MoodGame:
        case Mood::MoodStart: return 0.75;
    }
    // Only for a value outside the enumerators.
    return 0.75;
}

void SoundManager::setMoodVolume(double volume) {
    // Negative (and NaN) volumes count as silence; more than full is full.
    if (!(volume > 0)) volume = 0;
    else if (volume > 1) volume = 1;
    // Stored even with no mood player, for the next one created.
    moodVolume_ = volume;
    if (moodAudioPlayer_) moodAudioPlayer_->setVolume(volume);
}

void SoundManager::holdMoods() { moodsHeld_ = true; }

void SoundManager::releaseMoods() {
    // A release without a hold does nothing.
    if (!moodsHeld_) return;
    moodsHeld_ = false;
    const auto wanted = heldMood_;
    heldMood_.reset();
    if (wanted) playMood(*wanted);
}

void SoundManager::playMood(Mood mood) {
    // In the background the request is dropped entirely and not even saved.
    if (isInBackground()) return;
    // Saved before the hold check, so a held mood is still saved.
    persistence_->setMood(mood);
    if (moodsHeld_) {
        heldMood_ = mood;
        return;
    }
    // A player that a fading stopMood is about to drop no longer counts as
    // the music that plays: the new request starts it afresh.
    const bool beingStopped = moodAudioPlayer_ && moodAudioPlayer_ == stoppingMoodPlayer_.lock();
    // Mood names are the file names, so asking again for the playing mood changes nothing.
    if (moodAudioPlayer_ && !beingStopped && moodFileNames(moodAudioPlayer_->mood()) == moodFileNames(mood)) return;
    if (auto old = moodAudioPlayer_) {
        if (old->isPlaying()) {
            // The completion's copy keeps the old player alive through the fade. Since completions
            // run on the fade queue's thread, the last reference is dropped on the main loop.
            old->fadeOut(moodChangeFadeDuration(mood), [old]() mutable {
                platform::RunLoop::main().post([old]() mutable {
                    old->setDelegate({});
                    old.reset();
                });
            });
        } else {
            // A silent old player is stopped at once and is released when it is replaced below.
            old->stopAllPlayers();
        }
    }
    // `engine_` may be empty; the mood player then takes the platform's engine.
    auto player = MoodAudioPlayer::create(mood, moodVolume_, engine_);
    moodAudioPlayer_ = player;
    player->setDelegate(weak_from_this());
    player->setVolume(moodVolume_);
    player->start();
}

void SoundManager::stopMood(bool fade) {
    // Any held mood is dropped too, so a later `releaseMoods` plays nothing.
    heldMood_.reset();
    if (!fade) {
        if (moodAudioPlayer_) {
            moodAudioPlayer_->stopAllPlayers();
            moodAudioPlayer_->setDelegate({});
        }
        moodAudioPlayer_.reset();
        return;
    }
    if (!moodAudioPlayer_) return;
    auto faded = moodAudioPlayer_;
    // Marks the player so that `playMood` during the fade does not take it for music already
    // playing.
    stoppingMoodPlayer_ = faded;
    std::weak_ptr<SoundManager> weak = weak_from_this();
    faded->fadeOut(0.5, [weak, faded] {
        // On the main loop, and only for the player this fade was for: a
        // mood started during the fade keeps playing.
        platform::RunLoop::main().post([weak, faded] {
            faded->stopAllPlayers();
            faded->setDelegate({});
            auto self = weak.lock();
            if (self && self->moodAudioPlayer_ == faded) self->moodAudioPlayer_.reset();
        });
    });
}
