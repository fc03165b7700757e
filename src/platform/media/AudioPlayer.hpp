#pragma once
// Audio players: one loaded sound each, played once, a number of times or
// in an endless loop, with a volume (0 to 1) and a stereo position (-1 left
// to +1 right). A backend (`AudioEngine`) creates them from sound files.
//
// Players are used from the main thread; `setVolume` may also be called from
// a background thread (fades). The delegate, held weakly, hears on the main
// loop when a player has played to its end; stopping or pausing a player
// reports nothing.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "platform/media/Slots.hpp"

namespace platform::media {

class AudioPlayer;

class AudioPlayerDelegate {
public:
    virtual ~AudioPlayerDelegate() = default;
    virtual void audioPlayerDidFinishPlaying(AudioPlayer& player, bool successfully) = 0;
};

class AudioPlayer : public std::enable_shared_from_this<AudioPlayer> {
public:
    virtual ~AudioPlayer() = default;
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    const std::filesystem::path& url() const { return url_; }
    /// Seconds of one pass through the sound.
    virtual double duration() const = 0;

    /// Gets the sound ready so that `play` starts without delay.
    virtual bool prepareToPlay() = 0;
    /// Starts, or resumes after a pause. False when it cannot play.
    virtual bool play() = 0;
    /// Halts and keeps the position.
    virtual void pause() = 0;
    /// Halts; the next `play` starts from the beginning.
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;

    float volume() const { return volume_; }
    /// Clamped to 0...1 (NaN gives 0). Any thread.
    void setVolume(float volume);
    float pan() const { return pan_; }
    /// Clamped to -1...1.
    void setPan(float pan);
    /// -1 loops until stopped; n >= 0 plays n + 1 times.
    int numberOfLoops() const { return numberOfLoops_; }
    void setNumberOfLoops(int loops) { numberOfLoops_ = loops < -1 ? -1 : loops; }

    std::shared_ptr<AudioPlayerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<AudioPlayerDelegate> delegate) { delegate_.set(std::move(delegate)); }

protected:
    explicit AudioPlayer(std::filesystem::path url) : url_(std::move(url)) {}
    /// Backends apply a new volume or position to the sound.
    virtual void volumeChanged(float) {}
    virtual void panChanged(float) {}
    /// Tells the delegate; call on the main loop.
    void reportFinished(bool successfully);

private:
    std::filesystem::path url_;
    std::atomic<float> volume_{1.0f};
    std::atomic<float> pan_{0.0f};
    std::atomic<int> numberOfLoops_{0};
    WeakSlot<AudioPlayerDelegate> delegate_;
};

/// Creates players for sound files.
class AudioEngine {
public:
    virtual ~AudioEngine() = default;
    /// A player for the file, or nothing with `error` set to a description
    /// when the file cannot be loaded.
    virtual std::shared_ptr<AudioPlayer> makePlayer(const std::filesystem::path& file, std::string& error) = 0;
};

/// The program's engine: the recording (silent) engine until the program
/// installs a real one. Any thread.
std::shared_ptr<AudioEngine> audioEngine();
void setAudioEngine(std::shared_ptr<AudioEngine> engine);

/// The program's audio session. On this system the ambient category needs no
/// set-up; both calls only remember what was asked and succeed.
class AudioSession {
public:
    enum class Category { Ambient, SoloAmbient, Playback };
    static AudioSession& shared();
    bool setCategory(Category category);
    bool setActive(bool active);
    Category category() const { return category_; }
    bool isActive() const { return active_; }

private:
    std::atomic<Category> category_{Category::SoloAmbient};
    std::atomic<bool> active_{false};
};

}  // namespace platform::media
