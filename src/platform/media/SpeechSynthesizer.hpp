#pragma once
// Speech output: installed voices by language, utterances with rate, volume,
// voice and pitch, and a synthesizer that speaks the utterances handed to it
// one after another. A backend (`SpeechEngine`) lists the voices and makes
// synthesizers.
//
// Synthesizers are used from the main thread; the delegate, held weakly,
// hears on the main loop when an utterance has been spoken to its end. An
// utterance cut off by `stopSpeaking` reports nothing.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/Slots.hpp"

namespace platform::media {

/// Rates run from 0 (slowest) to 1 (fastest); this is the normal rate.
inline constexpr float SpeechUtteranceMinimumSpeechRate = 0.0f;
inline constexpr float SpeechUtteranceDefaultSpeechRate = 0.5f;
inline constexpr float SpeechUtteranceMaximumSpeechRate = 1.0f;

enum class SpeechBoundary { Immediate, Word };

struct SpeechVoice {
    std::string identifier;
    std::string name;
    /// A language tag such as "de-DE", "en-US" or "de".
    std::string language;
    bool operator==(const SpeechVoice&) const = default;
};

struct SpeechUtterance {
    std::string text;
    float rate = SpeechUtteranceDefaultSpeechRate;
    /// 0 to 1.
    float volume = 1.0f;
    /// Without a voice the engine's default voice speaks.
    std::optional<SpeechVoice> voice;
    /// 0.5 to 2; 1 is the voice's own pitch.
    float pitchMultiplier = 1.0f;
};

class SpeechSynthesizer;

class SpeechSynthesizerDelegate {
public:
    virtual ~SpeechSynthesizerDelegate() = default;
    virtual void speechSynthesizerDidFinishSpeechUtterance(SpeechSynthesizer& synthesizer,
                                                           const SpeechUtterance& utterance) = 0;
};

class SpeechSynthesizer : public std::enable_shared_from_this<SpeechSynthesizer> {
public:
    virtual ~SpeechSynthesizer() = default;
    /// Queues the utterance behind those not yet spoken.
    virtual void speak(SpeechUtterance utterance) = 0;
    /// Stops at the boundary and drops the queued utterances; true when
    /// something was speaking.
    virtual bool stopSpeaking(SpeechBoundary boundary) = 0;
    virtual bool pauseSpeaking(SpeechBoundary boundary) = 0;
    virtual bool isSpeaking() const = 0;

    std::shared_ptr<SpeechSynthesizerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SpeechSynthesizerDelegate> delegate) { delegate_.set(std::move(delegate)); }

protected:
    SpeechSynthesizer() = default;
    /// Tells the delegate; call on the main loop.
    void reportFinished(const SpeechUtterance& utterance);

private:
    WeakSlot<SpeechSynthesizerDelegate> delegate_;
};

class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;
    /// The installed voices, in the engine's order.
    virtual std::vector<SpeechVoice> speechVoices() = 0;
    /// The voice the engine picks for a language tag: an exact match of the
    /// tag (case-insensitive), else the first voice of the tag's language.
    virtual std::optional<SpeechVoice> voiceWithLanguage(const std::string& language);
    virtual std::shared_ptr<SpeechSynthesizer> makeSynthesizer() = 0;
};

/// A language tag in lower case, for comparing tags ("de-DE" -> "de-de").
std::string lowercasedLanguage(std::string language);

/// The program's engine: the recording (silent) engine until the program
/// installs a real one. Any thread.
std::shared_ptr<SpeechEngine> speechEngine();
void setSpeechEngine(std::shared_ptr<SpeechEngine> engine);

}  // namespace platform::media
