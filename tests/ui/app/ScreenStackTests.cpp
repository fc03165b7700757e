// The screen stack: how an appearing screen is entered.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/app/ScreenStack.hpp"

namespace {

// Registering looks only at where the identifier stands. On an empty stack it always reports a
// first screen and pushes nothing. If it is the top, the screen stays. If it sits lower down, the
// stack is left as it is. If it is absent, it is pushed.
TEST(ScreenStack, RegisteringAnswersByWhereTheScreenStands) {
    BaseScreenStackDelegate empty;
    EXPECT_EQ(empty.registerScreen("MainScreen"), ScreenTransition::didEnterFirstScreen);
    EXPECT_EQ(empty.registerScreen("MainScreen"), ScreenTransition::didEnterFirstScreen);
    // Two registrations on an empty stack still leave it empty.
    EXPECT_TRUE(empty.screenStackIdentifiers().empty());

    BaseScreenStackDelegate stack;
    stack.screenStackIdentifiers() = {"A", "B"};
    EXPECT_EQ(stack.registerScreen("B"), ScreenTransition::didStayOnScreen);
    // "A" is below the top "B", so it counts as already used and nothing is pushed or popped.
    EXPECT_EQ(stack.registerScreen("A"), ScreenTransition::didEnterAlreadyUsedScreen);
    EXPECT_EQ(stack.screenStackIdentifiers(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(stack.registerScreen("C"), ScreenTransition::didEnterNewScreen);
    EXPECT_EQ(stack.screenStackIdentifiers(), (std::vector<std::string>{"A", "B", "C"}));

    stack.popScreen();
    EXPECT_EQ(stack.screenStackIdentifiers(), (std::vector<std::string>{"A", "B"}));
    stack.resetScreenStack();
    EXPECT_TRUE(stack.screenStackIdentifiers().empty());
    // Popping an empty stack leaves it empty and raises nothing.
    stack.popScreen();
    EXPECT_TRUE(stack.screenStackIdentifiers().empty());
}

// A screen stub that always identifies as "MainScreen" and records which handler ran.
class RecordingScreen : public ScreenTransitionRegisterable {
public:
    std::shared_ptr<ScreenStackDelegate> stack;
    std::vector<std::string> calls;
    std::string screenIdentifier() const override { return "MainScreen"; }
    std::shared_ptr<ScreenStackDelegate> screenStackDelegate() const override { return stack; }
    void enterScreen(bool animated) override { calls.push_back(animated ? "enter animated" : "enter"); }
    void handleFirstScreen() override { calls.push_back("first"); }
    void switchContent(const std::string&) override {}
    void invalidateTimer() override {}
};

// Trace of the outcomes. With no stack, nothing is recorded. On an empty stack the outcome is a
// first screen, recorded as "first". With {"MainScreen"} the screen stays, recorded as "enter".
// With {"MainScreen","Other"} it is already used, recorded as "enter animated". With {"Other"} it
// is new, also recorded as "enter animated".
TEST(ScreenStack, RegisteringAScreenRunsTheHandlerOfTheOutcome) {
    RecordingScreen screen;
    screen.registerScreenTransition();
    EXPECT_TRUE(screen.calls.empty()) << "without a stack nothing happens";

    screen.stack = std::make_shared<BaseScreenStackDelegate>();
    screen.registerScreenTransition();
    screen.stack->screenStackIdentifiers() = {"MainScreen"};
    screen.registerScreenTransition();
    screen.stack->screenStackIdentifiers() = {"MainScreen", "Other"};
    screen.registerScreenTransition();
    screen.stack->screenStackIdentifiers() = {"Other"};
    screen.registerScreenTransition();
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"first", "enter", "enter animated", "enter animated"}));
}

}  // namespace

#include "support/VirtualTime.hpp"
#include "ui/app/QLMStartScreenController.hpp"

namespace {

TEST(StartScreen, MovesOnToTheMainScreenOnTheNextTurnOfTheLoop) {
    VirtualTime time;
    int performed = 0;
    // The callable counts how often the start screen moves on.
    auto start = std::make_shared<QLMStartScreenController>([&] { ++performed; });
    start->loadViewIfNeeded();
    // Loading the view does not move on by itself; the move waits until the loop runs.
    EXPECT_EQ(performed, 0);
    time.loop().runUntilIdle();
    EXPECT_EQ(performed, 1);
}

}  // namespace
