#pragma once
// The door to the stories built into the program: 15 stories (0 to 14) in
// German ("DE") and English ("EN"). A passage name is searched in the asked
// story first, then in the higher story numbers up to 14, then from 0 up.
//
// This header is also the one include of a printed story source (see
// TWNStory::prebuiltStoryCode), which needs the passage types, the key probe
// and the story state.

#include <cstdint>
#include <optional>
#include <string>

#include "story/content/TWNPrebuiltStoryContent.hpp"
#include "story/engine/TWNPassage.hpp"
#include "story/state/TWNStory.hpp"

class TWNPrebuiltStory {
public:
    TWNPrebuiltStory() = delete;

    /// One content function per story number, per language.
    struct ContentTable {
        TWNPrebuiltStoryContent::ContentFunction de[15];
        TWNPrebuiltStoryContent::ContentFunction en[15];
    };

    /// The first passage of that name: story `storyId`, then storyId + 1 up
    /// to 14, then 0 up to storyId - 1. Any language other than "DE" and
    /// "EN" finds nothing. The passage keeps the key of the story it was
    /// found in.
    static std::optional<TWNPassage> passageForKeyInAnyStory(const std::string& key, std::int64_t storyId,
                                                             const std::string& language = "EN");
    /// The same search over another table of content functions.
    static std::optional<TWNPassage> passageForKeyInAnyStory(const ContentTable& table, const std::string& key,
                                                             std::int64_t storyId,
                                                             const std::string& language = "EN");

    /// The starting story state of the built-in content, made anew on every
    /// call: first passage "Start§§§1", not started, no passage table.
    static TWNStory story();

    static const ContentTable& builtInContent();

private:
    static constexpr std::int64_t storyCount = 15;
    static std::optional<TWNPassage> passageForKey(const ContentTable& table, const std::string& key,
                                                   std::int64_t storyId, const std::string& language);
};
