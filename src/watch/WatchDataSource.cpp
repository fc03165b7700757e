/*
 * Builds the watch's data source from a property-list dictionary, writes it back out, and derives
 * a connection status and a due date from the fields. The dictionary constructor first delegates
 * to the default one, so every field starts at its initial value and the received time is stamped
 * from the main run loop's clock. Each known key then overwrites its field, and an entry of the
 * wrong type gives a fixed fallback; unknown names are skipped. dictionary() leaves out
 * ReferenceDate and PopupData when they are absent, and writes SentFromWatch from the running
 * platform, not from the stored field.
 */
#include "watch/WatchDataSource.hpp"

#include <cmath>
#include <variant>

#include "platform/RunLoop.hpp"
#include "utilities/BKFConvenience.hpp"
#include "utilities/BKFSerializable.hpp"
#include "utilities/BKFText.hpp"

namespace {

using platform::PlistArray;
using platform::PlistDictionary;
using platform::PlistValue;
using Key = WatchDataSource::Key;

// The current date on the main run loop's clock; the received time and a missing reference date
// both take it.
platform::Date now() { return platform::RunLoop::main().clock()->now(); }

/// A finite number (integers accepted); nothing otherwise.
std::optional<double> finiteReal(const PlistValue& value) {
    // Integers count as numbers here, so they pass through real().
    if (!value.isNumber()) return std::nullopt;
    const double number = *value.real();
    // NaN and infinities give nothing, so the fields that read through this fall back to 0.
    return std::isfinite(number) ? std::optional(number) : std::nullopt;
}

}  // namespace

WatchDataSource::WatchDataSource() : recievedTime_(now()) {}

WatchDataSource::WatchDataSource(const PlistDictionary& dictionary) : WatchDataSource() {
    for (const auto& [name, value] : dictionary) {
        // A name with no matching Key in the raw-value table gives nothing and the entry is
        // ignored.
        const auto key = fromRaw<Key>(name);
        if (!key) continue;
        switch (*key) {
            // A non-string entry gives the empty string.
            case Key::CurrentPassageKey: currentPassageKey = value.string() ? *value.string() : ""; break;
            case Key::Translations: {
                // Reset to the single empty-to-empty pair before reading, so a missing,
                // non-dictionary or partly mistyped table leaves that default rather than an
                // earlier or half-read one.
                translations = {{"", ""}};
                const auto* table = value.dictionary();
                if (!table) break;
                std::map<std::string, std::string> texts;
                bool allTexts = true;
                // All or nothing: {"OK": "Fine", "N": 3} stops at "N" and keeps only the default
                // pair.
                for (const auto& [k, v] : *table) {
                    if (!v.string()) {
                        allTexts = false;
                        break;
                    }
                    texts.emplace(k, *v.string());
                }
                if (allTexts) translations = std::move(texts);
                break;
            }
            // Anything that gives no whole integer reads as 0.
            case Key::FollowedLinkCount: followedLinkCount = value.wholeInteger().value_or(0); break;
            // Only a boolean entry that is true gives true; any other type gives false.
            case Key::SentFromWatch: sentFromWatch = value.isBool() && *value.boolean(); break;
            case Key::Answer: answer = value.string() ? *value.string() : ""; break;
            case Key::Messages:
                // Cleared first; an element that does not decode is left out while the others are
                // kept in order.
                messages.clear();
                if (const auto* list = value.array())
                    for (const auto& element : *list)
                        if (auto decoded = TWNOutputElement::fromDictionary(element.dictionary()))
                            messages.push_back(std::move(*decoded));
                break;
            case Key::Links:
                links.clear();
                if (const auto* list = value.array())
                    for (const auto& element : *list)
                        if (auto decoded = TWNLink::fromDictionary(element.dictionary()))
                            links.push_back(std::move(*decoded));
                break;
            // A missing, non-number or non-finite wait reads as 0, which connectionStatus and
            // fireDate treat as no wait.
            case Key::WaitMinutes: waitMinutes = finiteReal(value).value_or(0); break;
            case Key::DisplayedElementsCount: displayedElementsCount = value.wholeInteger().value_or(0); break;
            case Key::CurrentTimeStamp: currentTimeStamp = finiteReal(value).value_or(0); break;
            case Key::ReferenceDate:
                referenceDate = std::nullopt;
                // A date whose seconds are not finite is dropped, leaving no reference date, so
                // fireDate gives nothing.
                if (const auto date = value.date(); date && std::isfinite(date->secondsSince1970)) referenceDate = date;
                break;
            // The fallback is "-", the field's initial value, not the empty string.
            case Key::Caller: caller = value.string() ? *value.string() : "-"; break;
            // The entry's dictionary pointer is null when the entry is not a dictionary.
            case Key::PopupData: popupData = ::PopupData::fromDictionary(value.dictionary()); break;
            case Key::UIState:
                // A non-string or an unknown raw state both give chat.
                uiState = value.string() ? fromRaw<QLMUIState>(*value.string()).value_or(QLMUIState::chat)
                                         : QLMUIState::chat;
                break;
        }
    }
}

