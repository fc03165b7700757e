#pragma once
// A second pacing engine for the chat, built on a timeline: every element
// gets a time stamp (the sum of the durations up to and including its own),
// a repeating 0.1 s clock advances a current time kept in the settings
// ("ChatCurrentTimeStamp"), and at every tick each element is shown or
// hidden by whether its time stamp has been reached. The chat sheet creates
// one and keeps it; the chat itself is paced by ChatShowCoordinator.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "story/engine/TWNOutputElement.hpp"
#include "ui/chat/ChatShowCoordinator.hpp"

namespace platform {
class Timer;
}  // namespace platform

class ChatDisplayCoordinatorDelegate {
public:
    using Completion = std::function<void()>;
    using Element = std::optional<TWNOutputElement>;
    virtual ~ChatDisplayCoordinatorDelegate() = default;

    virtual void displayDidFinish() = 0;
    virtual void showAnswer(bool visible, bool animated, const Element& element, Completion completion) = 0;
    virtual void showMessage(bool visible, bool animated, int index, const Element& element, Completion completion) = 0;
    virtual void showButton(bool visible, bool animated, int index, const Element& element, Completion completion) = 0;
    virtual void processCommand(const TWNOutputElement& element) = 0;
    virtual void elementProgress(bool done, bool shown, bool isButton, int position) = 0;
    virtual void newMessagesTimerDidFire() = 0;
};

class ChatDisplayCoordinator : public std::enable_shared_from_this<ChatDisplayCoordinator> {
public:
    using InterfaceElement = ChatShowCoordinator::InterfaceElement;

    struct DisplayElement {
        InterfaceElement interfaceElement;
        std::optional<TWNOutputElement> outputElement;
        double timeStamp = 0;
        bool isDisplayed = false;
    };

    static constexpr double tickInterval = 0.1;

    /// Keeps the time stamp, the passage and the count in `persistence`.
    explicit ChatDisplayCoordinator(std::shared_ptr<GeneralPersistence> persistence)
        : persistence_(std::move(persistence)) {}
    ~ChatDisplayCoordinator();
    ChatDisplayCoordinator(const ChatDisplayCoordinator&) = delete;
    ChatDisplayCoordinator& operator=(const ChatDisplayCoordinator&) = delete;

    std::vector<DisplayElement> displayElements;
    std::shared_ptr<platform::Timer> displayTimer() const { return displayTimer_.lock(); }
    std::shared_ptr<ChatDisplayCoordinatorDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ChatDisplayCoordinatorDelegate> delegate) { delegate_ = std::move(delegate); }

    /// True at launch and after the new-messages action: the next
    /// preparation of the passage that was on screen shows all of it at once.
    bool invalidated = true;
    void markInvalidated() { invalidated = true; }
    bool allDisplayed() const;

    // Kept in the settings store.
    double currentTimeStamp() const;
    void setCurrentTimeStamp(double value);
    std::string displayedPassageKey() const;
    void setDisplayedPassageKey(const std::string& key);
    std::int64_t followedLinkCountWhenFirstDisplayed() const;
    void setFollowedLinkCountWhenFirstDisplayed(std::int64_t count);

    int messagesCount = 8;
    int buttonsCount = 3;
    double scheduleTimeStamp = 0;
    double minutesToWait = 0;
    std::string previousAnswerText;
    std::string answerText;

    bool isDisplaying() const { return isDisplaying_; }
    /// Setting false also stops the clock.
    void setIsDisplaying(bool value);

    void preparePassage(const std::string& passageKey, std::int64_t followedLinkCount, double minutesToWait);
    void addElement(InterfaceElement interfaceElement, std::optional<TWNOutputElement> outputElement);
    void advanceSchedule(double seconds) { scheduleTimeStamp += seconds; }
    void restorePosition(std::int64_t elementCount);
    void startDisplaying();
    void stopDisplaying();
    void displayTick();
    void newMessagesTimerFired();
    void showElements(double upTo);
    void applyElement(const DisplayElement& element, bool visible, bool animated);
    void startDisplayTimer();
    static double duration(const InterfaceElement& interfaceElement,
                           const std::optional<TWNOutputElement>& outputElement);

private:
    void stopTimer();

    std::shared_ptr<GeneralPersistence> persistence_;
    std::weak_ptr<ChatDisplayCoordinatorDelegate> delegate_;
    std::weak_ptr<platform::Timer> displayTimer_;
    /// Per element of displayElements: its command has been passed on.
    std::vector<bool> commandPassedOn_;
    bool isDisplaying_ = false;
};
