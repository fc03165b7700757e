/*
 * Implements passage keys, the printing and equality of logic elements, the output element's kind,
 * printing and dictionary round trip, and the merging of evaluation results. Keys join a name and
 * a story id around a fixed separator, and they split back only when that separator occurs once
 * with a number after it. Texts are compared throughout with BKFText::canonicalEquals rather than
 * byte for byte, and delays with TWNDate::samePrintedSeconds, so values that print alike compare
 * equal.
 */
#include "story/engine/TWNPassage.hpp"

#include <charconv>

#include "story/engine/TWNMarkup.hpp"
#include "story/engine/TWNTranscription.hpp"
#include "utilities/BKFSerializable.hpp"
#include "utilities/Overloaded.hpp"

namespace {

// The separator is not ASCII, so its size() is a byte count; the key offsets below are all in
// bytes.
constexpr std::string_view kKeySeparator = "§§§";

// Prints two texts as a parenthesised pair, the tail shared by the image, sound effect and music
// forms.
std::string pairCode(const std::string& a, const std::string& b) {
    return "(" + BKFText::codeLiteral(a) + "," + BKFText::codeLiteral(b) + ")";
}

// Every text comparison in this file goes through here, so changing the canonical rule changes
// passage and element equality everywhere.
bool sameTexts(const std::string& a, const std::string& b) {
    return BKFText::canonicalEquals(a, b);
}

// Links compared as their source forms compare.
bool sameLinkCode(const TWNLink& a, const TWNLink& b) {
    // Different keys or different content kinds end the comparison early. The index check also
    // means the std::get on b below names the alternative b holds.
    if (!sameTexts(a.linkedPassageKey, b.linkedPassageKey) || a.content.value().index() != b.content.value().index())
        return false;
    if (auto text = std::get_if<TWNLink::Content::Text>(&a.content.value()))
        return sameTexts(text->text, std::get<TWNLink::Content::Text>(b.content.value()).text);
    // Wait links compare by printed seconds, so float values that print the same still match; b's
    // content is already known to be of the same kind as a's.
    if (auto minutes = a.content.waitMinutesValue()) return TWNDate::samePrintedSeconds(*minutes, *b.content.waitMinutesValue());
    // Any other content kind carries nothing further to compare.
    return true;
}

}  // namespace

// Passage keys

std::string TWNPassage::composeKey(std::string_view name, std::int64_t storyId) {
    // 24 bytes hold any int64 in decimal, since the longest, the minimum value, takes 20
    // characters with its sign; that is why the to_chars error code goes unchecked.
    char number[24];
    const auto numberEnd = std::to_chars(number, number + sizeof number, storyId).ptr;
    std::string key;
    // Reserving the exact length lets the three appends share one allocation. For example, name
    // Start and story id 1 need 5 bytes, plus the separator's bytes, plus 1.
    key.reserve(name.size() + kKeySeparator.size() + static_cast<std::size_t>(numberEnd - number));
    key.append(name).append(kKeySeparator).append(number, numberEnd);
    return key;
}

// Follows the same rules as splitKeyView, but copies the name out so the result outlives the key.
TWNPassage::SplitKey TWNPassage::splitKey(const std::string& key) {
    const SplitKeyView split = splitKeyView(key);
    return {std::string(split.name), split.storyId};
}

TWNPassage::SplitKeyView TWNPassage::splitKeyView(std::string_view key) {
    // Exactly one separator, and a number after it.
    const auto at = key.find(kKeySeparator);
    if (at != std::string_view::npos) {
        const std::string_view tail = key.substr(at + kKeySeparator.size());
        // A second separator anywhere after the first leaves the key unsplit. For example,
        // A§§§B§§§2 comes back whole with story id 0, not as name A§§§B.
        if (tail.find(kKeySeparator) == std::string_view::npos) {
            // The tail must read as an int64 through BKFText::readInt64. Start§§§1 gives name
            // Start and id 1, while Start§§§x falls through.
            if (auto number = BKFText::readInt64(tail)) return {key.substr(0, at), *number};
        }
    }
    // With no separator, with two, or with no number after it, the whole key is the name and the
    // story id is 0.
    return {key, 0};
}

