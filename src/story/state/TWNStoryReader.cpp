// Reading a story from a Twine export in archive form: one or more
// top-level "tw-storydata" elements, each holding its "tw-passagedata"
// elements. The position of a story element among them is its story number.

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <limits>
#include <unordered_map>
#include <vector>

#include "platform/Console.hpp"
#include "story/state/TWNStory.hpp"
#include "story/state/TwineArchiveMarkup.hpp"

namespace {

constexpr std::string_view kSeparator = "§§§";

// The passages read so far, by name and story number, for the check that a
// passage is not defined twice: it finds what TWNStory::findPassage finds in
// the same table, with one lookup where findPassage probes up to a hundred
// story numbers.
class DefinedPassages {
public:
    // `tableKey` as the passage table holds it.
    void add(const std::string& tableKey) {
        const auto at = tableKey.rfind(kSeparator);
        if (at == std::string::npos) return;
        const std::string digits = tableKey.substr(at + kSeparator.size());
        std::int64_t number = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // findPassage asks for the numbers in their printed form only.
        if (error != std::errc() || end != digits.data() + digits.size() || std::to_string(number) != digits)
            return;
        std::vector<std::int64_t>& numbers = numbersByName_[tableKey.substr(0, at)];
        const auto place = std::lower_bound(numbers.begin(), numbers.end(), number);
        if (place == numbers.end() || *place != number) numbers.insert(place, number);
    }

    // The table key findPassage would find for `key` in a table of the added
    // keys when the key itself is not in the table: the name in the key's
    // story number, the 99 numbers after it, then 0 up.
    std::optional<std::string> findOther(const std::string& key) const {
        const auto [name, storyNumber] = TWNPassage::splitKey(key);
        const std::string nameInTable = TWNStory::tableKey(name);
        const auto it = numbersByName_.find(nameInTable);
        if (it == numbersByName_.end()) return std::nullopt;
        const std::vector<std::int64_t>& numbers = it->second;
        const auto keyFor = [&](std::int64_t number) {
            return nameInTable + std::string(kSeparator) + std::to_string(number);
        };
        if (std::binary_search(numbers.begin(), numbers.end(), storyNumber)) return keyFor(storyNumber);
        const std::int64_t last = storyNumber > std::numeric_limits<std::int64_t>::max() - 99
                                      ? std::numeric_limits<std::int64_t>::max()
                                      : storyNumber + 99;
        if (storyNumber < last) {
            if (auto after = std::upper_bound(numbers.begin(), numbers.end(), storyNumber);
                after != numbers.end() && *after <= last)
                return keyFor(*after);
        }
        if (auto first = std::lower_bound(numbers.begin(), numbers.end(), std::int64_t{0}); first != numbers.end() && *first < storyNumber)
            return keyFor(*first);
        return std::nullopt;
    }

private:
    // Each name's story numbers in ascending order (mostly just one).
    std::unordered_map<std::string, std::vector<std::int64_t>> numbersByName_;
};

}  // namespace

TWNStory TWNStory::fromSource(const std::string& source, const std::string& language) {
    TWNStory story;
    story.linksFollowedCount = 0;
    story.internalGameTime = initialGameTime();
    story.realTimeStartDate = now();
    story.lastFollowedLinkByLanguage = {{"DE", std::nullopt}, {"EN", std::nullopt}};
    story.outputElementsByLanguage = {{"DE", {}}, {"EN", {}}};
    story.dict = resetCharacterTraits({});

    // Wrapping the source gives a sequence of story elements one root. The
    // parser builds what it can of a document that is not well-formed; it
    // loads no external entities.
    std::string wrapped;
    wrapped.reserve(source.size() + 128);
    wrapped = "<things>";
    appendTwineArchiveAsXml(source, wrapped);
    wrapped += "</things>";
    pugi::xml_document document;
    // Parsed where it lies: the document's texts point into `wrapped`.
    document.load_buffer_inplace(wrapped.data(), wrapped.size(), pugi::parse_default, pugi::encoding_utf8);

    DefinedPassages defined;
    for (const pugi::xml_node things : document.children("things")) {
        std::int64_t storyNumber = 0;
        for (const pugi::xml_node storyElement : things.children("tw-storydata")) {
            for (const pugi::xml_node passageElement : storyElement.children("tw-passagedata")) {
                auto passage = TWNPassage::fromXmlElement(passageElement, storyNumber);
                if (!passage) continue;
                std::string keyInTable = tableKey(passage->key);
                // With no passage read yet, findPassage looks in the built-in stories.
                std::optional<std::string> found;
                const auto place = story.passages.lower_bound(keyInTable);
                if (story.passages.empty()) {
                    if (auto builtIn = findPassage(passage->key, story.passages, language)) found = builtIn->key;
                } else if (place != story.passages.end() && place->first == keyInTable) {
                    found = place->second.key;
                } else if (auto existing = defined.findOther(passage->key)) {
                    found = story.passages.at(*existing).key;
                }
                if (found)
                    platform::console("******* WARNING: passage " + passage->key +
                                      " already defined in other story:" + *found);
                if (passage->key.starts_with("Start")) story.firstPassageKey = passage->key;
                defined.add(keyInTable);
                story.passages.insert_or_assign(place, std::move(keyInTable), std::move(*passage));
            }
            ++storyNumber;
        }
    }
    return story;
}
