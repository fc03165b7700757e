/*
 * Tests saving a TWNStory's play state into a property-list dictionary with
 * BKFSerializable::serialize and reading it back with TWNStory::fromDictionary, both directly and
 * through a SettingsStore file. It also tests how damaged dictionaries restore what can be read
 * instead of failing. playedStory gives every test the same state: read, started, one link
 * followed and the automatic switch taken, with a fixed real-time start date. Damage tests copy a
 * good dictionary, change one entry, read it and check the restored field or the single console
 * line that reports what was dropped. The last test covers which language's output list
 * serializedOutputElements picks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include <unistd.h>

#include "platform/Console.hpp"
#include "platform/PropertyList.hpp"
#include "story/state/StateTestSupport.hpp"
#include "story/state/TWNStory.hpp"
#include "utilities/BKFSerializableFromUserDefaults.hpp"

namespace {

using statetest::fixture;
using platform::PlistArray;
using platform::PlistDictionary;
using platform::PlistValue;

// followLink(1) leads to Later, whose automatic switch moves on to Yes; fixing the real-time start
// date keeps the result independent of when the test runs.
TWNStory playedStory() {
    platform::ConsoleCapture quiet;
    TWNStory story = TWNStory::fromSource(fixture("two-stories.html"), "EN").start().followLink(1).followAutoSwitchLink();
    story.realTimeStartDate = platform::Date{1'500'000'000.0};
    return story;
}

TEST(TWNStorySerialization, WritingAndReadingBackKeepsTheState) {
    const TWNStory story = playedStory().activateReferenceDate(platform::Date{1'900'000'000.0});
    const PlistDictionary stored = BKFSerializable::serialize(story);
    // A saved story carries format version 0.1 and its last followed link under a key with a
    // language suffix.
    EXPECT_EQ(stored.at("DataFormatVersion"), PlistValue(0.1));
    EXPECT_TRUE(stored.count("LastFollowedLink_EN"));

    const auto restored = TWNStory::fromDictionary(&stored);
    ASSERT_TRUE(restored.has_value());
    // Saved again, the restored story gives the same dictionary.
    EXPECT_EQ(BKFSerializable::serialize(*restored), stored);
    EXPECT_EQ(restored->currentPassageKey, story.currentPassageKey);
    EXPECT_EQ(restored->linksFollowedCount, story.linksFollowedCount);
    EXPECT_EQ(restored->history, story.history);
    EXPECT_EQ(restored->internalGameTime, story.internalGameTime);
    EXPECT_EQ(restored->realTimeStartDate, story.realTimeStartDate);
    EXPECT_EQ(restored->dict, story.dict);
    EXPECT_EQ(restored->previousDict, story.previousDict);
    EXPECT_EQ(restored->lastFollowedLinkByLanguage, story.lastFollowedLinkByLanguage);
    // The passage table is not saved: a restored story plays on the
    // built-in content.
    EXPECT_TRUE(restored->passages.empty());
    EXPECT_EQ(restored->firstPassageKey, "Start§§§1");
}

TEST(TWNStorySerialization, SavedUnderDefaultStoryAndRestoredFromTheStore) {
    namespace fs = std::filesystem;
    // The process id keeps parallel runs apart, and removing the file first keeps a leftover from
    // an earlier run out of the result.
    const fs::path file = fs::temp_directory_path() / ("qlm-story-store-" + std::to_string(::getpid()) + ".plist");
    fs::remove(file);
    const TWNStory story = playedStory();
    {
        // This store is destroyed at the closing brace, before the second store opens the same
        // file, so the second sees only what reached the file.
        platform::SettingsStore store(file);
        ASSERT_TRUE(BKFSerializableFromUserDefaults::saveToUserDefaults(story, store));
        EXPECT_TRUE(store.dictionary("DefaultStory").has_value());
    }
    // A fresh store reads the file again.
    platform::SettingsStore reopened(file);
    const auto restored = BKFSerializableFromUserDefaults::fromUserDefaults<TWNStory>(&reopened);
    ASSERT_TRUE(restored.has_value());
    // Files keep dates in whole seconds, as every property-list reader expects.
    const auto asWritten = platform::parsePropertyList(platform::propertyListXml(BKFSerializable::serialize(story)));
    ASSERT_TRUE(asWritten.has_value());
    EXPECT_EQ(PlistValue(BKFSerializable::serialize(*restored)), *asWritten);

    // A string under the key is no story, so reading fails instead of giving a default story.
    reopened.setString("DefaultStory", "not a story");
    EXPECT_FALSE(BKFSerializableFromUserDefaults::fromUserDefaults<TWNStory>(&reopened).has_value());
    ASSERT_TRUE(BKFSerializableFromUserDefaults::removeFromUserDefaults<TWNStory>(reopened));
    EXPECT_FALSE(BKFSerializableFromUserDefaults::fromUserDefaults<TWNStory>(&reopened).has_value());
    fs::remove(file);
}

TEST(TWNStorySerialization, AnEmptyDictionaryRestoresAStoryAtNoPassage) {
    const PlistDictionary empty;
    // A null dictionary gives no story, while an empty one gives a story filled with defaults.
    EXPECT_FALSE(TWNStory::fromDictionary(nullptr).has_value());
    const auto story = TWNStory::fromDictionary(&empty);
    ASSERT_TRUE(story.has_value());
    EXPECT_EQ(story->currentPassageKey, "");
    EXPECT_EQ(story->linksFollowedCount, 0);
    EXPECT_TRUE(story->dict.empty());
    EXPECT_TRUE(story->history.empty());
    // Without a saved game time the clock starts at the restored real-time start date, not at
    // initialGameTime.
    EXPECT_NE(story->internalGameTime, TWNStory::initialGameTime());
    EXPECT_EQ(story->internalGameTime, story->realTimeStartDate);
    for (const auto& code : {"EN", "DE"}) {
        EXPECT_TRUE(story->outputElementsByLanguage.at(code).empty());
        EXPECT_FALSE(story->lastFollowedLinkByLanguage.at(code).has_value());
    }
}

TEST(TWNStorySerialization, MissingOrMistypedEntriesRestoreWhatCanBeRead) {
    const PlistDictionary good = BKFSerializable::serialize(playedStory());
    // The reference is the good dictionary read back, so each case differs from it only by its one
    // change.
    const TWNStory reference = *TWNStory::fromDictionary(&good);

    struct Case {
        std::string name;
        std::function<void(PlistDictionary&)> change;
        std::function<void(const TWNStory&)> check;
    };
    // Each row damages one entry and checks that just that field falls back while the rest is read
    // as usual. Single bad variables, output elements and history entries are dropped one by one
    // rather than emptying their whole list.
    const Case cases[] = {
        {"key is a number", [](PlistDictionary& d) { d["CurrentPassageKey"] = 3; },
         [](const TWNStory& s) { EXPECT_EQ(s.currentPassageKey, ""); }},
        {"count is a text", [](PlistDictionary& d) { d["LinksFollowedCount"] = "2"; },
         [](const TWNStory& s) { EXPECT_EQ(s.linksFollowedCount, 0); }},
        {"one unreadable variable",
         [](PlistDictionary& d) {
             // The good dictionary holds ValueDict as a dictionary, so this pointer is set.
             auto& values = *d["ValueDict"].dictionary();
             values["$broken"] = PlistDictionary{{"ValueType", "Nonsense"}};
             // A plain number is no saved variable either; both entries are dropped and the count
             // still matches the reference.
             values["$number"] = 7;
         },
         [&](const TWNStory& s) {
             EXPECT_EQ(s.dict.count("$broken"), 0u);
             EXPECT_EQ(s.dict.count("$number"), 0u);
             EXPECT_EQ(s.dict.size(), reference.dict.size());
         }},
        {"variables are a list", [](PlistDictionary& d) { d["ValueDict"] = PlistArray{}; },
         [](const TWNStory& s) { EXPECT_TRUE(s.dict.empty()); }},
        {"only the current-language list",
         [](PlistDictionary& d) {
             d.erase("OutputElements_EN");
             d.erase("OutputElements_DE");
         },
         [](const TWNStory& s) {
             EXPECT_TRUE(s.outputElementsByLanguage.at("EN").empty());
             EXPECT_TRUE(s.outputElementsByLanguage.at("DE").empty());
         }},
        {"one unreadable output element",
         [](PlistDictionary& d) {
             auto& list = *d["OutputElements_EN"].array();
             list.insert(list.begin(), PlistDictionary{{"ContentType", "Empty"}});
             list.push_back("not a dictionary");
         },
         [&](const TWNStory& s) {
             EXPECT_EQ(s.outputElementsByLanguage.at("EN").size(), reference.outputElementsByLanguage.at("EN").size());
         }},
        {"link is a text", [](PlistDictionary& d) { d["LastFollowedLink_EN"] = "Yes"; },
         [](const TWNStory& s) {
             EXPECT_FALSE(s.lastFollowedLinkByLanguage.at("EN").has_value());
             EXPECT_TRUE(s.lastFollowedLinkByLanguage.at("DE").has_value());
         }},
        {"dates are numbers",
         [](PlistDictionary& d) {
             // A number is not taken as a game time, nor a text as a start date; both get fallback
             // values.
             d["InternalGameTime"] = 12.0;
             d["RealTimeStartDate"] = "yesterday";
         },
         [&](const TWNStory& s) {
             EXPECT_NE(s.internalGameTime, reference.internalGameTime);
             EXPECT_NE(s.realTimeStartDate, reference.realTimeStartDate);
         }},
        {"history with a number in it",
         [](PlistDictionary& d) { d["History"].array()->push_back(5); },
         [&](const TWNStory& s) { EXPECT_EQ(s.history, reference.history); }},
        {"other data format version", [](PlistDictionary& d) { d["DataFormatVersion"] = 7.5; },
         [&](const TWNStory& s) { EXPECT_EQ(s.currentPassageKey, reference.currentPassageKey); }},
    };
    // Each row starts from a fresh copy of the good dictionary, so no change carries into the next
    // row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlistDictionary changed = good;
        c.change(changed);
        const auto story = TWNStory::fromDictionary(&changed);
        ASSERT_TRUE(story.has_value());
        c.check(*story);
    }
}

TEST(TWNStorySerialization, DroppedMessagesAreNamedOnTheConsole) {
    const PlistDictionary good = BKFSerializable::serialize(playedStory());
    struct Case {
        std::string name;
        std::function<void(PlistDictionary&)> change;
        std::vector<std::string> expectedFragments;  // empty: nothing is said
    };
    const Case cases[] = {
        {"list is a text", [](PlistDictionary& d) { d["OutputElements_DE"] = "lost"; },
         {"OutputElements_DE is not a list"}},
        {"two unreadable elements",
         [](PlistDictionary& d) {
             auto& list = *d["OutputElements_EN"].array();
             list.push_back(PlistDictionary{{"ContentType", "Empty"}});
             list.push_back(3);
         },
         {"2 of", "OutputElements_EN could not be read"}},
        {"list missing (nothing to drop)", [](PlistDictionary& d) { d.erase("OutputElements_EN"); }, {}},
        {"all readable", [](PlistDictionary&) {}, {}},
    };
    // A problem in one list gives exactly one console line, so two bad elements are counted in a
    // single line ("2 of ..."), while a missing list or a clean read prints nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlistDictionary changed = good;
        c.change(changed);
        platform::ConsoleCapture capture;
        ASSERT_TRUE(TWNStory::fromDictionary(&changed).has_value());
        if (c.expectedFragments.empty()) {
            EXPECT_TRUE(capture.lines().empty());
        } else {
            EXPECT_EQ(capture.lines().size(), 1u);
            for (const auto& fragment : c.expectedFragments) EXPECT_TRUE(capture.contains(fragment)) << fragment;
        }
    }
}

TEST(TWNStorySerialization, AStoredCountAtTheLimitSaturatesAndANegativeOneStartsAgain) {
    const TWNStory played = playedStory();
    PlistDictionary stored = BKFSerializable::serialize(played);
    stored["LinksFollowedCount"] = std::numeric_limits<std::int64_t>::max();
    TWNStory atLimit = *TWNStory::fromDictionary(&stored);
    // The restored story has no passages, so the played story's table is copied in.
    atLimit.passages = played.passages;
    EXPECT_EQ(atLimit.linksFollowedCount, std::numeric_limits<std::int64_t>::max());
    TWNStory next = TWNStory::fromSource(fixture("two-stories.html"), "EN").start();
    // The count at its limit is moved onto a freshly started story that has passages to follow.
    next.linksFollowedCount = atLimit.linksFollowedCount;
    const TWNStory after = next.followLink(1);
    EXPECT_NE(after.currentPassageKey, next.currentPassageKey);  // the answer was taken
    // Following a link at the limit still moves on, but the count stays at the maximum instead of
    // wrapping to a negative value.
    EXPECT_EQ(after.linksFollowedCount, std::numeric_limits<std::int64_t>::max());

    // A negative stored count reads as 0, and the console names the key.
    stored["LinksFollowedCount"] = -5;
    platform::ConsoleCapture capture;
    EXPECT_EQ(TWNStory::fromDictionary(&stored)->linksFollowedCount, 0);
    EXPECT_TRUE(capture.contains("LinksFollowedCount"));
}

TEST(TWNStorySerialization, OutputElementsFallBackToTheCurrentLanguageThenEnglish) {
    TWNStory story = playedStory();
    story.outputElementsByLanguage["FR"] = {TWNPassage::OutputElement::text("Bonjour")};
    story.outputElementsByLanguage["EN"] = {TWNPassage::OutputElement::text("Hello")};
    story.outputElementsByLanguage["DE"] = {TWNPassage::OutputElement::text("Hallo"),
                                            TWNPassage::OutputElement::text("du")};
    // DE is the current language until this scope ends.
    statetest::LanguageScope german("DE");
    // An empty or unknown code falls back to the current language DE, and a known code gives its
    // own list; with DE gone, the empty code falls on to EN.
    EXPECT_EQ(story.serializedOutputElements("").size(), 2u);
    EXPECT_EQ(story.serializedOutputElements("XX").size(), 2u);
    EXPECT_EQ(story.serializedOutputElements("EN").size(), 1u);
    story.outputElementsByLanguage.erase("DE");
    EXPECT_EQ(story.serializedOutputElements("").size(), 1u);

    // Other language codes are written but not read back.
    const PlistDictionary stored = BKFSerializable::serialize(story);
    EXPECT_TRUE(stored.count("OutputElements_FR"));
    EXPECT_EQ(TWNStory::fromDictionary(&stored)->outputElementsByLanguage.count("FR"), 0u);
}

}  // namespace
