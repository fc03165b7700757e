/*
 * Turns remote actions into dictionary messages and reads them back. Each action type writes its
 * fields as a positional payload array, and dictionary() wraps that array with the identifier,
 * sender platform, translation table and language. receiveMessage checks, in order, the message's
 * size, identifier and payload shape, and only then hands the translations to a callback and keeps
 * a language that names a locale. The translation callbacks live in one process-wide exchange
 * guarded by a mutex: setTranslationExchange installs them, and sending and receiving read them.
 * Text forms, equality and name lookups build on the same payload form.
 */
#include "game/QLMRemoteAction.hpp"
#include "game/QLMButtonSheetScreen.hpp"

#include <cmath>
#include <limits>
#include <mutex>
#include <sstream>

#include "utilities/BKFConvenience.hpp"
#include "utilities/BKFSerializable.hpp"
#include "utilities/LocaleIdentifier.hpp"

namespace {

using Action = QLMRemoteAction;
using platform::PlistArray;
using platform::PlistDictionary;
using platform::PlistValue;

// Created on first use. It guards the exchange, which dictionary() and receiveMessage read while
// setTranslationExchange may replace it.
std::mutex& exchangeMutex() {
    static std::mutex mutex;
    return mutex;
}

Action::TranslationExchange& exchange() {
    static Action::TranslationExchange value;
    return value;
}

// --- Reading payload values ---------------------------------------------

std::optional<std::string> textAt(const PlistArray& payload, std::size_t index) {
    // Gives nothing when the index is past the end or the value there is not a string.
    if (index >= payload.size() || !payload[index].isString()) return std::nullopt;
    return *payload[index].string();
}

/// A number that is a whole 64-bit integer without loss; booleans are not
/// numbers here.
std::optional<std::int64_t> integerAt(const PlistArray& payload, std::size_t index) {
    if (index >= payload.size()) return std::nullopt;
    return payload[index].wholeInteger();
}

/// An integer that counts or indexes something: never negative.
std::optional<std::int64_t> countAt(const PlistArray& payload, std::size_t index) {
    auto value = integerAt(payload, index);
    // A negative value reads as absent, so for example a tapped link with index -1 becomes a
    // malformed payload.
    if (!value || *value < 0) return std::nullopt;
    return value;
}

std::optional<platform::Date> dateAt(const PlistArray& payload, std::size_t index) {
    if (index >= payload.size() || !payload[index].isDate()) return std::nullopt;
    auto date = payload[index].date();
    // An infinite or NaN date is treated as missing.
    if (!std::isfinite(date->secondsSince1970)) return std::nullopt;
    return date;
}

const PlistDictionary* dictionaryAt(const PlistArray& payload, std::size_t index) {
    // Returns nullptr when the index is past the end.
    if (index >= payload.size()) return nullptr;
    return payload[index].dictionary();
}

// --- Size limits of a received message -----------------------------------

struct SizeCheck {
    // This count runs across the whole message tree, so one SizeCheck must be used per message.
    std::size_t values = 0;
    bool fits(const PlistValue& value, int depth) {
        // Every value counts, nested ones included. The root is at depth 0, and each array or
        // dictionary level adds one. The first breach stops the walk.
        if (++values > Action::maximumValueCount || depth > Action::maximumDepth) return false;
        if (const auto* text = value.string()) return text->size() <= Action::maximumTextBytes;
        if (const auto* array = value.array()) {
            for (const auto& element : *array)
                if (!fits(element, depth + 1)) return false;
        } else if (const auto* dictionary = value.dictionary()) {
            for (const auto& [key, element] : *dictionary)
                if (key.size() > Action::maximumTextBytes || !fits(element, depth + 1)) return false;
        }
        return true;
    }
};

/// The entry when it is a dictionary of texts; nothing otherwise.
std::optional<std::map<std::string, std::string>> textTable(const PlistValue* value) {
    if (!value || !value->isDictionary()) return std::nullopt;
    std::map<std::string, std::string> table;
    for (const auto& [key, text] : *value->dictionary()) {
        // The whole table is rejected if any entry is not a string, so a partly valid table is
        // never applied.
        if (!text.isString()) return std::nullopt;
        table.emplace(key, *text.string());
    }
    return table;
}

// --- Text forms ------------------------------------------------------------

std::string dateText(platform::Date date) {
    std::ostringstream out;
    // Seventeen significant digits print any double so that it reads back as the same value.
    out.precision(17);
    out << date.secondsSince1970;
    return out.str();
}

std::string popupText(const std::optional<PopupData>& popup) {
    return popup ? "PopupData(" + popup->headline + ")" : "nil";
}

}  // namespace

// --- Writing -----------------------------------------------------------------

