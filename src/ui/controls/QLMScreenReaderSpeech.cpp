/*
 * Speaks focus labels and accessibility posts on its own synthesizer while the screen reader runs.
 * attach hooks the window's focus and the accessibility listeners through weak pointers, and each
 * event becomes an Item handed to say, which queues it in waiting_. startNext moves the front item
 * into speaking_, creates the synthesizer on first use and makes this object its delegate. The
 * delegate's finish call runs startNext again, so the queue drains one utterance at a time.
 * chatSpeaking_ is consulted before any stop.
 */
#include "ui/controls/QLMScreenReaderSpeech.hpp"

#include "audio/SpeechManager.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Label.hpp"
#include "platform/ui/Window.hpp"

std::shared_ptr<QLMScreenReaderSpeech> QLMScreenReaderSpeech::create(
    std::shared_ptr<platform::media::SpeechEngine> engine, std::shared_ptr<GeneralPersistence> persistence,
    std::shared_ptr<LocalizationManager> localization, std::function<bool()> chatSpeaking) {
    // Uses new instead of make_shared because the constructor is private; the object must live in
    // a shared_ptr for weak_from_this to work.
    return std::shared_ptr<QLMScreenReaderSpeech>(new QLMScreenReaderSpeech(
        std::move(engine), std::move(persistence), std::move(localization), std::move(chatSpeaking)));
}

QLMScreenReaderSpeech::QLMScreenReaderSpeech(std::shared_ptr<platform::media::SpeechEngine> engine,
                                             std::shared_ptr<GeneralPersistence> persistence,
                                             std::shared_ptr<LocalizationManager> localization,
                                             std::function<bool()> chatSpeaking)
    : engine_(std::move(engine)),
      chatSpeaking_(std::move(chatSpeaking)),
      voices_(SpeechManager::create(engine_, std::move(persistence), std::move(localization))) {}

QLMScreenReaderSpeech::~QLMScreenReaderSpeech() {
    // Clears the delegate that startNext set, so the synthesizer no longer refers to this object.
    if (synthesizer_) synthesizer_->setDelegate({});
}

void QLMScreenReaderSpeech::attach(const std::shared_ptr<platform::Window>& window) {
    window_ = window;
    std::weak_ptr<QLMScreenReaderSpeech> weak = weak_from_this();
    window->keyboardFocus().focusChanged = [weak](const std::shared_ptr<platform::View>& view) {
        if (auto self = weak.lock()) self->focusDidChange(view);
    };
    platform::Accessibility::setListener([weak](const platform::AccessibilityPost& post) {
        if (auto self = weak.lock()) self->posted(post);
    });
    platform::Accessibility::setRunningListener([weak](bool running) {
        if (auto self = weak.lock()) self->runningDidChange(running);
    });
}

// An explicit accessibility label wins, then a label's text, then a button's normal title. A
// non-empty hint follows after ". ": for example, "Play" and "Starts the game" give "Play. Starts
// the game", and a hint alone is spoken as it is.
std::string QLMScreenReaderSpeech::spokenText(const platform::View& view) {
    std::string text;
    if (const auto& label = view.accessibilityLabel()) {
        text = *label;
    } else if (const auto* shown = dynamic_cast<const platform::Label*>(&view)) {
        text = shown->text();
    } else if (const auto* button = dynamic_cast<const platform::Button*>(&view)) {
        text = button->title(platform::ControlState::Normal).value_or("");
    }
    if (const auto& hint = view.accessibilityHint(); hint && !hint->empty())
        text += text.empty() ? *hint : ". " + *hint;
    return text;
}

void QLMScreenReaderSpeech::focusDidChange(const std::shared_ptr<platform::View>& view) {
    if (!view || !platform::Accessibility::isVoiceOverRunning()) return;
    say({spokenText(*view), true});
}

void QLMScreenReaderSpeech::posted(const platform::AccessibilityPost& post) {
    if (!platform::Accessibility::isVoiceOverRunning()) return;
    switch (post.kind) {
        case platform::AccessibilityNotification::ScreenChanged:
        case platform::AccessibilityNotification::Announcement:
            // Both go in as non-label items, so they queue behind whatever is speaking and are
            // never dropped by a later focus.
            say({post.text, false});
            break;
        case platform::AccessibilityNotification::LayoutChanged: {
            // The screen reader's cursor goes to the element: the keyboard
            // focus moves to it (or to the first control inside it), which
            // speaks it.
            const auto element = post.element.lock();
            const auto window = window_.lock();
            if (!element || !window) break;
            auto& focus = window->keyboardFocus();
            // Tries the element itself first; otherwise the first focusable descendant in
            // focusableViews order takes focus, and nothing moves if none inside is focusable.
            if (focus.setFocused(element)) break;
            for (const auto& view : focus.focusableViews()) {
                if (view->isDescendantOf(*element) && focus.setFocused(view)) break;
            }
            break;
        }
    }
}

void QLMScreenReaderSpeech::runningDidChange(bool running) {
    // When the screen reader starts, nothing is queued; speech begins with the next focus or post.
    if (running) return;
    // The queue is emptied first so nothing waiting follows the current words.
    waiting_.clear();
    if (speaking_ && synthesizer_) {
        // Stopping would also silence the chat's speech on the shared
        // output; while the chat speaks, the last words run out instead.
        if (!chatSpeaking_ || !chatSpeaking_()) synthesizer_->stopSpeaking(platform::media::SpeechBoundary::Immediate);
    }
    // The current item is forgotten even if its words run on, so the next say starts at once.
    speaking_.reset();
}

void QLMScreenReaderSpeech::say(Item item) {
    // Empty text, such as a view with no label, title or hint, is never queued.
    if (item.text.empty()) return;
    if (item.label) {
        // Only the newest focus matters: a label still waiting is dropped,
        // and one being spoken is cut off unless that would cut the chat.
        std::erase_if(waiting_, [](const Item& waiting) { return waiting.label; });
        // An announcement being spoken is never cut; the new label waits behind it.
        if (speaking_ && speaking_->label && synthesizer_ && (!chatSpeaking_ || !chatSpeaking_())) {
            synthesizer_->stopSpeaking(platform::media::SpeechBoundary::Immediate);
            speaking_.reset();
        }
    }
    waiting_.push_back(std::move(item));
    // While something is speaking, the item only waits; the finish callback starts it.
    if (!speaking_) startNext();
}

void QLMScreenReaderSpeech::startNext() {
    // If the screen reader is off by now, everything queued is dropped instead of spoken.
    if (waiting_.empty() || !platform::Accessibility::isVoiceOverRunning()) {
        waiting_.clear();
        speaking_.reset();
        return;
    }
    speaking_ = std::move(waiting_.front());
    waiting_.pop_front();
    if (!synthesizer_) {
        synthesizer_ = engine_->makeSynthesizer();
        synthesizer_->setDelegate(weak_from_this());
    }
    synthesizer_->speak(utteranceFor(speaking_->text));
}

platform::media::SpeechUtterance QLMScreenReaderSpeech::utteranceFor(const std::string& text) const {
    // The chat's voice rules (language, rate from the text speed) at full
    // volume: the screen reader speaks whatever the game's own speech
    // volume is.
    auto utterance = voices_->makeUtterance(text, SpeechManager::VoiceType::App);
    utterance.volume = 1.0f;
    return utterance;
}

void QLMScreenReaderSpeech::speechSynthesizerDidFinishSpeechUtterance(platform::media::SpeechSynthesizer&,
                                                                      const platform::media::SpeechUtterance&) {
    speaking_.reset();
    startNext();
}
