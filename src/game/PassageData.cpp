/*
 * Converts a passage snapshot to and from its plist dictionary form and derives the timing of its
 * wait. dictionary() writes every field under the raw text of its Key, serializing messages and
 * links one by one. fromDictionary reads them back leniently through small helpers, so bad entries
 * become defaults instead of errors. The timing methods build on each other: the reference date
 * plus the wait gives fireDate, the main loop's clock turns that into minutesLeft, and the links
 * plus those minutes choose connectionStatus.
 */
#include "game/PassageData.hpp"

#include <algorithm>
#include <cmath>

#include "platform/RunLoop.hpp"
#include "utilities/BKFSerializable.hpp"

namespace {

std::string keyText(PassageData::Key key) { return rawString(key); }

const platform::PlistValue* entry(const platform::PlistDictionary& dictionary, PassageData::Key key) {
    return platform::lookup(dictionary, keyText(key));
}

std::string textOr(const platform::PlistDictionary& dictionary, PassageData::Key key) {
    const auto* value = entry(dictionary, key);
    // A present entry of another type, such as a number, gives the empty text just as a missing
    // entry does.
    return value && value->isString() ? *value->string() : std::string();
}

/// A whole number; anything else (2.5, a text, a boolean) reads as absent.
std::int64_t integerOr(const platform::PlistDictionary& dictionary, PassageData::Key key) {
    // Both absent and non-whole values give 0, so a stored 0 cannot be told apart from a missing
    // entry.
    const auto* value = entry(dictionary, key);
    return value ? value->wholeInteger().value_or(0) : 0;
}

/// The list when every element of it is a dictionary; nothing otherwise.
const platform::PlistArray* dictionaryList(const platform::PlistDictionary& dictionary, PassageData::Key key) {
    const auto* value = entry(dictionary, key);
    if (!value || !value->isArray()) return nullptr;
    const auto* list = value->array();
    // One non-dictionary element rejects the whole list, so fromDictionary leaves that list empty
    // instead of reading part of it.
    for (const auto& element : *list)
        if (!element.isDictionary()) return nullptr;
    return list;
}

}  // namespace

PassageData::PassageData(std::string passageKey, std::int64_t followedLinksCount, std::string answer,
                         std::vector<TWNOutputElement> messages, std::vector<TWNLink> links,
                         double waitMinutes, std::int64_t displayedElementsCount, std::int64_t currentTimeStamp,
                         std::optional<platform::Date> referenceDate)
    : passageKey(std::move(passageKey)),
      followedLinksCount(followedLinksCount),
      answer(std::move(answer)),
      messages(std::move(messages)),
      links(std::move(links)),
      waitMinutes(waitMinutes),
      displayedElementsCount(displayedElementsCount),
      currentTimeStamp(currentTimeStamp),
      referenceDate(referenceDate) {}

PassageData PassageData::withAnswerLink(std::string passageKey, std::int64_t followedLinksCount,
                                        const std::optional<TWNLink>& answerLink,
                                        std::vector<TWNOutputElement> messages, std::vector<TWNLink> links,
                                        double waitMinutes, std::int64_t displayedElementsCount,
                                        std::int64_t currentTimeStamp, std::optional<platform::Date> referenceDate) {
    std::string answer;
    // A link whose content is not text, such as a wait, leaves the answer empty, as does no link
    // at all.
    if (answerLink)
        if (const auto* text = std::get_if<TWNLink::Content::Text>(&answerLink->content.value())) answer = text->text;
    return PassageData(std::move(passageKey), followedLinksCount, std::move(answer), std::move(messages),
                       std::move(links), waitMinutes, displayedElementsCount, currentTimeStamp, referenceDate);
}

platform::PlistDictionary PassageData::dictionary() const {
    platform::PlistDictionary result;
    result[keyText(Key::PassageKey)] = passageKey;
    result[keyText(Key::FollowedLinksCount)] = followedLinksCount;
    result[keyText(Key::Answer)] = answer;
    platform::PlistArray messageList;
    messageList.reserve(messages.size());
    for (const auto& message : messages) messageList.emplace_back(BKFSerializable::serialize(message));
    result[keyText(Key::Messages)] = std::move(messageList);
    platform::PlistArray linkList;
    linkList.reserve(links.size());
    for (const auto& link : links) linkList.emplace_back(BKFSerializable::serialize(link));
    result[keyText(Key::Links)] = std::move(linkList);
    result[keyText(Key::WaitMinutes)] = waitMinutes;
    // Without a date the entry is omitted, not written empty, and fromDictionary then leaves
    // referenceDate unset.
    if (referenceDate) result[keyText(Key::ReferenceDate)] = *referenceDate;
    result[keyText(Key::DisplayedElementsCount)] = displayedElementsCount;
    result[keyText(Key::CurrentTimeStamp)] = currentTimeStamp;
    return result;
}