PlistArray QLMRemoteAction::payload() const {
    return std::visit(
        [](const auto& c) -> PlistArray {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, ButtonPushButton> || std::is_same_v<T, ButtonStopUploadPhase> ||
                          std::is_same_v<T, ButtonShowWelcome>) {
                // Positions matter: the reader takes each field from a fixed index.
                return {c.text};
            } else if constexpr (std::is_same_v<T, ButtonStartUploadPhase>) {
                return {c.index, c.text};
            } else if constexpr (std::is_same_v<T, PopupDismiss>) {
                return {c.passageKey, c.buttonIndex};
            } else if constexpr (std::is_same_v<T, PopupShow>) {
                // An optional popup is appended only when present. The reader tells the two forms
                // apart by the payload's length, one or two entries here.
                if (c.popup) return {c.passageKey, BKFSerializable::serialize(*c.popup)};
                return {c.passageKey};
            } else if constexpr (std::is_same_v<T, CancelTripNotificationSchedule>) {
                if (c.popup) return {c.date, c.passageKey, BKFSerializable::serialize(*c.popup)};
                return {c.date, c.passageKey};
            } else if constexpr (std::is_same_v<T, TappedLink>) {
                return {c.passageKey, c.index};
            } else if constexpr (std::is_same_v<T, PassageShow>) {
                return {c.passageData.dictionary()};
            } else if constexpr (std::is_same_v<T, ActivateReferenceDate>) {
                return {c.passageKey, c.followedLinksCount, c.date};
            } else if constexpr (std::is_same_v<T, ProcessCommand>) {
                return {c.passageKey, c.followedLinksCount, BKFSerializable::serialize(c.element)};
            } else if constexpr (std::is_same_v<T, CancelTripEnteredCode>) {
                return {c.code};
            } else {
                // Actions without fields send an empty payload.
                return {};
            }
        },
        case_);
}

PlistDictionary QLMRemoteAction::dictionary(const std::string& language) const {
    std::map<std::string, std::string> translations;
    {
        std::lock_guard lock(exchangeMutex());
        // The translations callback runs while the exchange lock is held.
        if (exchange().watchTranslations) translations = exchange().watchTranslations();
    }
    PlistDictionary table;
    for (auto& [key, text] : translations) table.emplace(key, std::move(text));

    PlistDictionary message;
    // A message carries five entries: identifier, payload, sending platform, translations and
    // language.
    message[rawString(Key::Identifier)] = rawString(identifier());
    message[rawString(Key::Payload)] = payload();
    message[rawString(Key::Sender)] = rawString(BKFConvenience::currentPlatform());
    message[rawString(Key::Translations)] = std::move(table);
    message[rawString(Key::Language)] = language;
    return message;
}

// --- Reading -----------------------------------------------------------------

