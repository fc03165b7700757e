#pragma once
// Reads texts aloud: the character's messages, popups and status texts.
//
// Speech is on while the stored speech volume ("SpeakTextVolume") is above
// 0; while it is off, speaking and stopping do nothing. The manager
// remembers which sheet its texts come from: a text from another sheet cuts
// off what the previous one was saying (except the chat speaking again over
// a popup). Used from the main thread; the synthesizer reports finished
// utterances on the main loop, and the next queued text follows.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/SpeechSynthesizer.hpp"
#include "utilities/BKFRawEnum.hpp"
#include "utilities/QLMSheetIdentifier.hpp"

class GeneralPersistence;
class LocalizationManager;

/// Declared for the speech manager's owner; nothing implements or calls it.
class SpeechManagerDelegate {
public:
    virtual ~SpeechManagerDelegate() = default;
    virtual void speechManagerDidFinishSpeaking() = 0;
};

class SpeechManager : public platform::media::SpeechSynthesizerDelegate,
                      public std::enable_shared_from_this<SpeechManager> {
public:
    /// The app's own voice, the player's present self and the future self.
    enum class VoiceType { App, CurrentMe, FutureMe };

    struct UtterMessage {
        std::string text;
        /// The voice language chosen when the message was queued.
        std::optional<std::string> voiceLocale;
        VoiceType voiceType = VoiceType::App;
        bool operator==(const UtterMessage&) const = default;
    };

    /// The manager the program's root installed (or the tool or test that runs
    /// without one); none installed throws platform::MissingService.
    static SpeechManager& shared();
    /// Makes `manager` the one shared() returns (empty takes it out).
    static void install(std::shared_ptr<SpeechManager> manager);
    /// A manager of its own (the root; tests) that takes the volume and the
    /// speed from `persistence` and the language from `localization`.
    /// Without an engine it uses the platform's speech engine as it is when
    /// the first text is spoken.
    static std::shared_ptr<SpeechManager> create(std::shared_ptr<platform::media::SpeechEngine> engine,
                                                 std::shared_ptr<GeneralPersistence> persistence,
                                                 std::shared_ptr<LocalizationManager> localization);
    ~SpeechManager() override;

    QLMSheetIdentifier sheetType = QLMSheetIdentifier::None;
    const std::shared_ptr<platform::media::SpeechSynthesizer>& synthesizer() const { return synthesizer_; }
    const std::vector<UtterMessage>& utterMessages() const { return utterMessages_; }

    /// The sheets' entry point; every caller passes `immediately`.
    void addUtterance(const std::string& text, VoiceType voiceType, bool immediately, bool interrupt,
                      QLMSheetIdentifier sheetType);
    void clearQueue() { utterMessages_.clear(); }
    void stopSpeaking(platform::media::SpeechBoundary boundary = platform::media::SpeechBoundary::Immediate,
                      bool clearQueue = true);
    void pauseSpeaking(platform::media::SpeechBoundary boundary);
    void speak(const std::optional<std::string>& text, VoiceType voiceType, bool interrupt,
               QLMSheetIdentifier sheetType);
    void makeSynthesizer();
    void speakNext();

    void speechSynthesizerDidFinishSpeechUtterance(platform::media::SpeechSynthesizer& synthesizer,
                                                   const platform::media::SpeechUtterance& utterance) override;

    /// The installed voice language that fits the interface language: the
    /// resolved locale ("de-DE", "en-US") when a voice has exactly that
    /// language, else the last voice whose language begins with the
    /// language code ("de", "en").
    std::optional<std::string> preferredVoiceLanguage() const;
    platform::media::SpeechUtterance makeUtterance(const std::string& text, VoiceType voiceType) const;

private:
    SpeechManager(std::shared_ptr<platform::media::SpeechEngine> engine, std::shared_ptr<GeneralPersistence> persistence,
                  std::shared_ptr<LocalizationManager> localization)
        : engine_(std::move(engine)), persistence_(std::move(persistence)), localization_(std::move(localization)) {}
    bool isSpeechOn() const;
    std::shared_ptr<platform::media::SpeechEngine> engine() const;

    std::shared_ptr<platform::media::SpeechEngine> engine_;
    std::shared_ptr<GeneralPersistence> persistence_;
    std::shared_ptr<LocalizationManager> localization_;
    std::shared_ptr<platform::media::SpeechSynthesizer> synthesizer_;
    std::vector<UtterMessage> utterMessages_;
};

template <>
struct BKFRawValues<SpeechManager::VoiceType> {
    static constexpr std::array<std::pair<SpeechManager::VoiceType, std::string_view>, 3> table{{
        {SpeechManager::VoiceType::App, "App"},
        {SpeechManager::VoiceType::CurrentMe, "CurrentMe"},
        {SpeechManager::VoiceType::FutureMe, "FutureMe"},
    }};
};
