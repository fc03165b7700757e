// The golden source of the printer tests, compiled: it must be valid C++ and
// rebuild the passages it was printed from.
#include "story/state/TWNPrebuiltStory.hpp"

#include <gtest/gtest.h>

#include "platform/Console.hpp"
#include "story/state/StateTestSupport.hpp"

namespace golden {
#include "story/state/fixtures/printer-DE.golden.cpp"
}  // namespace golden

namespace {

TEST(PrintedStory, RebuildsEveryPassageOfTheExportItWasPrintedFrom) {
    platform::ConsoleCapture quiet;
    const TWNStory story = TWNStory::fromSource(statetest::fixture("printer-DE.html"), "DE");
    ASSERT_EQ(story.passages.size(), 5u);
    for (const auto& [key, passage] : story.passages) {
        SCOPED_TRACE(passage.key);
        const auto split = TWNPassage::splitKey(passage.key);
        const auto built = golden::TWNPrebuiltStory::passageForKeyInAnyStory(split.name, split.storyId, "DE");
        ASSERT_TRUE(built.has_value());
        EXPECT_EQ(*built, passage);
        // Searched from another story, by a decomposed or a foreign name.
        EXPECT_EQ(golden::TWNPrebuiltStory::passageForKeyInAnyStory(split.name, 7, "DE"), passage);
        EXPECT_FALSE(golden::TWNPrebuiltStory::passageForKeyInAnyStory(split.name, split.storyId, "EN"));
    }
    EXPECT_FALSE(golden::TWNPrebuiltStory::passageForKeyInAnyStory("Start§§§1", 1, "DE"));
    EXPECT_FALSE(golden::TWNPrebuiltStory::passageForKeyInAnyStory("---", 0, "DE"));
    EXPECT_EQ(golden::TWNPrebuiltStory::story().firstPassageKey, "Start§§§1");
}

}  // namespace
