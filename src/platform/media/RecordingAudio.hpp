#pragma once
// The silent audio backend: players that make no sound but keep time on the
// main loop's clock, so that tests (and a program without a sound device)
// see durations, finish callbacks and every volume a player was given.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/media/AudioPlayer.hpp"

namespace platform {
class Timer;
}  // namespace platform

namespace platform::media {

class RecordingAudioPlayer final : public AudioPlayer {
public:
    RecordingAudioPlayer(std::filesystem::path url, double duration);
    ~RecordingAudioPlayer() override;

    double duration() const override { return duration_; }
    bool prepareToPlay() override;
    bool play() override;
    void pause() override;
    void stop() override;
    bool isPlaying() const override;

    /// Every volume the player was given, in order (the first entry is the
    /// volume at creation). Any thread.
    std::vector<float> volumeHistory() const;
    bool isPrepared() const;
    /// How often `play` started or resumed the sound.
    int playCount() const;
    /// Seconds played since the last start from the beginning.
    double currentTime() const;

private:
    void volumeChanged(float volume) override;
    void scheduleFinish();
    void cancelFinish();
    double now() const;

    double duration_;
    mutable std::mutex mutex_;
    std::vector<float> volumes_;
    bool prepared_ = false;
    bool playing_ = false;
    int playCount_ = 0;
    double playedBefore_ = 0;  // position when the sound was last started
    double startedAt_ = 0;     // clock time of that start
    std::shared_ptr<Timer> finishTimer_;
};

class RecordingAudioEngine final : public AudioEngine {
public:
    /// `duration` gives a file's length in seconds (asked once per file);
    /// without one every file lasts `defaultDuration`. With `keepsPlayers`
    /// the engine keeps every player it made for `players()` (tests); a
    /// program that only needs silence keeps none.
    explicit RecordingAudioEngine(std::function<double(const std::filesystem::path&)> duration = nullptr,
                                  double defaultDuration = 0.5, bool keepsPlayers = true);

    std::shared_ptr<AudioPlayer> makePlayer(const std::filesystem::path& file, std::string& error) override;

    /// Files that fail to load, with the error given.
    void setLoadFailure(const std::filesystem::path& file, std::string error);
    void setDuration(const std::filesystem::path& file, double seconds);
    /// Every player created so far, in order.
    std::vector<std::shared_ptr<RecordingAudioPlayer>> players() const;

private:
    std::function<double(const std::filesystem::path&)> durationOf_;
    double defaultDuration_;
    bool keepsPlayers_;
    mutable std::mutex mutex_;
    std::map<std::filesystem::path, std::string> failures_;
    std::map<std::filesystem::path, double> durations_;
    std::vector<std::shared_ptr<RecordingAudioPlayer>> players_;
};

}  // namespace platform::media
