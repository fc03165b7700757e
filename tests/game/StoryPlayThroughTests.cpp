// The built-in stories played headless from the start screen to one of the
// two endings, through remote actions only, as the screens would send them:
// the start-screen sequence, then per passage its commands, the start of its
// wait when its buttons appear, and an answer, a wait run out on the virtual
// clock, an automatic switch or an entered code. A route picks its answers by
// a fixed rule, so each route is the same on every run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/GameFlowTestSupport.hpp"
#include "game/GeneralPersistenceArchive.hpp"
#include "game/LocalizationManager.hpp"
#include "platform/Console.hpp"
#include "story/state/TWNStory.hpp"

namespace {

/// How a route picks among the offered answers: always the first, always
/// the last, or by a fixed sequence of draws from the route's seed.
enum class Pick { First, Last, Seeded };
enum class Ending { Booked, Canceled };

struct Route {
    const char* name;
    LocaleIdentifier locale;
    Pick pick;
    Ending ending;
    /// Story 2 hands over to story 3 or to story 4, and both lead to story
    /// 5: a play passes one of the two.
    std::int64_t thirdChapter;
    std::uint32_t seed = 0;
    /// The program is quit and launched again at the first passage of this
    /// story (0: never); "Last" is story 14's last passage.
    std::int64_t relaunchInStory = 0;
    bool relaunchAtLast = false;
};

/// Test names and failure messages show a route by its name.
void PrintTo(const Route& route, std::ostream* out) { *out << route.name; }

/// The variables as a saved file gives them back: dates in whole seconds.
TWNVariables inWholeSeconds(TWNVariables variables) {
    for (auto& [name, value] : variables) {
        if (const auto* date = std::get_if<TWNValue::DateValue>(&value.value()); date && date->value)
            value = TWNValue::dateValue(platform::Date{std::floor(date->value->secondsSince1970)});
    }
    return variables;
}

/// Reads a property-list file with Python's plistlib and with Debian's
/// plistutil, which turns it into its binary form: plistlib must read both
/// to the same values (a date plistutil cannot read comes out as another
/// date). What failed, or "" when all went well.
std::string readsWithStandardTools(const std::filesystem::path& file) {
    // The paths come from the test's own temporary folder; quoted for the shell.
    const auto quoted = [](const std::string& path) { return "'" + path + "'"; };
    const std::string binary = file.string() + ".bin";
    std::string failures;
    if (std::system(("python3 -c 'import plistlib,sys; plistlib.load(open(sys.argv[1], \"rb\"))' " +
                     quoted(file.string()) + " >/dev/null 2>&1")
                        .c_str()) != 0)
        failures += "plistlib ";
    if (std::system(("plistutil -i " + quoted(file.string()) + " -o " + quoted(binary) + " >/dev/null 2>&1").c_str()) != 0)
        return failures + "plistutil ";
    if (std::system(("python3 -c 'import plistlib,sys; l=lambda p: plistlib.load(open(p, \"rb\")); "
                     "sys.exit(l(sys.argv[1]) != l(sys.argv[2]))' " +
                     quoted(file.string()) + " " + quoted(binary) + " >/dev/null 2>&1")
                        .c_str()) != 0)
        failures += "plistutil (read otherwise) ";
    std::filesystem::remove(binary);
    return failures;
}

/// What a play passed: every passage key it stood on, in order, and how it
/// moved on.
struct PlayLog {
    std::vector<std::string> keys;
    std::set<std::int64_t> stories;
    /// The stories in the order they were entered.
    std::vector<std::int64_t> storyOrder;
    std::vector<std::string> popups;
    int answers = 0;
    int waits = 0;
    int autoSwitches = 0;
    int codes = 0;
    int relaunches = 0;
};

/// No route of the content comes near this many passages; a play that does
/// is going round in circles.
constexpr int stepCap = 3000;

class StoryPlayThroughTest : public GameFlowTest, public ::testing::WithParamInterface<Route> {
protected:
    // --- Reading the state ---------------------------------------------------

    /// The story that holds the current passage: the one the lookup finds,
    /// which a key naming an earlier story may not tell.
    std::int64_t currentStoryNumber() const {
        const auto* story = controller->story();
        const auto passage =
            TWNStory::findPassage(story->currentPassageKey, story->passages, TWNStory::languageCode());
        return passage ? passage->storyId : -1;
    }

    /// The passage holds an automatic switch that waits for the forward code
    /// and has not yet been released.
    bool awaitsForwardCode() const {
        if (controller->autoSwitchLink()) return false;
        for (const auto& element : controller->story()->outputElements())
            if (const auto* autoSwitch = std::get_if<TWNPassage::OutputElement::AutoSwitchIf>(&element.value()))
                if (autoSwitch->condition.variableKey == "$submittedForwardCode") return true;
        return false;
    }

