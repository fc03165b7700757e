/*
 * Provides the shared parts of the speech interface: telling a synthesizer's delegate that an
 * utterance finished, matching a language tag to a voice, and the process-wide engine slot that
 * falls back to the recording engine. Voice matching compares tags case-insensitively, first as
 * whole tags and then by the part before the first dash.
 */
#include "platform/media/SpeechSynthesizer.hpp"

#include <algorithm>

#include "platform/media/RecordingSpeech.hpp"

namespace platform::media {

void SpeechSynthesizer::reportFinished(const SpeechUtterance& utterance) {
    // Holds a strong reference for the duration of the call, so a delegate that drops the last
    // owner cannot destroy the synthesizer mid-call. It requires the synthesizer to be owned by a
    // shared_ptr.
    auto keepAlive = shared_from_this();
    if (auto target = delegate()) target->speechSynthesizerDidFinishSpeechUtterance(*this, utterance);
}

std::string lowercasedLanguage(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

std::optional<SpeechVoice> SpeechEngine::voiceWithLanguage(const std::string& language) {
    const auto wanted = lowercasedLanguage(language);
    const auto voices = speechVoices();
    for (const auto& voice : voices)
        if (lowercasedLanguage(voice.language) == wanted) return voice;
    // Without a dash, find returns npos and substr keeps the whole tag. For example, "de-AT" gives
    // "de", which matches a "de-DE" voice.
    const auto base = wanted.substr(0, wanted.find('-'));
    for (const auto& voice : voices) {
        const auto other = lowercasedLanguage(voice.language);
        if (other.substr(0, other.find('-')) == base) return voice;
    }
    return std::nullopt;
}

namespace {
EngineSlot<SpeechEngine, RecordingSpeechEngine> engineSlot;
}  // namespace

std::shared_ptr<SpeechEngine> speechEngine() { return engineSlot.get(); }
void setSpeechEngine(std::shared_ptr<SpeechEngine> engine) { engineSlot.set(std::move(engine)); }

}  // namespace platform::media
