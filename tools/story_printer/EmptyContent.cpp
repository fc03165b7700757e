// An empty table of built-in stories for the printer's own build: every
// content function finds nothing.
#include "story/content/TWNPrebuiltStoryContent.hpp"

namespace TWNPrebuiltStoryContent {

#define QLM_EMPTY_CONTENT(n)                                                                   \
    std::optional<TWNPassage> passageForKeyInStory##n##WithLanguageDE(const std::string&) { return std::nullopt; } \
    std::optional<TWNPassage> passageForKeyInStory##n##WithLanguageEN(const std::string&) { return std::nullopt; }
QLM_EMPTY_CONTENT(0)
QLM_EMPTY_CONTENT(1)
QLM_EMPTY_CONTENT(2)
QLM_EMPTY_CONTENT(3)
QLM_EMPTY_CONTENT(4)
QLM_EMPTY_CONTENT(5)
QLM_EMPTY_CONTENT(6)
QLM_EMPTY_CONTENT(7)
QLM_EMPTY_CONTENT(8)
QLM_EMPTY_CONTENT(9)
QLM_EMPTY_CONTENT(10)
QLM_EMPTY_CONTENT(11)
QLM_EMPTY_CONTENT(12)
QLM_EMPTY_CONTENT(13)
QLM_EMPTY_CONTENT(14)
#undef QLM_EMPTY_CONTENT

}  // namespace TWNPrebuiltStoryContent
