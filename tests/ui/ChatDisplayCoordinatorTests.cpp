/*
 * Tests ChatDisplayCoordinator's timeline. Elements added for a passage get cumulative time
 * stamps, and startDisplaying hides the slots first; a timer then reveals each element at the
 * first tick that reaches its stamp. The position is stored through programServices->persistence,
 * so preparing the same passage again resumes it, while a fresh coordinator sharing that
 * persistence, standing for a launch, shows it all at once. restorePosition moves the clock, and a
 * command is passed on only once.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "ui/ChatCoordinatorTestSupport.hpp"

using ::testing::ElementsAre;
using IE = ChatDisplayCoordinator::InterfaceElement;

class ChatDisplayCoordinatorTest : public ChatCoordinatorTest {
protected:
    // The coordinator member is already built when the constructor body runs, so the delegate is
    // attached before any test step.
    ChatDisplayCoordinatorTest() { coordinator->setDelegate(delegatePtr()); }

    // Converts the shared recording delegate to the display delegate's interface type.
    std::shared_ptr<ChatDisplayCoordinatorDelegate> delegatePtr() { return delegate; }

    // Builds an answer link, messages of 2, 10 and 40 characters, and two buttons. Preparing the
    // same passage with the same followedLinks continues its stored clock; a different count
    // starts it over.
    void prepare(ChatDisplayCoordinator& c, std::int64_t followedLinks = 2) {
        c.preparePassage("Passage\u00a7\u00a7\u00a71", followedLinks, 0);
        c.addElement(IE::answer(), OutputElement::link(TWNLink(TWNLink::Content::text("Yes"), "X")));
        c.addElement(IE::message(0), OutputElement::text("Hi"));
        c.addElement(IE::message(1), OutputElement::text("abcdefghij"));
        c.addElement(IE::message(2), OutputElement::text(std::string(40, 'x')));
        c.addElement(IE::button(0), OutputElement::link(TWNLink(TWNLink::Content::text("A"), "A")));
        c.addElement(IE::button(1), OutputElement::link(TWNLink(TWNLink::Content::text("B"), "B")));
    }
    /// The calls that showed something for the first time.
    std::vector<std::string> firstShowings() const {
        std::vector<std::string> result;
        std::copy_if(delegate->events.begin(), delegate->events.end(), std::back_inserter(result),
                     [](const std::string& e) { return e.find("(at once)") == std::string::npos; });
        return result;
    }

    // Launched coordinators share this persistence, so the clock stored by one is read by the
    // next.
    std::shared_ptr<ChatDisplayCoordinator> coordinator = std::make_shared<ChatDisplayCoordinator>(programServices->persistence);
};

TEST_F(ChatDisplayCoordinatorTest, TimeStampsAddUpTheDurations) {
    coordinator->invalidated = false;
    prepare(*coordinator);
    std::vector<double> stamps;
    for (const auto& e : coordinator->displayElements) stamps.push_back(e.timeStamp);
    // Between messages the stamps rise by 1.75, 2.20 and 1.80, and both buttons share 5.76.
    EXPECT_THAT(stamps, ElementsAre(::testing::DoubleNear(0.01, 1e-9), ::testing::DoubleNear(0.01, 1e-9),
                                    ::testing::DoubleNear(1.76, 1e-9), ::testing::DoubleNear(3.96, 1e-9),
                                    ::testing::DoubleNear(5.76, 1e-9), ::testing::DoubleNear(5.76, 1e-9)));
    // An invisible delay lasts its own seconds, and a button with no element lasts nothing.
    EXPECT_DOUBLE_EQ(ChatDisplayCoordinator::duration(IE::invisible(), OutputElement::delaySeconds(4)), 4);
    EXPECT_DOUBLE_EQ(ChatDisplayCoordinator::duration(IE::button(2), std::nullopt), 0);
}

TEST_F(ChatDisplayCoordinatorTest, ClockShowsEachElementAtTheTickThatReachesIt) {
    coordinator->invalidated = false;
    prepare(*coordinator);
    coordinator->startDisplaying();
    EXPECT_EQ(delegate->hidden.size(), 11u);  // eight message slots, three buttons
    time.loop().advance(10);
    // Each element appears at the first 0.1 s tick at or after its stamp: 0.01 at 0.10, 1.76 at
    // 1.80, 3.96 at 4.00 and 5.76 at 5.80.
    EXPECT_THAT(firstShowings(), ElementsAre("0.10 answer Yes", "0.10 message 0 Hi", "1.80 message 1 abcdefghij",
                                             "4.00 message 2 " + std::string(40, 'x'), "5.80 button 0 A",
                                             "5.80 button 1 B", "5.80 finished"));
    EXPECT_FALSE(coordinator->isDisplaying());
    // After finishing, the coordinator stops and releases its timer.
    EXPECT_EQ(coordinator->displayTimer(), nullptr);
}

TEST_F(ChatDisplayCoordinatorTest, ResumingContinuesInOneRunAndShowsAllAfterALaunch) {
    coordinator->invalidated = false;
    prepare(*coordinator);
    coordinator->startDisplaying();
    time.loop().advance(2);
    coordinator->stopDisplaying();

    // Same run: what lies before the stored time is displayed as it is added.
    prepare(*coordinator);
    // Element 2 is stamped 1.76, which is before the stored 2 s, so it is displayed; element 3 is
    // stamped 3.96 and is not.
    EXPECT_TRUE(coordinator->displayElements[2].isDisplayed);
    EXPECT_FALSE(coordinator->displayElements[3].isDisplayed);

    // After a launch the passage that was on screen is shown at once.
    delegate->events.clear();
    auto launched = std::make_shared<ChatDisplayCoordinator>(programServices->persistence);
    launched->setDelegate(delegatePtr());
    prepare(*launched);
    launched->startDisplaying();
    // Six elements plus the finish report. Only the report is animated, stamped with the virtual
    // time now, 2.00.
    EXPECT_EQ(delegate->events.size(), 7u);
    EXPECT_EQ(delegate->events.back(), "2.00 finished");
    EXPECT_TRUE(firstShowings().size() == 1u);  // only the report is not an element

    // Another followed-link count starts the clock at 0.
    prepare(*launched, 3);
    EXPECT_DOUBLE_EQ(launched->currentTimeStamp(), 0);
}

TEST_F(ChatDisplayCoordinatorTest, RestorePositionPutsTheClockAtAnEarlierElement) {
    coordinator->invalidated = false;
    prepare(*coordinator);
    // The expected clock is 0.01 for position 3, and 0 for position 1 and for 99, which is beyond
    // the elements.
    coordinator->restorePosition(3);
    EXPECT_NEAR(coordinator->currentTimeStamp(), 0.01, 1e-6);
    coordinator->restorePosition(1);
    EXPECT_DOUBLE_EQ(coordinator->currentTimeStamp(), 0);
    coordinator->restorePosition(99);
    EXPECT_DOUBLE_EQ(coordinator->currentTimeStamp(), 0);

    coordinator->restorePosition(4);
    coordinator->startDisplaying();  // resumes: no hiding, the clock starts at once
    // A restored position skips the full hiding pass of 11 slots.
    EXPECT_TRUE(delegate->hidden.size() < 11u);
    const auto timer = coordinator->displayTimer();
    ASSERT_NE(timer, nullptr);
    // A second start keeps the running timer rather than making another.
    coordinator->startDisplaying();
    EXPECT_EQ(coordinator->displayTimer(), timer);
    time.loop().advance(0.1);
    // The clock stands at 1.86: everything up to message 1 comes out at once.
    EXPECT_THAT(firstShowings(), ElementsAre("0.10 answer Yes", "0.10 message 0 Hi", "0.10 message 1 abcdefghij"));
}

TEST_F(ChatDisplayCoordinatorTest, ACommandIsPassedOnOnceWhenTheClockReachesIt) {
    coordinator->invalidated = false;
    coordinator->preparePassage("Passage\u00a7\u00a7\u00a71", 2, 0);
    coordinator->addElement(IE::message(0), OutputElement::text("Hi"));
    coordinator->addElement(IE::invisible(), OutputElement::command("Vibrate", std::nullopt));
    coordinator->addElement(IE::invisible(), OutputElement::delaySeconds(1));
    coordinator->addElement(IE::message(1), OutputElement::text("Again"));
    coordinator->startDisplaying();
    time.loop().advance(5);
    // The command comes out at the first tick and appears exactly once.
    EXPECT_EQ(std::count(delegate->events.begin(), delegate->events.end(), "0.10 command Vibrate"), 1);
    // After Hi at 0.01, Again waits through the one-second delay, and finished comes at 2.70.
    EXPECT_EQ(delegate->events.back(), "2.70 finished");

    // Shown again after a launch: everything at once, the command not again.
    delegate->events.clear();
    auto launched = std::make_shared<ChatDisplayCoordinator>(programServices->persistence);
    launched->setDelegate(delegatePtr());
    launched->preparePassage("Passage\u00a7\u00a7\u00a71", 2, 0);
    launched->addElement(IE::invisible(), OutputElement::command("Vibrate", std::nullopt));
    launched->startDisplaying();
    // On relaunch the command is not passed on again; only the finish report appears, stamped
    // 5.00, the virtual time after the earlier 5 s advance.
    EXPECT_THAT(delegate->events, ElementsAre("5.00 finished"));
}
