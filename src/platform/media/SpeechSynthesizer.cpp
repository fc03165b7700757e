#include "platform/media/SpeechSynthesizer.hpp"

#include <algorithm>

#include "platform/media/RecordingSpeech.hpp"

namespace platform::media {

std::shared_ptr<SpeechSynthesizerDelegate> SpeechSynthesizer::delegate() const {
    std::lock_guard lock(delegateMutex_);
    return delegate_.lock();
}

void SpeechSynthesizer::setDelegate(std::weak_ptr<SpeechSynthesizerDelegate> delegate) {
    std::lock_guard lock(delegateMutex_);
    delegate_ = std::move(delegate);
}

void SpeechSynthesizer::reportFinished(const SpeechUtterance& utterance) {
    auto keepAlive = shared_from_this();
    if (auto target = delegate()) target->speechSynthesizerDidFinishSpeechUtterance(*this, utterance);
}

namespace {
std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}
}  // namespace

std::optional<SpeechVoice> SpeechEngine::voiceWithLanguage(const std::string& language) {
    const auto wanted = lowercased(language);
    const auto voices = speechVoices();
    for (const auto& voice : voices)
        if (lowercased(voice.language) == wanted) return voice;
    const auto base = wanted.substr(0, wanted.find('-'));
    for (const auto& voice : voices) {
        const auto other = lowercased(voice.language);
        if (other.substr(0, other.find('-')) == base) return voice;
    }
    return std::nullopt;
}

namespace {
std::mutex engineMutex;
std::shared_ptr<SpeechEngine>& engineSlot() {
    static std::shared_ptr<SpeechEngine> engine;
    return engine;
}
}  // namespace

std::shared_ptr<SpeechEngine> speechEngine() {
    std::lock_guard lock(engineMutex);
    auto& engine = engineSlot();
    if (!engine) engine = std::make_shared<RecordingSpeechEngine>();
    return engine;
}

void setSpeechEngine(std::shared_ptr<SpeechEngine> engine) {
    std::lock_guard lock(engineMutex);
    engineSlot() = std::move(engine);
}

}  // namespace platform::media
