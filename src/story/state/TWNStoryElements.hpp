/*
 * Small accessors that pick one kind out of an output element's variant, plus two link queries and
 * the names of three automatic variables the story state writes itself; each accessor gives null
 * or an empty optional when the element holds another kind.
 */
#pragma once
// What the story state reads out of output elements and links, and the
// names of the variables it writes itself.

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "story/engine/TWNOutputElement.hpp"

namespace TWNStoryElements {

inline constexpr const char* referenceDateName = "$AUTOReferenceDate";
inline constexpr const char* referenceDateActivatedName = "$AUTOReferenceDateActivated";
inline constexpr const char* gameHourName = "$AUTOGameHour";

// The returned pointer points into the element, so it is valid only while that element lives
// unchanged.
inline const TWNLink* link(const TWNOutputElement& element) {
    const auto* link = std::get_if<TWNOutputElement::Link>(&element.value());
    return link ? &link->link : nullptr;
}

// Both pointers point into the same element: the condition and the link of one automatic switch.
inline std::optional<std::pair<const TWNCondition*, const TWNLink*>> autoSwitch(
    const TWNOutputElement& element) {
    const auto* autoSwitch = std::get_if<TWNOutputElement::AutoSwitchIf>(&element.value());
    if (!autoSwitch) return std::nullopt;
    return std::make_pair(&autoSwitch->condition, &autoSwitch->link);
}

// The pair holds copies of file name and subtitle, so it outlives the element; the sound effect
// accessor below works the same way.
inline std::optional<std::pair<std::string, std::string>> music(const TWNOutputElement& element) {
    const auto* music = std::get_if<TWNOutputElement::Music>(&element.value());
    if (!music) return std::nullopt;
    return std::make_pair(music->fileName, music->subtitle);
}

inline std::optional<std::pair<std::string, std::string>> soundEffect(const TWNOutputElement& element) {
    const auto* effect = std::get_if<TWNOutputElement::SoundEffect>(&element.value());
    if (!effect) return std::nullopt;
    return std::make_pair(effect->fileName, effect->subtitle);
}

inline bool isReadMore(const TWNLink& link) { return link.content.isReadMore(); }

inline std::optional<double> waitMinutes(const TWNLink& link) { return link.content.waitMinutesValue(); }

}  // namespace TWNStoryElements