// Logic elements

std::string TWNPassage::LogicElement::asCode() const {
    // Every form starts with the qualified factory name, so the printed line reads as a call to
    // the matching static factory.
    const std::string prefix = "TWNPassage::LogicElement::";
    return prefix +
           std::visit(
               Overloaded{
                   [](const Text& c) { return "text(" + BKFText::codeLiteral(c.text) + ")"; },
                   [](const Variable& c) { return "variable(" + BKFText::codeLiteral(c.name) + ")"; },
                   [](const ConditionalStart& c) { return "conditionalStart(" + c.condition.asCode() + ")"; },
                   [](const VarSetter& c) { return "varSetter(" + c.setter.asCode() + ")"; },
                   [](const Link& c) { return "link(" + c.link.asCode() + ")"; },
                   [](const Image& c) { return "image" + pairCode(c.fileName, c.subtitle); },
                   [](const Source& c) { return "source(" + BKFText::codeLiteral(c.text) + ")"; },
                   [](const DelaySeconds& c) {
                       // The delay is printed through TWNTranscription::delaySeconds, so the
                       // printed number may differ from the stored c.seconds; operator== still
                       // compares the stored value.
                       return "delaySeconds(" + BKFText::codeDouble(TWNTranscription::delaySeconds(c.seconds)) +
                              ")";
                   },
                   [](const AutoSwitchIf& c) {
                       return "autoSwitchIf(" + c.condition.asCode() + "," + c.link.asCode() + ")";
                   },
                   [](const Command& c) {
                       // A command without a value prints std::nullopt as its second argument,
                       // which keeps the form a complete call.
                       return "command(" + BKFText::codeLiteral(c.name) + "," +
                              (c.value ? c.value->asCode() : std::string("std::nullopt")) + ")";
                   },
                   [](const SoundEffect& c) { return "soundEffect" + pairCode(c.fileName, c.subtitle); },
                   [](const Music& c) { return "music" + pairCode(c.fileName, c.subtitle); },
                   [](const NewLine&) { return std::string("newLine()"); },
                   [](const ConditionalEnd&) { return std::string("conditionalEnd()"); },
                   [](const Empty&) { return std::string("empty()"); },
               },
               case_);
}

// Keeps only what must match between two language versions. Text content is dropped so translated
// texts pair up, while variable names, link targets, wait times and image file names stay. Source,
// new-line and empty elements give an empty signature. Every other case falls to the generic
// lambda, which prints the whole source form; the specific lambdas win for their types because a
// non-template call beats a template.
std::string TWNPassage::LogicElement::transcriptionSignature() const {
    return std::visit(Overloaded{
                          [](const Text&) { return std::string("text"); },
                          [](const Variable& c) { return "variable:" + c.name; },
                          [](const Link& c) {
                              // A wait link to key Start§§§1 gives wait:Start§§§1: followed by the
                              // printed minutes, so two waits to one passage pair up only when
                              // their times print alike.
                              if (auto minutes = c.link.content.waitMinutesValue())
                                  return "wait:" + c.link.linkedPassageKey + ":" + BKFText::codeDouble(*minutes);
                              return "link:" + c.link.linkedPassageKey;
                          },
                          [](const Image& c) { return "image:" + c.fileName; },
                          [](const DelaySeconds&) { return std::string("delaySeconds"); },
                          [](const Source&) { return std::string(); },
                          [](const NewLine&) { return std::string(); },
                          [](const Empty&) { return std::string(); },
                          [this](const auto&) { return asCode(); },
                      },
                      case_);
}

