/*
 * Schedules a passage's elements on a timeline and shows them through a delegate as a clock
 * reaches their time stamps. preparePassage resets the state and decides, from the stored key and
 * link count, whether the passage is new. addElement appends elements with cumulative stamps.
 * startDisplaying either hides all slots first or starts the clock at once. Each tick advances the
 * stored time by tickInterval and reapplies every element; once all are displayed, the clock stops
 * and the delegate hears displayDidFinish.
 */
#include "ui/chat/ChatDisplayCoordinator.hpp"

#include <algorithm>

#include "platform/RunLoop.hpp"
#include "utilities/BKFConvenience.hpp"
#include "utilities/BKFDebugLog.hpp"
#include "utilities/GeneralPersistence.hpp"
#include "utilities/Overloaded.hpp"

namespace {

bool isCommand(const std::optional<TWNOutputElement>& element) {
    return element && std::holds_alternative<TWNOutputElement::Command>(element->value());
}

}  // namespace

ChatDisplayCoordinator::~ChatDisplayCoordinator() { stopTimer(); }

// Invalidates a timer that still exists and also drops the weak reference, which
// setIsDisplaying(false) keeps.
void ChatDisplayCoordinator::stopTimer() {
    if (auto timer = displayTimer_.lock()) timer->invalidate();
    displayTimer_.reset();
}

bool ChatDisplayCoordinator::allDisplayed() const {
    return std::all_of(displayElements.begin(), displayElements.end(), [](const auto& e) { return e.isDisplayed; });
}

double ChatDisplayCoordinator::currentTimeStamp() const { return persistence_->chatCurrentTimeStamp(); }
void ChatDisplayCoordinator::setCurrentTimeStamp(double value) {
    persistence_->setChatCurrentTimeStamp(value);
}
std::string ChatDisplayCoordinator::displayedPassageKey() const {
    return persistence_->chatDisplayedPassageKey();
}
void ChatDisplayCoordinator::setDisplayedPassageKey(const std::string& key) {
    persistence_->setChatDisplayedPassageKey(key);
}
std::int64_t ChatDisplayCoordinator::followedLinkCountWhenFirstDisplayed() const {
    return persistence_->chatFollowedLinkCountWhenFirstDisplayed();
}
void ChatDisplayCoordinator::setFollowedLinkCountWhenFirstDisplayed(std::int64_t count) {
    persistence_->setChatFollowedLinkCountWhenFirstDisplayed(count);
}

void ChatDisplayCoordinator::setIsDisplaying(bool value) {
    isDisplaying_ = value;
    // The reference stays; only the clock stops.
    if (!value)
        if (auto timer = displayTimer_.lock()) timer->invalidate();
}

// A first button waits buttonDelay, and later buttons arrive with the one before. The first
// message shows at once and later messages wait their text-based delay. An answer waits 0.01 s,
// and an invisible element waits its own seconds.
double ChatDisplayCoordinator::duration(const InterfaceElement& interfaceElement,
                                        const std::optional<TWNOutputElement>& outputElement) {
    using IE = InterfaceElement;
    return std::visit(
        Overloaded{
            [](const IE::Button& b) { return b.index == 0 ? ChatShowCoordinator::buttonDelay : 0.0; },
            [&](const IE::Message& m) { return m.index == 0 ? 0.0 : ChatShowCoordinator::messageDelayFor(outputElement); },
            [](const IE::Answer&) { return 0.01; },
            [&](const IE::Invisible&) { return ChatShowCoordinator::delaySeconds(outputElement); },
        },
        interfaceElement.value);
}