QLMRemoteAction QLMRemoteAction::fromIdentifier(Identifier identifier, const PlistArray& p) {
    const auto n = p.size();
    // Each case needs an exact payload length and types. Any mismatch breaks out to None, which
    // receiveMessage reports as malformed.
    switch (identifier) {
        case Identifier::restartGame: return RestartGame{};
        case Identifier::buttonShowButton: return ButtonShowButton{};
        case Identifier::buttonShowPopup: return ButtonShowPopup{};
        case Identifier::buttonLeaveToChat: return ButtonLeaveToChat{};
        case Identifier::cancelTripShow: return CancelTripShow{};
        case Identifier::requestCurrentState: return RequestCurrentState{};
        case Identifier::none: return None{};

        case Identifier::buttonPushButton:
        case Identifier::buttonStopUploadPhase:
        case Identifier::buttonShowWelcome:
        case Identifier::cancelTripEnteredCode: {
            auto text = textAt(p, 0);
            if (n != 1 || !text) break;
            if (identifier == Identifier::buttonPushButton) return ButtonPushButton{std::move(*text)};
            if (identifier == Identifier::buttonStopUploadPhase) return ButtonStopUploadPhase{std::move(*text)};
            if (identifier == Identifier::buttonShowWelcome) return ButtonShowWelcome{std::move(*text)};
            return CancelTripEnteredCode{std::move(*text)};
        }
        case Identifier::buttonStartUploadPhase: {
            auto index = countAt(p, 0);
            auto text = textAt(p, 1);
            if (n != 2 || !index || !text) break;
            return ButtonStartUploadPhase{*index, std::move(*text)};
        }
        case Identifier::popupDismiss:
        case Identifier::tappedLink: {
            auto key = textAt(p, 0);
            auto index = countAt(p, 1);
            if (n != 2 || !key || !index) break;
            if (identifier == Identifier::popupDismiss) return PopupDismiss{std::move(*key), *index};
            return TappedLink{std::move(*key), *index};
        }
        case Identifier::popupShow: {
            auto key = textAt(p, 0);
            if (!key) break;
            // A popup show holds either a key alone or a key and popup data. Three or more entries
            // are refused.
            if (n == 1) return PopupShow{std::move(*key), std::nullopt};
            if (n != 2) break;
            auto popup = PopupData::fromDictionary(dictionaryAt(p, 1));
            if (!popup) break;
            return PopupShow{std::move(*key), std::move(popup)};
        }
        case Identifier::cancelTripNotificationSchedule: {
            auto date = dateAt(p, 0);
            auto key = textAt(p, 1);
            if (!date || !key) break;
            // Two entries mean no popup; three need a popup dictionary that parses.
            if (n == 2) return CancelTripNotificationSchedule{*date, std::move(*key), std::nullopt};
            if (n != 3) break;
            auto popup = PopupData::fromDictionary(dictionaryAt(p, 2));
            if (!popup) break;
            return CancelTripNotificationSchedule{*date, std::move(*key), std::move(popup)};
        }
        case Identifier::passageShow: {
            const auto* snapshot = dictionaryAt(p, 0);
            if (n != 1 || !snapshot) break;
            return PassageShow{PassageData::fromDictionary(*snapshot)};
        }
        case Identifier::activateReferenceDate: {
            auto key = textAt(p, 0);
            auto count = countAt(p, 1);
            auto date = dateAt(p, 2);
            if (n != 3 || !key || !count || !date) break;
            return ActivateReferenceDate{std::move(*key), *count, *date};
        }
        case Identifier::processCommand: {
            auto key = textAt(p, 0);
            auto count = countAt(p, 1);
            auto element = TWNOutputElement::fromDictionary(dictionaryAt(p, 2));
            if (n != 3 || !key || !count || !element) break;
            return ProcessCommand{std::move(*key), *count, std::move(*element)};
        }
    }
    return None{};
}

QLMRemoteAction::Received QLMRemoteAction::receiveMessage(const PlistDictionary& message) {
    const auto refuse = [](MessageError error) { return Received{None{}, error, std::nullopt}; };

    // Size is checked first, before any field is read.
    if (!SizeCheck{}.fits(PlistValue(message), 0)) return refuse(MessageError::tooLarge);
    const auto* identifierValue = platform::lookup(message, rawString(Key::Identifier));
    if (!identifierValue || !identifierValue->isString()) return refuse(MessageError::missingIdentifier);
    const auto* payloadValue = platform::lookup(message, rawString(Key::Payload));
    if (!payloadValue || !payloadValue->isArray()) return refuse(MessageError::missingPayload);
    const auto identifier = fromRaw<Identifier>(*identifierValue->string());
    if (!identifier) return refuse(MessageError::unknownIdentifier);

    auto action = fromIdentifier(*identifier, *payloadValue->array());
    // None is a legitimate identifier. Any other identifier that parses to None had a payload of
    // the wrong shape.
    if (*identifier != Identifier::none && action.identifier() == Identifier::none)
        return refuse(MessageError::malformedPayload);

    // The message is sound: now it may change what it carries.
    if (auto table = textTable(platform::lookup(message, rawString(Key::Translations)))) {
        std::function<void(std::map<std::string, std::string>)> replace;
        {
            std::lock_guard lock(exchangeMutex());
            // The callback is copied under the lock and called after release, so it may take the
            // mutex itself, for example through setTranslationExchange, without locking it twice.
            replace = exchange().replaceTranslationDict;
        }
        if (replace) replace(std::move(*table));
    }
    std::optional<std::string> language;
    if (const auto* named = platform::lookup(message, rawString(Key::Language)); named && named->isString()) {
        // Only a text that names a locale identifier is kept.
        if (fromRaw<LocaleIdentifier>(*named->string())) language = *named->string();
    }
    return Received{std::move(action), std::nullopt, std::move(language)};
}

QLMRemoteAction QLMRemoteAction::fromDictionary(const PlistDictionary& message) {
    // Refusals and the language are dropped here, and a refused message yields None.
    return receiveMessage(message).action;
}

QLMRemoteAction::Sender QLMRemoteAction::sender(const PlistDictionary& message) {
    const auto* value = platform::lookup(message, rawString(Key::Sender));
    if (!value || !value->isString()) return Sender::Undefined;
    // A missing, non-text or unknown sender gives Undefined.
    return fromRaw<Sender>(*value->string()).value_or(Sender::Undefined);
}

void QLMRemoteAction::setTranslationExchange(TranslationExchange value) {
    std::lock_guard lock(exchangeMutex());
    exchange() = std::move(value);
}

// --- Text forms and comparison ------------------------------------------------