// Elements holding different cases are unequal at once; after that check, each std::get on other
// names the alternative it holds. NewLine, ConditionalEnd and Empty carry no data, so they are
// equal whenever their cases match.
bool TWNPassage::LogicElement::operator==(const LogicElement& other) const {
    if (case_.index() != other.case_.index()) return false;
    return std::visit(
        Overloaded{
            [&](const Text& a) { return sameTexts(a.text, std::get<Text>(other.case_).text); },
            [&](const Variable& a) { return sameTexts(a.name, std::get<Variable>(other.case_).name); },
            [&](const ConditionalStart& a) { return a.condition == std::get<ConditionalStart>(other.case_).condition; },
            [&](const VarSetter& a) { return a.setter == std::get<VarSetter>(other.case_).setter; },
            [&](const Link& a) { return sameLinkCode(a.link, std::get<Link>(other.case_).link); },
            [&](const Image& a) {
                const auto& b = std::get<Image>(other.case_);
                return sameTexts(a.fileName, b.fileName) && sameTexts(a.subtitle, b.subtitle);
            },
            [&](const Source& a) { return sameTexts(a.text, std::get<Source>(other.case_).text); },
            [&](const DelaySeconds& a) {
                return TWNDate::samePrintedSeconds(a.seconds, std::get<DelaySeconds>(other.case_).seconds);
            },
            [&](const AutoSwitchIf& a) {
                const auto& b = std::get<AutoSwitchIf>(other.case_);
                return a.condition == b.condition && sameLinkCode(a.link, b.link);
            },
            [&](const Command& a) {
                const auto& b = std::get<Command>(other.case_);
                // A command with a value and one without are unequal, while two without values are
                // equal once their names match.
                if (!sameTexts(a.name, b.name) || a.value.has_value() != b.value.has_value()) return false;
                return !a.value || *a.value == *b.value;
            },
            [&](const SoundEffect& a) {
                const auto& b = std::get<SoundEffect>(other.case_);
                return sameTexts(a.fileName, b.fileName) && sameTexts(a.subtitle, b.subtitle);
            },
            [&](const Music& a) {
                const auto& b = std::get<Music>(other.case_);
                return sameTexts(a.fileName, b.fileName) && sameTexts(a.subtitle, b.subtitle);
            },
            [](const auto&) { return true; },
        },
        case_);
}

// Output elements

TWNOutputElement::RawValue TWNOutputElement::kind() const {
    // The array follows the variant's alternative order, not RawValue's order, which places empty
    // fifth. Because it is indexed by case_.index(), it must follow Case whenever an alternative
    // is added or moved.
    constexpr RawValue kinds[] = {RawValue::text,         RawValue::image,   RawValue::link,        RawValue::delaySeconds,
                                  RawValue::autoSwitchIf, RawValue::command, RawValue::soundEffect, RawValue::music,
                                  RawValue::linkAnswer,   RawValue::empty};
    return kinds[case_.index()];
}

// Gives the stored name of the kind, for example autoSwitchIf for an AutoSwitchIf element.
std::string TWNOutputElement::contentType() const {
    return rawString(kind());
}

std::string TWNOutputElement::asCode() const {
    // The prefix already names the kind, so each case below adds only its parenthesised arguments,
    // and Empty adds empty parentheses.
    const std::string prefix = "TWNPassage::OutputElement::" + contentType();
    return prefix + std::visit(Overloaded{
                                   [](const Text& c) { return "(" + BKFText::codeLiteral(c.text) + ")"; },
                                   [](const Image& c) { return pairCode(c.fileName, c.subtitle); },
                                   [](const Link& c) { return "(" + c.link.asCode() + ")"; },
                                   [](const DelaySeconds& c) { return "(" + BKFText::codeDouble(c.seconds) + ")"; },
                                   [](const AutoSwitchIf& c) {
                                       return "(" + c.condition.asCode() + "," + c.link.asCode() + ")";
                                   },
                                   [](const Command& c) {
                                       return "(" + BKFText::codeLiteral(c.name) + "," +
                                              (c.value ? c.value->asCode() : std::string("std::nullopt")) + ")";
                                   },
                                   [](const SoundEffect& c) { return pairCode(c.fileName, c.subtitle); },
                                   [](const Music& c) { return pairCode(c.fileName, c.subtitle); },
                                   [](const LinkAnswer& c) { return "(" + c.link.asCode() + ")"; },
                                   [](const Empty&) { return std::string("()"); },
                               },
                               case_);
}

