/*
 * Tests the game flow controller through the GameFlowTest fixture. Each test uses startAt to place
 * the controller at a passage, then drives it with followLink, undo, restartStory, continueStory
 * or submitCode. It then checks the story log, the archive rows, the history text, and what
 * settle() leaves in the user-defaults store once queued saves have finished. The describe helpers
 * turn archive rows into short labels, so whole row sequences can be compared as string vectors.
 * Several tests also create a second controller with no story, to check that calls on it do
 * nothing, return a fixed popup or throw.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/GameFlowTestSupport.hpp"
#include "story/engine/TWNArchiveContent.hpp"
#include "utilities/BKFSerializableFromUserDefaults.hpp"

namespace {

// Maps a row to a label such as "text:Hello?", "link:" for a link with empty text, or "end". Any
// alternative not listed falls to "none" instead of failing to compile.
std::string describe(const TWNArchiveContent& row) {
    return std::visit(
        [](const auto& c) -> std::string {
            using T = std::decay_t<decltype(c)>;
            // Because of if constexpr, each branch is instantiated only for its own alternative,
            // so c.text and c.fileName are used only on types that have them.
            if constexpr (std::is_same_v<T, TWNArchiveContent::Text>) return "text:" + c.text;
            else if constexpr (std::is_same_v<T, TWNArchiveContent::LinkText>) return "link:" + c.text;
            else if constexpr (std::is_same_v<T, TWNArchiveContent::Image>) return "image:" + c.fileName;
            else if constexpr (std::is_same_v<T, TWNArchiveContent::End>) return "end";
            else if constexpr (std::is_same_v<T, TWNArchiveContent::Start>) return "start";
            else return "none";
        },
        row.value());
}

// Keeps one label per row in the original order, so positions and counts can be checked.
std::vector<std::string> describe(const std::vector<TWNArchiveContent>& rows) {
    std::vector<std::string> result;
    for (const auto& row : rows) result.push_back(describe(row));
    return result;
}

using GameFlowControllerTest = GameFlowTest;

// The Loop passage can be followed again and again. countsBefore[i] is the count before the i-th
// follow. After 11 follows, the ten kept states should be countsBefore[1] to countsBefore[10], so
// the state from before follow 0 has been dropped.
TEST_F(GameFlowControllerTest, ElevenFollowsKeepTheLastTenStatesAndUndoWalksBack) {
    startAt(passageKey("Loop", 2));
    std::vector<std::int64_t> countsBefore;
    int completions = 0;
    for (int i = 0; i < 11; ++i) {
        countsBefore.push_back(controller->linksFollowedCount());
        controller->followLink(0, [&] { ++completions; });
    }
    EXPECT_EQ(completions, 11);
    // ASSERT stops the test here, because the front() and back() reads below assume exactly ten
    // entries.
    ASSERT_EQ(controller->storyLog().size(), 10u);
    EXPECT_EQ(controller->storyLog().front()->linksFollowedCount, countsBefore[1]);  // the first state is gone
    EXPECT_EQ(controller->storyLog().back()->linksFollowedCount, countsBefore[10]);

    // Each undo restores the newest log entry and removes it. Two undos give countsBefore[10],
    // then countsBefore[9], leaving 10 − 2 = 8 entries.
    controller->undo();
    EXPECT_EQ(controller->linksFollowedCount(), countsBefore[10]);
    controller->undo();
    EXPECT_EQ(controller->linksFollowedCount(), countsBefore[9]);
    EXPECT_EQ(controller->storyLog().size(), 8u);

    while (!controller->storyLog().empty()) controller->undo();
    // Undoing until the log is empty restores its front entry last, so this is the oldest kept
    // state, countsBefore[1].
    const auto oldest = controller->linksFollowedCount();
    controller->undo();  // an empty log changes nothing
    EXPECT_EQ(controller->linksFollowedCount(), oldest);

    // settle lets the saves queued by the undos finish, so the store must hold the state restored
    // last, not an earlier one.
    settle();
    auto saved = BKFSerializableFromUserDefaults::fromUserDefaults<TWNStory>();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->linksFollowedCount, oldest);  // the last save is the newest state
}

TEST_F(GameFlowControllerTest, FollowsTheAutomaticSwitchWhateverTheIndexAndNothingWithoutAStory) {
    startAt(passageKey("Code", 1));
    // With this variable set, the test expects the switch to take over: index 5 is ignored and the
    // passage the switch names is entered.
    controller->changeVariable("$submittedWrongCode", TWNValue::boolValue(true));
    controller->followLink(5, {});
    EXPECT_EQ(controller->currentPassageKey(), passageKey("Next", 1));  // the key the switch names

    // A controller with no story never runs the followLink completion, undo changes nothing, and
    // activating a reference date throws an ErrorCode.
    auto empty = QLMGameFlowController::create(programServices->game());
    bool completed = false;
    empty->followLink(0, [&] { completed = true; });
    empty->undo();
    EXPECT_FALSE(completed);
    EXPECT_EQ(empty->story(), nullptr);
    EXPECT_THROW(empty->activateReferenceDate({}), QLMRemoteAction::ErrorCode);
}

// A second activation must throw referenceDateAlreadyActivated; FAIL marks the case where nothing
// was thrown.
TEST_F(GameFlowControllerTest, ReferenceDateActivatesOnce) {
    startAt(passageKey("Who", 1));
    controller->activateReferenceDate(TWNStory::now());
    try {
        controller->activateReferenceDate(TWNStory::now());
        FAIL() << "a second activation was accepted";
    } catch (ErrorCode code) {
        EXPECT_EQ(code, ErrorCode::referenceDateAlreadyActivated);
    }
    // The wait link waits 30 minutes from the reference date.
    ASSERT_TRUE(controller->fireDate());
    // Times are seconds as doubles, so a wait of 30 minutes puts the fire date 30 × 60 = 1800 s
    // after the reference date.
    EXPECT_DOUBLE_EQ(controller->fireDate()->secondsSince1970 - TWNStory::now().secondsSince1970, 1800);
    EXPECT_FALSE(controller->isWaiting());
    // Advancing the test clock by exactly 1800 s reaches the fire date. From then on, isWaiting
    // reports true and no fire date is left.
    time.loop().advance(1800);
    EXPECT_TRUE(controller->isWaiting());
    EXPECT_FALSE(controller->fireDate());
}

// followLink queues an archive append that restartStory overtakes. After settle, every language's
// archive must still be empty, so clearing the archive has to come after the pending append.
TEST_F(GameFlowControllerTest, RestartEmptiesTheArchiveAfterEveryPendingAppend) {
    startAt(passageKey("Drück mich!", 1));
    controller->followLink(0, {});  // queues the append of "Drück mich!"
    bool restarted = false;
    controller->restartStory([&] { restarted = true; });
    settle();
    EXPECT_TRUE(restarted);
    // Every language archive is checked, and the language is streamed into the failure message so
    // a failure shows which one still holds elements.
    for (const auto& [language, elements] : GeneralPersistenceArchive::shared().archiveForLanguage())
        EXPECT_TRUE(elements.empty()) << language;
    EXPECT_TRUE(controller->storyLog().empty());

    // After a relaunch the files say the same.
    relaunchServices();
    for (const auto& [language, elements] : GeneralPersistenceArchive::shared().archiveForLanguage())
        EXPECT_TRUE(elements.empty()) << language;
}

// Saving and settling first stores the passage before the answer. The follow is then left
// unsettled, so its save is still queued when continueStory runs, and the resume must take the
// live answered story instead of the older stored one.
TEST_F(GameFlowControllerTest, AResumeRightAfterAnAnswerContinuesFromThatAnswer) {
    startAt(passageKey("Drück mich!", 1));
    controller->saveStory();
    settle();
    controller->followLink(0, {});  // its save is still on the queue
    // The copy is taken before resuming, because continueStory may replace the story object the
    // pointer refers to.
    const auto answered = *controller->story();
    ASSERT_NE(answered.currentPassageKey, passageKey("Drück mich!", 1));

    bool continued = false;
    controller->continueStory([&] { continued = true; });
    // No settle comes before this check, so the completion must already have run inside
    // continueStory.
    EXPECT_TRUE(continued);
    ASSERT_NE(controller->story(), nullptr);
    EXPECT_EQ(controller->currentPassageKey(), answered.currentPassageKey);
    EXPECT_EQ(controller->linksFollowedCount(), answered.linksFollowedCount);

    // The queued saves land in order and leave the newest story stored.
    settle();
    const auto stored = BKFSerializableFromUserDefaults::fromUserDefaults<TWNStory>();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->currentPassageKey, answered.currentPassageKey);
    EXPECT_EQ(stored->linksFollowedCount, answered.linksFollowedCount);
}

// Pointer identity tells the cases apart: a new storyPointer means the story was read back, while
// the same pointer means the live story went on.
TEST_F(GameFlowControllerTest, AResumeReadsTheStoredStoryOnlyWhenItIsNotTheLiveOne) {
    auto& store = platform::SettingsStore::standard();
    // Each resume must run its completion; the settle then lets any save it queued land before the
    // store is inspected.
    const auto resume = [&] {
        bool continued = false;
        controller->continueStory([&] { continued = true; });
        EXPECT_TRUE(continued);
        settle();
    };
    startAt(passageKey("Drück mich!", 1));
    controller->followLink(0, {});
    resume();  // the answer's story is read back
    const auto readBack = controller->storyPointer();
    // The store entry is kept so the next resume can be shown not to write it again.
    const auto entry = store.entry(TWNStory::userDefaultsKey);
    ASSERT_TRUE(readBack && entry);

    // Nothing changed: the same story goes on and is not stored again.
    resume();
    EXPECT_EQ(controller->storyPointer(), readBack);
    EXPECT_EQ(store.entry(TWNStory::userDefaultsKey), entry);
    EXPECT_TRUE(controller->storyLog().empty());

    // Stored from elsewhere (another copy of the game, a repair): read.
    TWNStory elsewhere = *readBack;
    elsewhere.linksFollowedCount += 5;
    ASSERT_TRUE(BKFSerializableFromUserDefaults::saveToUserDefaults(elsewhere, store));
    resume();
    EXPECT_EQ(controller->linksFollowedCount(), readBack->linksFollowedCount + 5);

    // Another language, or a step since the last resume: read again, and
    // what is stored is the live story.
    const auto beforeLanguage = controller->storyPointer();
    const auto language = TWNStory::languageCode();
    // Whatever the current language, the ternary picks the other locale, and the assert confirms
    // the language code really changed.
    persistence().setCurrentLocaleIdentifier(language == "DE" ? LocaleIdentifier::EnUS : LocaleIdentifier::DeDE);
    ASSERT_NE(TWNStory::languageCode(), language);
    resume();
    EXPECT_NE(controller->storyPointer(), beforeLanguage);
    controller->followLink(0, {});
    const auto stepped = controller->storyPointer();
    resume();
    // A step since the last resume makes the controller read again, giving a new object with the
    // same count. The serialized stored story must then match the live one exactly.
    EXPECT_NE(controller->storyPointer(), stepped);
    EXPECT_EQ(controller->linksFollowedCount(), stepped->linksFollowedCount);
    const auto stored = BKFSerializableFromUserDefaults::fromUserDefaults<TWNStory>();
    ASSERT_TRUE(stored);
    EXPECT_EQ(BKFSerializable::serialize(*stored), BKFSerializable::serialize(*controller->story()));
}

TEST_F(GameFlowControllerTest, ArchiveRows) {
    // Without a story, and right after starting, the archive content is the single "start" row.
    EXPECT_EQ(describe(controller->archiveContent()), (std::vector<std::string>{"start"}));  // no story
    startAt(passageKey("Drück mich!", 1));
    settle();
    EXPECT_EQ(describe(controller->archiveContent()), (std::vector<std::string>{"start"}));  // nothing archived yet

    controller->followLink(0, {});  // "Who are you?"
    controller->followLink(0, {});  // the wait link into "Later"
    settle();
    // The wait link into "Later" has empty text, which is why a bare "link:" row appears. The
    // closing "end" follows the archived messages.
    EXPECT_EQ(describe(controller->archiveContent()),
              (std::vector<std::string>{"start", "text:Hello?", "text:Is anyone there?", "link:Who are you?",
                                        "text:I'm Mia.", "text:I write from a long way off.", "link:", "end"}));

    // With a reference date and the end game set, the rows end in the five labels in tail. The
    // ASSERT_GE keeps rows.end() - 5 inside the vector.
    controller->activateReferenceDate(TWNStory::now());
    controller->setEndGame(true);
    auto rows = describe(controller->archiveContent());
    const std::vector<std::string> tail{"link:", "text:Back again.", "end", "link:Connection lost", "end"};
    ASSERT_GE(rows.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(rows.end() - 5, rows.end()), tail);

    // Once $endGameFinished is set, the next-to-last row must be a link whose text starts with "We
    // regret"; rfind with position 0 checks a prefix. The "Back again." text must no longer
    // appear.
    controller->changeVariable("$endGameFinished", TWNValue::boolValue(true));
    rows = describe(controller->archiveContent());
    EXPECT_EQ(rows.back(), "end");
    EXPECT_EQ(rows[rows.size() - 2].rfind("link:We regret", 0), 0u) << rows[rows.size() - 2];
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "text:Back again."), 0);
}

TEST_F(GameFlowControllerTest, HistoryTextNumbersTheEntries) {
    // Without a story the history is empty.
    EXPECT_EQ(controller->historyText(), "");
    startAt(passageKey("Loop", 2));
    controller->followLink(0, {});
    const auto text = controller->historyText();
    // Entries are numbered from 0, each on its own line. The second entry, "1:Loop", follows a
    // newline, and the text carries no trailing newline.
    EXPECT_EQ(text.rfind("0:", 0), 0u);
    EXPECT_NE(text.find("\n1:Loop"), std::string::npos) << text;
    EXPECT_NE(text.back(), '\n');
}

TEST_F(GameFlowControllerTest, CodeSubmission) {
    startAt(passageKey("Code", 1));
    // The cheat codes in the table are read from the story that was just started, at the moment
    // the vector is built, not again for each case.
    const auto value = [&](const std::string& name) { return controller->stringValue(name); };
    // The story draws its trip code at random; these are fixed.
    const std::string tripCode = "K\u2013M\u2013N\u2013P\u2013R";
    const std::string backwards = "R\u2013P\u2013N\u2013M\u2013K";
    const auto fixCodes = [&] {
        controller->changeVariable("$AUTOCode", TWNValue::stringValue(tripCode));
        controller->changeVariable("$AUTOCodeBackwards", TWNValue::stringValue(backwards));
    };
    // Each case has an optional setup that runs after the codes are fixed. It checks the returned
    // popup key, and which flag variable must be the only one reading "true".
    struct Case {
        std::string name;
        std::function<void()> setup;
        std::string code;
        std::string popup;
        std::string flag;  // the variable that must now read "true"; empty: none of them
    };
    const std::vector<Case> cases{
        {"trip code forwards", {}, tripCode, "PopupSubmittedWrongCode§§§0", "$submittedForwardCode"},
        {"backwards, nothing set", {}, backwards, "PopupResetCancelTrip0§§§0", ""},
        {"backwards, attack over", [&] { controller->changeVariable("$serverAttackIsOver", TWNValue::boolValue(true)); },
         backwards, "PopupResetCancelTrip1§§§0", ""},
        {"no-wait cheat", {}, value("$AUTOcheatNoWait"), "PopupSubmittedCheatNoWaitCode§§§0", ""},
        {"after-one-play cheat on a first play", {}, value("$AUTOcheatNoWaitAfterOnePlay"),
         "PopupSubmittedWrongCode§§§0", ""},
        {"after-one-play cheat later", [&] { persistence().setPlayedGames(1); }, value("$AUTOcheatWaitAfterOnePlay"),
         "PopupSubmittedCheatWaitCodeAfterOnePlay§§§0", ""},
        {"Kmkm cheat", {}, value("$AUTOcheatKmkm"), "PopupSubmittedCheatKmkm§§§0", "$submittedCheatKmkm"},
        {"UUVUU cheat", {}, value("$AUTOcheatUUVUU"), "PopupSubmittedCheatUUVUU§§§0", "$submittedCheatUUVUU"},
        {"debug code while locked", {}, value("$AUTOcheatDebugMode"), "PopupSubmittedWrongCode§§§0",
         "$submittedWrongCode"},
        {"debug code unlocked",
         [&] { persistence().debugModeLevel = QLMGameFlowController::debugModeLevelUnlock; },
         value("$AUTOcheatDebugMode"), "PopupSubmittedCheatDebugModeOn§§§0", ""},
        {"debug code again", [&] { persistence().debugModeLevel = 0; }, value("$AUTOcheatDebugMode"),
         "PopupSubmittedCheatDebugModeOff§§§0", ""},
        {"empty entry", {}, "", "PopupSubmittedIncompleteCode§§§0", "$submittedIncompleteCode"},
        {"hidden code", {}, QLMGameFlowController::hiddenCode, "PopupSubmittedWrongCode§§§0", "$submittedWrongCode"},
        {"anything else", {}, "Q\u2013Q\u2013Q\u2013Q\u2013Q", "PopupSubmittedWrongCode§§§0", "$submittedWrongCode"},
    };
    // Every one of these flags is checked after every case. Only c.flag may read "true", and when
    // c.flag is empty none may.
    const std::vector<std::string> flags{"$submittedForwardCode", "$submittedIncompleteCode", "$submittedWrongCode",
                                         "$submittedCheatKmkm", "$submittedCheatUUVUU"};
    for (const auto& c : cases) {
        // Each case starts again at Code and fixes the codes again before its own setup, so story
        // variables set by an earlier submission are not carried over.
        startAt(passageKey("Code", 1));
        fixCodes();
        if (c.setup) c.setup();
        EXPECT_EQ(controller->submitCode(c.code), c.popup) << c.name;
        for (const auto& flag : flags) EXPECT_EQ(value(flag) == "true", flag == c.flag) << c.name << " " << flag;
    }
    // After the table runs, debug mode and speed mode must both be off.
    EXPECT_FALSE(persistence().debugMode());
    EXPECT_FALSE(persistence().speedMode());  // the wait cheat switched it off again

    // A code on a passage whose key begins with "Last" leads to the reset popups.
    controller->setStory(fixtureStory().start());
    auto story = *controller->story();
    story.currentPassageKey = "Last words§§§2";
    controller->setStory(story);
    fixCodes();
    EXPECT_EQ(controller->submitCode(backwards), "PopupResetCancelTrip1§§§0");

    // An unset cheat variable never matches an empty entry, with or without a story.
    auto empty = QLMGameFlowController::create(programServices->game());
    EXPECT_EQ(empty->submitCode(""), "PopupSubmittedIncompleteCode§§§0");
    EXPECT_EQ(empty->submitCode(tripCode), "PopupSubmittedWrongCode§§§0");
}

}  // namespace
