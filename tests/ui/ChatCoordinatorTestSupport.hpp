/*
 * Each show call of RecordingChatDelegate records through note and then calls its completion at
 * once, so a coordinator waiting on a completion goes on within the same tick. Times are read from
 * the fixture's VirtualClock, so recorded stamps show exactly how far a test has advanced the
 * loop. The fixture's members depend on their declaration order: the delegate is built from
 * time.clock(), so time must be declared before delegate.
 */
#pragma once
// A delegate for the chat's pacing engines that writes down every call with
// the virtual time it came at, and a fixture with isolated settings on the
// virtual clock.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/HeadlessServices.hpp"
#include "support/IsolatedSettings.hpp"
#include "support/VirtualTime.hpp"
#include "ui/chat/ChatDisplayCoordinator.hpp"
#include "ui/chat/ChatShowCoordinator.hpp"
#include "utilities/GeneralPersistence.hpp"

using OutputElement = TWNOutputElement;

// A missing element gives "-", a text gives its text, and a link with text content gives that
// text. Any other link gives "link", and every other element gives its contentType().
inline std::string describe(const std::optional<OutputElement>& element) {
    if (!element) return "-";
    if (const auto* t = std::get_if<OutputElement::Text>(&element->value())) return t->text;
    if (const auto* l = std::get_if<OutputElement::Link>(&element->value())) {
        if (const auto* t = std::get_if<TWNLink::Content::Text>(&l->link.content.value())) return t->text;
        return "link";
    }
    return element->contentType();
}

/// Writes "1.75 message 1 Hello" (time in seconds, two decimals) for every
/// visible call; hidden calls and scrolls are counted apart.
class RecordingChatDelegate : public ChatShowCoordinatorDelegate, public ChatDisplayCoordinatorDelegate {
public:
    explicit RecordingChatDelegate(platform::VirtualClock& clock) : clock_(clock) {}

    std::vector<std::string> events;
    std::vector<std::string> hidden;
    int scrolls = 0;

    void showMessage(bool visible, bool animated, int index, const ChatShowCoordinatorDelegate::Element& element,
                     ChatShowCoordinatorDelegate::Completion completion) override {
        note(visible, animated, "message " + std::to_string(index) + " " + describe(element));
        // Completing synchronously means no show ever waits on an animation in these tests.
        completion();
    }
    void showAnswer(bool visible, bool animated, const ChatShowCoordinatorDelegate::Element& element,
                    ChatShowCoordinatorDelegate::Completion completion) override {
        note(visible, animated, "answer " + describe(element));
        completion();
    }
    // Angle brackets around the key let expectations tell localised strings from element text.
    std::string localizedText(const std::string& key) override { return "<" + key + ">"; }
    void showButton(bool visible, bool animated, int index, const ChatShowCoordinatorDelegate::Element& element,
                    ChatShowCoordinatorDelegate::Completion completion) override {
        note(visible, animated, "button " + std::to_string(index) + " " + describe(element));
        completion();
    }
    void processCommand(const OutputElement& element, bool animated) override {
        // Expects a Command element; std::get throws std::bad_variant_access for any other kind.
        note(true, animated, "command " + std::get<OutputElement::Command>(element.value()).name);
    }
    void scrollToBottom() override { ++scrolls; }
    void showTyping(int index) override { note(true, true, "typing " + std::to_string(index)); }

    // The timeline engine's own calls.
    void displayDidFinish() override { note(true, true, "finished"); }
    // The timeline engine's one-argument form is recorded as animated.
    void processCommand(const OutputElement& element) override { processCommand(element, true); }
    void elementProgress(bool, bool, bool, int) override {}
    void newMessagesTimerDidFire() override {}

    std::string now() const {
        char buffer[32];
        // The count is divided by 1e9, i.e. read as nanoseconds; for example, 1750000000 prints as
        // "1.75".
        std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(clock_.monotonicNow().count()) / 1e9);
        return buffer;
    }

private:
    // Hidden calls are stored without a time. Visible ones get the time, plus " (at once)" when
    // not animated, e.g. "0.10 message 0 Hi".
    void note(bool visible, bool animated, const std::string& what) {
        if (!visible) {
            hidden.push_back(what);
            return;
        }
        events.push_back(now() + " " + what + (animated ? "" : " (at once)"));
    }
    platform::VirtualClock& clock_;
};

class ChatCoordinatorTest : public ::testing::Test {
protected:
    VirtualTime time;
    IsolatedSettings settings;
    std::unique_ptr<QLMServices> programServices = headlessServices();
    // Built from time.clock(), so it depends on time being declared and constructed first.
    std::shared_ptr<RecordingChatDelegate> delegate = std::make_shared<RecordingChatDelegate>(time.clock());
};