    std::string recentKeys() const {
        std::ostringstream text;
        const std::size_t from = log.keys.size() > 25 ? log.keys.size() - 25 : 0;
        for (std::size_t i = from; i < log.keys.size(); ++i) text << "\n  " << log.keys[i];
        return text.str();
    }

    /// The displayed popup's key as it was asked for, with or without the
    /// story number.
    std::optional<std::string> displayedPopupKey() const {
        const auto& popup = GeneralPersistenceArchive::shared().displayedPopup;
        return popup ? std::optional(popup->key) : std::nullopt;
    }

    std::size_t pendingCancelTripNotifications() const {
        const auto pending = notifications->pending();
        return static_cast<std::size_t>(std::count_if(pending.begin(), pending.end(), [](const auto& notification) {
            return notification.category == "CancelTimeExpires";
        }));
    }

    std::vector<double> newMessagesNotificationDates() const {
        std::vector<double> dates;
        for (const auto& notification : notifications->pending())
            if (notification.category == "NewMessages") dates.push_back(notification.fireDate.secondsSince1970);
        return dates;
    }

    // --- Acting as the screens -------------------------------------------------

    void expectAccepted(const Action& action) {
        const auto error = play(action, Sender::IOS);
        settle();
        EXPECT_EQ(error, std::nullopt) << action.description() << " refused at " << controller->currentPassageKey()
                                       << recentKeys();
    }

    /// Runs the virtual clock past the moment, a second late as a player
    /// would be.
    void runClockPast(std::optional<platform::Date> due) {
        if (!due) return;
        const double seconds = due->secondsSince1970 - TWNStory::now().secondsSince1970;
        if (seconds > 0) time.loop().advance(seconds + 1);
        settle();
    }

    /// The popup a story command or a code opened is read and closed with
    /// its first button.
    void closeDisplayedPopup() {
        if (auto key = displayedPopupKey()) {
            log.popups.push_back(*key);
            expectAccepted(Action::PopupDismiss{*key, 0});
        }
    }

    /// What the chat does with a passage it shows for the first time: it
    /// hands each command on as it reaches it, and the first showing of the
    /// buttons starts the passage's wait.
    void showCurrentPassage() {
        const auto key = controller->currentPassageKey();
        const auto count = controller->linksFollowedCount();
        for (const auto& element : controller->messages()) {
            if (!std::holds_alternative<TWNPassage::OutputElement::Command>(element.value())) continue;
            expectAccepted(Action::ProcessCommand{key, count, element});
            closeDisplayedPopup();
        }
        expectAccepted(Action::ActivateReferenceDate{key, count, TWNStory::now()});
    }

    void tap(const std::string& passageKey, std::int64_t index) {
        expectAccepted(Action::TappedLink{passageKey, index});
    }

    void enterCode(const std::string& code, const std::string& expectedPopup) {
        ASSERT_FALSE(code.empty()) << "no code at " << controller->currentPassageKey();
        expectAccepted(Action::CancelTripEnteredCode{code});
        ASSERT_EQ(displayedPopupKey(), expectedPopup) << "after the code at " << controller->currentPassageKey();
    }

    /// Quits the program and launches it again: a new controller continues
    /// the saved story, and the chat shows the current passage again. Its
    /// wait has already begun, and of its commands only the first one is
    /// handed on again, as after every launch.
    void relaunch() {
        settle();
        const TWNStory before = *controller->story();
        settings.relaunch();
        persistence().resetInMemoryState();
        GeneralPersistenceArchive::shared().resetInMemoryState();
        controller = QLMGameFlowController::create();
        controller->remotePlayer->setIosDelegate(screens);
        controller->remotePlayer->setWatchDelegate({});
        bool continued = false;
        controller->continueStory([&] { continued = true; });
        settle();
        ASSERT_TRUE(continued);
        ASSERT_NE(controller->story(), nullptr);
        ASSERT_EQ(controller->currentPassageKey(), before.currentPassageKey);
        ASSERT_EQ(controller->linksFollowedCount(), before.linksFollowedCount);
        ASSERT_EQ(controller->valueDict(), inWholeSeconds(before.dict));
        ASSERT_EQ(persistence().uiState(), QLMUIState::chat);
        ++log.relaunches;

        const auto key = controller->currentPassageKey();
        const auto count = controller->linksFollowedCount();
        const auto messages = controller->messages();
        const auto command = std::find_if(messages.begin(), messages.end(), [](const auto& element) {
            return std::holds_alternative<TWNPassage::OutputElement::Command>(element.value());
        });
        if (command != messages.end()) {
            expectAccepted(Action::ProcessCommand{key, count, *command});
            closeDisplayedPopup();
        }
        EXPECT_EQ(play(Action::ActivateReferenceDate{key, count, TWNStory::now()}, Sender::IOS),
                  ErrorCode::referenceDateAlreadyActivated);
        settle();
    }

