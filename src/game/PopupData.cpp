/*
 * Builds PopupData in two ways. fromStory reads the output texts and commands of the story's
 * current passage by the convention the header lays out. fromDictionary reads a stored dictionary,
 * which must hold every required entry with the right type. serializeEntries writes the fields
 * back into a dictionary it is handed, so it can extend one that already holds other entries.
 * buttonTexts splits the stored button line into captions again.
 */
#include "game/PopupData.hpp"

#include <cmath>

#include "story/engine/TWNMarkup.hpp"
#include "story/state/TWNStory.hpp"
#include "utilities/BKFText.hpp"

namespace {

using K = PopupData::SerializeKey;

const platform::PlistValue* entry(const platform::PlistDictionary& dictionary, K key) {
    return platform::lookup(dictionary, rawString(key));
}

std::optional<std::string> text(const platform::PlistDictionary& dictionary, K key) {
    const auto* value = entry(dictionary, key);
    // A type mismatch counts the same as a missing entry, which makes fromDictionary fail for a
    // required key.
    if (!value || !value->isString()) return std::nullopt;
    return *value->string();
}

std::optional<bool> flag(const platform::PlistDictionary& dictionary, K key) {
    const auto* value = entry(dictionary, key);
    if (!value || !value->isBool()) return std::nullopt;
    return value->boolean();
}

}  // namespace

PopupData PopupData::fromStory(const std::optional<TWNStory>& story, const std::string& schedulingPassageKey,
                               std::optional<platform::Date> fireDate) {
    PopupData popup;
    popup.schedulingPassageKey = schedulingPassageKey;
    popup.fireDate = fireDate;
    if (!story) return popup;
    popup.key = story->currentPassageKey;

    std::vector<std::string> lines;
    // Example: texts "A", "B", "C", "OK", "Watch§IOS" give headline "A", body "B\nC", button "OK"
    // and both show flags set.
    for (const auto& element : story->outputElements()) {
        if (const auto* text = std::get_if<TWNPassage::OutputElement::Text>(&element.value())) {
            // An empty text while there is no headline leaves it to the next.
            if (popup.headline.empty())
                popup.headline = text->text;
            else
                lines.push_back(text->text);
        } else if (const auto* command = std::get_if<TWNPassage::OutputElement::Command>(&element.value())) {
            // Any other command, or ButtonType without a value, is skipped. A later valid
            // ButtonType overrides an earlier one.
            if (command->name != "ButtonType" || !command->value) continue;
            const auto* name = std::get_if<TWNValue::StringValue>(&command->value->value());
            if (!name || !name->value) continue;
            // A name that matches no QLMButtonType raw text leaves the type as it was, BlackSmall
            // unless set before.
            if (auto type = fromRaw<QLMButtonType>(*name->value)) popup.type = *type;
        }
    }

    // With only one text after the headline, that text is dropped rather than used as body. The
    // button falls back to "OK" and both show flags stay false.
    if (lines.size() >= 2) {
        popup.buttonText = lines[lines.size() - 2];
        for (auto tag : TWNMarkup::split(lines.back(), "\u00a7")) {
            // Both sides are uppercased, so "watch" or "Ios" also match. Unknown tags are ignored.
            const std::string upper = BKFText::uppercased(tag);
            if (upper == BKFText::uppercased("Watch")) popup.showsOnWatch = true;
            if (upper == BKFText::uppercased("IOS")) popup.showsOnIOS = true;
        }
        // Removes the button and tag lines so only body lines remain for the join below.
        lines.resize(lines.size() - 2);
    } else {
        popup.buttonText = "OK";
        lines.clear();
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) popup.body += "\n";
        popup.body += lines[i];
    }
    return popup;
}

std::optional<PopupData> PopupData::fromDictionary(const platform::PlistDictionary* dictionary) {
    if (!dictionary) return std::nullopt;
    PopupData popup;
    auto headline = text(*dictionary, K::Headline);
    auto body = text(*dictionary, K::Body);
    auto buttonText = text(*dictionary, K::ButtonText);
    // All three texts are required, but an empty text still passes.
    if (!headline || !body || !buttonText) return std::nullopt;
    const auto typeText = text(*dictionary, K::ButtonType);
    const auto type = typeText ? fromRaw<QLMButtonType>(*typeText) : std::nullopt;
    if (!type) return std::nullopt;
    auto schedulingPassageKey = text(*dictionary, K::SchedulingPassageKey);
    auto key = text(*dictionary, K::Key);
    if (!schedulingPassageKey || !key) return std::nullopt;
    const auto showsOnWatch = flag(*dictionary, K::ShowsOnWatch);
    const auto showsOnIOS = flag(*dictionary, K::ShowsOnIOS);
    // Both flags must be stored booleans; a number or text in their place makes the whole read
    // fail.
    if (!showsOnWatch || !showsOnIOS) return std::nullopt;

    popup.headline = std::move(*headline);
    popup.body = std::move(*body);
    popup.buttonText = std::move(*buttonText);
    popup.type = *type;
    popup.schedulingPassageKey = std::move(*schedulingPassageKey);
    popup.key = std::move(*key);
    popup.showsOnWatch = *showsOnWatch;
    popup.showsOnIOS = *showsOnIOS;
    if (const auto* date = entry(*dictionary, K::FireDate);
        date && date->isDate() && std::isfinite(date->date()->secondsSince1970))
        popup.fireDate = date->date();
    return popup;
}

BKFSerializable::Dictionary PopupData::serializeEntries(BKFSerializable::Dictionary dictionary) const {
    dictionary[rawString(K::Headline)] = headline;
    dictionary[rawString(K::Body)] = body;
    dictionary[rawString(K::ButtonText)] = buttonText;
    dictionary[rawString(K::SchedulingPassageKey)] = schedulingPassageKey;
    dictionary[rawString(K::ButtonType)] = rawString(type);
    dictionary[rawString(K::Key)] = key;
    dictionary[rawString(K::ShowsOnWatch)] = showsOnWatch;
    dictionary[rawString(K::ShowsOnIOS)] = showsOnIOS;
    // Erasing the entry when there is no date keeps a stale "FireDate" in the dictionary passed in
    // from surviving.
    if (fireDate)
        dictionary[rawString(K::FireDate)] = *fireDate;
    else
        dictionary.erase(rawString(K::FireDate));
    return dictionary;
}

std::vector<std::string> PopupData::buttonTexts() const {
    std::vector<std::string> captions;
    // Example: "Yes§No" gives the captions "Yes" and "No"; a line without "§" gives one caption.
    for (auto part : TWNMarkup::split(buttonText, "\u00a7")) captions.emplace_back(part);
    return captions;
}

bool PopupData::operator==(const PopupData& other) const {
    return headline == other.headline && body == other.body && buttonText == other.buttonText &&
           type == other.type && schedulingPassageKey == other.schedulingPassageKey && key == other.key &&
           fireDate == other.fireDate;
}
