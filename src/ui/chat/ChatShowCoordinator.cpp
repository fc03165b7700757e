/*
 * Paces the chat through a queue: showNext shows the front element through the delegate, removes
 * it and schedules the next one. The wait depends on the next element's kind and text length.
 * Steps with no wait, and replayed steps, run at once in a flat loop; paced steps wait on a timer.
 * For each passage, prepare resets the queue and decides how many elements are replayed without
 * pacing, then start runs the first step. The shown-element count, the passage key and the link
 * count live in the settings.
 */
#include "ui/chat/ChatShowCoordinator.hpp"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include "platform/RunLoop.hpp"
#include "utilities/BKFConvenience.hpp"
#include "utilities/BKFString.hpp"
#include "utilities/GeneralPersistence.hpp"
#include "utilities/Overloaded.hpp"

ChatShowCoordinator::~ChatShowCoordinator() {
    if (auto timer = interfaceTimer_.lock()) timer->invalidate();
}

// Counts user-perceived characters with ICU's character break iterator, so a letter plus a
// combining mark counts as one. Each boundary after the start is one character, so "ab" gives 2.
// If ICU fails, the byte count is used.
std::size_t ChatShowCoordinator::characterCount(std::string_view text) {
    if (text.empty()) return 0;
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    std::unique_ptr<icu::BreakIterator> iterator(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !iterator) {
        utext_close(utext);
        return text.size();
    }
    iterator->setText(utext, status);
    std::size_t count = 0;
    for (auto position = iterator->next(); position != icu::BreakIterator::DONE; position = iterator->next()) ++count;
    utext_close(utext);
    return count;
}

// --- Kept in the settings ------------------------------------------------------

std::string ChatShowCoordinator::displayedPassageKey() const {
    return persistence_->chatDisplayedPassageKey();
}
// Every write saves the settings file; a value that is already stored is not
// written again (showing a passage again stores the same key and count).
void ChatShowCoordinator::setDisplayedPassageKey(const std::string& key) {
    if (displayedPassageKey() != key) persistence_->setChatDisplayedPassageKey(key);
}
std::int64_t ChatShowCoordinator::followedLinkCountWhenFirstDisplayed() const {
    return persistence_->chatFollowedLinkCountWhenFirstDisplayed();
}
void ChatShowCoordinator::setFollowedLinkCountWhenFirstDisplayed(std::int64_t count) {
    if (followedLinkCountWhenFirstDisplayed() != count)
        persistence_->setChatFollowedLinkCountWhenFirstDisplayed(count);
}
// While prepare or start holds the count, reads and writes use the held value and nothing reaches
// the settings.
std::int64_t ChatShowCoordinator::displayedElementCount() const {
    if (heldElementCount_) return *heldElementCount_;
    return persistence_->chatDisplayedElementCount();
}
void ChatShowCoordinator::setDisplayedElementCount(std::int64_t count) {
    if (heldElementCount_) {
        heldElementCount_ = count;
        return;
    }
    if (displayedElementCount() != count) persistence_->setChatDisplayedElementCount(count);
}

// --- Queue ---------------------------------------------------------------------

void ChatShowCoordinator::reset() {
    // Stops a pending step and drops the queued elements; the delegate's slots stay as they are.
    if (auto timer = interfaceTimer_.lock()) timer->invalidate();
    elementQueue_.clear();
}

void ChatShowCoordinator::enqueue(ShowElement element) { elementQueue_.push_back(std::move(element)); }

double ChatShowCoordinator::messageDelayFor(const std::optional<TWNOutputElement>& element) {
    // A text element waits a base delay plus a per-character delay for each character counted as
    // above. Any other element waits the base delay.
    if (const auto* text = element ? std::get_if<TWNOutputElement::Text>(&element->value()) : nullptr)
        return messageDelay + messageDelayPerCharacter * static_cast<double>(characterCount(text->text));
    return messageDelay;
}

double ChatShowCoordinator::delaySeconds(const std::optional<TWNOutputElement>& element) {
    if (const auto* d = element ? std::get_if<TWNOutputElement::DelaySeconds>(&element->value()) : nullptr)
        return d->seconds;
    return 0.0;
}

// Unpaced steps and a missing element wait nothing. The first message waits firstMessageDelay; the
// other kinds wait as in messageDelayFor and delaySeconds, a button buttonDelay and an answer
// nothing.
double ChatShowCoordinator::delay(const std::optional<ShowElement>& element, bool paced) {
    if (!paced || !element) return 0;
    using IE = InterfaceElement;
    return std::visit(
        Overloaded{
            [](const IE::Button&) { return buttonDelay; },
            [&](const IE::Message& m) { return m.index == 0 ? firstMessageDelay : messageDelayFor(element->outputElement); },
            [](const IE::Answer&) { return 0.0; },
            [&](const IE::Invisible&) { return delaySeconds(element->outputElement); },
        },
        element->interfaceElement.value);
}

