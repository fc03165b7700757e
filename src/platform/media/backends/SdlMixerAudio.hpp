#pragma once
// Sound output through SDL2_mixer: one device for effects, music and speech.
//
// Short sound files are decoded once and kept, so starting a sound costs
// little more than handing the decoded samples to a mixer channel. Long ones
// (the mood music) are read from their file while they play (a WavStream):
// decoded whole, each would hold megabytes. Players report their end on the
// main loop. Speech (a SpeechStream) plays on a channel
// of its own, so it mixes with the other sounds and stops at once.
//
// When no device can be opened, `open` writes one console line and gives
// the silent engine, which keeps time without a device.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/media/AudioPlayer.hpp"
#include "platform/media/backends/SpeechStream.hpp"

struct Mix_Chunk;

namespace platform::media {

class SdlMixerAudioEngine final : public AudioEngine, public std::enable_shared_from_this<SdlMixerAudioEngine> {
public:
    /// The mixer on the default device, or nothing with `error` set.
    static std::shared_ptr<SdlMixerAudioEngine> openDevice(std::string& error);
    /// The mixer, or (with one console line) the silent engine.
    static std::shared_ptr<AudioEngine> open();
    ~SdlMixerAudioEngine() override;

    std::shared_ptr<AudioPlayer> makePlayer(const std::filesystem::path& file, std::string& error) override;
    /// Files whose sound data is longer than this many bytes stream.
    void setStreamingThreshold(std::uintmax_t bytes) { streamingThreshold_ = bytes; }

    /// Plays the stream on the speech channel from now on (the first stream
    /// attached stays).
    void attachSpeech(std::shared_ptr<SpeechStream> stream);
    int deviceRate() const { return rate_; }
    int deviceChannels() const { return channels_; }

private:
    friend class SdlMixerAudioPlayer;
    SdlMixerAudioEngine(int rate, int channels);
    std::shared_ptr<Mix_Chunk> decoded(const std::filesystem::path& file, std::string& error);
    /// Starts the chunk on a free channel, or the stream when there is one
    /// (the chunk is then ignored); -1 when no channel can be had.
    int startChannel(Mix_Chunk* chunk, int loops, const std::shared_ptr<class SdlMixerAudioPlayer>& player,
                     std::unique_ptr<class WavStream> stream = nullptr);
    void releaseChannel(int channel);
    /// On the main loop: the sound on the channel (if it is still the one of
    /// `generation`) has played to its end; a stream's channel is halted.
    void channelFinished(int channel, std::uint64_t generation);
    static void onChannelFinished(int channel);
    /// The device's thread: puts the sound of a stream's tap in the buffer.
    static void streamEffect(int channel, void* buffer, int length, void* tap);
    /// Asks the main loop to call channelFinished; with currentMutex held.
    static void postChannelFinished(int channel, std::uint64_t generation);

    int rate_;
    int channels_;
    std::mutex mutex_;
    std::map<std::filesystem::path, std::shared_ptr<Mix_Chunk>> decoded_;
    std::vector<std::weak_ptr<class SdlMixerAudioPlayer>> channelPlayers_;
    std::unique_ptr<std::atomic<std::uint64_t>[]> generations_;
    int channelCount_ = 0;
    struct SpeechTap {
        SpeechStream* stream = nullptr;
        int channels = 0;
        int rate = 0;
    };
    std::shared_ptr<SpeechStream> speech_;
    SpeechTap speechTap_;  // read by the device's thread
    // Silence, looped on the channels whose sound an effect puts in: the
    // speech's and the streams'.
    std::vector<std::uint8_t> silence_;
    Mix_Chunk* silenceChunk_ = nullptr;
    std::uintmax_t streamingThreshold_ = 1 << 20;
};

class SdlMixerAudioPlayer final : public AudioPlayer {
public:
    /// A decoded sound (`chunk`), or without one a sound read from its file
    /// while it plays.
    SdlMixerAudioPlayer(std::filesystem::path url, std::shared_ptr<Mix_Chunk> chunk,
                        std::weak_ptr<SdlMixerAudioEngine> engine, double duration);
    ~SdlMixerAudioPlayer() override;

    double duration() const override { return duration_; }
    bool prepareToPlay() override { return true; }
    bool play() override;
    void pause() override;
    void stop() override;
    bool isPlaying() const override;

private:
    friend class SdlMixerAudioEngine;
    void volumeChanged(float volume) override;
    void panChanged(float pan) override;
    void applyPan(int channel, float pan);
    void finished();

    std::shared_ptr<Mix_Chunk> chunk_;
    std::weak_ptr<SdlMixerAudioEngine> engine_;
    double duration_;
    std::atomic<int> channel_{-1};
    std::atomic<bool> paused_{false};
};

}  // namespace platform::media