BKFSerializable::Dictionary TWNOutputElement::serializeEntries(BKFSerializable::Dictionary dictionary) const {
    // ContentType is written for every case, Empty included, because fromDictionary needs it to
    // choose the case.
    dictionary[SerializeKey::ContentType] = contentType();
    // Link, condition and payload values are stored as nested dictionaries from
    // BKFSerializable::serialize. A delay goes under Minutes as its seconds value.
    std::visit(Overloaded{
                   [&](const Text& c) { dictionary[SerializeKey::Text] = c.text; },
                   [&](const Image& c) {
                       dictionary[SerializeKey::FileName] = c.fileName;
                       dictionary[SerializeKey::Subtitle] = c.subtitle;
                   },
                   [&](const Link& c) { dictionary[SerializeKey::Link] = BKFSerializable::serialize(c.link); },
                   [&](const DelaySeconds& c) { dictionary[SerializeKey::Minutes] = c.seconds; },
                   [&](const AutoSwitchIf& c) {
                       dictionary[SerializeKey::Conditional] = BKFSerializable::serialize(c.condition);
                       dictionary[SerializeKey::Link] = BKFSerializable::serialize(c.link);
                   },
                   [&](const Command& c) {
                       dictionary[SerializeKey::Command] = c.name;
                       // Removing Payload for a command without a value stops a dictionary reused
                       // from an earlier command from keeping that command's payload.
                       if (c.value) dictionary[SerializeKey::Payload] = BKFSerializable::serialize(*c.value);
                       else dictionary.erase(SerializeKey::Payload);
                   },
                   [&](const SoundEffect& c) {
                       dictionary[SerializeKey::FileName] = c.fileName;
                       dictionary[SerializeKey::Subtitle] = c.subtitle;
                   },
                   [&](const Music& c) {
                       dictionary[SerializeKey::FileName] = c.fileName;
                       dictionary[SerializeKey::Subtitle] = c.subtitle;
                   },
                   [&](const LinkAnswer& c) { dictionary[SerializeKey::LinkAnswer] = BKFSerializable::serialize(c.link); },
                   [](const Empty&) {},
               },
               case_);
    return dictionary;
}

std::optional<TWNOutputElement> TWNOutputElement::fromDictionary(const platform::PlistDictionary* dictionary) {
    // A null dictionary gives nothing.
    if (!dictionary) return std::nullopt;
    const auto* type = platform::lookup(*dictionary, SerializeKey::ContentType);
    // A missing or non-string ContentType gives nothing, as does a name that is not in the
    // raw-value table.
    if (!type || !type->isString()) return std::nullopt;
    const auto kind = fromRaw<RawValue>(*type->string());
    if (!kind) return std::nullopt;
    auto text = [&](const char* key) -> const std::string* {
        const auto* v = platform::lookup(*dictionary, key);
        return v ? v->string() : nullptr;
    };
    auto nested = [&](const char* key) -> const platform::PlistDictionary* {
        const auto* v = platform::lookup(*dictionary, key);
        return v ? v->dictionary() : nullptr;
    };
    // Image, sound effect and music all use this helper. A FileName is required, while a missing
    // Subtitle becomes the empty text.
    auto file = [&]() -> std::optional<std::pair<std::string, std::string>> {
        const auto* fileName = text(SerializeKey::FileName);
        if (!fileName) return std::nullopt;
        const auto* subtitle = text(SerializeKey::Subtitle);
        return std::make_pair(*fileName, subtitle ? *subtitle : std::string());
    };
    // Each case rebuilds only from its own keys. A case whose required key is missing gives
    // nothing rather than a partial element.
    switch (*kind) {
        case RawValue::text:
            if (const auto* t = text(SerializeKey::Text)) return TWNOutputElement::text(*t);
            return std::nullopt;
        case RawValue::image:
            if (auto f = file()) return TWNOutputElement::image(f->first, f->second);
            return std::nullopt;
        case RawValue::soundEffect:
            if (auto f = file()) return TWNOutputElement::soundEffect(f->first, f->second);
            return std::nullopt;
        case RawValue::music:
            if (auto f = file()) return TWNOutputElement::music(f->first, f->second);
            return std::nullopt;
        case RawValue::link:
            if (auto l = TWNLink::fromDictionary(nested(SerializeKey::Link))) return TWNOutputElement::link(*l);
            return std::nullopt;
        case RawValue::delaySeconds: {
            const auto* minutes = platform::lookup(*dictionary, SerializeKey::Minutes);
            // Only a numeric Minutes value is accepted. readableDelaySeconds then keeps a finite
            // number as it is and turns a not-a-number into -1; for example, a stored 2.5 comes
            // back as 2.5 seconds.
            if (!minutes || !minutes->isNumber()) return std::nullopt;
            return TWNOutputElement::delaySeconds(TWNMarkup::readableDelaySeconds(*minutes->real()));
        }
        case RawValue::autoSwitchIf: {
            auto l = TWNLink::fromDictionary(nested(SerializeKey::Link));
            auto c = TWNCondition::fromDictionary(nested(SerializeKey::Conditional));
            // Both the link and the condition must read back, and either one failing drops the
            // whole element.
            if (!l || !c) return std::nullopt;
            return TWNOutputElement::autoSwitchIf(std::move(*c), std::move(*l));
        }
        case RawValue::command: {
            const auto* name = text(SerializeKey::Command);
            if (!name) return std::nullopt;
            // The payload is optional: when it is absent, a null nested dictionary is handed to
            // TWNValue::fromDictionary, and its result becomes the value.
            return TWNOutputElement::command(*name, TWNValue::fromDictionary(nested(SerializeKey::Payload)));
        }
        case RawValue::linkAnswer:
            if (auto l = TWNLink::fromDictionary(nested(SerializeKey::LinkAnswer))) return TWNOutputElement::linkAnswer(*l);
            return std::nullopt;
        // Empty needs no keys beyond ContentType.
        case RawValue::empty: return TWNOutputElement::empty();
    }
    // Reached only if kind holds a value that none of the cases above covers.
    return std::nullopt;
}

