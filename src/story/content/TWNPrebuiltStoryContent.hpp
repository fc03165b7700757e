#pragma once
// The built-in stories: one function per story number and language, each
// mapping a passage name to a freshly built passage of that story, or to
// nothing. Their sources are printed from the Twine exports in content/ at
// build time; TWNPrebuiltStory (story/state) searches them.

#include <optional>
#include <string>
#include <string_view>

#include "story/engine/TWNPassage.hpp"
#include "utilities/BKFText.hpp"

/// A passage key as a content function compares it: formed once per call,
/// equal to a key literal when the two are canonically equivalent. The
/// printed literals are in composed form (NFC), so the comparison is a byte
/// comparison with the key's composed form.
class TWNPassageKeyProbe {
public:
    explicit TWNPassageKeyProbe(std::string key)
        : composed_(BKFText::isAscii(key) ? std::move(key) : BKFText::nfc(key)) {}

    bool operator==(std::string_view composedLiteral) const { return composed_ == composedLiteral; }

private:
    std::string composed_;
};

namespace TWNPrebuiltStoryContent {

using ContentFunction = std::optional<TWNPassage> (*)(const std::string& key);

#define QLM_CONTENT_FUNCTIONS(n)                                                  \
    std::optional<TWNPassage> passageForKeyInStory##n##WithLanguageDE(const std::string& key); \
    std::optional<TWNPassage> passageForKeyInStory##n##WithLanguageEN(const std::string& key);
QLM_CONTENT_FUNCTIONS(0)
QLM_CONTENT_FUNCTIONS(1)
QLM_CONTENT_FUNCTIONS(2)
QLM_CONTENT_FUNCTIONS(3)
QLM_CONTENT_FUNCTIONS(4)
QLM_CONTENT_FUNCTIONS(5)
QLM_CONTENT_FUNCTIONS(6)
QLM_CONTENT_FUNCTIONS(7)
QLM_CONTENT_FUNCTIONS(8)
QLM_CONTENT_FUNCTIONS(9)
QLM_CONTENT_FUNCTIONS(10)
QLM_CONTENT_FUNCTIONS(11)
QLM_CONTENT_FUNCTIONS(12)
QLM_CONTENT_FUNCTIONS(13)
QLM_CONTENT_FUNCTIONS(14)
#undef QLM_CONTENT_FUNCTIONS

}  // namespace TWNPrebuiltStoryContent
