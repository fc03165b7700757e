// The desktop program as its main builds it, with fakes for the desktop's
// parts: what another start hands over, a notification's action chosen on
// the desktop, the badge in the window's title, the screen reader coming and
// going, the window's life events, and the failure boundary of the layout
// pass before a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Console.hpp"
#include "platform/ui/Accessibility.hpp"
#include "support/ComposedProgram.hpp"
#include "support/EnvironmentVariable.hpp"
#include "ui/app/AppShellTestSupport.hpp"
#include "ui/app/MainScreenTestSupport.hpp"
#include "ui/app/QLMDesktopNotifications.hpp"

namespace {

using platform::WindowEvent;

class DesktopProgramTest : public AppShellTest {
protected:
    DesktopProgramTest() {
        // The locale is set before the services are made again on `centre`.
        persistence().setCurrentLocaleIdentifier(LocaleIdentifier::EnUS);
        relaunchServices(centre);
    }
    ~DesktopProgramTest() override {
        // The program is destroyed before the global screen-reader flag is cleared. launch moved
        // programServices away, so the base destructor's notification cancel is skipped once
        // launch has run.
        run.reset();
        platform::Accessibility::setVoiceOverRunning(false);
    }
    // Moves the fixture's services into the composed program; programServices is empty afterwards.
    void launch(FakeDesktopParts parts = {}) {
        run = std::make_unique<ComposedProgram>(time, std::move(programServices), std::make_shared<RecordingServices>(),
                                                std::move(parts));
    }
    FakeDesktopParts& fakes() const { return run->fakes; }
    QLMApplication& application() const { return *run->program.application; }
    void frames(double seconds) {
        // Steps frames at 1/60 s, about 60 × seconds frames (0.5 gives about 30). Adding up
        // floating-point steps can produce one extra frame.
        for (double t = 0; t < seconds; t += 1.0 / 60) run->frame();
    }
    /// A new-messages notification that is due in `seconds`.
    void scheduleNotification(double seconds) {
        platform::LocalNotification n;
        n.fireDate = platform::Date{time.clock().now().secondsSince1970 + seconds};
        n.title = "Mia";
        n.body = "Are you there?";
        n.category = "NewMessages";
        centre->schedule(n);
    }

