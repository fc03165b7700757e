/*
 * Tests ChatShowCoordinator, which takes a queue of show elements, each an interface slot with an
 * optional story output, and hands them to its delegate at the pace delay() gives. A showing runs
 * prepare, then enqueue per element, then start with the passage key and the count of followed
 * links. The fixture's delegate records each call as a string headed by the virtual time. The
 * displayed-element count goes to persistence, so a coordinator made after a relaunch replays what
 * was seen at once and paces the rest, while a different link count starts over.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/DispatchQueue.hpp"
#include "ui/ChatCoordinatorTestSupport.hpp"

using ::testing::ElementsAre;
using IE = ChatShowCoordinator::InterfaceElement;
using ShowElement = ChatShowCoordinator::ShowElement;

namespace {

// A link element with plain text content, aimed at Next unless a target is given.
OutputElement textLink(const std::string& text, const std::string& target = "Next\u00a7\u00a7\u00a71") {
    return OutputElement::link(TWNLink(TWNLink::Content::text(text), target));
}

// A link element whose content is a wait in minutes; the look table passes an empty target for its
// blanked cases.
OutputElement waitLink(double minutes, const std::string& target) {
    return OutputElement::link(TWNLink(TWNLink::Content::waitMinutes(minutes), target));
}

}  // namespace

TEST(ChatShowCoordinatorPacing, WaitBeforeEachElementByKindAndLength) {
    const std::string forty(40, 'x');
    struct Case {
        const char* what;
        std::optional<ShowElement> element;
        bool paced;
        double wait;
    } cases[] = {
        {"nothing", std::nullopt, true, 0},
        {"unpaced message", ShowElement{IE::message(2), OutputElement::text(forty)}, false, 0},
        {"first button", ShowElement{IE::button(0), textLink("Yes")}, true, 1.8},
        {"third button", ShowElement{IE::button(2), textLink("No")}, true, 1.8},
        {"slot 0, long text", ShowElement{IE::message(0), OutputElement::text(std::string(500, 'x'))}, true, 1.0},
        {"slot 0, image", ShowElement{IE::message(0), OutputElement::image("photo", "A photo")}, true, 1.0},
        {"slot 1, 10 characters", ShowElement{IE::message(1), OutputElement::text("abcdefghij")}, true, 1.75},
        {"slot 2, 40 characters", ShowElement{IE::message(2), OutputElement::text(forty)}, true, 2.2},
        // Two user-perceived characters: a thumb with a skin tone and a
        // decomposed "é" (eleven bytes).
        {"graphemes, not bytes", ShowElement{IE::message(1), OutputElement::text("\U0001F44D\U0001F3FDe\u0301")}, true,
         1.63},
        {"slot 1, image", ShowElement{IE::message(1), OutputElement::image("photo", "A photo")}, true, 1.6},
        {"slot 3, nothing", ShowElement{IE::message(3), std::nullopt}, true, 1.6},
        {"answer", ShowElement{IE::answer(), textLink("Yes")}, true, 0},
        {"delay of 5 s", ShowElement{IE::invisible(), OutputElement::delaySeconds(5)}, true, 5},
        {"command", ShowElement{IE::invisible(), OutputElement::command("Vibrate", std::nullopt)}, true, 0},
    };
    // The tolerance absorbs rounding in sums such as 1.6 + 2 × 0.015 = 1.63.
    for (const auto& c : cases)
        EXPECT_NEAR(ChatShowCoordinator::delay(c.element, c.paced), c.wait, 1e-9) << c.what;
}

class ChatShowCoordinatorTest : public ChatCoordinatorTest {
protected:
    // The delegate of ChatCoordinatorTest is wired into a fresh coordinator on the fixture's
    // persistence; the relaunch test builds another on the same persistence.
    ChatShowCoordinatorTest() { coordinator->setDelegate(delegate); }

    /// The answer, three messages (10 and 40 characters in slots 1 and 2)
    /// and two answers.
    void fill(ChatShowCoordinator& c) {
        c.enqueue({IE::answer(), textLink("Yes")});
        c.enqueue({IE::message(0), OutputElement::text("Hi")});
        c.enqueue({IE::message(1), OutputElement::text("abcdefghij")});
        c.enqueue({IE::message(2), OutputElement::text(std::string(40, 'x'))});
        c.enqueue({IE::button(0), textLink("A")});
        c.enqueue({IE::button(1), textLink("B")});
    }
    // show runs the three calls in the needed order with one animated flag and one link count. The
    // default of 4 can be changed to mark a passage reached by another answer.
    void show(ChatShowCoordinator& c, bool animated, std::int64_t followedLinks = 4) {
        c.prepare(animated, followedLinks);
        fill(c);
        c.start(animated, "Passage\u00a7\u00a7\u00a71", followedLinks);
    }

    std::shared_ptr<ChatShowCoordinator> coordinator = std::make_shared<ChatShowCoordinator>(programServices->persistence);
};

// Message 0 comes at 1.00 after its flat second, and each later typing indicator 0.6 s after the
// previous message. Message 1 shows at 1.00 + 1.75 = 2.75 and message 2 at 2.75 + 2.2 = 4.95; both
// buttons follow together 1.8 s later, at 6.75. When done, the coordinator holds the passage key
// and the link count.
TEST_F(ChatShowCoordinatorTest, FirstShowingPacesEveryElementWithTypingAhead) {
    show(*coordinator, true);
    time.loop().advance(20);
    EXPECT_THAT(delegate->events, ElementsAre("0.00 answer Yes", "0.00 typing 0", "1.00 message 0 Hi", "1.60 typing 1",
                                              "2.75 message 1 abcdefghij", "3.35 typing 2",
                                              "4.95 message 2 " + std::string(40, 'x'), "6.75 button 0 A",
                                              "6.75 button 1 B"));
    EXPECT_EQ(delegate->scrolls, 6);
    EXPECT_EQ(coordinator->displayedPassageKey(), "Passage\u00a7\u00a7\u00a71");
    EXPECT_EQ(coordinator->followedLinkCountWhenFirstDisplayed(), 4);
    EXPECT_TRUE(coordinator->elementQueue().empty());
}

TEST_F(ChatShowCoordinatorTest, DelayElementHoldsTheNextMessageBack) {
    coordinator->prepare(true, 1);
    coordinator->enqueue({IE::answer(), std::nullopt});
    coordinator->enqueue({IE::message(0), OutputElement::text("One")});
    coordinator->enqueue({IE::invisible(), OutputElement::delaySeconds(5)});
    coordinator->enqueue({IE::message(1), OutputElement::text("Two")});
    coordinator->start(true, "P", 1);
    time.loop().advance(20);
    // 5 s of delay, then 1.6 + 3 × 0.015 s of typing; the indicator is asked
    // for after the message and again after the delay step.
    EXPECT_THAT(delegate->events, ElementsAre("0.00 answer -", "0.00 typing 0", "1.00 message 0 One", "1.60 typing 1",
                                              "6.60 typing 1", "7.64 message 1 Two"));
}

// Unpaced, every element is handed over within start, marked "(at once)", with no scroll and no
// timer left. A command enqueued before prepare is dropped. The stored count, 7, is one more than
// the six elements.
TEST_F(ChatShowCoordinatorTest, UnpacedShowingShowsEverythingWithinStart) {
    coordinator->enqueue({IE::invisible(), OutputElement::command("Old", std::nullopt)});  // dropped by prepare
    show(*coordinator, false);
    EXPECT_THAT(delegate->events,
                ElementsAre("0.00 answer Yes (at once)", "0.00 message 0 Hi (at once)",
                            "0.00 message 1 abcdefghij (at once)", "0.00 message 2 " + std::string(40, 'x') + " (at once)",
                            "0.00 button 0 A (at once)", "0.00 button 1 B (at once)"));
    EXPECT_EQ(delegate->scrolls, 0);
    EXPECT_EQ(time.loop().pendingCount(), 0u);
    // The steps taken within the call are stored when it returns.
    EXPECT_EQ(programServices->persistence->chatDisplayedElementCount(), 7);
}

// 100,000 delay elements and one button are worked off inside one unpaced start. The delays make
// no delegate calls, so only the button shows, and the count reaches 100,002, one more than the
// elements.
TEST_F(ChatShowCoordinatorTest, AVeryLongPassageShownAtOnceNeedsNoDeepStack) {
    coordinator->prepare(false, 1);
    for (int i = 0; i < 100'000; ++i) coordinator->enqueue({IE::invisible(), OutputElement::delaySeconds(1)});
    coordinator->enqueue({IE::button(0), textLink("A")});
    coordinator->start(false, "P", 1);
    EXPECT_THAT(delegate->events, ElementsAre("0.00 button 0 A (at once)"));
    EXPECT_EQ(coordinator->displayedElementCount(), 100'002);
}

// At 3 s the answer and messages 0 and 1 are out, and runPendingBackgroundWork stores that before
// the old coordinator and its timers are dropped. The new coordinator, started at 3.00 with the
// same link count, replays those three at once, shows message 2 at once but animated, and paces
// the buttons to 3.00 + 1.8 = 4.80.
TEST_F(ChatShowCoordinatorTest, ReloadReplaysWhatWasSeenAndPacesTheRest) {
    show(*coordinator, true);
    time.loop().advance(3);  // answer, message 0 and message 1 are out
    ASSERT_EQ(delegate->events.back(), "2.75 message 1 abcdefghij");

    // The program ends and starts again: only the settings file remains.
    platform::runPendingBackgroundWork();
    coordinator.reset();
    time.loop().clear();
    settings.relaunch();
    delegate->events.clear();
    delegate->scrolls = 0;
    auto relaunched = std::make_shared<ChatShowCoordinator>(programServices->persistence);
    relaunched->setDelegate(delegate);
    show(*relaunched, true);
    time.loop().advance(10);
    // The seen part at once and unanimated; the first unseen message at once
    // but animated; then the buttons at their pace.
    EXPECT_THAT(delegate->events,
                ElementsAre("3.00 answer Yes (at once)", "3.00 message 0 Hi (at once)",
                            "3.00 message 1 abcdefghij (at once)", "3.00 message 2 " + std::string(40, 'x'),
                            "3.60 typing 2", "4.80 button 0 A", "4.80 button 1 B"));

    // Everything seen: all of it at once, no scrolling, no typing.
    delegate->events.clear();
    delegate->scrolls = 0;
    // A second showing with the same link count finds every element seen.
    show(*relaunched, true);
    time.loop().advance(10);
    ASSERT_EQ(delegate->events.size(), 6u);
    for (const auto& event : delegate->events) EXPECT_THAT(event, ::testing::EndsWith("(at once)"));
    EXPECT_EQ(delegate->scrolls, 0);

    // A passage reached by another answer starts over.
    delegate->events.clear();
    // A link count of 5 differs from the stored 4, so the showing starts over. runUntilIdle
    // advances no time, so only what is due at once at 3 + 10 + 10 = 23 s appears.
    show(*relaunched, true, 5);
    time.loop().runUntilIdle();
    EXPECT_THAT(delegate->events, ElementsAre("23.00 answer Yes", "23.00 typing 0"));
}

// Paused at 1.5 s, the typing request already scheduled still fires at 1.60, but no message
// follows. Unpause alone leaves the four remaining elements queued through 30 s.
TEST_F(ChatShowCoordinatorTest, PauseStopsPacingAndUnpauseAloneDoesNotResume) {
    show(*coordinator, true);
    time.loop().advance(1.5);
    coordinator->pause();
    coordinator->unpause();
    time.loop().advance(30);
    EXPECT_EQ(delegate->events.back(), "1.60 typing 1");  // asked for before the pause
    EXPECT_EQ(coordinator->elementQueue().size(), 4u);  // messages 1 and 2, two buttons
}

// With an empty delegate the timers still run, the queue empties and the displayed count still
// grows.
TEST_F(ChatShowCoordinatorTest, WithoutADelegatePacingAndCountingGoOn) {
    coordinator->setDelegate({});
    show(*coordinator, true);
    time.loop().advance(20);
    EXPECT_TRUE(delegate->events.empty());
    EXPECT_TRUE(coordinator->elementQueue().empty());
    EXPECT_GE(coordinator->displayedElementCount(), 7);
}

// hideAll clears the pause flag and the queue. It hides the answer, then as many messages and
// buttons as its last two arguments, 2 and 3, in that order.
TEST_F(ChatShowCoordinatorTest, HideAllHidesAnswerMessagesAndButtonsInOrder) {
    show(*coordinator, true);
    coordinator->pause();
    coordinator->hideAll(false, 2, 3);
    EXPECT_FALSE(coordinator->showingPaused);
    EXPECT_TRUE(coordinator->elementQueue().empty());
    EXPECT_THAT(delegate->hidden,
                ElementsAre("answer -", "message 0 -", "message 1 -", "button 0 -", "button 1 -", "button 2 -"));
}

// Each row gives the element, whether an automatic switch exists and the chat, end, notification
// and debug flags, with the expected type, caption and enabled state. An automatic switch wins
// over a text link, and no element gives a black status. A wait link with a target becomes green
// newMessages; with a blanked target the wait length picks noNewMessages or justAMoment. A
// read-more link has no caption and stays disabled.
TEST_F(ChatShowCoordinatorTest, ButtonLookCaptionAndEnabledState) {
    using T = QLMButtonType;
    const TWNLink autoSwitch(TWNLink::Content::waitMinutes(0), "Next\u00a7\u00a7\u00a71");
    struct Case {
        const char* what;
        std::optional<OutputElement> element;
        bool autoSwitch, chatStarted, endGame, notificationChosen, debug;
        T type;
        std::optional<std::string> caption;
        bool enabled;
    } cases[] = {
        {"automatic switch wins", textLink("Yes"), true, true, false, false, false, T::GreenWithArrow, "<newMessages>",
         true},
        {"status before the chat", std::nullopt, false, false, false, false, false, T::BlackWithArrow, "<>", false},
        {"status in the chat", std::nullopt, false, true, false, false, true, T::BlackWithArrow, "<noNewMessages>",
         true},
        {"status at the end", std::nullopt, false, true, true, false, false, T::BlackWithArrow, "<connectionLost>",
         false},
        {"answer text kept as it is", textLink("Maybe later"), false, true, false, false, false, T::GreenWithArrow,
         "Maybe later", true},
        {"wait with a target", waitLink(30, "Later\u00a7\u00a7\u00a71"), false, true, false, false, false,
         T::GreenWithArrow, "<newMessages>", true},
        {"long wait, blanked target", waitLink(30, ""), false, true, false, false, false, T::BlackWithArrow,
         "<noNewMessages>", false},
        {"short wait, blanked target", waitLink(0.5, ""), false, true, false, false, true, T::BlackWithArrow,
         "<justAMoment>", true},
        {"wait after a chosen notification", waitLink(0.5, "Later\u00a7\u00a7\u00a71"), false, true, false, true,
         false, T::BlackWithArrow, "<justAMoment>", false},
        {"read-more link", OutputElement::link(TWNLink(TWNLink::Content::readMore(), "More\u00a7\u00a7\u00a71")), false,
         true, false, false, false, T::GreenWithArrow, std::nullopt, false},
        {"not a link", OutputElement::text("Hi"), false, true, false, false, false, T::BlackWithArrow, "<>", false},
    };
    for (const auto& c : cases) {
        // Debug mode is set on every row, so no row depends on the one before.
        programServices->persistence->setDebugMode(c.debug);
        const auto look = coordinator->buttonAppearance(c.element, c.autoSwitch ? std::optional(autoSwitch) : std::nullopt,
                                                        c.chatStarted, c.endGame, c.notificationChosen);
        EXPECT_EQ(look.type, c.type) << c.what;
        EXPECT_EQ(look.caption, c.caption) << c.what;
        EXPECT_EQ(look.enabled, c.enabled) << c.what;
    }
}
