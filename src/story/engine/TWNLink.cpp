/*
 * Builds TWNLink values from link markup, converts their content to and from dictionaries,
 * compares and hashes them, and prints them as source text. fromMarkup narrows the markup to the
 * bracketed text and splits it at a single arrow into text and target. It then builds the passage
 * key from the target and story id and classifies the text as read-more, wait or plain text.
 * Content keeps its kind in a variant whose index also selects the type name stored in
 * dictionaries.
 */
#include "story/engine/TWNLink.hpp"

#include <cmath>

#include "story/engine/TWNMarkup.hpp"
#include "story/engine/TWNPassage.hpp"
#include "story/engine/TWNTranscription.hpp"
#include "utilities/BKFSerializable.hpp"

namespace {

// Indexed by the Content variant's index, so the order must follow Text, WaitMinutes, Unparsed,
// Invalid, ReadMore.
constexpr std::string_view kContentTypes[] = {".text", ".waitMinutes", ".unparsed", ".invalid", ".readMore"};

// A wait read from a stored form: every finite amount as it is; one that is
// not a number has no readable amount. How long a wait may really last is
// decided where it is scheduled (platform::durationFromSeconds).
double readableWaitMinutes(double minutes) { return std::isfinite(minutes) ? minutes : -1; }

}  // namespace

std::optional<double> TWNLink::Content::waitMinutesValue() const {
    if (auto wait = std::get_if<WaitMinutes>(&case_)) return wait->minutes;
    return std::nullopt;
}

BKFSerializable::Dictionary TWNLink::Content::serializeEntries(BKFSerializable::Dictionary dictionary) const {
    // Text and minutes are written only for the kinds that carry them.
    dictionary[SerializeKey::ContentType] = std::string(kContentTypes[case_.index()]);
    if (auto text = std::get_if<Text>(&case_)) dictionary[SerializeKey::Text] = text->text;
    if (auto wait = std::get_if<WaitMinutes>(&case_)) dictionary[SerializeKey::WaitMinutes] = wait->minutes;
    return dictionary;
}

std::optional<TWNLink::Content> TWNLink::Content::fromDictionary(const platform::PlistDictionary* dictionary) {
    if (!dictionary) return std::nullopt;
    const auto* type = platform::lookup(*dictionary, SerializeKey::ContentType);
    if (!type || !type->isString()) return std::nullopt;
    const std::string& name = *type->string();
    // A text entry that is missing or not a string reads as empty text, and a missing or
    // non-numeric wait reads as 0. An unknown type name gives nothing.
    if (name == kContentTypes[0]) {
        const auto* text = platform::lookup(*dictionary, SerializeKey::Text);
        return Content::text(text && text->isString() ? *text->string() : std::string());
    }
    if (name == kContentTypes[1]) {
        const auto* minutes = platform::lookup(*dictionary, SerializeKey::WaitMinutes);
        return Content::waitMinutes(minutes && minutes->isNumber() ? readableWaitMinutes(*minutes->real()) : 0);
    }
    if (name == kContentTypes[2]) return Content::unparsed();
    if (name == kContentTypes[3]) return Content::invalid();
    if (name == kContentTypes[4]) return Content::readMore();
    return std::nullopt;
}

// Prints the minutes passed in, not the stored ones; the default branch covers ReadMore.
std::string TWNLink::Content::asCode(double minutes) const {
    switch (case_.index()) {
        case 0: return "TWNLink::Content::text(" + BKFText::codeLiteral(std::get<Text>(case_).text) + ")";
        case 1: return "TWNLink::Content::waitMinutes(" + BKFText::codeDouble(minutes) + ")";
        case 2: return "TWNLink::Content::unparsed()";
        case 3: return "TWNLink::Content::invalid()";
        default: return "TWNLink::Content::readMore()";
    }
}

