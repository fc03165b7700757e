#pragma once
// One popup as the program shows it: headline, body, one or two button
// captions, the buttons' look, where it appears and when it is due.
// Popups are authored as story passages; a popup is built by evaluating its
// passage and reading the output by a fixed convention:
//
//   first text       headline
//   further texts    body lines
//   second-to-last   the button line: one caption, or two joined by "§"
//   last text        the tag line: "Watch" and/or "IOS", joined by "§"
//
// and the command "ButtonType" with a text value names the buttons' look.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/QLMButtonType.hpp"
#include "platform/PlistValue.hpp"
#include "utilities/BKFRawEnum.hpp"
#include "utilities/BKFSerializable.hpp"

class TWNStory;

class PopupData {
public:
    enum class SerializeKey {
        Headline,
        Body,
        ButtonText,
        ButtonType,
        SchedulingPassageKey,
        Key,
        ShowsOnWatch,
        ShowsOnIOS,
        FireDate,
    };

    std::string headline;
    std::string body;
    std::string buttonText;
    bool showsOnWatch = false;
    bool showsOnIOS = false;
    QLMButtonType type = QLMButtonType::BlackSmall;
    std::string schedulingPassageKey;
    std::string key;
    std::optional<platform::Date> fireDate;

    PopupData() = default;

    /// The popup of the story's current passage in the current language.
    /// Without a story: empty texts, no flags, BlackSmall, and the given key
    /// and date.
    static PopupData fromStory(const std::optional<TWNStory>& story, const std::string& schedulingPassageKey,
                               std::optional<platform::Date> fireDate);

    /// Nothing for a missing dictionary, a missing or mistyped required
    /// entry, or a button type that names no look. A "FireDate" that is not
    /// a (finite) date means no fire date.
    static std::optional<PopupData> fromDictionary(const platform::PlistDictionary* dictionary);
    BKFSerializable::Dictionary serializeEntries(BKFSerializable::Dictionary dictionary) const;

    /// The captions: the button text split at every "§", empty parts kept.
    std::vector<std::string> buttonTexts() const;

    /// Equal in everything but where the popup shows (the two flags).
    bool operator==(const PopupData& other) const;
};

template <>
struct BKFRawValues<PopupData::SerializeKey> {
    using K = PopupData::SerializeKey;
    static constexpr std::array<std::pair<K, std::string_view>, 9> table{{
        {K::Headline, "Headline"},
        {K::Body, "Body"},
        {K::ButtonText, "ButtonText"},
        {K::ButtonType, "ButtonType"},
        {K::SchedulingPassageKey, "SchedulingPassageKey"},
        {K::Key, "Key"},
        {K::ShowsOnWatch, "ShowsOnWatch"},
        {K::ShowsOnIOS, "ShowsOnIOS"},
        {K::FireDate, "FireDate"},
    }};
};
