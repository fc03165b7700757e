/*
 * Tests `passageForKeyInAnyStory` against a fake content table of 15 story functions per language.
 * Each fake function logs its language and story number to `probes`, so the test can check the
 * search order as well as what was found. The other tests check that English is the default
 * language and that `story()` returns a fresh, unstarted story.
 */
#include "story/state/TWNPrebuiltStory.hpp"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// A fake content table: each function records that it was probed and
// answers the names the test gives its story and language.
struct Probe {
    std::string language;
    std::int64_t story;
    bool operator==(const Probe&) const = default;
};
// Shared by both search tests: each test reassigns `holders` and clears `probes` before searching.
std::vector<Probe> probes;
std::map<std::pair<std::string, std::int64_t>, std::vector<std::string>> holders;

// The function for story N answers only names listed under its language and N. It compares through
// `TWNStory::tableKey`, so a decomposed "ü" still matches the composed one, and the returned
// passage carries the holder's own key and story N.
template <int N, char L>
std::optional<TWNPassage> fakeContent(const std::string& key) {
    const std::string language = L == 'D' ? "DE" : "EN";
    probes.push_back({language, N});
    const TWNPassageKeyProbe probe(key + "§§§" + std::to_string(N));
    for (const auto& name : holders[{language, N}])
        if (probe == TWNStory::tableKey(name + "§§§" + std::to_string(N)))
            return TWNPassage({}, name + "§§§" + std::to_string(N), {}, 1, N);
    return std::nullopt;
}

// Expands the sequence 0..14 into 15 distinct template instances, one per story slot.
template <char L, int... N>
constexpr std::array<TWNPrebuiltStoryContent::ContentFunction, 15> functions(std::integer_sequence<int, N...>) {
    return {fakeContent<N, L>...};
}

const TWNPrebuiltStory::ContentTable& fakeTable() {
    // The table is built once and reused; each language gets its own 15 functions.
    static const TWNPrebuiltStory::ContentTable table = [] {
        TWNPrebuiltStory::ContentTable t{};
        const auto de = functions<'D'>(std::make_integer_sequence<int, 15>{});
        const auto en = functions<'E'>(std::make_integer_sequence<int, 15>{});
        for (int i = 0; i < 15; ++i) {
            t.de[i] = de[static_cast<std::size_t>(i)];
            t.en[i] = en[static_cast<std::size_t>(i)];
        }
        return t;
    }();
    return table;
}

// Both ends are included: `range(3, 10)` has eight entries.
std::vector<std::int64_t> range(std::int64_t from, std::int64_t to) {
    std::vector<std::int64_t> r;
    for (auto i = from; i <= to; ++i) r.push_back(i);
    return r;
}

