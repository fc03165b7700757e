#pragma once
// The language the player chose: the system's, German or US English.

#include <array>
#include <string_view>
#include <utility>

#include "utilities/BKFRawEnum.hpp"

enum class LocaleIdentifier { Default, DeDE, EnUS };

template <>
struct BKFRawValues<LocaleIdentifier> {
    static constexpr std::array<std::pair<LocaleIdentifier, std::string_view>, 3> table{{
        {LocaleIdentifier::Default, "system_language"},
        {LocaleIdentifier::DeDE, "de-DE"},
        {LocaleIdentifier::EnUS, "en-US"},
    }};
};
