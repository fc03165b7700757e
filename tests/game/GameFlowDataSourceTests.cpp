/*
 * Tests what the controller reports to the screens and notifications, using a small story parsed
 * from markup in the file. The checks cover wait minutes and fire dates, the preview of new
 * messages, the state sent when a screen asks for it, popup bookkeeping, the notification request
 * command, and loading a story file from the resource directory. waitStoryAt places the controller
 * on one passage of waitSource with the chat started. Most tests loop over a table of cases: each
 * case resets its passage, advances the test clock with time.loop().advance, and checks the
 * controller, the screens and notifications recorders, and persistence().
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "game/GameFlowTestSupport.hpp"
#include "game/LocalizationManager.hpp"
#include "platform/Console.hpp"
#include "support/EnvironmentVariable.hpp"
#include "support/TemporaryDirectory.hpp"
#include "utilities/BKFSerializableFromUserDefaults.hpp"

namespace {

/// Passages for the waits and the preview of new messages (story 0).
const char* const waitSource =
    "<tw-storydata name=\"Waits\" startnode=\"1\">"
    "<tw-passagedata pid=\"1\" name=\"Thirty\" tags=\"\">I will be back.\n[[wait:30-&gt;Next]]</tw-passagedata>"
    "<tw-passagedata pid=\"2\" name=\"Zero\" tags=\"\">Right back.\n[[wait:0-&gt;Next]]</tw-passagedata>"
    "<tw-passagedata pid=\"3\" name=\"Brief\" tags=\"\">A moment.\n[[wait:0.01-&gt;Next]]</tw-passagedata>"
    "<tw-passagedata pid=\"4\" name=\"Two\" tags=\"\">Two ways.\n[[wait:5-&gt;Next]]\n[[wait:1-&gt;Next]]"
    "</tw-passagedata>"
    "<tw-passagedata pid=\"5\" name=\"Switch\" tags=\"\">Hold on.\n"
    "(AUTOSWITCHIF: $go is true)[[wait:0-&gt;Next]]\n[[Answer-&gt;Quiet]]</tw-passagedata>"
    "<tw-passagedata pid=\"6\" name=\"Switch later\" tags=\"\">Soon.\n"
    "(AUTOSWITCHIF: $go is true)[[wait:10-&gt;Next]]</tw-passagedata>"
    "<tw-passagedata pid=\"7\" name=\"More\" tags=\"\">One thing.\n[[readmore-&gt;Thirty]]</tw-passagedata>"
    "<tw-passagedata pid=\"8\" name=\"Text\" tags=\"\">Which?\n[[Yes-&gt;Next]]</tw-passagedata>"
    "<tw-passagedata pid=\"9\" name=\"Next\" tags=\"\">Here I am.\nAnd more.</tw-passagedata>"
    "<tw-passagedata pid=\"10\" name=\"Quiet\" tags=\"\">(delay:2)\n[[Go on-&gt;Next]]</tw-passagedata>"
    "<tw-passagedata pid=\"11\" name=\"Self\" tags=\"\">Again?\n"
    "(AUTOSWITCHIF: $go is true)[[wait:0-&gt;Self]]\n[[Onward-&gt;Next]]</tw-passagedata>"
    "</tw-storydata>";

// Passage keys of the wait story, which its source comment calls story 0.
std::string key(const std::string& name) { return passageKey(name, 0); }

class GameFlowDataSourceTest : public GameFlowTest {
protected:
    /// The wait story, started, at the passage, with the chat started.
    void waitStoryAt(const std::string& name) {
        // The markup is parsed with language "EN", started, and moved to the passage. The chat is
        // started because, as the test below shows, a chat not yet started expects nothing of the
        // player.
        controller->setStory(TWNStory::fromSource(waitSource, "EN").start().switchToPassage(key(name)));
        controller->setChatStarted(true);
    }
};

TEST_F(GameFlowDataSourceTest, WaitsAndWhenTheNextMessagesAreDue) {
    // Without an activated reference date, the expected due time is the wait plus this offset; for
    // example, Thirty gives 1800 + inactive.
    constexpr double inactive = 30758400;  // how far due moments move before the wait is activated
    struct Case {
        std::string name;
        std::string passage;
        bool go;                           // sets $go, which holds the automatic switch
        std::optional<double> activatedAt;  // seconds after entering the passage; none: not activated
        double elapsed;                    // seconds after entering when the values are read
        double waitMinutes;
        std::optional<double> dueIn;  // fireDate - now in seconds; none: no fire date
        bool waiting;
        bool awaits;
    };
    // Worked cases: a 30-minute wait activated at entry and read 60 s later is due in 1800 − 60 =
    // 1740 s. Activated 600 s after entry and read at 60 s, it is due in 600 + 1800 − 60 = 2340 s.
    // For Two, the 1-minute last link sets the due time (60 − 30 = 30 s), while waitMinutes still
    // reports 5.
    const std::vector<Case> cases{
        {"30 min, not activated", "Thirty", false, {}, 0, 30, 1800 + inactive, false, true},
        {"30 min, not activated, run out", "Thirty", false, {}, 1800, 30, 1800 + inactive, true, true},
        {"30 min, before it runs out", "Thirty", false, 0, 60, 30, 1740, false, false},
        {"30 min, as it runs out", "Thirty", false, 0, 1800, 30, {}, true, true},
        {"30 min, after it ran out", "Thirty", false, 0, 1801, 30, {}, true, true},
        {"30 min, from a later reference date", "Thirty", false, 600, 60, 30, 2340, false, false},
        {"read more into a wait", "More", false, {}, 0, 30, 1800 + inactive, false, true},
        {"0 min, not activated", "Zero", false, {}, 0, 0, inactive, true, true},
        {"0 min, 3 s at least", "Zero", false, 0, 1, 0, 2, true, false},
        {"0 min, after 3 s", "Zero", false, 0, 3, 0, {}, true, true},
        {"0.01 min counts as 0.05", "Brief", false, {}, 0, 0.05, 0.6 + inactive, false, true},
        {"two waits, both ahead: the last decides", "Two", false, 0, 30, 5, 30, false, false},
        {"two waits, the last run out", "Two", false, 0, 120, 5, {}, true, true},
        {"no wait", "Text", false, {}, 0, 0, {}, false, true},
        {"no wait, activated", "Text", false, 0, 10, 0, {}, false, true},
        {"switch of 0 min, not activated: now", "Switch", true, {}, 0, 0, 0, false, true},
        {"switch of 0 min, reference date ahead", "Switch", true, 120, 0, 0, 120, false, true},
        {"switch of 0 min, reference date passed", "Switch", true, 0, 1, 0, {}, false, true},
        {"switch that does not hold", "Switch", false, {}, 0, 0, {}, false, true},
        {"switch of 10 min, not activated", "Switch later", true, {}, 0, 10, 600 + inactive, false, true},
        {"switch of 10 min, activated", "Switch later", true, 0, 60, 10, 540, false, true},
    };
    for (const auto& c : cases) {
        waitStoryAt(c.passage);
        if (c.go) controller->changeVariable("$go", TWNValue::boolValue(true));
        const double entered = TWNStory::now().secondsSince1970;
        // The reference date is an absolute time, placed activatedAt seconds after the moment of
        // entering.
        if (c.activatedAt) controller->activateReferenceDate(platform::Date{entered + *c.activatedAt});
        time.loop().advance(c.elapsed);
        // now is read after the clock advances, so dueIn is measured from the moment the values
        // are read.
        const double now = TWNStory::now().secondsSince1970;

        EXPECT_DOUBLE_EQ(controller->waitMinutes(), c.waitMinutes) << c.name;
        const auto due = controller->fireDate();
        EXPECT_EQ(due.has_value(), c.dueIn.has_value()) << c.name;
        if (due && c.dueIn) {
            // A tolerance of 1e-6 absorbs floating-point error in differences of large
            // seconds-since-1970 values.
            EXPECT_NEAR(due->secondsSince1970 - now, *c.dueIn, 1e-6) << c.name;
        }
        EXPECT_EQ(controller->isWaiting(), c.waiting) << c.name;
        EXPECT_EQ(controller->awaitsPlayerAction(), c.awaits) << c.name;
        // The expected value is the time still left in minutes, clamped at 0. For example, 1740 s
        // gives 29, and a case with no fire date gives 0.
        const double minutesLeft = c.dueIn ? std::max(0.0, *c.dueIn / 60) : 0;
        EXPECT_NEAR(controller->minutesSinceFireDate(), minutesLeft, 1e-6) << c.name;
    }

    // Speed mode drops the minutes left, the end of the game and a chat not
    // yet started expect nothing of the player.
    waitStoryAt("Thirty");
    // Speed mode makes the minutes value 0, even though the 30-minute wait is still ahead.
    persistence().setSpeedMode(true);
    EXPECT_EQ(controller->minutesSinceFireDate(), 0);
    // The end game turns off awaitsPlayerAction; the next waitStoryAt resets the passage before
    // the chat case.
    controller->setEndGame(true);
    EXPECT_FALSE(controller->awaitsPlayerAction());
    waitStoryAt("Thirty");
    controller->setChatStarted(false);
    EXPECT_FALSE(controller->awaitsPlayerAction());

    // With no story, every value is false or zero.
    controller->setStory(std::nullopt);
    EXPECT_FALSE(controller->fireDate());
    EXPECT_FALSE(controller->isWaiting());
    EXPECT_FALSE(controller->awaitsPlayerAction());
    EXPECT_EQ(controller->waitMinutes(), 0);
    EXPECT_EQ(controller->minutesSinceFireDate(), 0);
}

TEST_F(GameFlowDataSourceTest, NewMessagesTextPreviewsTheNextPassage) {
    const std::string fallback = LocalizationManager::shared().localizedString("NewMessages");
    // Guards that the localized text is found, so a result equal to the fallback is not just the
    // key returned unchanged.
    ASSERT_NE(fallback, "NewMessages");
    EXPECT_EQ(controller->newMessagesText(), fallback);  // no story

    struct Case {
        std::string name;
        std::string passage;
        bool go;
        std::string expected;  // empty: the localized fallback
    };
    const std::vector<Case> cases{
        {"the first link's passage", "Thirty", false, "Here I am."},
        {"the automatic switch's passage", "Switch", true, "Here I am."},
        {"link 0 when the switch does not hold", "Switch", false, ""},  // its passage has no text
        {"link 0 when the switch stays on the passage", "Self", true, "Here I am."},
        {"a passage with no way on", "Next", false, ""},
    };
    for (const auto& c : cases) {
        waitStoryAt(c.passage);
        if (c.go) controller->changeVariable("$go", TWNValue::boolValue(true));
        // The preview must not move the story: the passage key and the links-followed count must
        // match afterwards.
        const auto before = controller->linksFollowedCount();
        EXPECT_EQ(controller->newMessagesText(), c.expected.empty() ? fallback : c.expected) << c.name;
        EXPECT_EQ(controller->currentPassageKey(), key(c.passage)) << c.name;  // the story itself stays
        EXPECT_EQ(controller->linksFollowedCount(), before) << c.name;
    }

    // The new-messages notification carries it.
    waitStoryAt("Thirty");
    // Activating the reference date queues exactly one notification, and its body is the same
    // preview.
    controller->activateReferenceDate(TWNStory::now());
    ASSERT_EQ(notifications->pending().size(), 1u);
    EXPECT_EQ(notifications->pending()[0].body, "Here I am.");
}

TEST_F(GameFlowDataSourceTest, RequestCurrentStateSendsWhatTheWatchMustShow) {
    using Labels = std::vector<std::string>;
    struct Case {
        std::string name;
        std::function<void()> setup;
        Labels followUps;  // what reached the screens after the request itself
    };
    // The popup is played as sent by the phone (Sender::IOS) and must produce no error, which is
    // the nullopt result.
    const auto showPopup = [&](const std::string& popup) {
        ASSERT_EQ(play(Action::PopupShow{popup, std::nullopt}, Sender::IOS), std::nullopt);
    };
    // Puts the UI in the button state on a given start screen. The table maps screens 0 to 5 to
    // their labels, gives 6 no follow-up, and treats 9 like 0.
    const auto startScreen = [&](std::int64_t screen) {
        persistence().setUiState(QLMUIState::button);
        persistence().setBigRedButtonScreenState(screen);
    };
    const auto chat = [&] { controller->setChatStarted(true); };
    const std::vector<Case> cases{
        {"a popup shown on the watch", [&] { chat(); showPopup("PopupNote§§§0"); }, {"popupShow:PopupNote§§§0"}},
        {"a popup shown on the phone only", [&] { chat(); showPopup("ProcessingReservation§§§0"); }, {"passageShow"}},
        {"the finished end",
         [&] {
             controller->changeVariable("$endGameFinished", TWNValue::boolValue(true));
             chat();
         },
         {"popupShow:PopupWatchEnd"}},
        {"the chat", chat, {"passageShow"}},
        {"the button", [&] { startScreen(0); }, {"buttonShowButton"}},
        {"the push", [&] { startScreen(1); }, {"buttonPushButton"}},
        {"the upload", [&] { startScreen(2); }, {"buttonPushButton"}},
        {"the upload done", [&] { startScreen(3); }, {"buttonShowWelcome"}},
        {"the welcome", [&] { startScreen(4); }, {"buttonShowWelcome"}},
        {"the first message", [&] { startScreen(5); }, {"buttonShowPopup", "popupShow:PopupFirstMessageArrived"}},
        // The game flow never stores this screen, and refuses to leave for the chat from it.
        {"leaving for the chat", [&] { startScreen(6); }, {}},
        {"a start screen out of range", [&] { startScreen(9); }, {"buttonShowButton"}},
    };
    // Each case restarts the story in the chat state with no popup recorded. The seen labels are
    // cleared after setup, so only what the request triggers is compared.
    for (const auto& c : cases) {
        startAt(passageKey("Drück mich!", 1));
        persistence().setUiState(QLMUIState::chat);
        GeneralPersistenceArchive::shared().displayedPopup.reset();
        c.setup();
        screens->seen.clear();
        EXPECT_EQ(play(Action::RequestCurrentState{}), std::nullopt) << c.name;
        settle();
        auto seen = screens->labels();
        ASSERT_FALSE(seen.empty()) << c.name;
        EXPECT_EQ(seen.front(), "requestCurrentState") << c.name;
        // The first label is the request itself, and the rest must match the case's follow-ups in
        // order.
        EXPECT_EQ(Labels(seen.begin() + 1, seen.end()), c.followUps) << c.name;
    }

    // With no story, the request reaches the screens and nothing follows it.
    controller->setStory(std::nullopt);
    screens->seen.clear();
    play(Action::RequestCurrentState{});
    EXPECT_EQ(screens->labels(), Labels{"requestCurrentState"});
}

TEST_F(GameFlowDataSourceTest, APopupIsRecordedAsShownOnlyWhereItShows) {
    startAt(passageKey("Drück mich!", 1));
    persistence().setUiState(QLMUIState::chat);
    auto& displayed = GeneralPersistenceArchive::shared().displayedPopup;

    // The watch's end popup reaches the watch but is not on the phone's screen.
    screens->seen.clear();
    ASSERT_EQ(play(Action::PopupShow{"PopupWatchEnd§§§0", std::nullopt}, Sender::IOS), std::nullopt);
    EXPECT_EQ(screens->labels(), std::vector<std::string>{"popupShow:PopupWatchEnd§§§0"});
    // The watch's end popup reaches the screens, but displayedPopup stays unset.
    EXPECT_FALSE(displayed);

    // A phone-only popup is.
    ASSERT_EQ(play(Action::PopupShow{"ProcessingReservation§§§0", std::nullopt}, Sender::IOS), std::nullopt);
    // A phone-only popup is recorded with its headline and showsOnWatch false.
    ASSERT_TRUE(displayed);
    EXPECT_EQ(displayed->headline, "Connecting");
    EXPECT_FALSE(displayed->showsOnWatch);
}

// The first story holds the popup passage, whose first line is the headline. The second story's
// Start opens with a command naming that popup's key.
TEST_F(GameFlowDataSourceTest, AskingForNotifications) {
    const char* const source =
        "<tw-storydata name=\"System\" startnode=\"1\">"
        "<tw-passagedata pid=\"1\" name=\"PopupAskForNotifications\" tags=\"\">May I write?\n"
        "I will tell you when I answer.\nYes\niOS\n(command: \"ButtonType\"§§§\"GreenSmall\")</tw-passagedata>"
        "</tw-storydata>"
        "<tw-storydata name=\"Chapter\" startnode=\"1\">"
        "<tw-passagedata pid=\"1\" name=\"Start\" tags=\"\">"
        "(command: \"AskForNotificationsIfNecessaryWithPassageKey\"§§§\"PopupAskForNotifications§§§0\")\n"
        "Hello.</tw-passagedata></tw-storydata>";
    using Labels = std::vector<std::string>;
    // The same command is run once with notifications not yet asked for and once with them already
    // asked for.
    for (const bool askedBefore : {false, true}) {
        controller->setStory(TWNStory::fromSource(source, "EN").start().switchToPassage(passageKey("Start", 1)));
        persistence().setUiState(QLMUIState::chat);
        persistence().setAskedForNotifications(askedBefore);
        GeneralPersistenceArchive::shared().displayedPopup.reset();
        const auto messages = controller->messages();
        ASSERT_FALSE(messages.empty());
        // The command must be the first message, because it is sent unchanged in the
        // ProcessCommand below.
        ASSERT_TRUE(std::holds_alternative<TWNPassage::OutputElement::Command>(messages.front().value()));
        // The registration count is taken before the command, to show that exactly one request is
        // added each time.
        const int registrations = notifications->registrationCount();
        screens->seen.clear();

        EXPECT_EQ(play(Action::ProcessCommand{controller->currentPassageKey(), controller->linksFollowedCount(),
                                              messages.front()},
                       Sender::IOS),
                  std::nullopt);
        // The system is asked in every case, before the screens see the command.
        EXPECT_EQ(notifications->registrationCount(), registrations + 1) << askedBefore;
        const auto& displayed = GeneralPersistenceArchive::shared().displayedPopup;
        // When notifications were asked for before, the popup is dismissed and nothing is
        // recorded. Otherwise the popup is shown and recorded with its first line as headline.
        if (askedBefore) {
            EXPECT_EQ(screens->labels(), (Labels{"processCommand", "popupDismiss"}));
            EXPECT_FALSE(displayed);
        } else {
            EXPECT_EQ(screens->labels(), (Labels{"processCommand", "popupShow:PopupAskForNotifications"}));
            ASSERT_TRUE(displayed);
            EXPECT_EQ(displayed->headline, "May I write?");
        }
    }
}

TEST_F(GameFlowDataSourceTest, LoadsTheStoryFileOfTheResources) {
    TemporaryDirectory resources;
    // The controller is expected to look up story files in the temporary directory named by
    // QLM_RESOURCE_DIR.
    EnvironmentVariable resourceDirectory("QLM_RESOURCE_DIR", resources.path().c_str());
    {
        // Copies the fixture story in as chapters.html. garbled.html holds cut-off markup with no
        // complete story. The inner block closes the streams before any load reads the files.
        std::ifstream fixture(std::string(QLM_TEST_DATA_DIR) + "/game/fixtures/gameflow-story.html");
        std::ofstream(resources.path() / "chapters.html") << fixture.rdbuf();
        std::ofstream(resources.path() / "garbled.html") << "<tw-storydata name=\"Broken\"><tw-passagedata pid=";
    }
    // Three played games; the successful load below is expected to set the current game identifier
    // to 3.
    persistence().setPlayedGames(3);

    // A file that is missing, or holds no story: the game goes on with its
    // story and undo log, and says why.
    for (const char* name : {"missing", "garbled"}) {
        startAt(passageKey("Loop", 2));
        controller->followLink(0, {});
        settle();
        const auto playing = controller->storyPointer();
        const auto log = controller->storyLog();
        ASSERT_FALSE(log.empty());
        controller->storyFileName = name;
        platform::ConsoleCapture console;
        bool done = false;
        controller->loadStoryFromDisk([&] { done = true; });
        settle();
        EXPECT_TRUE(done) << name;
        EXPECT_EQ(controller->storyPointer(), playing) << name;
        EXPECT_EQ(controller->storyLog(), log) << name;
        EXPECT_TRUE(console.contains(std::string(name) + ".html")) << name;
    }
    // Resetting the identifier to 0 first shows that the successful load is what sets it to 3.
    persistence().setCurrentGameIdentifier(0);

    controller->storyFileName = "chapters";
    bool done = false;
    controller->loadStoryFromDisk([&] { done = true; });
    settle();
    EXPECT_TRUE(done);
    ASSERT_NE(controller->story(), nullptr);
    // A successful load starts the fixture story afresh, with no links followed and an empty log.
    EXPECT_EQ(controller->currentPassageKey(), fixtureStory().start().currentPassageKey);
    EXPECT_EQ(controller->linksFollowedCount(), 0);
    EXPECT_TRUE(controller->storyLog().empty());
    EXPECT_EQ(persistence().currentGameIdentifier(), 3);
    // It is not saved: the store still holds the story played before.
    const auto saved = BKFSerializableFromUserDefaults::fromUserDefaults<TWNStory>();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->currentPassageKey, passageKey("Loop", 2));
    EXPECT_EQ(saved->linksFollowedCount, 1);
}

}  // namespace
