// Reading a story from a Twine export in archive form: one or more
// top-level "tw-storydata" elements, each holding its "tw-passagedata"
// elements. The position of a story element among them is its story number.

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <limits>
#include <vector>

#include "platform/Console.hpp"
#include "story/state/TWNStory.hpp"
#include "story/state/TwineArchiveMarkup.hpp"

namespace {

constexpr std::string_view kSeparator = "§§§";

// The story number of a table key's tail when it is a number in its printed
// form (the only form findPassage asks for).
std::optional<std::int64_t> printedNumber(std::string_view digits) {
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    char printed[24];
    const auto written = std::to_chars(printed, printed + sizeof printed, number).ptr;
    if (std::string_view(printed, static_cast<std::size_t>(written - printed)) != digits) return std::nullopt;
    return number;
}

// The passage TWNStory::findPassage finds for `key` in a table that does not
// hold the key itself: the same name in the key's story number, else in the
// lowest of the 99 numbers after it, else in the lowest number from 0 up to
// it. The keys of one name share the prefix "name§§§", so they lie side by
// side in the table and one search finds them all, where findPassage probes
// up to a hundred story numbers.
// `keyInTable` is the key as the table holds it.
const TWNPassage* definedInOtherStory(const TWNPassageTable& passages, const std::string& key,
                                      std::string_view keyInTable) {
    const auto [name, storyNumber] = TWNPassage::splitKey(key);
    // A key of one separator and a number composes to the name's table form,
    // the separator and the number: its prefix is a part of the table key.
    std::string composedPrefix;
    std::string_view prefix;
    if (const auto at = keyInTable.rfind(kSeparator);
        at != std::string_view::npos && keyInTable.find(kSeparator) == at && key.size() - name.size() > kSeparator.size()) {
        prefix = keyInTable.substr(0, at + kSeparator.size());
    } else {
        composedPrefix = TWNStory::tableKey(name);
        composedPrefix += kSeparator;
        prefix = composedPrefix;
    }
    const std::int64_t last = storyNumber > std::numeric_limits<std::int64_t>::max() - 99
                                  ? std::numeric_limits<std::int64_t>::max()
                                  : storyNumber + 99;
    const TWNPassage* after = nullptr;
    std::int64_t afterNumber = 0;
    const TWNPassage* fromZero = nullptr;
    std::int64_t fromZeroNumber = 0;
    for (auto it = passages.lower_bound(prefix); it != passages.end() && it->first.starts_with(prefix); ++it) {
        const auto number = printedNumber(std::string_view(it->first).substr(prefix.size()));
        if (!number) continue;
        if (*number == storyNumber) return &it->second;
        if (*number > storyNumber && *number <= last) {
            if (!after || *number < afterNumber) after = &it->second, afterNumber = *number;
        } else if (*number >= 0 && *number < storyNumber) {
            if (!fromZero || *number < fromZeroNumber) fromZero = &it->second, fromZeroNumber = *number;
        }
    }
    return after ? after : fromZero;
}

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
                } else if (const TWNPassage* other = definedInOtherStory(story.passages, passage->key, keyInTable)) {
                    found = other->key;
                }
                if (found)
                    platform::console("******* WARNING: passage " + passage->key +
                                      " already defined in other story:" + *found);
                if (passage->key.starts_with("Start")) story.firstPassageKey = passage->key;
                story.passages.insert_or_assign(place, std::move(keyInTable), std::move(*passage));
            }
            ++storyNumber;
        }
    }
    return story;
}