    // --- The start screen --------------------------------------------------------

    void startNewGame(LocaleIdentifier locale) {
        persistence().setCurrentLocaleIdentifier(locale);
        bool restarted = false;
        controller->restartStory([&] { restarted = true; });
        settle();
        ASSERT_TRUE(restarted);
        ASSERT_NE(controller->story(), nullptr);
        setStartScreen(QLMUIState::button, Screen::buttonScreen);

        expectAccepted(Action::ButtonPushButton{""});
        for (std::int64_t phase = 0; phase < 3; ++phase) expectAccepted(Action::ButtonStartUploadPhase{phase, ""});
        expectAccepted(Action::ButtonStopUploadPhase{""});
        // An upload phase after the stop moves on to the welcome.
        expectAccepted(Action::ButtonStartUploadPhase{0, ""});
        expectAccepted(Action::ButtonShowPopup{});
        ASSERT_EQ(displayedPopupKey(), "PopupFirstMessageArrived");
        expectAccepted(Action::PopupDismiss{"PopupFirstMessageArrived", 0});
        ASSERT_EQ(controller->currentPassageKey(), passageKey("Drück mich!", 0));
        ASSERT_EQ(persistence().uiState(), QLMUIState::chat);
        ASSERT_TRUE(controller->chatStarted());
    }

    // --- The story -------------------------------------------------------------------

    /// Plays from the chat's first passage until "Last" is current.
    void playToLast(const Route& route) {
        const Pick pick = route.pick;
        std::int64_t shownCount = -1;
        for (int step = 0;; ++step) {
            if (HasFatalFailure()) return;
            ASSERT_LT(step, stepCap) << "no end after " << stepCap << " steps; the last passages:" << recentKeys();
            const auto key = controller->currentPassageKey();
            if (controller->linksFollowedCount() != shownCount) {
                log.keys.push_back(key);
                const auto story = currentStoryNumber();
                ASSERT_NE(story, -1) << "no passage for " << key << recentKeys();
                log.stories.insert(story);
                const bool entersStory = log.storyOrder.empty() || log.storyOrder.back() != story;
                if (entersStory) log.storyOrder.push_back(story);
                showCurrentPassage();
                shownCount = controller->linksFollowedCount();
                if ((entersStory && story == route.relaunchInStory) ||
                    (route.relaunchAtLast && passageName(key) == "Last"))
                    relaunch();
            }
            if (passageName(key) == "Last") return;

            if (const auto autoSwitch = controller->autoSwitchLink()) {
                runClockPast(controller->fireDate());
                tap(autoSwitch->linkedPassageKey, 0);
                ++log.autoSwitches;
                continue;
            }
            const auto links = controller->links();
            // A passage that waits for the code: a player who takes the first
            // answers enters it at once, one who takes the last answers only
            // when nothing else is offered.
            if (awaitsForwardCode() && (links.empty() || pick == Pick::First)) {
                enterCode(controller->stringValue("$AUTOCode"), "PopupSubmittedWrongCode§§§0");
                closeDisplayedPopup();
                ASSERT_TRUE(controller->autoSwitchLink()) << "the code released no switch at " << key << recentKeys();
                ++log.codes;
                continue;
            }
            const auto wait = std::find_if(links.begin(), links.end(), [](const TWNLink& link) {
                return std::holds_alternative<TWNLink::Content::WaitMinutes>(link.content.value());
            });
            if (wait != links.end()) {
                // The wait began when the buttons appeared; the new messages
                // are announced for the moment it ends.
                const auto due = controller->fireDate();
                ASSERT_TRUE(due) << "no end of the wait at " << key << recentKeys();
                const auto announced = newMessagesNotificationDates();
                EXPECT_EQ(announced, std::vector<double>{due->secondsSince1970}) << "at " << key;
                runClockPast(due);
                ASSERT_TRUE(controller->isWaiting()) << "the wait at " << key << " did not run out" << recentKeys();
                tap(wait->linkedPassageKey, wait - links.begin());
                ++log.waits;
                continue;
            }
            std::vector<std::int64_t> answers;
            for (std::size_t i = 0; i < links.size(); ++i)
                if (std::holds_alternative<TWNLink::Content::Text>(links[i].content.value()))
                    answers.push_back(static_cast<std::int64_t>(i));
            ASSERT_FALSE(answers.empty()) << "dead end at " << key << " (story " << currentStoryNumber() << ", "
                                          << links.size() << " links)" << recentKeys();
            std::int64_t index = pick == Pick::First ? answers.front() : answers.back();
            if (pick == Pick::Seeded) index = answers[draw() % answers.size()];
            tap(links[static_cast<std::size_t>(index)].linkedPassageKey, index);
            ++log.answers;
        }
    }

