/*
 * Clamps volume and pan into range before handing them to the backend, tells the delegate when a
 * player has played to its end, and holds the program's audio engine slot and the audio session
 * singleton.
 */
#include "platform/media/AudioPlayer.hpp"

#include <algorithm>
#include <cmath>

#include "platform/media/RecordingAudio.hpp"

namespace platform::media {

void AudioPlayer::setVolume(float volume) {
    // NaN fails every comparison, so clamp alone would pass it through unchanged; it becomes
    // silence instead.
    volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    volume_ = volume;
    volumeChanged(volume);
}

void AudioPlayer::setPan(float pan) {
    pan = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
    pan_ = pan;
    panChanged(pan);
}

void AudioPlayer::reportFinished(bool successfully) {
    // Holds a strong reference so the player stays alive even if the delegate drops its last
    // reference to it during the callback.
    auto keepAlive = shared_from_this();
    if (auto target = delegate()) target->audioPlayerDidFinishPlaying(*this, successfully);
}

namespace {
EngineSlot<AudioEngine, RecordingAudioEngine> engineSlot;
}  // namespace

std::shared_ptr<AudioEngine> audioEngine() { return engineSlot.get(); }
void setAudioEngine(std::shared_ptr<AudioEngine> engine) { engineSlot.set(std::move(engine)); }

AudioSession& AudioSession::shared() {
    static AudioSession session;
    return session;
}

// Only records the choice; no device is touched, so it always succeeds.
bool AudioSession::setCategory(Category category) {
    category_ = category;
    return true;
}

bool AudioSession::setActive(bool active) {
    active_ = active;
    return true;
}

}  // namespace platform::media
