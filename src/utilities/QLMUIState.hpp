#pragma once
// The interface state of the main screen: which sheet the player sees.

#include <array>
#include <string_view>
#include <utility>

#include "utilities/BKFRawEnum.hpp"

enum class QLMUIState { none, chat, gallery, cancelTrip, archive, button, credits, end, connecting, clock, popup };

template <>
struct BKFRawValues<QLMUIState> {
    static constexpr std::array<std::pair<QLMUIState, std::string_view>, 11> table{{
        {QLMUIState::none, "none"},
        {QLMUIState::chat, "chat"},
        {QLMUIState::gallery, "gallery"},
        {QLMUIState::cancelTrip, "cancelTrip"},
        {QLMUIState::archive, "archive"},
        {QLMUIState::button, "button"},
        {QLMUIState::credits, "credits"},
        {QLMUIState::end, "end"},
        {QLMUIState::connecting, "connecting"},
        {QLMUIState::clock, "clock"},
        {QLMUIState::popup, "popup"},
    }};
};

/// The state used when none is stored.
inline constexpr QLMUIState QLMUIStateDefault = QLMUIState::button;
