// The story's dictionary form, kept under "DefaultStory". The passage table
// is not part of it: a restored story plays on the built-in content.

#include "story/state/TWNPrebuiltStory.hpp"
#include "story/state/TWNStory.hpp"

#include <string>

#include "platform/Console.hpp"
#include "platform/ThrottledConsole.hpp"
#include "utilities/BKFSerializable.hpp"

namespace {

// Per-language entries are stored under these prefixes followed by the language code, for example
// "OutputElements_DE" and "LastFollowedLink_EN".
const std::string outputElementsPrefix = "OutputElements_";
const std::string lastFollowedLinkPrefix = "LastFollowedLink_";

std::string keyName(TWNStory::SerializeKey key) { return rawString(key); }

// Each variable is stored under its own name in serialized form; restoredVariables reads it back.
platform::PlistDictionary serializedVariables(const TWNVariables& variables) {
    platform::PlistDictionary result;
    for (const auto& [name, value] : variables) result[name] = BKFSerializable::serialize(value);
    return result;
}

// A missing or non-dictionary entry gives no variables. An entry that TWNValue::fromDictionary
// cannot read is skipped without a message, so a partly damaged table keeps its readable values.
TWNVariables restoredVariables(const platform::PlistValue* stored) {
    TWNVariables variables;
    const auto* dictionary = stored ? stored->dictionary() : nullptr;
    if (!dictionary) return variables;
    for (const auto& [name, entry] : *dictionary) {
        if (auto value = TWNValue::fromDictionary(entry.dictionary())) variables.insert_or_assign(name, *value);
    }
    return variables;
}

}  // namespace

// Picks one list: the current language's, else the default language's. A non-empty `language` that
// has its own list overrides both, and with none found the array is empty. Example: when the
// current language has no list, language "" gives the default language's list, and so does a
// language with no list of its own.
platform::PlistArray TWNStory::serializedOutputElements(const std::string& language) const {
    static const OutputElements none;
    auto entry = [&](const std::string& code) -> const OutputElements* {
        auto it = outputElementsByLanguage.find(code);
        return it == outputElementsByLanguage.end() ? nullptr : &it->second;
    };
    const OutputElements* list = entry(languageCode());
    if (!list) list = entry(defaultLanguageCode);
    if (!language.empty()) {
        if (const auto* own = entry(language)) list = own;
    }
    if (!list) list = &none;
    platform::PlistArray array;
    array.reserve(list->size());
    for (const auto& element : *list) array.emplace_back(BKFSerializable::serialize(element));
    return array;
}

// Writes into the dictionary it is given and returns it, so keys it does not set stay as they
// were. The passage table is never written. The unprefixed OutputElements entry holds the list for
// language "".
BKFSerializable::Dictionary TWNStory::serializeEntries(BKFSerializable::Dictionary dictionary) const {
    dictionary[keyName(SerializeKey::CurrentPassageKey)] = currentPassageKey;
    dictionary[keyName(SerializeKey::ValueDict)] = serializedVariables(dict);
    dictionary[keyName(SerializeKey::PreviousDict)] = serializedVariables(previousDict);
    dictionary[keyName(SerializeKey::OutputElements)] = serializedOutputElements("");
    // Only languages with an output list get per-language entries. A language whose last link is
    // empty has its old LastFollowedLink entry removed, so a link from an earlier save cannot come
    // back on restore.
    for (const auto& [code, elements] : outputElementsByLanguage) {
        dictionary[outputElementsPrefix + code] = serializedOutputElements(code);
        auto link = lastFollowedLinkByLanguage.find(code);
        if (link != lastFollowedLinkByLanguage.end() && link->second)
            dictionary[lastFollowedLinkPrefix + code] = BKFSerializable::serialize(*link->second);
        else
            dictionary.erase(lastFollowedLinkPrefix + code);
    }
    dictionary[keyName(SerializeKey::RealTimeStartDate)] = realTimeStartDate;
    dictionary[keyName(SerializeKey::InternalGameTime)] = internalGameTime;
    dictionary[keyName(SerializeKey::LinksFollowedCount)] = linksFollowedCount;
    // History texts go into an array in order.
    platform::PlistArray entries;
    entries.reserve(history.size());
    for (const auto& entry : history) entries.emplace_back(entry);
    dictionary[keyName(SerializeKey::History)] = std::move(entries);
    return dictionary;
}

