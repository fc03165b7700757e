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

// Where a passage read from an export goes in the table, and the passage
// read before it that TWNStory::findPassage finds for its key, if any.
struct Placement {
    TWNPassageTable::const_iterator place;
    const TWNPassage* found = nullptr;
};

// The passages of one name in any story number: those whose table keys
// start with `prefix` ("name§§§" in table form), which lie side by side in
// the table. The one in the key's own story number is the key itself;
// else findPassage takes the lowest of the 99 numbers after it, else the
// lowest from 0 up to it. `place` becomes the first key of the run at or
// after `keyInTable`.
const TWNPassage* definedInRun(const TWNPassageTable& passages, TWNPassageTable::const_iterator run,
                               std::string_view prefix, std::int64_t storyNumber, std::string_view keyInTable,
                               TWNPassageTable::const_iterator* place) {
    const std::int64_t last = storyNumber > std::numeric_limits<std::int64_t>::max() - 99
                                  ? std::numeric_limits<std::int64_t>::max()
                                  : storyNumber + 99;
    const TWNPassage* after = nullptr;
    std::int64_t afterNumber = 0;
    const TWNPassage* fromZero = nullptr;
    std::int64_t fromZeroNumber = 0;
    bool placed = place == nullptr;
    auto it = run;
    for (; it != passages.end() && it->first.starts_with(prefix); ++it) {
        if (!placed && std::string_view(it->first) >= keyInTable) *place = it, placed = true;
        const auto number = printedNumber(std::string_view(it->first).substr(prefix.size()));
        if (!number) continue;
        if (*number == storyNumber) return &it->second;
        if (*number > storyNumber && *number <= last) {
            if (!after || *number < afterNumber) after = &it->second, afterNumber = *number;
        } else if (*number >= 0 && *number < storyNumber) {
            if (!fromZero || *number < fromZeroNumber) fromZero = &it->second, fromZeroNumber = *number;
        }
    }
    if (!placed) *place = it;
    return after ? after : fromZero;
}

// `keyInTable` is the key as the table holds it. A key of one separator and
// a number composes to the name's table form, the separator and the
// number, so the run of its name starts where the key itself would go: one
// search finds both. Other keys (a name holding the separator itself) look
// the key up on its own and the name's run apart.
Placement placementOf(const TWNPassageTable& passages, const std::string& key, std::string_view keyInTable) {
    const auto [name, storyNumber] = TWNPassage::splitKeyView(key);
    if (const auto at = keyInTable.rfind(kSeparator);
        at != std::string_view::npos && keyInTable.find(kSeparator) == at && key.size() - name.size() > kSeparator.size()) {
        const std::string_view prefix = keyInTable.substr(0, at + kSeparator.size());
        Placement placement{passages.end(), nullptr};
        placement.found = definedInRun(passages, passages.lower_bound(prefix), prefix, storyNumber, keyInTable,
                                       &placement.place);
        return placement;
    }
    Placement placement{passages.lower_bound(keyInTable), nullptr};
    if (placement.place != passages.end() && placement.place->first == keyInTable) {
        placement.found = &placement.place->second;
        return placement;
    }
    std::string prefix = TWNStory::tableKey(std::string(name));
    prefix += kSeparator;
    placement.found = definedInRun(passages, passages.lower_bound(prefix), prefix, storyNumber, keyInTable, nullptr);
    return placement;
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
                std::optional<std::string> builtIn;
                Placement placement{story.passages.end(), nullptr};
                if (story.passages.empty()) {
                    if (auto passageBuiltIn = findPassage(passage->key, story.passages, language))
                        builtIn = std::move(passageBuiltIn->key);
                } else {
                    placement = placementOf(story.passages, passage->key, keyInTable);
                }
                if (builtIn || placement.found)
                    platform::console("******* WARNING: passage " + passage->key + " already defined in other story:" +
                                      (builtIn ? *builtIn : placement.found->key));
                if (passage->key.starts_with("Start")) story.firstPassageKey = passage->key;
                story.passages.insert_or_assign(placement.place, std::move(keyInTable), std::move(*passage));
            }
            ++storyNumber;
        }
    }
    return story;
}