    // The timers of a closed game are handed to commands nobody runs here.
    EnvironmentVariable bus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/tmp/bus-of-the-test"};
    // Each command finishes at once with status 0, so hand-overs never block the queue and never
    // report a failure.
    std::shared_ptr<QLMDesktopNotifications> centre = QLMDesktopNotifications::create(
        [](const std::string&, const std::vector<std::string>&, const std::function<void(int)>& finished) {
            finished(0);
        });
    std::unique_ptr<ComposedProgram> run;
};

TEST_F(DesktopProgramTest, WhatAnotherStartHandsOverBringsTheGameForwardAndALinkJumpsThere) {
    launch();
    run->startTheChat();
    const std::string before = run->controller().currentPassageKey();
    struct Case {
        std::vector<std::string> arguments;
        std::string passage;  // empty: where it was
    };
    // Covered: no arguments, a link with no value, an unknown passage, and a known one whose
    // underscores become spaces ("Frag_an_der_Rezeption" → "Frag an der Rezeption").
    const std::vector<Case> cases{
        {{}, ""},
        {{"quillmere://open?byName"}, ""},
        {{"quillmere://open?byName=No_Such_Passage_Here"}, ""},
        {{"quillmere://open?byName=Frag_an_der_Rezeption"}, "Frag an der Rezeption"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "no arguments" : c.arguments.front());
        const int forward = fakes().window->broughtToFront;
        fakes().handOver->handOver(c.arguments);
        run->settle();
        frames(0.5);
        // Every hand-over raises the window exactly once, whether or not its link leads anywhere.
        EXPECT_EQ(fakes().window->broughtToFront, forward + 1);
        EXPECT_EQ(run->controller().currentPassageKey(), c.passage.empty() ? before : c.passage);
        EXPECT_EQ(application().state(), QLMApplication::State::active);
    }
    // On its way out the program takes no more hand-overs.
    run->desktopProgram.stopTakingHandOvers();
    // After stopTakingHandOvers, the hand-over fake's receive callback is empty.
    EXPECT_FALSE(fakes().handOver->receive);
}

TEST_F(DesktopProgramTest, ANotificationGoesToTheDesktopWhileThePlayerIsNotLookingAndItsActionComesBack) {
    launch();
    // Looking at the game: the notification stays in it.
    scheduleNotification(1);
    // 1.5 s of frames passes the 1 s due time while the window is focused, so nothing reaches the
    // desktop.
    frames(1.5);
    EXPECT_TRUE(fakes().notifier->shown.empty());

    run->windowEvent(WindowEvent::Minimised);
    scheduleNotification(1);
    run->frame();
    // The loop's clock passes the due time while minimised, so the notice goes to the desktop.
    time.loop().advance(1.5);
    run->settle();
    const auto& shown = fakes().notifier->shown;
    // Found by body because other notices may also have been shown.
    const auto notice = std::find_if(shown.begin(), shown.end(), [](const auto& n) { return n.body == "Are you there?"; });
    ASSERT_NE(notice, shown.end());
    // The notification's title becomes the desktop notice's summary.
    EXPECT_EQ(notice->summary, "Mia");
    ASSERT_FALSE(notice->actions.empty());
    EXPECT_EQ(notice->actions.front().first, "default");

    struct Case {
        std::string action;
        std::optional<std::string> identifier;  // what the game reads when it becomes active
        bool forward;
    };
    for (const Case& c : std::vector<Case>{{"default", std::nullopt, true},
                                           {"Dismiss", "Dismiss", false},
                                           {"Show", "Show", true}}) {
        SCOPED_TRACE(c.action);
        persistence().actionIdentifier.reset();
        const int forward = fakes().window->broughtToFront;
        // The notifier's callback must be installed, or the cases below would test nothing.
        ASSERT_TRUE(fakes().notifier->actionChosen);
        fakes().notifier->actionChosen(c.action);
        EXPECT_EQ(persistence().actionIdentifier, c.identifier);
        EXPECT_EQ(fakes().window->broughtToFront, forward + (c.forward ? 1 : 0));
    }

    // Without a service the program says so once, in one line.
    platform::ConsoleCapture console;
    // Reports that the desktop has no notification service; the program must print exactly one
    // line about it.
    fakes().notifier->unavailable("no notification service");
    EXPECT_EQ(console.lines(),
              std::vector<std::string>{"quillmere: no notification service; notifications show only in the game"});
}

TEST_F(DesktopProgramTest, TheBadgeIsTheNumberInTheWindowsTitleSetOnlyWhenItChanges) {
    launch();
    const auto& titles = fakes().window->titles;
    const auto start = titles.size();
    // Five calls hold only three changes, so only three titles are written. A badge of 0 gives the
    // plain title.
    centre->setBadgeNumber(3);
    centre->setBadgeNumber(3);
    centre->setBadgeNumber(12);
    centre->setBadgeNumber(0);
    centre->setBadgeNumber(0);
    // Starts after the titles set at launch so that only the badge's titles are compared.
    const std::vector<std::string> set(titles.begin() + static_cast<std::ptrdiff_t>(start), titles.end());
    EXPECT_EQ(set, (std::vector<std::string>{"Quillmere (3)", "Quillmere (12)", "Quillmere"}));
}

TEST_F(DesktopProgramTest, TheScreenReaderComingAndGoingSwitchesTheModeAndTheGamesVoice) {
    FakeDesktopParts parts;
    parts.screenReader->onAtStart = true;  // the program's own switch
    launch(std::move(parts));
    EXPECT_TRUE(platform::Accessibility::isVoiceOverRunning());
    // The reader going away turns the program's own switch off after settle.
    fakes().screenReader->say(false);
    run->settle();
    EXPECT_FALSE(platform::Accessibility::isVoiceOverRunning());

    // Counts every utterance across all the game's synthesizers.
    const auto spoken = [&] {
        std::size_t count = 0;
        for (const auto& synthesizer : fakes().speech->synthesizers()) count += synthesizer->utterances().size();
        return count;
    };
    frames(1);
    const auto quiet = spoken();
    // The desktop's reader comes: the screens take its branches again and
    // announce themselves in the game's voice.
    fakes().screenReader->say(true);
    run->settle();
    EXPECT_TRUE(platform::Accessibility::isVoiceOverRunning());
    frames(1);
    // With the reader back, a second of frames adds utterances.
    EXPECT_GT(spoken(), quiet);
    // And goes.
    fakes().screenReader->say(false);
    run->settle();
    EXPECT_FALSE(platform::Accessibility::isVoiceOverRunning());
    // Baseline taken right after the reader leaves; no frame after that may speak.
    const auto after = spoken();
    frames(1);
    EXPECT_EQ(spoken(), after);
}

TEST_F(DesktopProgramTest, TheWindowsEventsAreTheProgramsLife) {
    launch();
    using S = QLMApplication::State;
    struct Case {
        WindowEvent event;
        S state;
        bool looking;
    };
    // The states follow each other in order. Losing focus keeps the app active but stops looking,
    // while minimising, hiding and closing all move it to the background.
    const std::vector<Case> cases{
        {WindowEvent::FocusLost, S::active, false},     {WindowEvent::FocusGained, S::active, true},
        {WindowEvent::Minimised, S::background, false}, {WindowEvent::Restored, S::active, true},
        {WindowEvent::Hidden, S::background, false},    {WindowEvent::Restored, S::active, true},
        {WindowEvent::Closing, S::background, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.event));
        run->windowEvent(c.event);
        EXPECT_EQ(application().state(), c.state);
        EXPECT_EQ(application().isPlayerLooking(), c.looking);
    }
    // Closing, the last event, leaves the application terminated.
    EXPECT_TRUE(application().isTerminated());
}