std::optional<TWNLink> TWNLink::fromMarkup(std::string_view markup, std::int64_t storyId) {
    // "\[+([^\]]*)\]+": after the first run of "[" up to the next "]"; the
    // whole markup when there is no such stretch.
    std::string_view inner = markup;
    // Example: "[[Yes->Next]]" narrows to "Yes->Next", while "Plain" with no bracket stays whole.
    if (const auto open = markup.find('['); open != std::string_view::npos) {
        const auto textStart = markup.find_first_not_of('[', open);
        if (textStart != std::string_view::npos) {
            const auto close = markup.find(']', textStart);
            if (close != std::string_view::npos) inner = markup.substr(textStart, close - textStart);
        }
    }

    // "text->target" with exactly one arrow; anything else is its own target.
    std::string_view textPart = inner;
    std::string_view target;
    const auto arrow = inner.find("->");
    // With two arrows, as in "A->B->C", the whole trimmed inner text is both the text and the
    // target.
    const bool oneArrow = arrow != std::string_view::npos && inner.find("->", arrow + 2) == std::string_view::npos;
    if (oneArrow) {
        textPart = inner.substr(0, arrow);
        // The target keeps any spaces around it; only the text is trimmed.
        target = inner.substr(arrow + 2);
    }
    std::string text = TWNMarkup::trimmed(textPart);
    if (!oneArrow) target = text;
    if (target.empty()) return std::nullopt;
    std::string key = TWNPassage::composeKey(target, storyId);

    Content content;
    // Only a text whose capitals start with "R" or "W" can be a read-more or
    // a wait: one starting with another ASCII letter is spared the
    // conversion.
    const bool mayBeKeyword = !text.empty() && (text[0] == 'R' || text[0] == 'r' || text[0] == 'W' ||
                                                text[0] == 'w' || static_cast<unsigned char>(text[0]) >= 0x80);
    // An ASCII text is compared letter by letter: only a wait needs its
    // capitals spelt out.
    const bool ascii = mayBeKeyword && BKFText::isAscii(text);
    auto startsInCapitals = [&text](std::string_view capitals) {
        if (text.size() < capitals.size()) return false;
        for (std::size_t i = 0; i < capitals.size(); ++i) {
            char c = text[i];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (c != capitals[i]) return false;
        }
        return true;
    };
    const bool mayBeWait = !ascii || startsInCapitals("WAIT:");
    const std::string upper = mayBeKeyword && mayBeWait ? BKFText::uppercased(text) : std::string();
    // A read-more must be the whole text: "readmore" matches, while "readmore!" stays a text link.
    const bool readMore = ascii ? text.size() == 8 && startsInCapitals("READMORE") : upper == "READMORE";
    if (readMore) {
        content = Content::readMore();
    } else if (upper.starts_with("WAIT:")) {
        // Exactly one colon.
        const auto colon = upper.find(':');
        if (upper.find(':', colon + 1) != std::string::npos) return std::nullopt;
        // Example: "wait:30" becomes "WAIT:30" and reads 30 minutes, and "wait:-5" gives 0.
        const auto amount = BKFText::readDouble(std::string_view(upper).substr(colon + 1));
        // No amount, or one that is not a finite number: unreadable (-1). A
        // negative amount waits nothing.
        double minutes = -1;
        if (amount && std::isfinite(*amount)) minutes = *amount < 0 ? 0 : *amount;
        content = Content::waitMinutes(minutes);
    } else {
        // Any other text becomes the link's text, trimmed.
        content = Content::text(std::move(text));
    }
    return TWNLink(std::move(content), std::move(key));
}

BKFSerializable::Dictionary TWNLink::serializeEntries(BKFSerializable::Dictionary dictionary) const {
    dictionary[SerializeKey::Content] = BKFSerializable::serialize(content);
    dictionary[SerializeKey::LinkedPassageKey] = linkedPassageKey;
    return dictionary;
}

// Both entries must be present, the key must be a string and the content a readable dictionary;
// otherwise the result is nothing.
std::optional<TWNLink> TWNLink::fromDictionary(const platform::PlistDictionary* dictionary) {
    if (!dictionary) return std::nullopt;
    const auto* content = platform::lookup(*dictionary, SerializeKey::Content);
    const auto* key = platform::lookup(*dictionary, SerializeKey::LinkedPassageKey);
    if (!content || !key || !key->isString()) return std::nullopt;
    auto readContent = Content::fromDictionary(content->dictionary());
    if (!readContent) return std::nullopt;
    return TWNLink(std::move(*readContent), *key->string());
}

// Content is compared through its serialized dictionaries, so kinds without a payload are equal by
// type name alone.
bool TWNLink::operator==(const TWNLink& other) const {
    return BKFText::canonicalEquals(linkedPassageKey, other.linkedPassageKey) &&
           BKFSerializable::serialize(content) == BKFSerializable::serialize(other.content);
}

// Uses only the key's NFC form, so links that differ only in content share a hash.
std::size_t std::hash<TWNLink>::operator()(const TWNLink& link) const noexcept {
    return std::hash<std::string>()(BKFText::nfc(link.linkedPassageKey));
}

std::string TWNLink::asCode() const {
    // Only a wait passes its minutes through TWNTranscription::waitMinutes with the key. Other
    // kinds pass 0, which their printed form ignores.
    const double minutes = content.waitMinutesValue() ? TWNTranscription::waitMinutes(*content.waitMinutesValue(), linkedPassageKey) : 0;
    return "TWNLink(" + content.asCode(minutes) + ", " + BKFText::codeLiteral(linkedPassageKey) + ")";
}
