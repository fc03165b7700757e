#pragma once
// The silent speech backend: a synthesizer that "speaks" each utterance for
// a time that grows with its length on the main loop's clock, and records
// every utterance, stop and pause, for tests and for a program without a
// speech engine.

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/media/SpeechSynthesizer.hpp"

namespace platform {
class Timer;
}  // namespace platform

namespace platform::media {

class RecordingSpeechSynthesizer final : public SpeechSynthesizer {
public:
    /// Speaking time of one character, in seconds.
    static constexpr double secondsPerCharacter = 0.05;

    ~RecordingSpeechSynthesizer() override;
    void speak(SpeechUtterance utterance) override;
    bool stopSpeaking(SpeechBoundary boundary) override;
    bool pauseSpeaking(SpeechBoundary boundary) override;
    bool isSpeaking() const override;

    /// Every utterance handed over, in order.
    std::vector<SpeechUtterance> utterances() const;
    /// The utterances handed over and not yet finished or stopped; the first
    /// is the one speaking.
    std::vector<SpeechUtterance> pending() const;
    std::vector<SpeechBoundary> stops() const;
    std::vector<SpeechBoundary> pauses() const;

private:
    void startNext();

    mutable std::mutex mutex_;
    std::vector<SpeechUtterance> utterances_;
    std::deque<SpeechUtterance> pending_;
    std::vector<SpeechBoundary> stops_;
    std::vector<SpeechBoundary> pauses_;
    bool paused_ = false;
    std::shared_ptr<Timer> timer_;
};

class RecordingSpeechEngine final : public SpeechEngine {
public:
    /// Voices with the languages "en-US" and "de-DE" unless others are given.
    RecordingSpeechEngine();
    explicit RecordingSpeechEngine(std::vector<SpeechVoice> voices) : voices_(std::move(voices)) {}

    std::vector<SpeechVoice> speechVoices() override;
    std::shared_ptr<SpeechSynthesizer> makeSynthesizer() override;
    /// Every synthesizer made so far.
    std::vector<std::shared_ptr<RecordingSpeechSynthesizer>> synthesizers() const;

private:
    std::vector<SpeechVoice> voices_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<RecordingSpeechSynthesizer>> synthesizers_;
};

}  // namespace platform::media
