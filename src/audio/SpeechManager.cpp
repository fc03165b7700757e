/*
 * Speaks text through one synthesizer, made on first use, and feeds it a queue of messages. Speech
 * happens only while the spoken-text volume is above 0. Each `speak` call takes one message off
 * the front of the queue. The synthesizer's finish report calls `speakNext`, which takes the next
 * one, so the queue drains one utterance at a time. A switch to another sheet empties the queue
 * and cuts off the current speech.
 */
#include "audio/SpeechManager.hpp"

#include "platform/ServiceSlot.hpp"

#include "game/LocalizationManager.hpp"
#include "utilities/GeneralPersistence.hpp"

using platform::media::SpeechBoundary;

namespace {
platform::ServiceSlot<SpeechManager>& managerSlot() {
    static auto* instance = new platform::ServiceSlot<SpeechManager>();
    return *instance;
}
}  // namespace

SpeechManager& SpeechManager::shared() {
    return managerSlot().required("SpeechManager");
}

void SpeechManager::install(std::shared_ptr<SpeechManager> manager) { managerSlot().install(std::move(manager)); }

std::shared_ptr<SpeechManager> SpeechManager::create(std::shared_ptr<platform::media::SpeechEngine> engine,
                                                     std::shared_ptr<GeneralPersistence> persistence,
                                                     std::shared_ptr<LocalizationManager> localization) {
    return std::shared_ptr<SpeechManager>(
        new SpeechManager(std::move(engine), std::move(persistence), std::move(localization)));
}

SpeechManager::~SpeechManager() {
    if (synthesizer_) synthesizer_->setDelegate({});
}

std::shared_ptr<platform::media::SpeechEngine> SpeechManager::engine() const {
    return engine_ ? engine_ : platform::media::speechEngine();
}

// Speech is on exactly when the spoken-text volume is above 0.
bool SpeechManager::isSpeechOn() const { return persistence_->speakTextVolume() > 0; }

void SpeechManager::addUtterance(const std::string& text, VoiceType voiceType, bool immediately, bool interrupt,
                                 QLMSheetIdentifier sheetType) {
    if (immediately) {
        speak(text, voiceType, interrupt, sheetType);
        return;
    }
    // Queued for later: an interrupt drops what waits before this text, not
    // the text itself.
    if (interrupt) clearQueue();
    // Nothing starts speaking here; the message waits for the next `speak` or finish report.
    utterMessages_.push_back(UtterMessage{text, preferredVoiceLanguage(), voiceType});
}

void SpeechManager::stopSpeaking(SpeechBoundary boundary, bool clear) {
    // With speech off, the queue is kept and the synthesizer is left alone.
    if (!isSpeechOn()) return;
    if (clear) clearQueue();
    if (synthesizer_) synthesizer_->stopSpeaking(boundary);
}

void SpeechManager::pauseSpeaking(SpeechBoundary boundary) {
    if (!isSpeechOn()) return;
    if (synthesizer_) synthesizer_->pauseSpeaking(boundary);
}

void SpeechManager::speak(const std::optional<std::string>& text, VoiceType voiceType, bool interrupt,
                          QLMSheetIdentifier newSheetType) {
    if (!isSpeechOn()) return;
    // A new sheet other than None cuts speech off, except Chat opening over Popup; Popup over Chat
    // does cut it off.
    const bool chatOverPopup = newSheetType == QLMSheetIdentifier::Chat && sheetType == QLMSheetIdentifier::Popup;
    if (!chatOverPopup && newSheetType != sheetType && newSheetType != QLMSheetIdentifier::None)
        stopSpeaking(SpeechBoundary::Immediate, true);
    sheetType = newSheetType;
    // The stop comes before this text is queued, so the text itself survives.
    if (interrupt) stopSpeaking(SpeechBoundary::Immediate, true);
    if (text) utterMessages_.push_back(UtterMessage{*text, preferredVoiceLanguage(), voiceType});
    if (!isSpeechOn()) return;
    if (utterMessages_.empty()) return;
    // One message per call; the rest wait for the finish reports.
    UtterMessage message = std::move(utterMessages_.front());
    utterMessages_.erase(utterMessages_.begin());
    if (!synthesizer_) makeSynthesizer();
    synthesizer_->speak(makeUtterance(message.text, message.voiceType));
}

void SpeechManager::makeSynthesizer() {
    synthesizer_ = engine()->makeSynthesizer();
    synthesizer_->setDelegate(weak_from_this());
}

// Passes the current sheet, so it never counts as a sheet switch.
void SpeechManager::speakNext() { speak(std::nullopt, VoiceType::App, false, sheetType); }

void SpeechManager::speechSynthesizerDidFinishSpeechUtterance(platform::media::SpeechSynthesizer&,
                                                              const platform::media::SpeechUtterance&) {
    speakNext();
}

// An exact match on the resolved locale wins first. Otherwise a voice whose lowercased language
// starts with the language code is used, and the last such voice in the list wins. With no match
// at all, no voice is set.
std::optional<std::string> SpeechManager::preferredVoiceLanguage() const {
    const auto voices = engine()->speechVoices();
    const auto& localization = *localization_;
    const auto resolved = localization.resolvedLocaleIdentifierString();
    for (const auto& voice : voices)
        if (voice.language == resolved) return voice.language;
    const auto code = platform::media::lowercasedLanguage(localization.languageCode());
    std::optional<std::string> result;
    for (const auto& voice : voices)
        if (platform::media::lowercasedLanguage(voice.language).starts_with(code)) result = voice.language;
    return result;
}

platform::media::SpeechUtterance SpeechManager::makeUtterance(const std::string& text, VoiceType voiceType) const {
    const auto& persistence = *persistence_;
    platform::media::SpeechUtterance utterance;
    utterance.text = text;
    const float textSpeed = static_cast<float>(persistence.textSpeed());
    // The rate is default × (textSpeed + 0.65): a speed of 0.5 gives 1.15× and 1 gives 1.65×.
    utterance.rate = platform::media::SpeechUtteranceDefaultSpeechRate * ((textSpeed - 0.5f) + 1.15f);
    utterance.volume = static_cast<float>(persistence.speakTextVolume());
    if (auto language = preferredVoiceLanguage()) utterance.voice = engine()->voiceWithLanguage(*language);
    // The CurrentMe voice is pitched lower, at 0.7.
    utterance.pitchMultiplier = voiceType == VoiceType::CurrentMe ? 0.7f : 1.0f;
    return utterance;
}
