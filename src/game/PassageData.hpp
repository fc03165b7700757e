#pragma once
// A snapshot of the passage the player sees: its key, its messages and
// answers, the answer chosen last, the wait and the reference date the wait
// counts from. It travels to the watch in its dictionary form (inside the
// passageShow action and as complication user info).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/PlistValue.hpp"
#include "story/engine/TWNConnectionStatus.hpp"
#include "story/engine/TWNLink.hpp"
#include "story/engine/TWNOutputElement.hpp"
#include "utilities/BKFRawEnum.hpp"

class PassageData {
public:
    enum class Key {
        PassageKey,
        FollowedLinksCount,
        Answer,
        Messages,
        Links,
        WaitMinutes,
        ReferenceDate,
        DisplayedElementsCount,
        CurrentTimeStamp,
    };

    std::string passageKey;
    std::int64_t followedLinksCount = 0;
    std::string answer;
    std::vector<TWNOutputElement> messages;
    std::vector<TWNLink> links;
    double waitMinutes = 0;
    std::int64_t displayedElementsCount = 0;
    std::int64_t currentTimeStamp = 0;
    std::optional<platform::Date> referenceDate;

    PassageData() = default;
    PassageData(std::string passageKey, std::int64_t followedLinksCount, std::string answer,
                std::vector<TWNOutputElement> messages, std::vector<TWNLink> links, double waitMinutes,
                std::int64_t displayedElementsCount, std::int64_t currentTimeStamp,
                std::optional<platform::Date> referenceDate);
    /// The answer is the link's text when its content is a text, else empty.
    static PassageData withAnswerLink(std::string passageKey, std::int64_t followedLinksCount,
                                      const std::optional<TWNLink>& answerLink,
                                      std::vector<TWNOutputElement> messages, std::vector<TWNLink> links,
                                      double waitMinutes, std::int64_t displayedElementsCount,
                                      std::int64_t currentTimeStamp, std::optional<platform::Date> referenceDate);

    /// The dictionary form; "ReferenceDate" only when there is one, and no
    /// "DataFormatVersion" entry.
    platform::PlistDictionary dictionary() const;
    /// Never fails: a missing or ill-typed entry (a wait or date that is not
    /// finite included) takes its default. A
    /// message dictionary that builds no element becomes an empty element,
    /// a link dictionary that builds no link a text link with empty text and
    /// key; a "Messages" or "Links" list holding anything but dictionaries
    /// counts as absent.
    static PassageData fromDictionary(const platform::PlistDictionary& dictionary);

    /// The reference date plus the wait (at least 3 seconds); nothing
    /// without a reference date.
    std::optional<platform::Date> fireDate() const;
    /// Minutes from now (the main loop's clock) until the fire date, never
    /// below 0; the wait itself without a fire date.
    double minutesLeft() const;
    TWNConnectionStatus connectionStatus() const;

    /// The shortest time between the reference date and the fire date.
    static constexpr double minimumWaitSeconds = 3.0;

    bool operator==(const PassageData& other) const;
};

template <>
struct BKFRawValues<PassageData::Key> {
    using K = PassageData::Key;
    static constexpr std::array<std::pair<K, std::string_view>, 9> table{{
        {K::PassageKey, "PassageKey"},
        {K::FollowedLinksCount, "FollowedLinksCount"},
        {K::Answer, "Answer"},
        {K::Messages, "Messages"},
        {K::Links, "Links"},
        {K::WaitMinutes, "WaitMinutes"},
        {K::ReferenceDate, "ReferenceDate"},
        {K::DisplayedElementsCount, "DisplayedElementsCount"},
        {K::CurrentTimeStamp, "CurrentTimeStamp"},
    }};
};