void ChatDisplayCoordinator::preparePassage(const std::string& passageKey, std::int64_t followedLinkCount,
                                            double minutes) {
    setIsDisplaying(false);
    stopTimer();
    scheduleTimeStamp = 0;
    // This is computed before the key and count are overwritten; the passage is new when either
    // differs from the stored value.
    const bool isNew =
        passageKey != displayedPassageKey() || followedLinkCount != followedLinkCountWhenFirstDisplayed();
    setDisplayedPassageKey(passageKey);
    setFollowedLinkCountWhenFirstDisplayed(followedLinkCount);
    minutesToWait = minutes;
    displayElements.clear();
    commandPassedOn_.clear();
    // A new passage starts its clock at 0. The same passage after an invalidation gets -1, which
    // shows it whole with its commands counted as run. Otherwise the stored time is kept and
    // display resumes there.
    if (isNew) {
        setCurrentTimeStamp(0);
        setIsDisplaying(false);
    } else if (invalidated) {
        setCurrentTimeStamp(-1);
        invalidated = false;
    }
}

void ChatDisplayCoordinator::addElement(InterfaceElement interfaceElement,
                                        std::optional<TWNOutputElement> outputElement) {
    // answerText holds a link answer's text only if that answer was the last element added; any
    // other element clears it, so previousAnswerText trails it by one call.
    previousAnswerText = answerText;
    answerText.clear();
    if (outputElement)
        if (const auto* answer = std::get_if<TWNOutputElement::LinkAnswer>(&outputElement->value()))
            if (const auto* text = std::get_if<TWNLink::Content::Text>(&answer->link.content.value()))
                answerText = text->text;
    // Stamps accumulate: an answer added when the schedule stands at 2.0 is stamped 2.01. An
    // element whose stamp is not past the stored current time starts as displayed, so a resumed
    // passage does not animate it again.
    scheduleTimeStamp += duration(interfaceElement, outputElement);
    const double now = currentTimeStamp();
    displayElements.push_back({std::move(interfaceElement), std::move(outputElement), scheduleTimeStamp,
                               scheduleTimeStamp <= now});
}

void ChatDisplayCoordinator::restorePosition(std::int64_t elementCount) {
    debugLog({"elements", std::to_string(elementCount)});
    // Goes back to the stamp of the element before the last one counted. A count of 5 takes
    // element 3's stamp; counts below 2 or past the list restart at 0.
    const std::int64_t k = elementCount - 2;
    if (k >= 0 && k < static_cast<std::int64_t>(displayElements.size()))
        setCurrentTimeStamp(displayElements[static_cast<std::size_t>(k)].timeStamp);
    else
        setCurrentTimeStamp(0);
}

void ChatDisplayCoordinator::startDisplaying() {
    if (isDisplaying_) return;
    // A call that finds a running clock only stops it and returns, so display starts on a later
    // call.
    if (auto timer = displayTimer_.lock(); timer && timer->isValid()) {
        setIsDisplaying(false);
        return;
    }
    isDisplaying_ = true;
    // With a nonzero stored time (including -1) or a first element already displayed, display goes
    // straight to the clock without hiding anything.
    if (!displayElements.empty() && (currentTimeStamp() != 0 || displayElements.front().isDisplayed)) {
        startDisplayTimer();
        return;
    }
    auto d = delegate();
    if (!d) return;
    // Otherwise every message and button slot is hidden first. The clock starts on the main-loop
    // turn after the first button finishes hiding.
    for (int slot = 0; slot < messagesCount; ++slot) d->showMessage(false, true, slot, std::nullopt, [] {});
    for (int slot = 0; slot < buttonsCount; ++slot) {
        ChatDisplayCoordinatorDelegate::Completion completion = [] {};
        if (slot == 0) {
            completion = [weak = weak_from_this()] {
                BKFConvenience::delay(0, [weak] {
                    if (const auto self = weak.lock()) self->startDisplayTimer();
                });
            };
        }
        d->showButton(false, true, slot, std::nullopt, std::move(completion));
    }
}