PlistDictionary WatchDataSource::dictionary() const {
    PlistDictionary result;
    // Every key is written under its raw name from the table the constructor reads, so the output
    // reads back into the same fields.
    const auto set = [&](Key key, PlistValue value) { result[std::string(rawValue(key))] = std::move(value); };
    set(Key::CurrentPassageKey, currentPassageKey);
    PlistDictionary texts;
    for (const auto& [k, v] : translations) texts[k] = v;
    set(Key::Translations, std::move(texts));
    set(Key::FollowedLinkCount, followedLinkCount);
    set(Key::SentFromWatch, BKFConvenience::runsOnWatch());
    set(Key::Answer, answer);
    PlistArray messageList;
    for (const auto& message : messages) messageList.emplace_back(BKFSerializable::serialize(message));
    set(Key::Messages, std::move(messageList));
    PlistArray linkList;
    for (const auto& link : links) linkList.emplace_back(BKFSerializable::serialize(link));
    set(Key::Links, std::move(linkList));
    set(Key::WaitMinutes, waitMinutes);
    set(Key::DisplayedElementsCount, displayedElementsCount);
    set(Key::CurrentTimeStamp, currentTimeStamp);
    // An absent reference date writes no entry, and reading the result back leaves it absent.
    if (referenceDate) set(Key::ReferenceDate, *referenceDate);
    set(Key::Caller, caller);
    if (popupData) set(Key::PopupData, BKFSerializable::serialize(*popupData));
    set(Key::UIState, std::string(rawValue(uiState)));
    return result;
}

// The checks run in this order and the first match wins: the button state, then more than one
// link, then no links, then a single text link, then the wait. One non-text link with a wait of 5
// gives NoNewMessages; with a wait of 0 it gives NewMessages.
TWNConnectionStatus WatchDataSource::connectionStatus() const {
    if (uiState == QLMUIState::button) return TWNConnectionStatus::NotStarted;
    if (links.size() > 1) return TWNConnectionStatus::Answer;
    if (links.empty()) return sentFromWatch ? TWNConnectionStatus::NewMessages : TWNConnectionStatus::ConnectionLost;
    if (std::holds_alternative<TWNLink::Content::Text>(links.front().content.value()))
        return TWNConnectionStatus::Answer;
    return waitMinutes > 0 ? TWNConnectionStatus::NoNewMessages : TWNConnectionStatus::NewMessages;
}

std::optional<platform::Date> WatchDataSource::fireDate() const {
    if (!referenceDate) return std::nullopt;
    // Minutes turn into seconds: a reference at 1000 s with a 5-minute wait fires at 1300 s.
    return platform::Date{referenceDate->secondsSince1970 + waitMinutes * 60.0};
}

void WatchDataSource::setReferenceDateIfMissing() {
    // An existing reference date is kept, so repeated calls do not move the due date.
    if (!referenceDate) referenceDate = now();
}

std::optional<std::string> WatchDataSource::translation(const std::string& key) const {
    // Only the lookup key is upper-cased. "ok" finds an entry stored as "OK", but an entry stored
    // as "Ok" can never be found.
    const auto found = translations.find(BKFText::uppercased(key));
    if (found == translations.end()) return std::nullopt;
    return found->second;
}