    // --- The end of the game ---------------------------------------------------------

    /// The main screen's end-game check, every 5 s while the end phase
    /// lasts: the latest stage whose moment has passed and that is later
    /// than the last one shown is shown, when it was reached no more than
    /// 5 s ago or nothing was shown since the check began.
    void runEndGameCheck() {
        struct Stage {
            double seconds;
            const char* popup;
        };
        static constexpr Stage stages[] = {
            {360, "PopupBooked§§§0"}, {150, "PopupTimeRunsOut2§§§0"}, {10, "PopupTimeRunsOut1§§§0"}};
        time.loop().advance(5);
        settle();
        if (!endGameCheckRunning || !controller->isReferenceDateActive() || !controller->endGame()) return;
        const double since = TWNStory::now().secondsSince1970 - controller->referenceDate().secondsSince1970;
        for (int index = 0; index < 3; ++index) {
            if (since < stages[index].seconds || index >= endGamePopupShown) continue;
            if (since - stages[index].seconds < 5 || endGameCheckRestarted) {
                expectAccepted(Action::PopupShow{stages[index].popup, std::nullopt});
                endGameCheckRestarted = false;
                endGamePopupShown = index;
            }
            return;
        }
    }

    /// Runs the end-game check until the popup is displayed.
    void waitForPopup(const std::string& key) {
        for (int tick = 0; displayedPopupKey() != key; ++tick) {
            ASSERT_LT(tick, 100) << key << " never came; displayed: " << displayedPopupKey().value_or("none");
            runEndGameCheck();
        }
    }

    void endTheGame(Ending ending) {
        ASSERT_TRUE(controller->endGame());
        ASSERT_FALSE(controller->endGameFinished());
        // "Last" scheduled its three popups, each later than the one before.
        const auto scheduled = persistence().cancelTripNotificationsScheduled();
        ASSERT_EQ(scheduled.size(), 3u);
        ASSERT_EQ(pendingCancelTripNotifications(), 3u);
        const std::string expectedKeys[] = {"PopupTimeRunsOut1§§§0", "PopupTimeRunsOut2§§§0", "PopupBooked§§§0"};
        double previous = TWNStory::now().secondsSince1970;
        for (std::size_t i = 0; i < 3; ++i) {
            const auto popup = PopupData::fromDictionary(&scheduled[i]);
            ASSERT_TRUE(popup && popup->fireDate);
            EXPECT_EQ(popup->schedulingPassageKey, expectedKeys[i]);
            EXPECT_GT(popup->fireDate->secondsSince1970, previous);
            previous = popup->fireDate->secondsSince1970;
        }

        waitForPopup("PopupTimeRunsOut1§§§0");
        expectAccepted(Action::PopupDismiss{"PopupTimeRunsOut1§§§0", 0});

        if (HasFatalFailure()) return;
        if (ending == Ending::Booked) {
            waitForPopup("PopupTimeRunsOut2§§§0");
            expectAccepted(Action::PopupDismiss{"PopupTimeRunsOut2§§§0", 0});
            waitForPopup("PopupBooked§§§0");
            expectAccepted(Action::PopupDismiss{"PopupBooked§§§0", 0});
            return;
        }
        enterCode(controller->stringValue("$AUTOCodeBackwards"), "PopupResetCancelTrip1§§§0");
        if (HasFatalFailure()) return;
        expectAccepted(Action::PopupDismiss{"PopupResetCancelTrip1§§§0", 1});
        ASSERT_EQ(displayedPopupKey(), "PopupResetCancelTrip2");
        expectAccepted(Action::PopupDismiss{"PopupResetCancelTrip2", 1});
        // The main screen's share of that button: the trip counts as
        // cancelled and its end-game check stops.
        controller->changeVariable("$submittedBackwardCode", TWNValue::boolValue(true));
        endGameCheckRunning = false;
        EXPECT_EQ(pendingCancelTripNotifications(), 0u);
        ASSERT_EQ(displayedPopupKey(), "PopupSubmittedCorrectCode");
        expectAccepted(Action::PopupDismiss{"PopupSubmittedCorrectCode", 0});
    }

