#pragma once
// A volume ramp of one audio player, run as an operation on the process-wide
// fade queue: it sleeps `delay` seconds, then moves the volume from where it
// is to `finishVolume` over `duration` seconds in steps 25 ms apart, each
// step computed from the clock, and finally stops or pauses the player.

#include <atomic>
#include <memory>

#include "platform/media/AudioPlayer.hpp"
#include "platform/media/OperationQueue.hpp"

class FadeOperation : public platform::media::Operation {
public:
    /// Seconds between two volume steps.
    static constexpr double stepInterval = 0.025;

    /// `pauseAfterFade` is set exactly when `finishVolume` is 0; a player
    /// that is not playing is prepared to play.
    FadeOperation(std::shared_ptr<platform::media::AudioPlayer> audioPlayer, float finishVolume, double duration,
                  double delay);

    const std::shared_ptr<platform::media::AudioPlayer>& audioPlayer() const { return audioPlayer_; }
    float finishVolume() const { return finishVolume_; }
    double duration() const { return duration_; }
    double delay() const { return delay_; }

    bool playBeforeFade() const { return playBeforeFade_; }
    void setPlayBeforeFade(bool value) { playBeforeFade_ = value; }
    bool stopAfterFade() const { return stopAfterFade_; }
    void setStopAfterFade(bool value) { stopAfterFade_ = value; }
    bool pauseAfterFade() const { return pauseAfterFade_; }
    void setPauseAfterFade(bool value) { pauseAfterFade_ = value; }

    void main() override;
    void performFade();
    void finishFade();

private:
    std::shared_ptr<platform::media::AudioPlayer> audioPlayer_;
    float finishVolume_;
    double duration_;
    double delay_;
    std::atomic<bool> playBeforeFade_{false};
    std::atomic<bool> stopAfterFade_{false};
    std::atomic<bool> pauseAfterFade_{false};
};

/// The one queue every fade runs on, created on first use; its operations
/// may run at the same time.
platform::media::OperationQueue& fadeOperationQueue();

/// A named queue type for fades; the fades use fadeOperationQueue().
class FadeOperationQueue : public platform::media::OperationQueue {
public:
    FadeOperationQueue() : OperationQueue("MoodPlayerOperationQueue") {}
};
