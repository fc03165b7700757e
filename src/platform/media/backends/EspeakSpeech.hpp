#pragma once
// Speech through espeak-ng. The library is set up once per process and
// used from one thread at a time; each synthesizer has a thread of its own
// that turns its utterances into samples and hands them to a SpeechStream,
// which the sound device plays.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/AudioPlayer.hpp"
#include "platform/media/SpeechSynthesizer.hpp"
#include "platform/media/backends/SpeechStream.hpp"

namespace platform::media {

class EspeakSynthesis {
public:
    /// The library, set up on first use; nothing (with `error` set) when it
    /// cannot be set up.
    static std::shared_ptr<EspeakSynthesis> shared(std::string& error);

    int sampleRate() const { return sampleRate_; }
    /// The installed voices that need nothing beyond espeak-ng itself, with
    /// language tags such as "de" and "en-US".
    const std::vector<SpeechVoice>& voices() const { return voices_; }

    /// Synthesises on the calling thread, handing blocks of mono 16-bit
    /// samples at sampleRate() to `sink` until it returns false. False when
    /// stopped that way or when synthesis failed.
    bool synthesize(const SpeechUtterance& utterance,
                    const std::function<bool(const std::int16_t*, std::size_t)>& sink);

    /// Words per minute for a rate of 0...1 (0.5 is the normal 175).
    static int wordsPerMinute(float rate);
    /// espeak-ng's pitch (0...100, 50 normal) for a pitch multiplier.
    static int pitch(float multiplier);

private:
    EspeakSynthesis() = default;
    std::mutex mutex_;
    int sampleRate_ = 0;
    std::vector<SpeechVoice> voices_;
};

class EspeakSpeechSynthesizer final : public SpeechSynthesizer {
public:
    EspeakSpeechSynthesizer(std::shared_ptr<EspeakSynthesis> synthesis, std::shared_ptr<SpeechStream> output);
    ~EspeakSpeechSynthesizer() override;

    void speak(SpeechUtterance utterance) override;
    bool stopSpeaking(SpeechBoundary boundary) override;
    /// Holds the output until the next stop (there is no resume).
    bool pauseSpeaking(SpeechBoundary boundary) override;
    bool isSpeaking() const override { return pending_ > 0; }

private:
    struct Job {
        SpeechUtterance utterance;
        std::uint64_t generation;
    };
    void work();

    std::shared_ptr<EspeakSynthesis> synthesis_;
    std::shared_ptr<SpeechStream> output_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool quit_ = false;
    std::atomic<std::uint64_t> generation_{0};
    int pending_ = 0;  // handed over and not yet finished; main thread
    std::thread thread_;
};

class EspeakSpeechEngine final : public SpeechEngine {
public:
    /// Speech on the given sound engine's device. Without espeak-ng, or
    /// when the sound engine has no device, the silent speech engine (with
    /// espeak-ng's voices when there are any) stands in.
    static std::shared_ptr<SpeechEngine> open(const std::shared_ptr<AudioEngine>& audio);

    EspeakSpeechEngine(std::shared_ptr<EspeakSynthesis> synthesis, std::shared_ptr<SpeechStream> output)
        : synthesis_(std::move(synthesis)), output_(std::move(output)) {}
    std::vector<SpeechVoice> speechVoices() override { return synthesis_->voices(); }
    std::shared_ptr<SpeechSynthesizer> makeSynthesizer() override;

private:
    std::shared_ptr<EspeakSynthesis> synthesis_;
    std::shared_ptr<SpeechStream> output_;
};

}  // namespace platform::media
