// The main screen's interface states: which sheets each one shows, the
// redirects, persistence, and how the screen comes back at a launch.
#include <gtest/gtest.h>

#include "ui/app/MainScreenTestSupport.hpp"

namespace {

class MainScreenStateTest : public MainScreenTest {
protected:
    // Used only in failure messages, to show whether the button sheet was hidden or merely
    // transparent.
    std::string describeButton() {
        const auto v = screen->sheetController(Identifier::Button)->view();
        return "hidden " + std::to_string(v->isHidden()) + " alpha " + std::to_string(v->alpha());
    }
    void startChat() {
        controller->setStory(TWNPrebuiltStory::story().start().switchToPassage("Dr\u00fcck mich!\u00a7\u00a7\u00a70"));
        controller->setChatStarted(true);
        // The story is saved so that a later launch in the same test can restore it.
        controller->saveStory();
        settle();
    }
};

TEST_F(MainScreenStateTest, EachStateShowsItsSheetsAndIsStored) {
    launch();
    startChat();
    struct Case {
        QLMUIState state;
        std::vector<Identifier> shown;
        const char* image;
    };
    const std::vector<Case> cases{
        {QLMUIState::chat, {Identifier::Chat}, "menuButtonOpen"},
        {QLMUIState::archive, {Identifier::Chat, Identifier::Archive}, "menuButtonClose"},
        {QLMUIState::cancelTrip, {Identifier::Chat, Identifier::CancelTrip}, "menuButtonClose"},
        {QLMUIState::credits, {Identifier::Chat, Identifier::Credits}, "menuButtonClose"},
        {QLMUIState::button, {Identifier::Button}, "menuButtonClose"},
    };
    const std::vector<Identifier> all{Identifier::Chat,    Identifier::Archive, Identifier::CancelTrip,
                                      Identifier::Credits, Identifier::Button,  Identifier::Menu};
    for (const auto& c : cases) {
        // Each state is tried without and with animation. After a one-second wait, each of the six
        // sheets must be shown exactly when the case lists it.
        for (const bool animated : {false, true}) {
            screen->switchToUIState(c.state, animated, true);
            wait(1);
            for (const auto identifier : all) {
                const bool expected = std::find(c.shown.begin(), c.shown.end(), identifier) != c.shown.end();
                EXPECT_EQ(shown(identifier), expected)
                    << rawString(c.state) << " " << rawString(identifier) << (animated ? " animated" : "");
            }
            EXPECT_EQ(persistence().uiState(), c.state);
            EXPECT_EQ(screen->stage().menuButton()->isHidden(), c.state == QLMUIState::button);
        }
    }
}

TEST_F(MainScreenStateTest, TheEndScreenComesOnlyWithTheEndGame) {
    launch();
    startChat();
    screen->switchToUIState(QLMUIState::end, false, true);
    // Without the end game the end state is refused, and the screen stays in the chat.
    EXPECT_EQ(screen->uiState(), QLMUIState::chat);

    controller->setEndGame(true);
    screen->switchToUIState(QLMUIState::end, false, true);
    EXPECT_EQ(screen->uiState(), QLMUIState::end);
    wait(1);
    EXPECT_TRUE(shown(Identifier::End));

    // Once the clock is hidden again, the chat is the end screen.
    screen->switchToUIState(QLMUIState::chat, false, true);
    // Once `$hideClockAgain` is set, a switch to the archive lands in the end state.
    controller->changeVariable("$hideClockAgain", TWNValue::boolValue(true));
    screen->switchToUIState(QLMUIState::archive, false, true);
    EXPECT_EQ(screen->uiState(), QLMUIState::end);
}

TEST_F(MainScreenStateTest, TheMenuOpensOverTheChatAndLeadsBackFromOtherStates) {
    launch();
    startChat();
    screen->switchToUIState(QLMUIState::chat, false, true);
    screen->toggleMenu();
    wait(1);
    EXPECT_TRUE(persistence().menuActive());
    EXPECT_TRUE(shown(Identifier::Menu));
    EXPECT_FALSE(screen->stage().view(QLMMainScreenStage::Part::FadeView)->isHidden());

    int completions = 0;
    // With the menu open, the switch to the button state runs its completion twice, and the button
    // sheet stays hidden behind the open menu.
    screen->switchToUIState(QLMUIState::button, false, true, [&] { ++completions; });
    EXPECT_EQ(completions, 2) << "the button state passes through the chat while the menu is open";
    wait(1);
    EXPECT_FALSE(shown(Identifier::Button)) << describeButton();
    EXPECT_TRUE(shown(Identifier::Menu));

    persistence().setMenuActive(false);
    // With the menu closed and the archive shown, the menu button goes back to the chat without
    // opening the menu.
    screen->switchToUIState(QLMUIState::archive, false, true);
    screen->toggleMenu();
    EXPECT_FALSE(persistence().menuActive()) << "the menu button leads back to the chat";
    EXPECT_EQ(screen->uiState(), QLMUIState::chat);

    // After `blockInteraction`, the menu button is refused even in the chat.
    screen->handleCommand(*QLMSheet::Command::plain(QLMSheet::Command::Case::blockInteraction));
    screen->toggleMenu();
    EXPECT_FALSE(persistence().menuActive());
}

TEST_F(MainScreenStateTest, TheMenuButtonOutlivingItsScreenCallsNothing) {
    launch();
    startChat();
    screen->switchToUIState(QLMUIState::chat, false, true);
    const auto button = screen->stage().menuButton();
    button->sendActions(platform::ControlEvent::TouchUpInside);
    wait(1);
    ASSERT_TRUE(persistence().menuActive()) << "the button opens the menu while its screen is there";

    const std::weak_ptr<QLMMainViewController> gone = screen;
    window.reset();
    screen.reset();
    settle();
    ASSERT_TRUE(gone.expired());
    // The button is kept alive by the test after its screen is gone. Its action then leaves the
    // menu open, so nothing toggled it.
    button->sendActions(platform::ControlEvent::TouchUpInside);
    settle();
    EXPECT_TRUE(persistence().menuActive()) << "nothing toggled the menu back";
}

TEST_F(MainScreenStateTest, ALaunchRestoresTheStoredStateWhereTheGameStands) {
    struct Case {
        const char* name;
        QLMUIState stored;
        bool chatStarted;
        QLMUIState restored;
    };
    // An archive or button state stored after the start comes back as the chat, stored credits are
    // kept, and any state stored before the start comes back as the button screen.
    for (const auto& c : {Case{"archive", QLMUIState::archive, true, QLMUIState::chat},
                          Case{"button after the start", QLMUIState::button, true, QLMUIState::chat},
                          Case{"credits", QLMUIState::credits, true, QLMUIState::credits},
                          Case{"chat before the start", QLMUIState::chat, false, QLMUIState::button}}) {
        SCOPED_TRACE(c.name);
        persistence().setUiState(c.stored);
        // The story is saved through a separate controller before each launch, so the launched
        // screen restores it rather than inheriting state from the previous case.
        persistence().internalUIState.reset();
        auto story = TWNPrebuiltStory::story().start();
        if (c.chatStarted) story = story.switchToPassage("Dr\u00fcck mich!\u00a7\u00a7\u00a70");
        story.dict["$chatStarted"] = TWNValue::boolValue(c.chatStarted);
        const auto stored = QLMGameFlowController::create(programServices->game());
        stored->setStory(story);
        stored->saveStory();
        settle();
        launch();
        EXPECT_EQ(screen->uiState(), c.restored);
        EXPECT_EQ(persistence().uiState(), c.restored);
    }
}

// Counts each `controllerDidBecomeActive` call and then passes it on to the base class. It is
// built with no sheets.
class CountingScreen : public QLMMainViewController {
public:
    CountingScreen(std::shared_ptr<QLMGameFlowController> gameFlow, QLMMainScreenServices programServices,
                   std::shared_ptr<QLMDesktopServices> services)
        : QLMMainViewController(std::move(gameFlow), std::move(programServices), {}, std::move(services)) {}
    void controllerDidBecomeActive() override {
        ++activations;
        QLMMainViewController::controllerDidBecomeActive();
    }
    int activations = 0;
};

TEST_F(MainScreenStateTest, EveryActivationReachesTheScreenOnce) {
    launch();
    auto counting = std::make_shared<CountingScreen>(controller, programServices->mainScreen(), services);
    window->setRootViewController(counting);
    settle();
    const auto activate = [&] {
        platform::NotificationCenter::defaultCenter().post("ApplicationDidBecomeActive", nullptr);
        settle();
    };
    activate();
    // The screen is loaded and appears, yet one notification produces one call.
    EXPECT_EQ(counting->activations, 1) << "loaded and appeared, yet registered once";
    window->setRootViewController(screen);
    activate();
    // While another controller is the window's root, the counting screen gets no call. Once it is
    // the root again, the count reaches 2.
    EXPECT_EQ(counting->activations, 1) << "a screen that is away hears nothing";
    window->setRootViewController(counting);
    activate();
    EXPECT_EQ(counting->activations, 2);
}

TEST_F(MainScreenStateTest, AnOpenedQueryJumpsOnlyToAPassageThatExistsAndIsUsedOnce) {
    launch();
    startChat();
    screen->switchToUIState(QLMUIState::chat, false, true);
    controller->changeVariable("$endScreen", TWNValue::boolValue(true));
    controller->saveStory();
    settle();
    const auto activate = [&](const std::string& query) {
        controller->setPendingLinkQuery(query);
        platform::NotificationCenter::defaultCenter().post("ApplicationDidBecomeActive", nullptr);
        settle();
        // Each activation consumes the pending query, whether or not it named a passage.
        EXPECT_EQ(controller->pendingLinkQuery(), "") << query;
    };
    const auto before = controller->currentPassageKey();
    // A passage that does not exist, another key, and an empty name all leave the passage as it
    // was and `$endScreen` true.
    activate("byName=No_Such_Passage");
    activate("other=Foo");
    activate("byName=");
    EXPECT_EQ(controller->currentPassageKey(), before);
    EXPECT_EQ(controller->stringValue("$endScreen"), "true") << "nothing is reset without a jump";

    // A valid query jumps, with the underscore becoming a space, resets `$endScreen` to false, and
    // leaves the screen in the chat.
    activate("byName=Ok_Notifications");
    EXPECT_EQ(controller->currentPassageKey(), "Ok Notifications");
    EXPECT_EQ(controller->stringValue("$endScreen"), "false");
    EXPECT_EQ(screen->uiState(), QLMUIState::chat);
}

}  // namespace
