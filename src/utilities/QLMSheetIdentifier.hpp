#pragma once
// The names of the sheets. The sheet layer knows them as QLMSheet::Identifier;
// they live here so that the speech output, which sits below the sheets,
// can tell which sheet a text comes from.

#include <array>
#include <string_view>
#include <utility>

#include "utilities/BKFRawEnum.hpp"

enum class QLMSheetIdentifier { None, Chat, Menu, CancelTrip, Popup, Swipe, Button, Credits, End, Archive, Clock };

template <>
struct BKFRawValues<QLMSheetIdentifier> {
    static constexpr std::array<std::pair<QLMSheetIdentifier, std::string_view>, 11> table{{
        {QLMSheetIdentifier::None, "None"},
        {QLMSheetIdentifier::Chat, "Chat"},
        {QLMSheetIdentifier::Menu, "Menu"},
        {QLMSheetIdentifier::CancelTrip, "CancelTrip"},
        {QLMSheetIdentifier::Popup, "Popup"},
        {QLMSheetIdentifier::Swipe, "Swipe"},
        {QLMSheetIdentifier::Button, "Button"},
        {QLMSheetIdentifier::Credits, "Credits"},
        {QLMSheetIdentifier::End, "End"},
        {QLMSheetIdentifier::Archive, "Archive"},
        {QLMSheetIdentifier::Clock, "Clock"},
    }};
};