ChatShowCoordinator::ButtonAppearance ChatShowCoordinator::buttonAppearance(
    const std::optional<TWNOutputElement>& element, const std::optional<TWNLink>& autoSwitchLink,
    bool chatStarted, bool isEndGame, bool notificationShowChosen) const {
    // Without a delegate, every label is an empty string.
    const auto text = [this](const std::string& key) -> std::string {
        auto d = delegate();
        return d ? d->localizedText(key) : std::string();
    };
    const bool debug = persistence_->debugMode();
    // The cases are checked in order: a pending auto-switch link, a missing element, a non-link
    // element, then the link's content. In several black cases the third value follows debug mode.
    if (autoSwitchLink) return {QLMButtonType::GreenWithArrow, text("newMessages"), true};
    if (!element) {
        if (!chatStarted) return {QLMButtonType::BlackWithArrow, localized(text("")), debug};
        return {QLMButtonType::BlackWithArrow, text(isEndGame ? "connectionLost" : "noNewMessages"), debug};
    }
    const auto* link = std::get_if<TWNOutputElement::Link>(&element->value());
    if (!link) return {QLMButtonType::BlackWithArrow, text(""), false};
    using C = TWNLink::Content;
    return std::visit(
        Overloaded{
            [&](const C::Text& t) -> ButtonAppearance { return {QLMButtonType::GreenWithArrow, t.text, true}; },
            [&](const C::WaitMinutes& w) -> ButtonAppearance {
                // A wait link with a target passage is offered as new messages unless the
                // notification option was chosen.
                if (!notificationShowChosen && !link->link.linkedPassageKey.empty())
                    return {QLMButtonType::GreenWithArrow, text("newMessages"), true};
                // Only a wait over one minute reads noNewMessages: 1.5 does, while 1.0 reads
                // justAMoment.
                return {QLMButtonType::BlackWithArrow, text(w.minutes > 1.0 ? "noNewMessages" : "justAMoment"), debug};
            },
            [&](const auto&) -> ButtonAppearance { return {QLMButtonType::GreenWithArrow, std::nullopt, false}; },
        },
        link->link.content.value());
}

// --- Steps ---------------------------------------------------------------------

void ChatShowCoordinator::showNext(bool paced, bool animated, const std::optional<ShowElement>& element) {
    // Every call counts as a step, including start's first call with no element. A step is
    // animated only once this count reaches the stored count, which then grows by one. For
    // example, with 3 stored, steps 1 and 2 replay at once, and step 3 stores 4 and is paced.
    ++currentDisplayingElementCount;
    bool stepAnimated = false;
    if (currentDisplayingElementCount >= displayedElementCount()) {
        setDisplayedElementCount(displayedElementCount() + 1);
        stepAnimated = paced;
    }
    // Without an element, only the wait for the queue front is scheduled.
    if (!element) {
        if (elementQueue_.empty()) return;
        scheduleNext(paced, stepAnimated, delay(elementQueue_.front(), paced));
        return;
    }

    if (auto d = delegate()) {
        using IE = InterfaceElement;
        const auto& output = element->outputElement;
        std::visit(Overloaded{
                       [&](const IE::Button& b) { d->showButton(true, animated, b.index, output, [] {}); },
                       [&](const IE::Message& m) { d->showMessage(true, animated, m.index, output, [] {}); },
                       [&](const IE::Answer&) { d->showAnswer(true, animated, output, [] {}); },
                       [&](const IE::Invisible&) {
                           if (output && std::holds_alternative<TWNOutputElement::Command>(output->value()))
                               d->processCommand(*output, animated);
                       },
                   },
                   element->interfaceElement.value);
        if (animated) d->scrollToBottom();
    }

    if (elementQueue_.empty()) return;
    // The queue front is the element just shown, because interfaceTimerFired and the loop in
    // scheduleNext both pass the front. Removing a button lets the next element follow without a
    // wait.
    const bool removedButton = std::holds_alternative<InterfaceElement::Button>(elementQueue_.front().interfaceElement.value);
    elementQueue_.pop_front();

    // On a paced step, the first queued message gets a typing indicator in its slot. It appears at
    // once while the step count is 2 or less, and after typingLookAheadDelay later.
    if (paced && stepAnimated) {
        for (const auto& next : elementQueue_) {
            const auto* message = std::get_if<InterfaceElement::Message>(&next.interfaceElement.value);
            if (!message) continue;
            const int slot = message->index;
            BKFConvenience::delay(currentDisplayingElementCount > 2 ? typingLookAheadDelay : 0.0,
                                  [weak = weak_from_this(), slot] {
                                      const auto self = weak.lock();
                                      if (auto d = self ? self->delegate() : nullptr) d->showTyping(slot);
                                  });
            break;
        }
    }

    // The wait uses the animated flag passed in, while scheduleNext uses the step's own flag, so a
    // replayed step moves on at once whatever the wait.
    const double wait =
        removedButton ? 0.0 : (elementQueue_.empty() ? 0.0 : delay(elementQueue_.front(), paced && animated));
    if (elementQueue_.empty()) return;
    scheduleNext(paced, stepAnimated, wait);
}

