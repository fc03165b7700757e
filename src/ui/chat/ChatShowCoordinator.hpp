#pragma once
// Paces one passage in the chat. The chat sheet fills the queue with the
// passage's elements (the player's last answer, the messages, the delays and
// commands, the answer buttons) and starts it; the coordinator releases them
// one at a time, waiting before each for a time that depends on the element
// (a typing time that grows with the length of a message), and hands each to
// its delegate.
//
// How many steps of the current passage have been shown is kept in the
// settings ("ChatDisplayedElementCount"), so that showing the same passage
// again replays what was already seen at once and paces only the rest.
//
// Main thread only (scheduleNext hops there by itself).

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "game/QLMButtonType.hpp"
#include "story/engine/TWNLink.hpp"
#include "story/engine/TWNOutputElement.hpp"

namespace platform {
class Timer;
}  // namespace platform

/// What the coordinator asks of the chat sheet. Every completion it passes is
/// empty.
class GeneralPersistence;

class ChatShowCoordinatorDelegate {
public:
    using Completion = std::function<void()>;
    using Element = std::optional<TWNOutputElement>;
    virtual ~ChatShowCoordinatorDelegate() = default;

    virtual void showMessage(bool visible, bool animated, int index, const Element& element, Completion completion) = 0;
    virtual void showAnswer(bool visible, bool animated, const Element& element, Completion completion) = 0;
    virtual std::string localizedText(const std::string& key) = 0;
    virtual void showButton(bool visible, bool animated, int index, const Element& element, Completion completion) = 0;
    virtual void processCommand(const TWNOutputElement& element, bool animated) = 0;
    virtual void scrollToBottom() = 0;
    virtual void showTyping(int index) = 0;
};

class ChatShowCoordinator : public std::enable_shared_from_this<ChatShowCoordinator> {
public:
    /// Where an element goes: an answer-button slot, a message slot, the
    /// label that repeats the player's answer, or nowhere (delays, commands).
    struct InterfaceElement {
        struct Button { int index = 0; };
        struct Message { int index = 0; };
        struct Answer {};
        struct Invisible {};
        using Case = std::variant<Button, Message, Answer, Invisible>;
        Case value;

        static InterfaceElement button(int i) { return {Button{i}}; }
        static InterfaceElement message(int i) { return {Message{i}}; }
        static InterfaceElement answer() { return {Answer{}}; }
        static InterfaceElement invisible() { return {Invisible{}}; }
    };

    struct ShowElement {
        InterfaceElement interfaceElement;
        std::optional<TWNOutputElement> outputElement;
    };

    /// The look, caption and enabled state of an answer button.
    struct ButtonAppearance {
        QLMButtonType type = QLMButtonType::GreenWithArrow;
        std::optional<std::string> caption;
        bool enabled = false;
    };

    /// Waits of the pacing table, in seconds.
    static constexpr double firstMessageDelay = 1.0;
    static constexpr double messageDelay = 1.6;
    static constexpr double messageDelayPerCharacter = 0.015;
    static constexpr double buttonDelay = 1.8;
    /// The typing indicator of the next message appears this long after the
    /// step (at once during the first two steps of a passage).
    static constexpr double typingLookAheadDelay = 0.6;

    /// Keeps the displayed passage and counts in `persistence`.
    explicit ChatShowCoordinator(std::shared_ptr<GeneralPersistence> persistence)
        : persistence_(std::move(persistence)) {}
    ~ChatShowCoordinator();
    ChatShowCoordinator(const ChatShowCoordinator&) = delete;
    ChatShowCoordinator& operator=(const ChatShowCoordinator&) = delete;

    /// The chat sheet, which owns the coordinator: held weakly, so the two
    /// do not keep each other alive.
    std::shared_ptr<ChatShowCoordinatorDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ChatShowCoordinatorDelegate> delegate) { delegate_ = std::move(delegate); }

    std::shared_ptr<platform::Timer> interfaceTimer() const { return interfaceTimer_.lock(); }
    bool showingPaused = false;

    // Kept in the settings store.
    std::string displayedPassageKey() const;
    void setDisplayedPassageKey(const std::string& key);
    std::int64_t followedLinkCountWhenFirstDisplayed() const;
    void setFollowedLinkCountWhenFirstDisplayed(std::int64_t count);
    std::int64_t displayedElementCount() const;
    void setDisplayedElementCount(std::int64_t count);

    /// Display steps taken since the passage display began.
    std::int64_t currentDisplayingElementCount = 0;
    /// The next element to show is the first.
    const std::deque<ShowElement>& elementQueue() const { return elementQueue_; }

    void reset();
    void enqueue(ShowElement element);
    /// The wait before the element is shown; 0 unless paced.
    static double delay(const std::optional<ShowElement>& element, bool paced);
    /// The typing time of a message that is not the first: longer for a
    /// longer text. Both pacing engines use it.
    static double messageDelayFor(const std::optional<TWNOutputElement>& element);
    /// The seconds of a delay element; 0 for any other.
    static double delaySeconds(const std::optional<TWNOutputElement>& element);
    ButtonAppearance buttonAppearance(const std::optional<TWNOutputElement>& element,
                                      const std::optional<TWNLink>& autoSwitchLink, bool chatStarted, bool isEndGame,
                                      bool notificationShowChosen) const;
    /// One display step.
    void showNext(bool paced, bool animated, const std::optional<ShowElement>& element);
    void interfaceTimerFired();
    void scheduleNext(bool paced, bool animated, double delay);
    void pause();
    /// Lifts the pause only; nothing is scheduled.
    void unpause() { showingPaused = false; }
    void hideAll(bool animated, int messageCount, int buttonCount);
    bool isNewPassage(std::int64_t followedLinkCount) const;
    void rememberFollowedLinkCount(std::int64_t count) { setFollowedLinkCountWhenFirstDisplayed(count); }
    void prepare(bool animated, std::int64_t followedLinkCount);
    void start(bool animated, const std::string& passageKey, std::int64_t followedLinkCount);

    /// User-perceived characters (grapheme clusters) of a UTF-8 text.
    static std::size_t characterCount(std::string_view text);

private:
    std::shared_ptr<GeneralPersistence> persistence_;
    std::weak_ptr<ChatShowCoordinatorDelegate> delegate_;
    std::weak_ptr<platform::Timer> interfaceTimer_;
    std::deque<ShowElement> elementQueue_;
    struct ImmediateStep {
        bool paced = false;
        bool animated = false;
    };
    /// The step to take at once, and whether the loop that takes them runs.
    std::optional<ImmediateStep> immediateStep_;
    bool stepping_ = false;
    /// The displayed-element count from prepare() to the end of start().
    std::optional<std::int64_t> heldElementCount_;
    int startDepth_ = 0;
};