/// A view whose layout fails.
class FailingLayoutView final : public platform::View {
public:
    // Throws on every layout pass, so the view must be removed before the next frame.
    void layoutSubviews() override { throw std::runtime_error("the layout went wrong"); }
};

TEST_F(DesktopProgramTest, ALayoutThatThrowsIsCaughtAtTheFramesLayoutPass) {
    launch();
    auto failing = std::make_shared<FailingLayoutView>();
    run->program.window->rootViewController()->view()->addSubview(failing);
    // Marks the view so the next layout pass calls layoutSubviews and throws.
    failing->setNeedsLayout();
    platform::ConsoleCapture console;
    // The layout pass catches the exception and logs its message with a fixed prefix.
    EXPECT_NO_THROW(run->desktopProgram.layout());
    EXPECT_TRUE(console.contains("The layout pass of a frame failed: the layout went wrong")) << console.lines().size();
    // The next frame goes on.
    failing->removeFromSuperview();
    EXPECT_NO_THROW(run->frame());
}

TEST_F(DesktopProgramTest, NothingTheDesktopReportsReachesAProgramThatIsGone) {
    launch();
    // Copies of the desktop's callbacks are taken while the program exists, so they can be called
    // after it is destroyed.
    const auto handOver = fakes().handOver->receive;
    const auto screenReader = fakes().screenReader->report;
    const auto notifier = fakes().notifier;
    ASSERT_TRUE(handOver && screenReader && notifier->actionChosen);
    // Destroys the composed program. Every call below must leave it untouched, and the
    // screen-reader flag stays off.
    run.reset();
    handOver({"quillmere://open?byName=Frag_an_der_Rezeption"});
    screenReader(true);
    notifier->actionChosen("Show");
    centre->setBadgeNumber(5);
    EXPECT_FALSE(platform::Accessibility::isVoiceOverRunning());
}

}  // namespace
