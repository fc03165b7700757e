// The main screen's command dispatcher, and its popups.
#include <gtest/gtest.h>

#include "game/GeneralPersistenceArchive.hpp"
#include "platform/Console.hpp"
#include "ui/app/MainScreenTestSupport.hpp"

namespace {

using Command = QLMSheet::Command;

class MainScreenCommandTest : public MainScreenTest {
protected:
    void SetUp() override {
        launch();
        controller->setStory(TWNPrebuiltStory::story().start().switchToPassage("Dr\u00fcck mich!\u00a7\u00a7\u00a70"));
        controller->setChatStarted(true);
        screen->switchToUIState(QLMUIState::chat, false, true);
        settle();
    }
    void run(const Command& command) {
        screen->handleCommand(command);
        settle();
    }
};

// Each row runs one command from the same starting point: chat state with the menu open.
// `closesMenu` is checked as `menuActive == !closesMenu`. So the fastMode row expects the menu
// closed afterwards, and the speedMode row expects it still open.
TEST_F(MainScreenCommandTest, CommandsChangeTheirSettingAndCloseTheMenuAsTheirRowSays) {
    struct Case {
        const char* name;
        Command command;
        std::function<bool()> changed;
        bool closesMenu;
    };
    // The row checks capture `p` and `screen` by reference, so each `changed()` reads the live
    // state after `run`, not the state when the table was built.
    auto& p = persistence();
    const std::vector<Case> cases{
        {"fastMode", *Command::plain(Command::Case::fastMode), [&] { return p.showMessagesFast(); }, true},
        {"blockInteraction", *Command::plain(Command::Case::blockInteraction),
         [&] {
             // The menu button is refused while the interaction is blocked.
             const bool before = p.menuActive();
             // The menu was opened before `run`, so an accepted toggle here would close it. The
             // check then fails, and so does the row's expectation that the menu stays open.
             screen->toggleMenu();
             return p.menuActive() == before;
         },
         false},
        {"speedMode", *Command::plain(Command::Case::speedMode),
         [&] { return p.speedMode() && !screen->stage().view(QLMMainScreenStage::Part::SpeedModeLabel)->isHidden(); }, false},
        {"swipeMode", *Command::plain(Command::Case::swipeMode), [&] { return p.swipeMode(); }, true},
        {"reloadUIState", *Command::plain(Command::Case::reloadUIState), [&] { return p.uiState() == QLMUIState::chat; }, true},
        {"none", *Command::plain(Command::Case::none), [&] { return p.uiState() == QLMUIState::chat; }, false},
        {"credits", Command::switchToUIState(QLMUIState::credits), [&] { return p.uiState() == QLMUIState::credits; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the stored state and the screen are reset for every row, so a row such as credits
        // cannot leave the next row starting outside the chat.
        p.setUiState(QLMUIState::chat);
        screen->switchToUIState(QLMUIState::chat, false, true);
        p.setMenuActive(true);
        run(c.command);
        EXPECT_TRUE(c.changed());
        EXPECT_EQ(p.menuActive(), !c.closesMenu);
    }
}

// Pairs of (level before, level after). An unstarted level 0 stays 0, 2 is raised by one to 3, and
// 5 is already at the cap and stays 5.
TEST_F(MainScreenCommandTest, LanguageSwitchRaisesAStartedDebugLevelUpToFive) {
    for (const auto& [before, after] : std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 0}, {2, 3}, {5, 5}}) {
        persistence().debugModeLevel = before;
        run(*Command::plain(Command::Case::switchLanguage));
        EXPECT_EQ(persistence().debugModeLevel, after) << before;
    }
}

// The same command twice gives two different end passages: booked the first time, canceled the
// second.
TEST_F(MainScreenCommandTest, SwitchingToTheEndTwiceAlternatesTheEnding) {
    run(Command::switchToUIState(QLMUIState::end));
    EXPECT_EQ(controller->currentPassageKey(), "EndBooked\u00a7\u00a7\u00a70");
    run(Command::switchToUIState(QLMUIState::end));
    EXPECT_EQ(controller->currentPassageKey(), "EndCanceled\u00a7\u00a7\u00a70");
}

TEST_F(MainScreenCommandTest, RevertingTheEndingGoesBackToTheLastPassageInItsOwnStory) {
    // Three steps: the last one in story 1.
    auto story = TWNPrebuiltStory::story().start();
    story = story.switchToPassage("Hallo?\u00a7\u00a7\u00a71");
    // A history record is pushed by hand for the story-1 passage, so the revert has an earlier
    // entry from that story to return to besides the end passage.
    story.history.push_back("Hallo?\u00a7\u00a7\u00a71\u00a7\u00a7\u00a7\n2026-01-01 23:01:00 +0000");
    story = story.switchToPassage("EndBooked\u00a7\u00a7\u00a70");
    controller->setStory(story);
    // The end game is switched on first, so the expectations below show that the revert also turns
    // it off and sets `$didRevert`.
    controller->setEndGame(true);
    run(*Command::plain(Command::Case::revertEnding));
    EXPECT_EQ(controller->currentPassageKey(), "Hallo?\u00a7\u00a7\u00a71");
    EXPECT_FALSE(controller->endGame());
    EXPECT_EQ(controller->stringValue("$didRevert"), "true");

    // One entry only: nothing changes at all.
    controller->setStory(TWNPrebuiltStory::story().start());
    run(*Command::plain(Command::Case::revertEnding));
    EXPECT_EQ(controller->stringValue("$didRevert"), "");
}

TEST_F(MainScreenCommandTest, LinksAndMailGoToTheDesktop) {
    // The first link has no scheme and is recorded with http added. The second already has https
    // and is recorded unchanged. `services->opened` keeps both, in call order.
    run(Command::openURL("example.org/quillmere"));
    run(Command::openURL("https://example.org/secure"));
    EXPECT_EQ(services->opened, (std::vector<std::string>{"http://example.org/quillmere", "https://example.org/secure"}));

    run(Command::sendMailTo("help@example.org"));
    ASSERT_EQ(services->mails.size(), 1u);
    EXPECT_EQ(services->mails[0].recipients, std::vector<std::string>{"help@example.org"});
    // The subject carries a support code, which the supportCode rules test shows begins with '#'.
    EXPECT_NE(services->mails[0].subject.find(" #"), std::string::npos);

    // With mail reported impossible, the same command shows the delivery-failure popup instead of
    // composing anything.
    services->mailPossible = false;
    run(Command::sendMailTo("help@example.org"));
    EXPECT_EQ(popupKey(), "PopupMailDeliveryFailure");
}

TEST_F(MainScreenCommandTest, AHandlerThatFailsAfterStartingIsReported) {
    // The services keep one failure callback per call. Until the test calls it, no popup appears,
    // so a failure reported later must still reach the screen.
    run(Command::sendMailTo("help@example.org"));
    ASSERT_EQ(services->mailFailures.size(), 1u);
    ASSERT_TRUE(services->mailFailures[0]);
    EXPECT_EQ(popupKey(), "");
    services->mailFailures[0]();  // xdg-email found no mail program
    settle();
    EXPECT_EQ(popupKey(), "PopupMailDeliveryFailure");

    // The capture starts before the link is opened, so the line printed when its failure callback
    // fires is collected. A link failure ends in a console line, not a popup.
    platform::ConsoleCapture console;
    run(Command::openURL("example.org/quillmere"));
    ASSERT_EQ(services->linkFailures.size(), 1u);
    ASSERT_TRUE(services->linkFailures[0]);
    services->linkFailures[0]();
    EXPECT_EQ(console.lines(),
              std::vector<std::string>{"quillmere: the desktop could not open the link http://example.org/quillmere"});
}

TEST_F(MainScreenCommandTest, APopupDismissalWithAnotherIndexIsRefusedAndChangesNothing) {
    // `apply` yields `std::nullopt` when the action succeeds, which the assert relies on before
    // trying bad dismissals.
    ASSERT_EQ(apply(Action::PopupShow{"PopupReset", std::nullopt}), std::nullopt);
    ASSERT_EQ(popupKey(), "PopupReset");
    // A wrong button index and a wrong popup key each throw `ErrorCode`, and in both cases the
    // displayed popup stays as it was.
    EXPECT_THROW(screen->dismissPopup("PopupReset", 2), ErrorCode);
    EXPECT_EQ(popupKey(), "PopupReset");
    EXPECT_THROW(screen->dismissPopup("PopupOther", 0), ErrorCode);
    EXPECT_EQ(popupKey(), "PopupReset");
}

TEST_F(MainScreenCommandTest, TheNewMessagesPopupWaitsBehindADisplayedOne) {
    apply(Action::PopupShow{"PopupReset", std::nullopt});
    // The second popup is held as the delayed one while the first is displayed. Dismissing the
    // first and waiting a second brings it up and empties the delayed slot.
    apply(Action::PopupShow{"PopupNewMessagesArrived", std::nullopt});
    EXPECT_EQ(popupKey(), "PopupReset");
    EXPECT_EQ(screen->popups().delayed(), "PopupNewMessagesArrived");
    screen->dismissPopup("PopupReset", 0);
    wait(1);
    EXPECT_EQ(popupKey(), "PopupNewMessagesArrived");
    EXPECT_EQ(screen->popups().delayed(), "");
}

TEST_F(MainScreenCommandTest, APopupHidingWhenItsScreenGoesShowsNothingAfterwards) {
    apply(Action::PopupShow{"PopupReset", std::nullopt});
    apply(Action::PopupShow{"PopupNewMessagesArrived", std::nullopt});
    ASSERT_EQ(screen->popups().delayed(), "PopupNewMessagesArrived");
    screen->dismissPopup("PopupReset", 0);  // the hiding animation is under way

    // The weak pointer owns nothing, so `expired()` proves the window and the test's pointer were
    // the last owners of the screen.
    const std::weak_ptr<QLMMainViewController> gone = screen;
    window.reset();
    screen.reset();
    ASSERT_TRUE(gone.expired());
    wait(1);  // the hiding ends with no screen to show the waiting popup
    // The shared archive records no displayed popup, so the delayed popup was neither shown nor
    // stored after its screen went away.
    EXPECT_FALSE(GeneralPersistenceArchive::shared().displayedPopup.has_value());
}

TEST_F(MainScreenCommandTest, TheCancelTripResetPopupMarksTheBackwardCodeAsSubmitted) {
    apply(Action::PopupShow{"PopupResetCancelTrip2", std::nullopt});
    ASSERT_EQ(popupKey(), "PopupResetCancelTrip2");
    // Index 1 is the popup's second button. Dismissing with it sets `$submittedBackwardCode` and
    // stops the end-game timer.
    apply(Action::PopupDismiss{"PopupResetCancelTrip2", 1});
    EXPECT_EQ(controller->stringValue("$submittedBackwardCode"), "true");
    EXPECT_FALSE(screen->endGameTimerRunning());
}

TEST_F(MainScreenCommandTest, TheEndGameShowsEachCountdownPopupOnceAtItsMark) {
    controller->activateReferenceDate(time.clock().now());
    controller->setEndGame(true);
    screen->switchToUIState(QLMUIState::chat, false, true);
    ASSERT_TRUE(screen->endGameTimerRunning()) << "the end game runs its check every 5 s";
    std::vector<std::string> shown;
    // The loop makes 81 waits of 5 s, 405 s in all. Each popup found is recorded and dismissed so
    // a later check can show the next one. The rules test places the marks near 12 s, 153 s and
    // 362 s, giving the expected order.
    for (int second = 0; second <= 400; second += 5) {
        wait(5);
        if (!popupKey().empty()) {
            shown.push_back(popupKey());
            screen->dismissPopup(popupKey(), 0);
            settle();
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"PopupTimeRunsOut1\u00a7\u00a7\u00a70", "PopupTimeRunsOut2\u00a7\u00a7\u00a70",
                                                "PopupBooked\u00a7\u00a7\u00a70"}));
}