PassageData PassageData::fromDictionary(const platform::PlistDictionary& dictionary) {
    // Starts from the default-constructed snapshot, so every entry that fails to read keeps its
    // default: empty texts, zero counts and wait, and no reference date.
    PassageData data;
    data.passageKey = textOr(dictionary, Key::PassageKey);
    data.followedLinksCount = integerOr(dictionary, Key::FollowedLinksCount);
    data.answer = textOr(dictionary, Key::Answer);
    if (const auto* list = dictionaryList(dictionary, Key::Messages)) {
        data.messages.reserve(list->size());
        for (const auto& element : *list)
            data.messages.push_back(
                TWNOutputElement::fromDictionary(element.dictionary()).value_or(TWNOutputElement::empty()));
    }
    if (const auto* list = dictionaryList(dictionary, Key::Links)) {
        data.links.reserve(list->size());
        for (const auto& element : *list)
            data.links.push_back(
                TWNLink::fromDictionary(element.dictionary()).value_or(TWNLink(TWNLink::Content::text(""), "")));
    }
    // Numbers that are not finite (a NaN wait, an infinite date) would make
    // every derived date meaningless; they read as absent.
    if (const auto* value = entry(dictionary, Key::WaitMinutes); value && value->isNumber() && std::isfinite(*value->real()))
        data.waitMinutes = *value->real();
    if (const auto* value = entry(dictionary, Key::ReferenceDate);
        value && value->isDate() && std::isfinite(value->date()->secondsSince1970))
        data.referenceDate = value->date();
    data.displayedElementsCount = integerOr(dictionary, Key::DisplayedElementsCount);
    data.currentTimeStamp = integerOr(dictionary, Key::CurrentTimeStamp);
    return data;
}

std::optional<platform::Date> PassageData::fireDate() const {
    if (!referenceDate) return std::nullopt;
    // Example: a reference date at 1000 s with a 2-minute wait gives 1120 s. A wait of 0, a
    // negative wait, or any wait under 0.05 minutes gives the 3-second minimum, 1003 s.
    return platform::Date{referenceDate->secondsSince1970 + std::max(waitMinutes * 60.0, minimumWaitSeconds)};
}

double PassageData::minutesLeft() const {
    const auto due = fireDate();
    // With no reference date there is nothing to count down from, so the stored wait comes back
    // unclamped, even if it is negative.
    if (!due) return waitMinutes;
    const double seconds = due->secondsSince1970 - platform::RunLoop::main().clock()->now().secondsSince1970;
    // Example: a fire date 90 s ahead gives 1.5. A fire date already passed gives 0, never a
    // negative number.
    return seconds > 0 ? seconds / 60.0 : 0.0;
}

TWNConnectionStatus PassageData::connectionStatus() const {
    // Two or more links give Answer without looking at content or time.
    if (links.size() >= 2) return TWNConnectionStatus::Answer;
    if (links.empty()) return TWNConnectionStatus::ConnectionLost;
    // From here there is exactly one link, and its content decides the status.
    const auto& content = links.front().content.value();
    if (std::holds_alternative<TWNLink::Content::Text>(content)) return TWNConnectionStatus::Answer;
    const double left = minutesLeft();
    // Example for a wait link: 1.5 minutes left gives NoNewMessages, 0.5 gives JustAMoment, and 0
    // gives NewMessages.
    if (std::holds_alternative<TWNLink::Content::WaitMinutes>(content)) {
        if (left > 1) return TWNConnectionStatus::NoNewMessages;
        if (left > 0) return TWNConnectionStatus::JustAMoment;
        return TWNConnectionStatus::NewMessages;
    }
    // Any other single-link content skips the JustAMoment stage: any time left at all gives
    // NoNewMessages.
    return left > 0 ? TWNConnectionStatus::NoNewMessages : TWNConnectionStatus::NewMessages;
}

bool PassageData::operator==(const PassageData& other) const {
    // Output elements compare by their dictionary forms.
    return dictionary() == other.dictionary();
}
