/*
 * Holds the built-in content functions in one table and searches it for a passage by name, story
 * number and language. builtInContent fills the table once, German row first and English second,
 * stories 0 to 14 in order. passageForKeyInAnyStory checks the language, then probes story numbers
 * through passageForKey, which bounds-checks the number and calls that story's content function.
 */
#include "story/state/TWNPrebuiltStory.hpp"

#include <algorithm>

using namespace TWNPrebuiltStoryContent;

const TWNPrebuiltStory::ContentTable& TWNPrebuiltStory::builtInContent() {
    // A function-local static: built on the first call and shared by every later one.
    static const ContentTable table{
        {passageForKeyInStory0WithLanguageDE, passageForKeyInStory1WithLanguageDE,
         passageForKeyInStory2WithLanguageDE, passageForKeyInStory3WithLanguageDE,
         passageForKeyInStory4WithLanguageDE, passageForKeyInStory5WithLanguageDE,
         passageForKeyInStory6WithLanguageDE, passageForKeyInStory7WithLanguageDE,
         passageForKeyInStory8WithLanguageDE, passageForKeyInStory9WithLanguageDE,
         passageForKeyInStory10WithLanguageDE, passageForKeyInStory11WithLanguageDE,
         passageForKeyInStory12WithLanguageDE, passageForKeyInStory13WithLanguageDE,
         passageForKeyInStory14WithLanguageDE},
        {passageForKeyInStory0WithLanguageEN, passageForKeyInStory1WithLanguageEN,
         passageForKeyInStory2WithLanguageEN, passageForKeyInStory3WithLanguageEN,
         passageForKeyInStory4WithLanguageEN, passageForKeyInStory5WithLanguageEN,
         passageForKeyInStory6WithLanguageEN, passageForKeyInStory7WithLanguageEN,
         passageForKeyInStory8WithLanguageEN, passageForKeyInStory9WithLanguageEN,
         passageForKeyInStory10WithLanguageEN, passageForKeyInStory11WithLanguageEN,
         passageForKeyInStory12WithLanguageEN, passageForKeyInStory13WithLanguageEN,
         passageForKeyInStory14WithLanguageEN},
    };
    return table;
}

std::optional<TWNPassage> TWNPrebuiltStory::passageForKey(const ContentTable& table, const std::string& key,
                                                          std::int64_t storyId, const std::string& language) {
    // Rejects numbers outside 0 to 14 before they become an index into the 15-entry arrays.
    if (storyId < 0 || storyId >= storyCount) return std::nullopt;
    const auto index = static_cast<std::size_t>(storyId);
    // Language codes match exactly and by case, so "en" finds nothing.
    if (language == "DE") return table.de[index](key);
    if (language == "EN") return table.en[index](key);
    return std::nullopt;
}

std::optional<TWNPassage> TWNPrebuiltStory::passageForKeyInAnyStory(const std::string& key, std::int64_t storyId,
                                                                    const std::string& language) {
    return passageForKeyInAnyStory(builtInContent(), key, storyId, language);
}

std::optional<TWNPassage> TWNPrebuiltStory::passageForKeyInAnyStory(const ContentTable& table,
                                                                    const std::string& key, std::int64_t storyId,
                                                                    const std::string& language) {
    // Checked first so an unknown language costs no probes.
    if (language != "DE" && language != "EN") return std::nullopt;
    if (auto passage = passageForKey(table, key, storyId, language)) return passage;
    // Only 0 to 14 hold passages: a negative number starts the ascending
    // probes at 0, and there is nothing below it to probe afterwards.
    if (storyId < storyCount - 1) {
        // Example: storyId 12 probes 12, then 13 and 14, then 0 to 11; storyId -3 probes 0 to 14
        // here; storyId 20 skips this loop, and the next one probes 0 to 14.
        for (std::int64_t i = std::max<std::int64_t>(storyId + 1, 0); i < storyCount; ++i)
            if (auto passage = passageForKey(table, key, i, language)) return passage;
    }
    // Capping at storyCount keeps these probes inside the table for large ids.
    for (std::int64_t i = 0; i < std::min(storyId, storyCount); ++i)
        if (auto passage = passageForKey(table, key, i, language)) return passage;
    return std::nullopt;
}

TWNStory TWNPrebuiltStory::story() {
    // An empty current key marks the story as not started, and the empty passage table makes
    // findPassage search the built-in content.
    return TWNStory("Start§§§1", "", {}, {}, {}, 0);
}