TEST_F(MainScreenCommandTest, DebugCommandsStepBackAndPlayTheWholeStory) {
    const auto before = controller->currentPassageKey();
    // Tapping the first answer moves to another passage. `back` must then return exactly to the
    // key recorded before the tap.
    screen->tapButton(0);
    wait(1);
    ASSERT_NE(controller->currentPassageKey(), before);
    run(*Command::plain(Command::Case::back));
    EXPECT_EQ(controller->currentPassageKey(), before);

    // Autoplay taps on its own; with fast messages it restarts and prints
    // the whole route instead.
    run(*Command::plain(Command::Case::autoplay));
    EXPECT_TRUE(screen->devTools().autoplaying());
    persistence().setShowMessagesFast(true);
    platform::ConsoleCapture console;
    // The first autoplay only starts tapping. With fast messages set, the second one prints the
    // route, checked through its day header and its total-wait line.
    run(*Command::plain(Command::Case::autoplay));
    wait(1);
    EXPECT_TRUE(console.contains("DAY 1"));
    EXPECT_TRUE(console.contains("TotalWait: "));
}

TEST_F(MainScreenCommandTest, SwipesAnswerOnlyWithWhatThePassageOffers) {
    // The passage offers two answers, so swipeDown, the third answer, has nothing to follow.
    ASSERT_EQ(controller->links().size(), 2u) << controller->currentPassageKey();
    const auto before = controller->linksFollowedCount();
    run(*Command::plain(Command::Case::swipeDown));
    wait(1);
    EXPECT_EQ(controller->linksFollowedCount(), before) << "there is no third answer";
    run(*Command::plain(Command::Case::swipeRight));
    // Right after the swipe the count is unchanged; the 0.5 s wait outlasts the 0.3 s delay, after
    // which exactly one link has been followed.
    EXPECT_EQ(controller->linksFollowedCount(), before) << "the answer follows 0.3 s later";
    wait(0.5);
    EXPECT_EQ(controller->linksFollowedCount(), before + 1);
}

}  // namespace
