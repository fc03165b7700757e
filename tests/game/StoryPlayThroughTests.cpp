// The built-in stories played headless from the start screen to one of the
// two endings (the player in support/play walks each route), and what a
// finished play must show: every chapter passed in order, no warning of the
// engine, the end popups, the ending's archive row.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/GeneralPersistenceArchive.hpp"
#include "game/LocalizationManager.hpp"
#include "platform/Console.hpp"
#include "story/state/TWNStory.hpp"
#include "support/play/StoryPlayer.hpp"

namespace {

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

class StoryPlayThroughTest : public ::testing::TestWithParam<Route> {};

TEST_P(StoryPlayThroughTest, PlaysFromTheStartScreenThroughTheChaptersToItsEnding) {
    const Route route = GetParam();
    // What the play writes to the console: the engine's warnings.
    platform::ConsoleCapture console;
    StoryPlayer player({route.pick, route.seed, {}, route.relaunchInStory, route.relaunchAtLast, std::nullopt, 14});
    try {
        player.startNewGame(route.locale);
        ASSERT_EQ(TWNStory::languageCode(), route.locale == LocaleIdentifier::DeDE ? "DE" : "EN");
        player.playToLast();
    } catch (const PlayStopped& stopped) {
        FAIL() << stopped.what();
    }
    const auto& log = player.log();
    EXPECT_EQ(player.problems(), std::vector<std::string>{});
    // No passage was missing, no inline variable empty, no write failed.
    EXPECT_EQ(console.lines(), std::vector<std::string>{});
    EXPECT_EQ(player.currentStoryNumber(), 14);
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
    EXPECT_EQ(log.relaunches, (route.relaunchInStory ? 1 : 0) + (route.relaunchAtLast ? 1 : 0));

    try {
        player.endTheGame(route.ending);
    } catch (const PlayStopped& stopped) {
        FAIL() << stopped.what();
    }
    EXPECT_EQ(player.problems(), std::vector<std::string>{});

    auto& controller = player.controller();
    const bool booked = route.ending == Ending::Booked;
    EXPECT_EQ(controller.currentPassageKey(), passageKey(booked ? "EndBooked" : "EndCanceled", 0));
    EXPECT_EQ(player.currentStoryNumber(), 14);
    EXPECT_TRUE(controller.endGameFinished());
    EXPECT_EQ(player.persistence().uiState(), QLMUIState::chat);
    EXPECT_TRUE(player.persistence().cancelTripNotificationsScheduled().empty());
    EXPECT_EQ(player.pendingCancelTripNotifications(), 0u);
    EXPECT_EQ(player.screens().labels().back(), "popupShow:PopupWatchEnd");

    const auto rows = controller.archiveContent();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<TWNArchiveContent::End>(rows.back().value()));
    const auto* last = std::get_if<TWNArchiveContent::LinkText>(&rows[rows.size() - 2].value());
    ASSERT_NE(last, nullptr);
    const auto tripBooked = LocalizationManager::shared().localizedString("TripBooked");
    const auto tripCanceled = LocalizationManager::shared().localizedString("TripCanceled");
    ASSERT_NE(tripBooked, tripCanceled);
    EXPECT_EQ(last->text, booked ? tripBooked : tripCanceled);

    // The files the game left are read by other property-list readers too.
    std::vector<std::filesystem::path> files = {player.settingsFile()};
    for (const char* code : {"EN", "DE"}) files.push_back(GeneralPersistenceArchive::shared().archiveFilePath(code));
    for (const auto& file : files) {
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        EXPECT_EQ(readsWithStandardTools(file), "") << file;
    }

    std::cout << "[ route    ] " << route.name << ": " << log.keys.size() << " passages, " << log.answers
              << " answers, " << log.waits << " waits, " << log.autoSwitches << " automatic switches, " << log.codes
              << " codes entered, " << log.relaunches << " relaunches; stories "
              << ::testing::PrintToString(log.storyOrder) << "; popups on the way:";
    for (const auto& popup : log.popups) std::cout << " " << popup;
    std::cout << "\n";
}

// What a reader of the route is shown of each passage and popup.
class FirstMessages : public PlayObserver {
public:
    std::vector<std::string> texts;
    std::vector<std::string> popups;
    void popupShown(const PopupData& popup) override { popups.push_back(popup.headline + " / " + popup.body); }
    void passageShown(const std::string&, std::int64_t, const std::vector<TWNPassage::OutputElement>& messages) override {
        for (const auto& message : messages)
            if (const auto* text = std::get_if<TWNPassage::OutputElement::Text>(&message.value()))
                texts.push_back(text->text);
    }
};

TEST(StoryPlayer, PlaysAnExportInsteadOfTheBuiltInStories) {
    std::ifstream file(std::string(QLM_TEST_DATA_DIR) + "/../content/export-EN.html");
    std::stringstream read;
    read << file.rdbuf();
    std::string source = read.str();
    const std::string chatStart = "name=\"Drück mich!\" tags=\"\">";
    const auto at = source.find(chatStart);
    ASSERT_NE(at, std::string::npos);
    source.insert(at + chatStart.size(), "A line only this export has\n");
    const std::string popupStart = "name=\"PopupFirstMessageArrived\" tags=\"\">Chat Request";
    const auto popupAt = source.find(popupStart);
    ASSERT_NE(popupAt, std::string::npos);
    source.insert(popupAt + popupStart.size(), " from this export");

    platform::ConsoleCapture console;
    // Story 1 is enough: the play ends where story 2 begins.
    StoryPlayer player({Pick::First, 0, {}, 0, false, source, 1});
    FirstMessages seen;
    player.setObserver(&seen);
    try {
        player.startNewGame(LocaleIdentifier::EnUS);
        player.playToLast();
    } catch (const PlayStopped& stopped) {
        FAIL() << stopped.what();
    }
    EXPECT_EQ(player.problems(), std::vector<std::string>{});
    ASSERT_FALSE(seen.texts.empty());
    EXPECT_EQ(seen.texts.front(), "A line only this export has");
    // The popup is reported with the texts the player reads, not its key.
    ASSERT_FALSE(seen.popups.empty());
    EXPECT_EQ(seen.popups.front(),
              "Chat Request from this export / Another \u201cQuillmere\u201d user wants to get in touch with you.");
    EXPECT_EQ(player.currentStoryNumber(), 2);
    EXPECT_EQ(player.log().storyOrder, (std::vector<std::int64_t>{1, 2}));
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