std::vector<std::int64_t> concat(std::vector<std::int64_t> a, const std::vector<std::int64_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The search probes the asked story first, then higher numbers up to 14, then wraps to 0 and goes
// upward. "Nein" from 14 probes 14, then 0, then 1, where it is found. Ids outside 0..14 probe
// 0..14 in order, and -1 stops at 1. Any language other than exactly "DE" or "EN" probes nothing.
TEST(TWNPrebuiltStory, SearchesTheAskedStoryThenHigherThenLowerNumbers) {
    holders = {{{"EN", 1}, {"Start", "Nein"}}, {{"EN", 2}, {"Nein"}}, {{"EN", 10}, {"Nein"}},
               {{"EN", 0}, {"LocalizedStrings"}}, {{"EN", 14}, {"EndBooked"}}, {{"DE", 3}, {"Drück mich"}}};
    struct Case {
        std::string name;
        std::int64_t storyId;
        std::string language;
        std::optional<std::string> foundKey;
        std::vector<std::int64_t> probed;
    };
    const Case cases[] = {
        {"Start", 1, "EN", "Start§§§1", {1}},
        {"Nein", 2, "EN", "Nein§§§2", {2}},
        {"Nein", 3, "EN", "Nein§§§10", range(3, 10)},
        {"Nein", 14, "EN", "Nein§§§1", {14, 0, 1}},
        {"LocalizedStrings", 5, "EN", "LocalizedStrings§§§0", concat(range(5, 14), {0})},
        {"EndBooked", 0, "EN", "EndBooked§§§14", range(0, 14)},
        {"Missing", 20, "EN", std::nullopt, range(0, 14)},
        {"Missing", 14, "EN", std::nullopt, concat({14}, range(0, 13))},
        {"Missing", -3, "EN", std::nullopt, range(0, 14)},
        {"Start", -1, "EN", "Start§§§1", range(0, 1)},
        // Decomposed "ü" finds the composed key; the passage keeps its own key.
        {"Dru\u0308ck mich", 3, "DE", "Drück mich§§§3", {3}},
        {"Drück mich", 3, "EN", std::nullopt, concat(range(3, 14), range(0, 2))},
        // Names are matched whole, with letter case and blanks.
        {"start", 1, "EN", std::nullopt, concat(range(1, 14), {0})},
        {"Start ", 1, "EN", std::nullopt, concat(range(1, 14), {0})},
        {"Start§§§1", 1, "EN", std::nullopt, concat(range(1, 14), {0})},
        {"---", 0, "EN", std::nullopt, range(0, 14)},
        {"", 0, "EN", std::nullopt, range(0, 14)},
        // Only "DE" and "EN" are languages here.
        {"Start", 1, "en", std::nullopt, {}},
        {"Start", 1, "", std::nullopt, {}},
        {"Start", 1, "FR", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " from " + std::to_string(c.storyId) + " in " + c.language);
        probes.clear();
        const auto passage = TWNPrebuiltStory::passageForKeyInAnyStory(fakeTable(), c.name, c.storyId, c.language);
        ASSERT_EQ(passage.has_value(), c.foundKey.has_value());
        if (passage) {
            EXPECT_EQ(passage->key, *c.foundKey);
            // The found passage's story id is the number in its key, not the story the search
            // started from.
            EXPECT_EQ(passage->storyId, TWNPassage::splitKey(*c.foundKey).storyId);
        }
        std::vector<std::int64_t> probed;
        for (const auto& p : probes) {
            // Every probe stays in the language that was asked for.
            EXPECT_EQ(p.language, c.language);
            probed.push_back(p.story);
        }
        EXPECT_EQ(probed, c.probed);
    }
}

TEST(TWNPrebuiltStory, LanguageDefaultsToEnglish) {
    holders = {{{"EN", 4}, {"Only English"}}, {{"DE", 4}, {"Nur Deutsch"}}};
    probes.clear();
    // With the language left out, the English functions are searched, so a name held only in
    // German is not found.
    EXPECT_TRUE(TWNPrebuiltStory::passageForKeyInAnyStory(fakeTable(), "Only English", 4).has_value());
    EXPECT_FALSE(TWNPrebuiltStory::passageForKeyInAnyStory(fakeTable(), "Nur Deutsch", 4).has_value());
}

TEST(TWNPrebuiltStory, BuiltInStoryIsANewUnstartedStoryOnEveryRead) {
    // Apart from the first passage key and the six counters, each set to 2, the story is empty.
    const TWNStory story = TWNPrebuiltStory::story();
    EXPECT_EQ(story.firstPassageKey, "Start§§§1");
    EXPECT_EQ(story.currentPassageKey, "");
    EXPECT_TRUE(story.passages.empty());
    EXPECT_EQ(story.linksFollowedCount, 0);
    EXPECT_TRUE(story.history.empty());
    EXPECT_TRUE(story.previousDict.empty());
    EXPECT_TRUE(story.lastFollowedLinkByLanguage.empty());
    for (const auto& code : {"EN", "DE"}) {
        ASSERT_TRUE(story.outputElementsByLanguage.count(code));
        EXPECT_TRUE(story.outputElementsByLanguage.at(code).empty());
    }
    for (const auto& counter : {"$wittyUp", "$wittyDown", "$riskyUp", "$riskyDown", "$curiousUp", "$curiousDown"})
        EXPECT_EQ(story.dict.at(counter), TWNValue::intValue(2)) << counter;
    EXPECT_EQ(story.dict.size(), 6u);
}

}  // namespace
