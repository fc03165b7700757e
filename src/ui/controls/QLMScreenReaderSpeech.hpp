#pragma once
// The game's own voice for a player with a screen reader. While the screen
// reader runs (platform::Accessibility), it speaks the accessibility label
// of the control that gets the keyboard focus and every announcement the
// screens post (a changed screen with its name, an announcement), in the
// voice of the interface's language; a changed layout that names an
// element moves the keyboard focus there, as a screen reader's cursor
// would, and speaks it.
//
// It speaks on a synthesizer of its own, beside the chat's speech, and
// never cuts the chat off: a new label cuts off the label still being
// spoken only while the chat is silent, and otherwise waits for it.
// Announcements are queued; a new focus label replaces a label that waits.
// When the screen reader stops, so does this voice.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/media/SpeechSynthesizer.hpp"
#include "platform/ui/Accessibility.hpp"

namespace platform {
class View;
class Window;
}  // namespace platform
class GeneralPersistence;
class LocalizationManager;
class SpeechManager;

class QLMScreenReaderSpeech : public platform::media::SpeechSynthesizerDelegate,
                              public std::enable_shared_from_this<QLMScreenReaderSpeech> {
public:
    /// `chatSpeaking` tells whether the game's other speech is under way;
    /// the voice's volume, speed and language come from `persistence` and
    /// `localization`.
    static std::shared_ptr<QLMScreenReaderSpeech> create(std::shared_ptr<platform::media::SpeechEngine> engine,
                                                         std::shared_ptr<GeneralPersistence> persistence,
                                                         std::shared_ptr<LocalizationManager> localization,
                                                         std::function<bool()> chatSpeaking);
    ~QLMScreenReaderSpeech() override;

    /// Follows the window's keyboard focus, the posted notifications and
    /// the screen reader's state (one speech object per program: it takes
    /// the accessibility listeners).
    void attach(const std::shared_ptr<platform::Window>& window);

    void focusDidChange(const std::shared_ptr<platform::View>& view);
    void posted(const platform::AccessibilityPost& post);
    /// The screen reader stopped or started.
    void runningDidChange(bool running);

    /// What is said for a focused view: its accessibility label (the text
    /// of a label or a button's title when it has none), then its hint.
    static std::string spokenText(const platform::View& view);

    const std::shared_ptr<platform::media::SpeechSynthesizer>& synthesizer() const { return synthesizer_; }

    void speechSynthesizerDidFinishSpeechUtterance(platform::media::SpeechSynthesizer& synthesizer,
                                                   const platform::media::SpeechUtterance& utterance) override;

private:
    QLMScreenReaderSpeech(std::shared_ptr<platform::media::SpeechEngine> engine,
                          std::shared_ptr<GeneralPersistence> persistence,
                          std::shared_ptr<LocalizationManager> localization, std::function<bool()> chatSpeaking);
    struct Item {
        std::string text;
        bool label = false;  // a focus label (else an announcement)
    };
    void say(Item item);
    void startNext();
    platform::media::SpeechUtterance utteranceFor(const std::string& text) const;

    std::shared_ptr<platform::media::SpeechEngine> engine_;
    std::function<bool()> chatSpeaking_;
    /// Picks the voice's language as the chat's speech does.
    std::shared_ptr<SpeechManager> voices_;
    std::shared_ptr<platform::media::SpeechSynthesizer> synthesizer_;
    std::weak_ptr<platform::Window> window_;
    std::optional<Item> speaking_;
    std::deque<Item> waiting_;
};
