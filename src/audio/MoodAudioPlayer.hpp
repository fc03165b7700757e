#pragma once
// The music of one mood, looped. Changing `volume` applies at once: a volume
// above 0 (re)starts the music, 0 stops it. `fadeOut` ramps the sounding
// player down on the fade queue and stops it.

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/media/AudioPlayer.hpp"
#include "utilities/Mood.hpp"

/// The base names of the mood's music files: one, equal to the mood's name.
std::vector<std::string> moodFileNames(Mood mood);

class MoodAudioPlayer;

/// What a mood player's owner may hear; the mood player calls neither.
class MoodAudioPlayerDelegate {
public:
    virtual ~MoodAudioPlayerDelegate() = default;
    virtual void moodAudioPlayerDidStart(MoodAudioPlayer& player) = 0;
    virtual void moodAudioPlayerDidFinish(MoodAudioPlayer& player) = 0;
};

class MoodAudioPlayer : public platform::media::AudioPlayerDelegate,
                        public std::enable_shared_from_this<MoodAudioPlayer> {
public:
    /// Looks up the mood's files and loads a player for each one found; the
    /// volume is stored without being applied.
    static std::shared_ptr<MoodAudioPlayer> create(Mood mood, double volume,
                                                   std::shared_ptr<platform::media::AudioEngine> engine = nullptr);

    std::shared_ptr<MoodAudioPlayerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MoodAudioPlayerDelegate> delegate) { delegate_ = std::move(delegate); }
    double volume() const { return volume_; }
    /// Stores the volume and applies it: 0 or less stops the music, anything
    /// above (re)starts it.
    void setVolume(double volume);
    float pan() const { return pan_; }
    void setPan(float pan) { pan_ = pan; }
    bool isPlaying() const { return isPlaying_; }
    bool isRandomOrder() const { return isRandomOrder_; }
    const std::shared_ptr<platform::media::AudioPlayer>& currentPlayer() const { return currentPlayer_; }
    const std::vector<std::shared_ptr<platform::media::AudioPlayer>>& preparedAudioPlayers() const {
        return preparedAudioPlayers_;
    }
    const std::shared_ptr<platform::media::AudioPlayer>& scheduledPlayer() const { return scheduledPlayer_; }
    Mood mood() const { return mood_; }

    void preparePlayers(const std::vector<std::filesystem::path>& files);
    std::shared_ptr<platform::media::AudioPlayer> chooseNextPlayer();
    void startCurrentPlayer();
    void play();
    void stop();
    void start();
    void stopAllPlayers();
    /// Ramps the sounding player to 0 over `duration` seconds and stops it;
    /// the completion runs when the ramp is done, on the fade queue's thread
    /// (on the main loop when nothing sounds).
    void fadeOut(double duration, std::function<void()> completion);

    void audioPlayerDidFinishPlaying(platform::media::AudioPlayer&, bool) override {}

private:
    MoodAudioPlayer(Mood mood, double volume, std::shared_ptr<platform::media::AudioEngine> engine);
    void applyVolume();

    std::weak_ptr<MoodAudioPlayerDelegate> delegate_;
    double volume_;
    float pan_ = 0.5f;
    bool isPlaying_ = false;
    bool isRandomOrder_ = false;
    std::shared_ptr<platform::media::AudioPlayer> currentPlayer_;
    std::vector<std::shared_ptr<platform::media::AudioPlayer>> preparedAudioPlayers_;
    std::shared_ptr<platform::media::AudioPlayer> scheduledPlayer_;
    Mood mood_;
    std::shared_ptr<platform::media::AudioEngine> engine_;
    std::mt19937 random_{std::random_device{}()};
};
