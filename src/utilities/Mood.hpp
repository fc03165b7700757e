/*
 * Names the four music moods and pairs each with the raw string that stands for it.
 */
#pragma once
// The music mood.

#include <array>
#include <string_view>
#include <utility>

#include "utilities/BKFRawEnum.hpp"

enum class Mood { MoodGame, MoodEnd, MoodStart, MoodStaticNoise };

template <>
struct BKFRawValues<Mood> {
    // One entry per enumerator; the size 4 must change with any added mood.
    static constexpr std::array<std::pair<Mood, std::string_view>, 4> table{{
        {Mood::MoodGame, "MoodGame"},
        {Mood::MoodEnd, "MoodEnd"},
        {Mood::MoodStart, "MoodStart"},
        {Mood::MoodStaticNoise, "MoodStaticNoise"},
    }};
};

/// The mood when none is stored.
inline constexpr Mood MoodDefault = Mood::MoodStart;