void ChatDisplayCoordinator::startDisplayTimer() {
    const double now = currentTimeStamp();
    // A negative time skips the clock and shows everything at once. The timer captures the
    // coordinator only weakly, so it does not keep it alive.
    if (now >= 0) {
        stopTimer();
        std::weak_ptr<ChatDisplayCoordinator> weakSelf = weak_from_this();
        displayTimer_ = platform::RunLoop::main().scheduleTimer(tickInterval, true, [weakSelf](platform::Timer&) {
            if (auto self = weakSelf.lock()) self->displayTick();
        });
    } else {
        showElements(now);
    }
}

void ChatDisplayCoordinator::displayTick() {
    if (!isDisplaying_) return;
    // Each tick stores the new time, so a restart resumes from it. For example, 0.3 becomes 0.4,
    // and an element stamped 0.35 then appears animated.
    const double now = currentTimeStamp() + tickInterval;
    setCurrentTimeStamp(now);
    showElements(now);
}

void ChatDisplayCoordinator::stopDisplaying() {
    isDisplaying_ = false;
    stopTimer();
}

void ChatDisplayCoordinator::newMessagesTimerFired() {
    markInvalidated();
    if (auto d = delegate()) d->newMessagesTimerDidFire();
}

void ChatDisplayCoordinator::showElements(double upTo) {
    // New elements get false and existing flags are kept; preparePassage clears them.
    commandPassedOn_.resize(displayElements.size(), false);
    for (std::size_t i = 0; i < displayElements.size(); ++i) {
        auto& element = displayElements[i];
        bool visible = true;
        bool animated = false;
        if (upTo < 0) {
            // A passage seen before the launch: its commands have run.
            commandPassedOn_[i] = true;
            element.isDisplayed = true;
        } else if (!element.isDisplayed && element.timeStamp <= upTo) {
            element.isDisplayed = true;
            animated = true;
        } else if (!element.isDisplayed) {
            visible = false;
        }
        // Every tick applies every element again; a command is passed on
        // once, the first time it is shown.
        if (isCommand(element.outputElement)) {
            // A hidden command, or one already passed on, is skipped entirely, so processCommand
            // runs at most once per element.
            if (!visible || commandPassedOn_[i]) continue;
            commandPassedOn_[i] = true;
        }
        applyElement(element, visible, animated);
    }
    // An empty list counts as all displayed, so display finishes on the first pass.
    if (allDisplayed()) {
        isDisplaying_ = false;
        stopTimer();
        if (auto d = delegate()) d->displayDidFinish();
    }
}

// Progress is reported with slots counted from 1 and the answer as position 0. A visible button
// and an appearing message report before they are shown; the message reports done from its
// completion, and an answer reports after it is shown.
void ChatDisplayCoordinator::applyElement(const DisplayElement& element, bool visible, bool animated) {
    auto d = delegate();
    if (!d) return;
    using IE = InterfaceElement;
    const auto& output = element.outputElement;
    std::visit(Overloaded{
                   [&](const IE::Button& b) {
                       if (visible) d->elementProgress(false, false, true, b.index + 1);
                       d->showButton(visible, animated, b.index, output, [] {});
                   },
                   [&](const IE::Message& m) {
                       if (visible && animated) d->elementProgress(false, false, false, m.index + 1);
                       ChatDisplayCoordinatorDelegate::Completion completion = [] {};
                       if (visible && animated) {
                           std::weak_ptr<ChatDisplayCoordinatorDelegate> weak = d;
                           const int position = m.index + 1;
                           completion = [weak, position] {
                               if (auto del = weak.lock()) del->elementProgress(true, true, false, position);
                           };
                       }
                       d->showMessage(visible, animated, m.index, output, std::move(completion));
                   },
                   [&](const IE::Answer&) {
                       d->showAnswer(visible, animated, output, [] {});
                       if (visible && animated) d->elementProgress(true, true, false, 0);
                   },
                   [&](const IE::Invisible&) {
                       // Only a visible command acts; a delay element just holds time on the
                       // timeline.
                       if (visible && isCommand(output)) d->processCommand(*output);
                   },
               },
               element.interfaceElement.value);
}