void ChatShowCoordinator::interfaceTimerFired() {
    std::optional<ShowElement> first;
    if (!elementQueue_.empty()) first = elementQueue_.front();
    showNext(true, true, first);
}

void ChatShowCoordinator::scheduleNext(bool paced, bool animated, double delay) {
    // While paused, nothing is scheduled until prepare or hideAll clears the flag; the queue is
    // kept.
    if (showingPaused) return;
    if (auto timer = interfaceTimer_.lock()) timer->invalidate();
    // A zero, negative or NaN delay, or an unanimated step, runs at once.
    if (!(delay > 0) || !animated) {
        // Steps that follow at once run one after another in this loop, not
        // nested in each other, so a passage of any length shown at once
        // needs no deeper stack than one of a single element.
        immediateStep_ = ImmediateStep{paced, animated};
        // A call made from within a step only records the next step here. The loop below picks it
        // up after the current step returns.
        if (stepping_) return;
        stepping_ = true;
        while (immediateStep_) {
            const ImmediateStep step = *immediateStep_;
            immediateStep_.reset();
            std::optional<ShowElement> first;
            if (!elementQueue_.empty()) first = elementQueue_.front();
            showNext(step.paced, step.animated, first);
        }
        stepping_ = false;
        return;
    }
    std::weak_ptr<ChatShowCoordinator> weakSelf = weak_from_this();
    // The timer repeats, but each step replaces it when it schedules the next one; it captures the
    // coordinator only weakly.
    interfaceTimer_ = platform::RunLoop::main().scheduleTimer(delay, true, [weakSelf](platform::Timer&) {
        if (auto self = weakSelf.lock()) self->interfaceTimerFired();
    });
}

void ChatShowCoordinator::pause() {
    showingPaused = true;
    if (auto timer = interfaceTimer_.lock()) timer->invalidate();
}

// Clears the pause and the queue, then hides the answer and the given numbers of message and
// button slots.
void ChatShowCoordinator::hideAll(bool animated, int messageCount, int buttonCount) {
    showingPaused = false;
    reset();
    auto d = delegate();
    if (!d) return;
    d->showAnswer(false, animated, std::nullopt, [] {});
    for (int i = 0; i < messageCount; ++i) d->showMessage(false, animated, i, std::nullopt, [] {});
    for (int i = 0; i < buttonCount; ++i) d->showButton(false, animated, i, std::nullopt, [] {});
}

// Only the followed link count decides; the key is not compared.
bool ChatShowCoordinator::isNewPassage(std::int64_t followedLinkCount) const {
    return followedLinkCount != followedLinkCountWhenFirstDisplayed();
}

void ChatShowCoordinator::prepare(bool animated, std::int64_t followedLinkCount) {
    showingPaused = false;
    // The count is held from here to the end of start(), which stores it once.
    if (!heldElementCount_) heldElementCount_ = displayedElementCount();
    // An unanimated start or a new passage resets the count, so every step counts as new. The same
    // passage shown animated replays earlier steps at once and paces the rest.
    if (!animated || isNewPassage(followedLinkCount)) setDisplayedElementCount(0);
    currentDisplayingElementCount = 0;
    reset();
}

void ChatShowCoordinator::start(bool animated, const std::string& passageKey, std::int64_t followedLinkCount) {
    // The reset of prepare() and the steps that run within this call (all of
    // them when the passage is shown at once) store the count once, at the
    // end, instead of saving the settings file at every step.
    if (!heldElementCount_) heldElementCount_ = displayedElementCount();
    // If start is entered again from within a step, only the outermost call releases and stores
    // the held count. Timer-driven steps after this call write the count directly.
    ++startDepth_;
    showNext(animated, animated, std::nullopt);
    if (--startDepth_ == 0) {
        const std::int64_t count = *heldElementCount_;
        heldElementCount_.reset();
        setDisplayedElementCount(count);
    }
    // The key and link count are stored after the steps run within this call.
    setDisplayedPassageKey(passageKey);
    rememberFollowedLinkCount(followedLinkCount);
}
