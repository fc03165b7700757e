/*
 * Implements a silent player whose position is computed from the main run loop's clock, and an
 * engine that makes such players. A player keeps the position reached before its last start plus
 * the clock time of that start. play schedules a one-shot main-loop timer for the time left;
 * pause, stop and the destructor invalidate that timer. When the timer fires it clears the playing
 * state and reports a successful finish. The engine checks configured load failures first, then
 * cached durations, then the measuring function.
 */
#include "platform/media/RecordingAudio.hpp"

#include <cmath>

#include "platform/RunLoop.hpp"

namespace platform::media {

RecordingAudioPlayer::RecordingAudioPlayer(std::filesystem::path url, double duration)
    : AudioPlayer(std::move(url)), duration_(std::isfinite(duration) && duration > 0 ? duration : 0) {
    volumes_.push_back(volume());
}

RecordingAudioPlayer::~RecordingAudioPlayer() { cancelFinish(); }

double RecordingAudioPlayer::now() const {
    return std::chrono::duration<double>(RunLoop::mainNow()).count();
}

bool RecordingAudioPlayer::prepareToPlay() {
    std::lock_guard lock(mutex_);
    prepared_ = true;
    return true;
}

bool RecordingAudioPlayer::play() {
    {
        std::lock_guard lock(mutex_);
        // A second play while already playing neither counts nor reschedules the timer.
        if (playing_) return true;
        prepared_ = true;
        playing_ = true;
        ++playCount_;
        startedAt_ = now();
    }
    // Called after the lock is released because scheduleFinish locks mutex_ itself, and std::mutex
    // is not recursive.
    scheduleFinish();
    return true;
}

void RecordingAudioPlayer::pause() {
    std::lock_guard lock(mutex_);
    if (!playing_) return;
    // Adds the stretch just played. For example, with 0.3 already played, a start at clock 10.0
    // and a pause at 10.2, the position becomes 0.5.
    playedBefore_ += now() - startedAt_;
    playing_ = false;
    if (finishTimer_) finishTimer_->invalidate();
    finishTimer_.reset();
}

void RecordingAudioPlayer::stop() {
    std::lock_guard lock(mutex_);
    playing_ = false;
    prepared_ = false;
    // Stop rewinds, so the next play starts from the beginning and gets a full-length timer.
    playedBefore_ = 0;
    if (finishTimer_) finishTimer_->invalidate();
    finishTimer_.reset();
}

bool RecordingAudioPlayer::isPlaying() const {
    std::lock_guard lock(mutex_);
    return playing_;
}

std::vector<float> RecordingAudioPlayer::volumeHistory() const {
    std::lock_guard lock(mutex_);
    return volumes_;
}

bool RecordingAudioPlayer::isPrepared() const {
    std::lock_guard lock(mutex_);
    return prepared_;
}

int RecordingAudioPlayer::playCount() const {
    std::lock_guard lock(mutex_);
    return playCount_;
}

double RecordingAudioPlayer::currentTime() const {
    std::lock_guard lock(mutex_);
    return playedBefore_ + (playing_ ? now() - startedAt_ : 0);
}

void RecordingAudioPlayer::volumeChanged(float volume) {
    std::lock_guard lock(mutex_);
    volumes_.push_back(volume);
}

void RecordingAudioPlayer::scheduleFinish() {
    // numberOfLoops is read before mutex_ is taken. A negative count schedules no timer, so the
    // player plays until it is paused or stopped.
    const int loops = numberOfLoops();
    if (loops < 0) return;  // loops until stopped
    std::lock_guard lock(mutex_);
    // The sound plays loops + 1 times. For example, a duration of 2, loops of 1 and 0.5 already
    // played leave 3.5 seconds.
    const double remaining = duration_ * (loops + 1) - playedBefore_;
    // The timer holds only a weak reference, so it does not keep the player alive, and a firing
    // after the player is gone does nothing.
    std::weak_ptr<AudioPlayer> weak = weak_from_this();
    finishTimer_ = RunLoop::main().scheduleTimer(remaining > 0 ? remaining : 0, false, [weak](Timer&) {
        auto self = std::static_pointer_cast<RecordingAudioPlayer>(weak.lock());
        if (!self) return;
        {
            std::lock_guard lock(self->mutex_);
            // A pause or stop that ran before the timer fired leaves playing_ false, and then no
            // finish is reported.
            if (!self->playing_) return;
            self->playing_ = false;
            self->playedBefore_ = 0;
            self->finishTimer_.reset();
        }
        // Reported outside the lock, so code reached from the report may lock mutex_ again.
        self->reportFinished(true);
    });
}

void RecordingAudioPlayer::cancelFinish() {
    std::lock_guard lock(mutex_);
    if (finishTimer_) finishTimer_->invalidate();
    finishTimer_.reset();
}

RecordingAudioEngine::RecordingAudioEngine(std::function<double(const std::filesystem::path&)> duration,
                                           double defaultDuration, bool keepsPlayers)
    : durationOf_(std::move(duration)), defaultDuration_(defaultDuration), keepsPlayers_(keepsPlayers) {}

std::shared_ptr<AudioPlayer> RecordingAudioEngine::makePlayer(const std::filesystem::path& file, std::string& error) {
    double seconds = defaultDuration_;
    bool known = false;
    {
        std::lock_guard lock(mutex_);
        if (auto failure = failures_.find(file); failure != failures_.end()) {
            error = failure->second;
            return nullptr;
        }
        if (auto found = durations_.find(file); found != durations_.end()) {
            seconds = found->second;
            known = true;
        }
    }
    // A duration cached by an earlier call or set through setDuration skips the measuring
    // function.
    if (!known && durationOf_) {
        // A file is measured once (the program plays the same few sounds
        // again and again), outside the lock; a duration set meanwhile stays.
        seconds = durationOf_(file);
        std::lock_guard lock(mutex_);
        durations_.emplace(file, seconds);
    }
    auto player = std::make_shared<RecordingAudioPlayer>(file, seconds);
    // Without keepsPlayers the engine holds no reference, so the caller's pointer alone keeps the
    // player alive.
    if (keepsPlayers_) {
        std::lock_guard lock(mutex_);
        players_.push_back(player);
    }
    return player;
}

void RecordingAudioEngine::setLoadFailure(const std::filesystem::path& file, std::string error) {
    std::lock_guard lock(mutex_);
    // Replaces any earlier error for the same file. makePlayer checks failures before durations,
    // so a failure wins over a set duration.
    failures_[file] = std::move(error);
}

void RecordingAudioEngine::setDuration(const std::filesystem::path& file, double seconds) {
    std::lock_guard lock(mutex_);
    durations_[file] = seconds;
}

std::vector<std::shared_ptr<RecordingAudioPlayer>> RecordingAudioEngine::players() const {
    std::lock_guard lock(mutex_);
    return players_;
}

}  // namespace platform::media
