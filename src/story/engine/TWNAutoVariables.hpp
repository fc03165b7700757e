#pragma once
// The variables the engine fills on its own every time a passage is entered
// (time of day, year and season, the story's cancel-trip code, cheat codes,
// what the settings store and the watch say), and the three character
// traits: passages move an up and a down counter per trait, and the engine
// turns each pair into a percentage passages can test.
//
// The story state forwards its members of the same names here.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Date.hpp"
#include "story/engine/TWNValue.hpp"
#include "utilities/BKFRawEnum.hpp"

class TWNAutoVariables {
public:
    TWNAutoVariables() = delete;

    enum class DictAutoFilledValues {
        ReferenceDate,
        ReferenceDateActivated,
        GameHour,
        CurrentYear,
        NineYearsFromNow,
        EightYearsFromNow,
        SevenYearsFromNow,
        FiveYearsFromNow,
        NotificationsActivated,
        NativeLanguage,
        ColdWeather,
        Code,
        CodeBackwards,
        RunsOnWatch,
        AskedForNotifications,
        CheatNoWait,
        CheatWait,
        CheatNoWaitAfterOnePlay,
        CheatWaitAfterOnePlay,
        CheatDebugMode,
        CheatKmkm,
        CheatLLLLL,
        CheatNPNPN,
        CheatUUVUU,
        CheatIAMYOU,
        CheatRSTSR,
        IsNight,
        PlayedGames,
        WittyUpDownPrefix,
        Witty,
        RiskyUpDownPrefix,
        Risky,
        CuriousUpDownPrefix,
        Curious,
    };

    /// Where the automatic variables take the outside world from. Tests
    /// replace the members; the defaults are the main loop's clock, a
    /// random source seeded by the system, the device's time zone and no
    /// watch.
    struct Environment {
        /// The current real date.
        std::function<platform::Date()> now;
        /// A uniformly random number below the bound (bound > 0).
        std::function<std::uint32_t(std::uint32_t)> randomUniform;
        /// The time zone of the device's calendar, as an IANA name
        /// ("Europe/Berlin"); empty means the system's zone.
        std::string timeZone;
        /// Whether the companion app is installed on a paired watch.
        std::function<bool()> isWatchAppInstalled;
    };
    static Environment& environment();
    /// Puts the defaults back.
    static void resetEnvironment();

    /// The fixed code of a cheat variable (cases CheatNoWait to CheatRSTSR).
    static std::string cheatCode(DictAutoFilledValues cheat);

    /// Fills the automatic variables; most are written only when absent.
    static void refreshAutoFilledValues(TWNVariables& variables);
    /// "$storyVersion" as a decimal integer; -1 when absent or not a number.
    static std::int64_t storyVersion(const TWNVariables& variables);
    /// The six trait counters at 2.
    static TWNVariables resetCharacterTraits(TWNVariables variables);
    /// "$AUTOWitty", "$AUTORisky" and "$AUTOCurious" from their counters.
    static void updateCharacterTraits(TWNVariables& variables);
    /// 100 × up / (up + down), 50 when the counters sum to 0. Computed
    /// without overflow; a result beyond the 64-bit range saturates at the
    /// limit on the side of its sign.
    static std::int64_t traitPercentage(std::string_view prefix, const TWNVariables& variables);

    /// The hour (0-23), year and month (1-12) of a date in the environment's
    /// time zone.
    struct CalendarFields {
        int hour = 0;
        std::int64_t year = 1970;
        int month = 1;
    };
    static CalendarFields calendarFields(platform::Date date);
};

template <>
struct BKFRawValues<TWNAutoVariables::DictAutoFilledValues> {
    using K = TWNAutoVariables::DictAutoFilledValues;
    static constexpr std::array<std::pair<K, std::string_view>, 34> table{{
        {K::ReferenceDate, "$AUTOReferenceDate"},
        {K::ReferenceDateActivated, "$AUTOReferenceDateActivated"},
        {K::GameHour, "$AUTOGameHour"},
        {K::CurrentYear, "$AUTOCurrentYear"},
        {K::NineYearsFromNow, "$AUTONineYearsFromNow"},
        {K::EightYearsFromNow, "$AUTOEightYearsFromNow"},
        {K::SevenYearsFromNow, "$AUTOSevenYearsFromNow"},
        {K::FiveYearsFromNow, "$AUTOFiveYearsFromNow"},
        {K::NotificationsActivated, "$AUTONotificationActive"},
        {K::NativeLanguage, "$AUTONativeLanguage"},
        {K::ColdWeather, "$AUTOColdWeather"},
        {K::Code, "$AUTOCode"},
        {K::CodeBackwards, "$AUTOCodeBackwards"},
        {K::RunsOnWatch, "$AUTORunsOnWatch"},
        {K::AskedForNotifications, "$AUTOaskedForNotifications"},
        {K::CheatNoWait, "$AUTOcheatNoWait"},
        {K::CheatWait, "$AUTOcheatWait"},
        {K::CheatNoWaitAfterOnePlay, "$AUTOcheatNoWaitAfterOnePlay"},
        {K::CheatWaitAfterOnePlay, "$AUTOcheatWaitAfterOnePlay"},
        {K::CheatDebugMode, "$AUTOcheatDebugMode"},
        {K::CheatKmkm, "$AUTOcheatKmkm"},
        {K::CheatLLLLL, "$AUTOcheatLLLLL"},
        {K::CheatNPNPN, "$AUTOcheatNPNPN"},
        {K::CheatUUVUU, "$AUTOcheatUUVUU"},
        {K::CheatIAMYOU, "$AUTOcheatWXWXW"},
        {K::CheatRSTSR, "$AUTOcheatRSTSR"},
        {K::IsNight, "$AUTOIsNight"},
        {K::PlayedGames, "$AUTOPlayedGames"},
        {K::WittyUpDownPrefix, "$witty"},
        {K::Witty, "$AUTOWitty"},
        {K::RiskyUpDownPrefix, "$risky"},
        {K::Risky, "$AUTORisky"},
        {K::CuriousUpDownPrefix, "$curious"},
        {K::Curious, "$AUTOCurious"},
    }};
};
