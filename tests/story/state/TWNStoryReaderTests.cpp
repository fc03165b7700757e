/*
 * Tests how TWNStory::fromSource reads a Twine archive into its passage table. It checks which
 * stories and passages are taken, how each key joins the passage name and the story number with
 * "§§§", which duplicate warnings are printed, what a freshly read story holds, and that input
 * which is no well-formed archive still yields what can be read. The duplicate test derives its
 * expected warnings from findPassage and tableKey over the passages read so far, so it follows the
 * same lookup rules that TWNStoryTests checks directly.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Console.hpp"
#include "story/state/StateTestSupport.hpp"
#include "story/state/TWNStory.hpp"

namespace {

using statetest::fixture;

TEST(TWNStoryReader, ReadsTopLevelStoriesOfATwineArchiveWithValuelessAttributes) {
    platform::ConsoleCapture console;
    const TWNStory story = TWNStory::fromSource(fixture("two-stories.html"), "EN");

    // Story numbers count only the top-level "tw-storydata" elements; nested
    // passages and other letter cases are not read.
    std::vector<std::string> keys = statetest::keys(story.passages);
    std::sort(keys.begin(), keys.end());
    const std::vector<std::string> expected{
        "Drück mich§§§1", "Dup§§§1",  "Intro§§§1", "Later§§§1", "Loop A§§§1", "Loop B§§§1",
        "Self§§§1",        "Shared§§§0", "Shared§§§1", "Start§§§0", "Start§§§1",  "Yes§§§1"};
    EXPECT_EQ(keys, expected);
    // Story numbers start at 0 and follow reading order.
    EXPECT_EQ(story.passages.at("Start§§§0").storyId, 0);
    EXPECT_EQ(story.passages.at("Intro§§§1").storyId, 1);
    EXPECT_EQ(story.passages.at("Intro§§§1").id, 2);

    // The later of two passages with one key wins; the last "Start…" read is
    // the first passage.
    EXPECT_EQ(story.passages.at("Dup§§§1").id, 7);
    EXPECT_EQ(story.firstPassageKey, "Start§§§1");

    // Warnings come in reading order, one for each key that findPassage already finds among
    // earlier passages, including a repeat inside story 1 itself.
    EXPECT_EQ(statetest::warnings(console), (std::vector<std::string>{
                                   "******* WARNING: passage Start§§§1 already defined in other story:Start§§§0",
                                   "******* WARNING: passage Shared§§§1 already defined in other story:Shared§§§0",
                                   "******* WARNING: passage Dup§§§1 already defined in other story:Dup§§§1",
                               }));

    // A new story: not started, both languages present and empty, counters at 2.
    EXPECT_EQ(story.currentPassageKey, "");
    EXPECT_EQ(story.linksFollowedCount, 0);
    EXPECT_TRUE(story.history.empty());
    EXPECT_TRUE(story.previousDict.empty());
    for (const auto& code : {"DE", "EN"}) {
        EXPECT_TRUE(story.outputElementsByLanguage.at(code).empty());
        EXPECT_FALSE(story.lastFollowedLinkByLanguage.at(code).has_value());
    }
    // The variable dictionary is filled on reading, before the story is started.
    EXPECT_EQ(story.dict.size(), 6u);
    EXPECT_EQ(story.dict.at("$riskyDown"), TWNValue::intValue(2));
}

TEST(TWNStoryReader, InputThatIsNoWellFormedArchiveGivesWhatCanBeReadAndNeverFails) {
    const std::string passage = R"(<tw-passagedata pid="1" name="Start" tags="">Hi</tw-passagedata>)";
    struct Case {
        std::string name;
        std::string source;
        std::size_t passages;
        std::string firstPassageKey;
    };
    // The rows show that only a tw-storydata element at the top level is read. A story without its
    // end tag, with a wrong end tag or with trailing junk still gives its passage. A passage needs
    // a name but neither pid nor tags.
    const Case cases[] = {
        {"empty", "", 0, ""},
        {"plain text", "just words", 0, ""},
        {"html page around the story", "<html><body><tw-storydata>" + passage + "</tw-storydata></body></html>", 0, ""},
        {"xml declaration", "<?xml version=\"1.0\"?><tw-storydata>" + passage + "</tw-storydata>", 1, "Start§§§0"},
        {"unclosed story", "<tw-storydata>" + passage, 1, "Start§§§0"},
        {"mismatched end tag", "<tw-storydata>" + passage + "</tw-story>", 1, "Start§§§0"},
        {"garbage after", "<tw-storydata>" + passage + "</tw-storydata><<<&&&", 1, "Start§§§0"},
        {"passage without name", R"(<tw-storydata><tw-passagedata pid="1">x</tw-passagedata></tw-storydata>)", 0, ""},
        {"passage without pid or tags", R"(<tw-storydata><tw-passagedata name="Start">x</tw-passagedata></tw-storydata>)", 1, "Start§§§0"},
        {"unknown entity", "<tw-storydata><tw-passagedata name=\"Start\">&nope; x</tw-passagedata></tw-storydata>", 1, "Start§§§0"},
        {"doctype with entity", "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><tw-storydata>" + passage + "</tw-storydata>", 0, ""},
        {"deep nesting", std::string(20000, '<').replace(0, 0, "") + "tw-storydata>", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ConsoleCapture console;
        const TWNStory story = TWNStory::fromSource(c.source, "EN");
        EXPECT_EQ(story.passages.size(), c.passages);
        EXPECT_EQ(story.firstPassageKey, c.firstPassageKey);
        // Both language output lists exist even when nothing was read.
        EXPECT_EQ(story.outputElementsByLanguage.size(), 2u);
    }
}

// The warning about a passage defined twice names the passage that
// findPassage finds for its key among the passages read before it, for
// names that repeat within and across stories, differ only in composition,
// or hold the key separator and numbers themselves.
TEST(TWNStoryReader, DuplicateWarningsNameWhatFindPassageFindsInThePassagesReadBefore) {
    const std::vector<std::vector<std::string>> stories{
        {"Opening", "Hall", "Hall", "Caf\u00e9", "x§§§5", "Tail§"},
        {"Hall", "Cafe\u0301", "Only1", "x§§§5", "x", "5", "Tail§", "Tail§§§"},
        {"Only1", "Cafe\u0301", "x§§§", "x§§§05", "Tail", "Tail§§§§§§1"},
        {"Hall", "x§§§5§§§2", "5", "Tail§§§1", "Tail§§§§§§1"},
    };
    std::string source;
    std::vector<std::string> expected;
    TWNPassageTable before;
    for (std::size_t s = 0; s < stories.size(); ++s) {
        source += "<tw-storydata name=\"s\">";
        for (const auto& name : stories[s]) {
            source += "<tw-passagedata pid=\"1\" name=\"" + name + "\">[[a-&gt;b]] [[c-&gt;d]]</tw-passagedata>";
            // The key uses the story index s, as the reader numbers stories from 0 in order.
            const std::string key = TWNPassage::composeKey(name, static_cast<std::int64_t>(s));
            // The warning is predicted before the passage joins the table, since the reader checks
            // a passage only against those read before it.
            if (auto found = TWNStory::findPassage(key, before, "EN"))
                expected.push_back("******* WARNING: passage " + key + " already defined in other story:" + found->key);
            // A later passage with the same table key replaces the earlier one, as the reader
            // keeps the later of two duplicates, so the table's size is also the number of
            // passages the reader keeps.
            before.insert_or_assign(TWNStory::tableKey(key), TWNPassage({}, key, {}, 1, static_cast<std::int64_t>(s)));
        }
        source += "</tw-storydata>";
    }
    platform::ConsoleCapture console;
    const TWNStory story = TWNStory::fromSource(source, "EN");
    EXPECT_EQ(story.passages.size(), before.size());
    ASSERT_FALSE(expected.empty());  // the fixture repeats names on purpose
    EXPECT_EQ(statetest::warnings(console), expected);
}

TEST(TWNStoryReader, ManyStoriesAndPassagesAreReadInFull) {
    std::string source;
    // 30 stories of 40 passages each, 1200 in all; every name carries its story number, so no key
    // repeats and no warning is expected.
    for (int s = 0; s < 30; ++s) {
        // "hidden" is an attribute without a value, which the reader must accept.
        source += "<tw-storydata name=\"s\" hidden>";
        for (int p = 1; p <= 40; ++p)
            source += "<tw-passagedata pid=\"" + std::to_string(p) + "\" name=\"P" + std::to_string(p) + "_" +
                      std::to_string(s) + "\" tags=\"\">line " + std::to_string(p) + "\n[[Next-&gt;P" +
                      std::to_string(p + 1) + "_" + std::to_string(s) + "]]</tw-passagedata>";
        source += "</tw-storydata>";
    }
    platform::ConsoleCapture console;
    const TWNStory story = TWNStory::fromSource(source, "EN");
    EXPECT_EQ(story.passages.size(), 1200u);
    // The last passage of the last story is read with story number 29.
    EXPECT_EQ(story.passages.at("P40_29§§§29").storyId, 29);
    EXPECT_TRUE(statetest::warnings(console).empty());
}

}  // namespace
