#pragma once
// The watch side's model of what the watch shows: the passage's messages and
// answers, the wait, a popup, the interface state and texts. It reads and
// writes one dictionary (which never fails to read: a missing or mistyped
// entry gives the field's initial value) and derives the complication's
// connection status and the time new messages are due.
//
//   { "CurrentPassageKey": "Start§§§1", "FollowedLinkCount": 3,
//     "SentFromWatch": false, "Messages": [...], "Links": [...],
//     "WaitMinutes": 5, "UIState": "chat", ... }

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/PopupData.hpp"
#include "platform/PlistValue.hpp"
#include "story/engine/TWNConnectionStatus.hpp"
#include "story/engine/TWNLink.hpp"
#include "story/engine/TWNOutputElement.hpp"
#include "utilities/BKFRawEnum.hpp"
#include "utilities/QLMUIState.hpp"

class WatchDataSource {
public:
    enum class Key {
        CurrentPassageKey,
        FollowedLinkCount,
        SentFromWatch,
        Translations,
        Answer,
        Messages,
        Links,
        WaitMinutes,
        DisplayedElementsCount,
        CurrentTimeStamp,
        ReferenceDate,
        Caller,
        PopupData,
        UIState,
    };

    std::string caller = "-";
    std::string currentPassageKey;
    bool sentFromWatch = false;
    std::int64_t followedLinkCount = 0;
    std::map<std::string, std::string> translations{{"", ""}};
    std::optional<::PopupData> popupData;
    std::optional<platform::Date> referenceDate;
    QLMUIState uiState = QLMUIState::chat;
    std::string answer;
    std::vector<TWNOutputElement> messages;
    std::vector<TWNLink> links;
    double waitMinutes = 0;
    std::int64_t displayedElementsCount = 0;
    double currentTimeStamp = 0;

    /// Every field at its initial value; received now.
    WatchDataSource();
    explicit WatchDataSource(const platform::PlistDictionary& dictionary);

    platform::PlistDictionary dictionary() const;
    TWNConnectionStatus connectionStatus() const;
    /// The reference date plus the wait; nothing without a reference date.
    std::optional<platform::Date> fireDate() const;
    void setReferenceDateIfMissing();
    /// The interface text under the upper-cased key, if there is one.
    std::optional<std::string> translation(const std::string& key) const;
    /// When the data source was made; never changes.
    platform::Date recievedTime() const { return recievedTime_; }

private:
    platform::Date recievedTime_;
};

template <>
struct BKFRawValues<WatchDataSource::Key> {
    using K = WatchDataSource::Key;
    static constexpr std::array<std::pair<K, std::string_view>, 14> table{{
        {K::CurrentPassageKey, "CurrentPassageKey"},
        {K::FollowedLinkCount, "FollowedLinkCount"},
        {K::SentFromWatch, "SentFromWatch"},
        {K::Translations, "Translations"},
        {K::Answer, "Answer"},
        {K::Messages, "Messages"},
        {K::Links, "Links"},
        {K::WaitMinutes, "WaitMinutes"},
        {K::DisplayedElementsCount, "DisplayedElementsCount"},
        {K::CurrentTimeStamp, "CurrentTimeStamp"},
        {K::ReferenceDate, "ReferenceDate"},
        {K::Caller, "Caller"},
        {K::PopupData, "PopupData"},
        {K::UIState, "UIState"},
    }};
};