TWNPassage::OutputData TWNPassage::OutputData::appending(const std::optional<OutputData>& other) const {
    // With nothing to append, the output comes back as a copy that still has its read-more links.
    if (!other) return *this;
    OutputData result;
    result.outputElements.reserve(outputElements.size() + other->outputElements.size());
    for (const auto& element : outputElements) {
        // Only links whose content is read-more are dropped. For example, this output [text A,
        // read-more link, link B] with other [text C] gives [text A, link B, text C].
        if (auto link = std::get_if<OutputElement::Link>(&element.value()); link && link->link.content.isReadMore())
            continue;
        result.outputElements.push_back(element);
    }
    result.outputElements.insert(result.outputElements.end(), other->outputElements.begin(),
                                 other->outputElements.end());
    // This output's variables are discarded, not merged with other's.
    result.dict = other->dict;
    return result;
}

// Passages

std::string TWNPassage::asCode() const {
    // Elements and tags are separated by commas with no space. Key, tags, id and story id follow
    // in the constructor's argument order.
    std::string code = "TWNPassage({";
    for (std::size_t i = 0; i < logicElements.size(); ++i) {
        if (i) code += ",";
        code += logicElements[i].asCode();
    }
    code += "}, " + BKFText::codeLiteral(key) + ", {";
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (i) code += ",";
        code += BKFText::codeLiteral(tags[i]);
    }
    code += "}, " + BKFText::codeInt(id) + ", " + BKFText::codeInt(storyId) + ")";
    return code;
}

bool TWNPassage::operator==(const TWNPassage& other) const {
    // logicElements compare through LogicElement::operator==, so element texts are also compared
    // canonically, while ids compare exactly. Tag counts are checked first, so the loop below
    // never indexes past other.tags.
    if (logicElements != other.logicElements || !sameTexts(key, other.key) || id != other.id ||
        storyId != other.storyId || tags.size() != other.tags.size())
        return false;
    // Tags must match in order, so the same tags in a different order make two passages unequal.
    for (std::size_t i = 0; i < tags.size(); ++i)
        if (!sameTexts(tags[i], other.tags[i])) return false;
    return true;
}
