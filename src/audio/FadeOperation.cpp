/*
 * Fades an audio player's volume from its current level to a target over a duration, after an
 * optional blocking delay. Time comes from the main run loop's clock. At the end the player is
 * stopped or paused, depending on flags.
 */
#include "audio/FadeOperation.hpp"

#include "platform/RunLoop.hpp"

namespace {
double secondsNow() { return platform::RunLoop::main().clock()->now().secondsSince1970; }
}  // namespace

FadeOperation::FadeOperation(std::shared_ptr<platform::media::AudioPlayer> audioPlayer, float finishVolume,
                             double duration, double delay)
    : audioPlayer_(std::move(audioPlayer)), finishVolume_(finishVolume), duration_(duration), delay_(delay) {
    // Only a fade to silence pauses by default; any other target leaves the player running unless
    // stopAfterFade_ is set.
    pauseAfterFade_ = finishVolume == 0.0f;
    if (audioPlayer_ && !audioPlayer_->isPlaying()) audioPlayer_->prepareToPlay();
}

void FadeOperation::main() {
    if (delay_ > 0) platform::media::sleepForSeconds(delay_);
    performFade();
}

void FadeOperation::performFade() {
    if (!audioPlayer_) return;
    if (!audioPlayer_->isPlaying() && playBeforeFade_) audioPlayer_->play();
    if (duration_ > 0) {
        const double start = secondsNow();
        const double startVolume = audioPlayer_->volume();
        double now = start;
        do {
            if (isCancelled()) break;
            // Linear blend by elapsed fraction. For example, going from 1.0 to 0 over 2 s, at 0.5
            // s f is 0.25, which gives 0.75. The first step has f = 0.
            const double f = (now - start) / duration_;
            audioPlayer_->setVolume(static_cast<float>(f * finishVolume_ + (1.0 - f) * startVolume));
            platform::media::sleepForSeconds(stepInterval);
            now = secondsNow();
        } while (now < start + duration_);
    }
    // The target is set exactly here because the loop never reaches f = 1. This also covers a
    // cancelled run or a zero duration.
    audioPlayer_->setVolume(finishVolume_);
    finishFade();
}

void FadeOperation::finishFade() {
    if (!audioPlayer_ || !audioPlayer_->isPlaying()) return;
    if (stopAfterFade_) audioPlayer_->stop();
    else if (pauseAfterFade_) audioPlayer_->pause();
}

platform::media::OperationQueue& fadeOperationQueue() {
    static platform::media::OperationQueue queue;
    return queue;
}
