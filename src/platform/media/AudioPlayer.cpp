#include "platform/media/AudioPlayer.hpp"

#include <algorithm>
#include <cmath>

#include "platform/media/RecordingAudio.hpp"

namespace platform::media {

void AudioPlayer::setVolume(float volume) {
    volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    volume_ = volume;
    volumeChanged(volume);
}

void AudioPlayer::setPan(float pan) {
    pan = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
    pan_ = pan;
    panChanged(pan);
}

std::shared_ptr<AudioPlayerDelegate> AudioPlayer::delegate() const {
    std::lock_guard lock(delegateMutex_);
    return delegate_.lock();
}

void AudioPlayer::setDelegate(std::weak_ptr<AudioPlayerDelegate> delegate) {
    std::lock_guard lock(delegateMutex_);
    delegate_ = std::move(delegate);
}

void AudioPlayer::reportFinished(bool successfully) {
    auto keepAlive = shared_from_this();
    if (auto target = delegate()) target->audioPlayerDidFinishPlaying(*this, successfully);
}

namespace {
std::mutex engineMutex;
std::shared_ptr<AudioEngine>& engineSlot() {
    static std::shared_ptr<AudioEngine> engine;
    return engine;
}
}  // namespace

std::shared_ptr<AudioEngine> audioEngine() {
    std::lock_guard lock(engineMutex);
    auto& engine = engineSlot();
    if (!engine) engine = std::make_shared<RecordingAudioEngine>();
    return engine;
}

void setAudioEngine(std::shared_ptr<AudioEngine> engine) {
    std::lock_guard lock(engineMutex);
    engineSlot() = std::move(engine);
}

AudioSession& AudioSession::shared() {
    static AudioSession session;
    return session;
}

bool AudioSession::setCategory(Category category) {
    category_ = category;
    return true;
}

bool AudioSession::setActive(bool active) {
    active_ = active;
    return true;
}

}  // namespace platform::media
