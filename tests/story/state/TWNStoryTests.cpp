/*
 * Tests playing a story read from the two-story fixture: starting, following offered links and
 * automatic switches, reloading, jumping with switchToPassage, finding passages across story
 * numbers, the per-language views with their English fallback, and pinning the reference date. The
 * stepping methods are called on const stories and return new ones, so a test can branch several
 * paths from one started story and check that the original is unchanged. The last test reads saved
 * dictionaries, saves what it read and reads that again, to check that reading saved state settles
 * after one pass.
 */
#include "story/state/TWNStory.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/Console.hpp"
#include "story/state/StateTestSupport.hpp"
#include "utilities/BKFSerializable.hpp"

namespace {

using statetest::fixture;

// Keeps the strings of Text elements in order and drops every other kind of element, so
// comparisons see only the text shown.
std::vector<std::string> texts(const TWNStory::OutputElements& elements) {
    std::vector<std::string> result;
    for (const auto& element : elements)
        if (const auto* text = std::get_if<TWNPassage::OutputElement::Text>(&element.value())) result.push_back(text->text);
    return result;
}

TWNStory fixtureStory() {
    platform::ConsoleCapture quiet;
    return TWNStory::fromSource(fixture("two-stories.html"), "EN");
}

TEST(TWNStory, StartEntersTheFirstPassageOnceWithItsReadMoreChain) {
    const TWNStory story = fixtureStory();
    const TWNStory started = story.start();
    EXPECT_EQ(started.currentPassageKey, "Start§§§1");
    ASSERT_EQ(started.history.size(), 1u);
    // A history entry starts with the passage key, "§§§" and a newline, and ends with a +0000 zone
    // offset.
    EXPECT_TRUE(started.history[0].starts_with("Start§§§1§§§\n"));
    EXPECT_TRUE(started.history[0].ends_with(" +0000"));
    // Start reads more into Intro: its text, then Intro's, with Intro's setter.
    EXPECT_EQ(texts(started.outputElements()), (std::vector<std::string>{"Hello", "Ready?"}));
    ASSERT_EQ(started.links().size(), 2u);
    EXPECT_EQ(started.links()[0].linkedPassageKey, "Yes§§§1");
    EXPECT_EQ(started.dict.at("$x"), TWNValue::intValue(2));
    // The last part of the trait text is the number of variables.
    EXPECT_EQ(started.characterTraitsDescription(), "W:50% C:50% R:50% #:" + std::to_string(started.dict.size()));
    EXPECT_EQ(texts(started.outputElementsByLanguage.at("DE")), texts(started.outputElementsByLanguage.at("EN")));

    // Starting a story that has already started adds no history entry and stays on the same
    // passage.
    const TWNStory again = started.start();
    EXPECT_EQ(again.history, started.history);
    EXPECT_EQ(again.currentPassageKey, started.currentPassageKey);
    // The story it came from is untouched.
    EXPECT_EQ(story.currentPassageKey, "");
}

TEST(TWNStory, FollowingLinksMovesTheGameClockCountAndHistory) {
    const TWNStory started = fixtureStory().start();
    const TWNStory answered = started.followLink(0);
    EXPECT_EQ(answered.currentPassageKey, "Yes§§§1");
    EXPECT_EQ(answered.linksFollowedCount, 1);
    EXPECT_EQ(answered.history.size(), 2u);
    EXPECT_EQ(answered.dict.at("$AUTOGameHour"), TWNValue::intValue(23));
    // A followed link without a wait moves the game clock 30 seconds.
    EXPECT_EQ(answered.internalGameTime.secondsSince1970, started.internalGameTime.secondsSince1970 + 30);
    ASSERT_TRUE(answered.lastFollowedLink().has_value());
    EXPECT_EQ(answered.lastFollowedLink()->linkedPassageKey, "Yes§§§1");

    // A 60-minute wait from 23:00 reads hour 0.
    const TWNStory waited = started.followLink(1);
    EXPECT_EQ(waited.currentPassageKey, "Later§§§1");
    EXPECT_EQ(waited.dict.at("$AUTOGameHour"), TWNValue::intValue(0));
    // 3630 seconds is the 60-minute wait plus the 30 seconds every followed link adds.
    EXPECT_EQ(waited.internalGameTime.secondsSince1970, started.internalGameTime.secondsSince1970 + 3630);

    // Later switches on by itself while $x is 2.
    ASSERT_TRUE(waited.autoSwitchLink().has_value());
    const TWNStory switched = waited.followAutoSwitchLink();
    EXPECT_EQ(switched.currentPassageKey, "Yes§§§1");
    EXPECT_EQ(switched.linksFollowedCount, 2);
    EXPECT_EQ(switched.history.size(), 3u);
    EXPECT_EQ(switched.lastFollowedLink()->linkedPassageKey, "Yes§§§1");
    // No holding switch: unchanged.
    EXPECT_EQ(switched.followAutoSwitchLink().linksFollowedCount, 2);
}

TEST(TWNStory, LinkIndexOutsideTheOfferedLinksChangesNothing) {
    const TWNStory started = fixtureStory().start();
    // -1 and 2 lie just outside the two offered links, and the int64 extremes test the range check
    // at its limits.
    for (const std::int64_t index : {std::int64_t{-1}, std::int64_t{2}, std::numeric_limits<std::int64_t>::min(),
                                     std::numeric_limits<std::int64_t>::max()}) {
        SCOPED_TRACE(index);
        const TWNStory same = started.followLink(index);
        EXPECT_EQ(same.currentPassageKey, started.currentPassageKey);
        EXPECT_EQ(same.linksFollowedCount, started.linksFollowedCount);
        EXPECT_EQ(same.history, started.history);
        EXPECT_EQ(same.internalGameTime, started.internalGameTime);
    }
}

TEST(TWNStory, ReloadingAppliesThePassageSettersOnlyOnce) {
    const TWNStory started = fixtureStory().start();
    ASSERT_EQ(started.dict.at("$x"), TWNValue::intValue(2));
    // Reloading starts from the variables as they were before the passage was entered, so $y, set
    // later, is gone and $x stays 2 however often the passage reloads.
    const TWNStory reloaded = started.setValue("$y", TWNValue::intValue(5)).reloadCurrentPassage();
    EXPECT_EQ(reloaded.dict.at("$x"), TWNValue::intValue(2));
    EXPECT_EQ(reloaded.reloadCurrentPassage().reloadCurrentPassage().dict.at("$x"), TWNValue::intValue(2));
    EXPECT_EQ(reloaded.dict.count("$y"), 0u);
    EXPECT_EQ(reloaded.dict.at("$chatStarted"), TWNValue::boolValue(true));
    EXPECT_EQ(texts(reloaded.outputElements()), texts(started.outputElements()));

    // Reloading Start of story 0 gives $chatStarted false, where Start of story 1 gave true.
    const TWNStory onSystemStart = started.switchToPassage("Start§§§0").reloadCurrentPassage();
    EXPECT_EQ(onSystemStart.dict.at("$chatStarted"), TWNValue::boolValue(false));
}

TEST(TWNStory, ReadMoreCyclesStopAtTheFirstRepeat) {
    const TWNStory started = fixtureStory().start();
    // The read-more cycle from Loop A through Loop B stops before coming back to a passage already
    // shown, so each text appears once.
    const TWNStory loop = started.switchToPassage("Loop A§§§1");
    EXPECT_EQ(texts(loop.outputElements()), (std::vector<std::string>{"A", "B"}));
    const TWNStory self = started.switchToPassage("Self§§§1");
    EXPECT_EQ(texts(self.outputElements()), (std::vector<std::string>{"S"}));
    // A jump counts no link and adds no history.
    EXPECT_EQ(loop.linksFollowedCount, started.linksFollowedCount);
    EXPECT_EQ(loop.history, started.history);
}

TEST(TWNStory, MissingPassageKeepsTheOutputAndTheVariables) {
    const TWNStory started = fixtureStory().start();
    // The key changes to the missing passage while output and variables stay; previousDict takes
    // the variables held at the jump.
    const TWNStory lost = started.switchToPassage("Nowhere§§§1");
    EXPECT_EQ(lost.currentPassageKey, "Nowhere§§§1");
    EXPECT_EQ(texts(lost.outputElements()), texts(started.outputElements()));
    EXPECT_EQ(lost.dict.size(), started.dict.size());
    EXPECT_EQ(lost.previousDict.size(), started.dict.size());
}

TEST(TWNStory, PassageSearchInATableTriesTheNextNinetyNineStoriesThenTheLowerOnes) {
    auto table = [](std::vector<std::pair<std::string, std::int64_t>> entries) {
        TWNPassageTable passages;
        // Entries are keyed by tableKey, as the reader's table is, so lookups see the same
        // normalisation.
        for (const auto& [key, id] : entries) passages[TWNStory::tableKey(key)] = TWNPassage({}, key, {}, id, 0);
        return passages;
    };
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::string key;
        TWNPassageTable passages;
        std::optional<std::string> found;
    };
    // For X§§§3 its own story comes first, then stories 4 to 102 before any lower one, so 50 and
    // 102 are found. 103 lies outside that range, so only a lower story such as 1 can match. A
    // negative or maximal number still reaches 0, a key without a number finds story 1, and a
    // decomposed ü finds the composed name.
    const Case cases[] = {
        {"X§§§3", table({{"X§§§3", 1}, {"X§§§4", 2}}), "X§§§3"},
        {"X§§§3", table({{"X§§§2", 1}, {"X§§§50", 2}}), "X§§§50"},
        {"X§§§3", table({{"X§§§102", 1}, {"X§§§0", 2}}), "X§§§102"},
        {"X§§§3", table({{"X§§§103", 1}, {"X§§§1", 2}}), "X§§§1"},
        {"X§§§3", table({{"X§§§103", 1}}), std::nullopt},
        {"X§§§-5", table({{"X§§§0", 1}}), "X§§§0"},
        {"X§§§" + std::to_string(max), table({{"X§§§0", 1}}), "X§§§0"},
        {"X", table({{"X§§§1", 1}}), "X§§§1"},
        {"Dru\u0308ck§§§1", table({{"Drück§§§1", 1}}), "Drück§§§1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto passage = TWNStory::findPassage(c.key, c.passages, "EN");
        ASSERT_EQ(passage.has_value(), c.found.has_value());
        if (passage) {
            EXPECT_EQ(passage->key, *c.found);
        }
    }
}

TEST(TWNStory, ViewsFallBackToEnglishWhenTheCurrentLanguageHasNoEntry) {
    TWNStory story = fixtureStory().start().followLink(0);
    // The DE list is erased while the DE link stays present but empty, so the two views fall back
    // differently.
    story.outputElementsByLanguage.erase("DE");
    story.lastFollowedLinkByLanguage["DE"] = std::nullopt;
    statetest::LanguageScope german("DE");
    EXPECT_EQ(texts(story.outputElements()), (std::vector<std::string>{"Fine"}));
    // Present without a link: no fallback.
    EXPECT_FALSE(story.lastFollowedLink().has_value());
    story.lastFollowedLinkByLanguage.erase("DE");
    ASSERT_TRUE(story.lastFollowedLink().has_value());
    EXPECT_EQ(story.lastFollowedLink()->linkedPassageKey, "Yes§§§1");
}

TEST(TWNStory, ReferenceDateIsPinnedOncePerPassage) {
    const TWNStory started = fixtureStory().start();
    const platform::Date first{1'900'000'000.0};
    const platform::Date second{1'900'000'500.0};
    // The first pinned date stays; a second activation on the same passage changes nothing.
    const TWNStory pinned = started.activateReferenceDate(first).activateReferenceDate(second);
    EXPECT_EQ(pinned.referenceDate(), first);
    EXPECT_EQ(pinned.stringValue("$AUTOReferenceDateActivated"), "true");
    const TWNStory next = pinned.followLink(0);
    // Following a link clears the flag, so the next passage can pin a new date.
    EXPECT_EQ(next.stringValue("$AUTOReferenceDateActivated"), "false");
    EXPECT_EQ(next.activateReferenceDate(second).referenceDate(), second);
    // An unknown variable reads as an empty string.
    EXPECT_EQ(next.stringValue("$nothing"), "");
}

using platform::PlistDictionary;
using platform::PlistValue;

/// The two-story fixture after an answer and an automatic switch.
TWNStory playedFixtureStory() {
    platform::ConsoleCapture quiet;
    TWNStory story = TWNStory::fromSource(statetest::fixture("two-stories.html"), "EN")
                         .start()
                         .followLink(1)
                         .followAutoSwitchLink();
    // Fixing the real-time start keeps the result independent of when the test runs.
    story.realTimeStartDate = platform::Date{1'500'000'000.0};
    return story;
}

/// Every output element of every language, as source code.
std::map<std::string, std::vector<std::string>> elementCode(const TWNStory& story) {
    // Output elements are compared by their printed source form, language by language.
    std::map<std::string, std::vector<std::string>> code;
    for (const auto& [language, elements] : story.outputElementsByLanguage)
        for (const auto& element : elements) code[language].push_back(element.asCode());
    return code;
}

/// Reads the dictionary, saves what it read and reads that again: the
/// second read must give the story the first one gave.
void expectReadBackReadsAsItself(const PlistDictionary& stored) {
    const auto first = TWNStory::fromDictionary(&stored);
    ASSERT_TRUE(first.has_value());
    const PlistDictionary saved = BKFSerializable::serialize(*first);
    const auto again = TWNStory::fromDictionary(&saved);
    ASSERT_TRUE(again.has_value());
    // The second save must equal the first save, not the dictionary that was read, which may hold
    // entries the story drops.
    EXPECT_EQ(BKFSerializable::serialize(*again), saved);
    EXPECT_EQ(elementCode(*again), elementCode(*first));
    EXPECT_EQ(again->lastFollowedLinkByLanguage, first->lastFollowedLinkByLanguage);
    EXPECT_EQ(again->dict, first->dict);
    EXPECT_EQ(again->previousDict, first->previousDict);
    EXPECT_EQ(again->history, first->history);
    EXPECT_EQ(again->currentPassageKey, first->currentPassageKey);
    EXPECT_EQ(again->linksFollowedCount, first->linksFollowedCount);
    EXPECT_EQ(again->internalGameTime, first->internalGameTime);
    EXPECT_EQ(again->realTimeStartDate, first->realTimeStartDate);
    EXPECT_EQ(again->firstPassageKey, first->firstPassageKey);
    EXPECT_EQ(again->passages.size(), first->passages.size());
}

// A resume that finds the saved form of a story it read itself keeps that
// story instead of reading it again: reading back a story that was read
// must give the same story, whatever the first read had to mend.
TEST(TWNStory, AStoryReadBackReadsBackAsItself) {
    // Besides the played state, this story has an FR list, which is saved but not read back, and
    // no DE link entry at all.
    TWNStory foreign = playedFixtureStory();
    foreign.outputElementsByLanguage["FR"] = {TWNPassage::OutputElement::text("Bonjour")};
    foreign.lastFollowedLinkByLanguage.erase("DE");
    // The damaged dictionary holds a negative count, no game time and a key the story does not
    // know.
    PlistDictionary damaged = BKFSerializable::serialize(playedFixtureStory());
    damaged["LinksFollowedCount"] = PlistValue(std::int64_t{-3});
    damaged.erase("InternalGameTime");
    damaged["Unknown"] = PlistValue("kept nowhere");

    platform::ConsoleCapture quiet;
    // Both current languages are tried, since the language views and their fallbacks depend on
    // which one is current.
    for (const char* language : {"EN", "DE"}) {
        statetest::LanguageScope scope(language);
        SCOPED_TRACE(language);
        expectReadBackReadsAsItself(
            BKFSerializable::serialize(playedFixtureStory().activateReferenceDate(platform::Date{1'900'000'000.0})));
        expectReadBackReadsAsItself(BKFSerializable::serialize(foreign));
        expectReadBackReadsAsItself(damaged);
        // The empty dictionary gets defaults on the first read; the save records them, so the
        // second read must give them back rather than new ones.
        expectReadBackReadsAsItself(PlistDictionary{});
    }
}

}  // namespace