std::string QLMRemoteAction::description() const {
    std::string items = std::visit(
        [](const auto& c) -> std::string {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, ButtonPushButton> || std::is_same_v<T, ButtonStopUploadPhase> ||
                          std::is_same_v<T, ButtonShowWelcome>) {
                return c.text;
            } else if constexpr (std::is_same_v<T, ButtonStartUploadPhase>) {
                return std::to_string(c.index) + ", " + c.text;
            } else if constexpr (std::is_same_v<T, PopupDismiss>) {
                return c.passageKey + ", " + std::to_string(c.buttonIndex);
            } else if constexpr (std::is_same_v<T, PopupShow>) {
                return c.passageKey + ", " + popupText(c.popup);
            } else if constexpr (std::is_same_v<T, CancelTripNotificationSchedule>) {
                return dateText(c.date) + ", " + c.passageKey + ", " + popupText(c.popup);
            } else if constexpr (std::is_same_v<T, TappedLink>) {
                return c.passageKey + ", " + std::to_string(c.index);
            } else if constexpr (std::is_same_v<T, PassageShow>) {
                return "PassageData(" + c.passageData.passageKey + ")";
            } else if constexpr (std::is_same_v<T, ActivateReferenceDate>) {
                return c.passageKey + ", " + std::to_string(c.followedLinksCount) + ", " + dateText(c.date);
            } else if constexpr (std::is_same_v<T, ProcessCommand>) {
                return c.passageKey + ", " + std::to_string(c.followedLinksCount) + ", " + c.element.asCode();
            } else if constexpr (std::is_same_v<T, CancelTripEnteredCode>) {
                return c.code;
            } else {
                return {};
            }
        },
        case_);
    std::string text = rawString(identifier());
    // Actions without fields show just the identifier, and the others add their fields in
    // parentheses.
    if (!items.empty()) text += "(" + items + ")";
    return text;
}

bool QLMRemoteAction::operator==(const QLMRemoteAction& other) const {
    // Equality goes by the written form, so two actions are equal exactly when their identifiers
    // and serialized payloads match.
    return identifier() == other.identifier() && payload() == other.payload();
}

std::string passageName(const std::string& passageKey) {
    // A key without "§" is its own name, since the substring then runs to the end.
    return passageKey.substr(0, passageKey.find("\u00a7"));
}

std::string_view errorCodeName(QLMRemoteAction::ErrorCode code) {
    static constexpr std::array<std::string_view, 13> names{
        "unknown",         "wrongState",          "notImplemented",    "outOfBounds",
        "storyMissing",    "delegateMissing",     "popupPassageMissing", "viewCouldNotBeLoaded",
        "mustBeSentFromWatch", "wrongInterfacePhase", "passageDataMissing", "malformedCommand",
        "referenceDateAlreadyActivated",
    };
    // The name is picked by the code's underlying value, so the entries must stay in the enum's
    // order. A value of 13 or more gives "unknown".
    const auto index = static_cast<std::size_t>(code);
    return index < names.size() ? names[index] : std::string_view("unknown");
}

std::string_view messageErrorName(QLMRemoteAction::MessageError error) {
    switch (error) {
        case QLMRemoteAction::MessageError::missingIdentifier: return "missingIdentifier";
        case QLMRemoteAction::MessageError::missingPayload: return "missingPayload";
        case QLMRemoteAction::MessageError::unknownIdentifier: return "unknownIdentifier";
        case QLMRemoteAction::MessageError::malformedPayload: return "malformedPayload";
        case QLMRemoteAction::MessageError::tooLarge: return "tooLarge";
    }
    // Reached only for values outside the listed errors.
    return "unknown";
}

// Maps a stored screen to the action that recreates it. Several screens share one action, and the
// empty texts are the ones actionWithButtonTexts fills in when the action is dispatched before the
// interface.
QLMRemoteAction buttonSheetAction(QLMButtonSheetScreen screen) {
    using Screen = QLMButtonSheetScreen;
    switch (screen) {
    case Screen::buttonScreen: return QLMRemoteAction::ButtonShowButton{};
    case Screen::buttonScreenPush:
    case Screen::uploadScreen: return QLMRemoteAction::ButtonPushButton{""};
    case Screen::uploadScreenDone:
    case Screen::uploadScreenWelcome: return QLMRemoteAction::ButtonShowWelcome{""};
    case Screen::uploadScreenPopup: return QLMRemoteAction::ButtonShowPopup{};
    case Screen::uploadScreenLeaveToChat: return QLMRemoteAction::ButtonLeaveToChat{};
    }
    // A value outside the listed screens falls back to the first button screen.
    return QLMRemoteAction::ButtonShowButton{};
}