// A null dictionary or a missing key gives an empty list without a message. A value that is not a
// list, and entries that do not read, are dropped with a console message. Example: 5 entries of
// which 2 fail give 3 elements and "2 of 5 messages".
TWNStory::OutputElements TWNStory::deserializeOutputElements(const platform::PlistDictionary* dictionary,
                                                             const std::string& language) {
    OutputElements elements;
    if (!dictionary) return elements;
    const std::string key = outputElementsPrefix + language;
    const auto* stored = platform::lookup(*dictionary, key);
    if (!stored) return elements;
    const auto* array = stored->array();
    if (!array) {
        platform::console("CAUTION: the saved story's " + key + " is not a list; its messages are dropped");
        return elements;
    }
    std::size_t dropped = 0;
    for (const auto& entry : *array) {
        if (auto element = TWNPassage::OutputElement::fromDictionary(entry.dictionary()))
            elements.push_back(std::move(*element));
        else
            ++dropped;
    }
    if (dropped > 0)
        platform::console("CAUTION: " + std::to_string(dropped) + " of " + std::to_string(array->size()) +
                          " messages in the saved story's " + key + " could not be read and are dropped");
    return elements;
}

// Starts from the built-in story's passages and first passage, a count of 0, and both times at one
// shared moment. Each stored entry then replaces its default only when it has the right type, so a
// missing or mistyped entry does not stop the restore. Only a null dictionary gives nullopt.
std::optional<TWNStory> TWNStory::fromDictionary(const platform::PlistDictionary* dictionary) {
    if (!dictionary) return std::nullopt;
    const TWNStory builtIn = TWNPrebuiltStory::story();
    const platform::Date moment = now();

    TWNStory story;
    story.linksFollowedCount = 0;
    story.internalGameTime = moment;
    story.realTimeStartDate = moment;
    story.passages = builtIn.passages;
    story.firstPassageKey = builtIn.firstPassageKey;

    auto entry = [&](SerializeKey key) { return platform::lookup(*dictionary, keyName(key)); };

    if (const auto* key = entry(SerializeKey::CurrentPassageKey); key && key->string())
        story.currentPassageKey = *key->string();
    if (const auto* count = entry(SerializeKey::LinksFollowedCount); count && count->isInteger()) {
        // A count is never negative; a stored one that is starts again from 0.
        story.linksFollowedCount = *count->integer();
        if (story.linksFollowedCount < 0) {
            platform::console("CAUTION: the saved story's LinksFollowedCount " + std::to_string(story.linksFollowedCount) +
                              " is negative; it starts again from 0");
            story.linksFollowedCount = 0;
        }
    }
    story.dict = restoredVariables(entry(SerializeKey::ValueDict));
    story.previousDict = restoredVariables(entry(SerializeKey::PreviousDict));

    // The current language always gets an entry, empty and with no link, even when languageCodes()
    // does not list it; when it does, the loop below replaces that entry with the stored one.
    const std::string current = languageCode();
    story.outputElementsByLanguage[current] = {};
    story.lastFollowedLinkByLanguage[current] = std::nullopt;
    for (const auto& code : languageCodes()) {
        story.outputElementsByLanguage[code] = deserializeOutputElements(dictionary, code);
        std::optional<TWNLink> link;
        // Without a stored link the language has none; a stored one becomes whatever
        // TWNLink::fromDictionary makes of it.
        if (const auto* stored = platform::lookup(*dictionary, lastFollowedLinkPrefix + code))
            link = TWNLink::fromDictionary(stored->dictionary());
        story.lastFollowedLinkByLanguage[code] = std::move(link);
    }

    // A value that is not a date keeps `moment`.
    if (const auto* date = entry(SerializeKey::RealTimeStartDate); date && date->isDate())
        story.realTimeStartDate = *date->date();
    if (const auto* date = entry(SerializeKey::InternalGameTime); date && date->isDate())
        story.internalGameTime = *date->date();
    if (const auto* stored = entry(SerializeKey::History); stored && stored->array()) {
        // Entries that are not texts are left out; the others are kept.
        for (const auto& item : *stored->array())
            if (const auto* text = item.string()) story.history.push_back(*text);
    }
    return story;
}

// Gives a reason text when a saved story exists but cannot be restored. It gives nullopt both when
// nothing is saved and when the saved story passes all three checks: it is a dictionary, it names
// a non-empty current passage, and the built-in content has that passage.
std::optional<std::string> TWNStory::unreadableSavedStory(const platform::PlistDictionary& settings) {
    const auto* stored = platform::lookup(settings, userDefaultsKey);
    if (!stored) return std::nullopt;
    const std::string what = std::string("the saved story ") + userDefaultsKey;
    const auto* dictionary = stored->dictionary();
    if (!dictionary) return what + " is no dictionary";
    const auto* key = platform::lookup(*dictionary, keyName(SerializeKey::CurrentPassageKey));
    // An empty passage name fails here just like a missing one.
    if (!key || !key->string() || key->string()->empty())
        return what + " names no passage to go on from (" + keyName(SerializeKey::CurrentPassageKey) + ")";
    // A restored story plays on the built-in content: the passage must be
    // one of its passages, in either language.
    const std::string& passage = *key->string();
    if (!findPassage(passage, {}, "EN") && !findPassage(passage, {}, "DE"))
        return what + " goes on from the passage \"" + platform::printable(passage) +
               "\", which the story does not have (" + keyName(SerializeKey::CurrentPassageKey) + ")";
    return std::nullopt;
}