    /// What the play wrote to the console: the engine's warnings.
    platform::ConsoleCapture console;
    PlayLog log;
    std::mt19937 draw{GetParam().seed};
    bool endGameCheckRunning = true;
    bool endGameCheckRestarted = true;
    int endGamePopupShown = 4;
};

TEST_P(StoryPlayThroughTest, PlaysFromTheStartScreenThroughTheChaptersToItsEnding) {
    const Route route = GetParam();
    startNewGame(route.locale);
    if (HasFatalFailure()) return;
    ASSERT_EQ(TWNStory::languageCode(), route.locale == LocaleIdentifier::DeDE ? "DE" : "EN");

    playToLast(route);
    if (HasFatalFailure()) return;
    // No passage was missing, no inline variable empty, no write failed.
    EXPECT_EQ(console.lines(), std::vector<std::string>{});
    EXPECT_EQ(currentStoryNumber(), 14);
    std::set<std::int64_t> expected;
    for (std::int64_t story = 1; story <= 14; ++story)
        if (story != 7 - route.thirdChapter) expected.insert(story);
    EXPECT_EQ(log.stories, expected) << "stories in order: " << ::testing::PrintToString(log.storyOrder);
    // The stories follow each other upwards; only story 8 hands back to 7.
    for (std::size_t i = 1; i < log.storyOrder.size(); ++i) {
        if (log.storyOrder[i] < log.storyOrder[i - 1]) {
            EXPECT_TRUE(log.storyOrder[i - 1] == 8 && log.storyOrder[i] == 7)
                << "from story " << log.storyOrder[i - 1] << " back to " << log.storyOrder[i];
        }
    }

    endTheGame(route.ending);
    if (HasFatalFailure()) return;

    const bool booked = route.ending == Ending::Booked;
    const auto key = controller->currentPassageKey();
    EXPECT_EQ(key, passageKey(booked ? "EndBooked" : "EndCanceled", 0));
    EXPECT_EQ(currentStoryNumber(), 14);
    EXPECT_TRUE(controller->endGameFinished());
    EXPECT_EQ(persistence().uiState(), QLMUIState::chat);
    EXPECT_TRUE(persistence().cancelTripNotificationsScheduled().empty());
    EXPECT_EQ(pendingCancelTripNotifications(), 0u);
    EXPECT_EQ(screens->labels().back(), "popupShow:PopupWatchEnd");

    const auto rows = controller->archiveContent();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<TWNArchiveContent::End>(rows.back().value()));
    const auto* last = std::get_if<TWNArchiveContent::LinkText>(&rows[rows.size() - 2].value());
    ASSERT_NE(last, nullptr);
    const auto tripBooked = LocalizationManager::shared().localizedString("TripBooked");
    const auto tripCanceled = LocalizationManager::shared().localizedString("TripCanceled");
    ASSERT_NE(tripBooked, tripCanceled);
    EXPECT_EQ(last->text, booked ? tripBooked : tripCanceled);

    // The files the game left are read by other property-list readers too.
    settle();
    std::vector<std::filesystem::path> files = {settings.settingsFile()};
    for (const char* code : {"EN", "DE"}) files.push_back(GeneralPersistenceArchive::shared().archiveFilePath(code));
    for (const auto& file : files) {
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        EXPECT_EQ(readsWithStandardTools(file), "") << file;
    }

    std::cout << "[ route    ] " << route.name << ": " << log.keys.size() << " passages, " << log.answers
              << " answers, " << log.waits << " waits, " << log.autoSwitches << " automatic switches, " << log.codes
              << " codes entered, " << log.relaunches << " relaunches; stories " << ::testing::PrintToString(log.storyOrder) << "; popups on the way:";
    for (const auto& popup : log.popups) std::cout << " " << popup;
    std::cout << "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Routes, StoryPlayThroughTest,
    ::testing::Values(
        Route{"EnglishFirstAnswersBooked", LocaleIdentifier::EnUS, Pick::First, Ending::Booked, 3, 0, 10},
        Route{"EnglishSeededAnswersCanceled", LocaleIdentifier::EnUS, Pick::Seeded, Ending::Canceled, 4, 3, 0, true},
        Route{"GermanLastAnswersCanceled", LocaleIdentifier::DeDE, Pick::Last, Ending::Canceled, 3, 0, 7},
        Route{"GermanSeededAnswersBooked", LocaleIdentifier::DeDE, Pick::Seeded, Ending::Booked, 4, 10, 0, true}),
    [](const ::testing::TestParamInfo<Route>& info) { return std::string(info.param.name); });

}  // namespace
