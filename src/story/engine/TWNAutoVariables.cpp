/*
 * Fills the story's automatic variables from an overridable Environment and the shared settings
 * store, and derives trait percentages from up and down counters. refreshAutoFilledValues rewrites
 * the night and watch flags on every call, and the notifications flag while it is false. Year
 * values, cheat codes, the code and played games are written only when missing, so later calls
 * keep the first values. calendarFields turns the environment's clock into hour, year and month in
 * the configured zone, and both trait functions use percentageOf.
 */
#include "story/engine/TWNAutoVariables.hpp"

#include <cmath>
#include <limits>
#include <memory>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "platform/RunLoop.hpp"
#include "story/engine/TWNCancelTripCode.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

using K = TWNAutoVariables::DictAutoFilledValues;

std::string name(K key) {
    return rawString(key);
}

TWNAutoVariables::Environment defaultEnvironment() {
    TWNAutoVariables::Environment environment;
    environment.now = [] { return platform::RunLoop::main().clock()->now(); };
    environment.randomUniform = &TWNCancelTripCode::systemRandomUniform;
    environment.isWatchAppInstalled = [] { return false; };
    return environment;
}

// Cheat codes: each has equal first and last letters, so none can ever be
// a drawn story code or its second form.
constexpr std::pair<K, const char*> kCheatCodes[] = {
    {K::CheatKmkm, "B\u2013C\u2013B\u2013C\u2013B"},
    {K::CheatLLLLL, "A\u2013A\u2013A\u2013A\u2013A"},
    {K::CheatNPNPN, "C\u2013D\u2013C\u2013D\u2013C"},
    {K::CheatRSTSR, "D\u2013E\u2013F\u2013E\u2013D"},
    {K::CheatUUVUU, "E\u2013E\u2013F\u2013E\u2013E"},
    {K::CheatIAMYOU, "F\u2013G\u2013F\u2013G\u2013F"},
    {K::CheatNoWait, "H\u2013A\u2013H\u2013A\u2013H"},
    {K::CheatWait, "G\u2013G\u2013H\u2013G\u2013G"},
    {K::CheatNoWaitAfterOnePlay, "B\u2013B\u2013B\u2013B\u2013B"},
    {K::CheatWaitAfterOnePlay, "C\u2013C\u2013C\u2013C\u2013C"},
    {K::CheatDebugMode, "H\u2013G\u2013F\u2013G\u2013H"},
};

void setIfAbsent(TWNVariables& variables, K key, TWNValue value) {
    // try_emplace leaves an existing entry untouched, so a value already in the variables wins
    // over the automatic one.
    variables.try_emplace(name(key), std::move(value));
}

std::int64_t counter(const TWNVariables& variables, const std::string& key) {
    auto it = variables.find(key);
    if (it == variables.end()) return 0;
    // Missing keys, non-integer values and integers holding no number all count as 0.
    if (auto integer = std::get_if<TWNValue::IntValue>(&it->second.value())) return integer->value.value_or(0);
    return 0;
}

// 100 × up / (up + down) without overflow, saturating at the limits.
std::int64_t percentageOf(__int128 up, __int128 down) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    const __int128 sum = up + down;
    // Counters that cancel out say as little as two zero counters.
    if (sum == 0) return 50;
    // Division truncates toward zero: 3 up and 1 down give 300 / 4 = 75, while 1 up and 2 down
    // give 100 / 3 = 33.
    const __int128 result = 100 * up / sum;
    // Negative counters can shrink the sum: up 10 and down -9 give 1000, and with up near the
    // 64-bit maximum and a sum of 1 the result is clamped.
    if (result > max) return max;
    if (result < min) return min;
    return static_cast<std::int64_t>(result);
}

}  // namespace

TWNAutoVariables::Environment& TWNAutoVariables::environment() {
    // A function-local static built on first use; tests change its members in place, and
    // resetEnvironment assigns the defaults back.
    static Environment environment = defaultEnvironment();
    return environment;
}

void TWNAutoVariables::resetEnvironment() {
    environment() = defaultEnvironment();
}

std::string TWNAutoVariables::cheatCode(DictAutoFilledValues cheat) {
    for (const auto& [key, code] : kCheatCodes)
        if (key == cheat) return code;
    return std::string();
}

TWNAutoVariables::CalendarFields TWNAutoVariables::calendarFields(platform::Date date) {
    CalendarFields fields;
    const auto& zoneName = environment().timeZone;
    // A new zone is made on every call, from the environment's name or from the system when the
    // name is empty; its ownership passes to the calendar below.
    std::unique_ptr<icu::TimeZone> zone(zoneName.empty()
                                            ? icu::TimeZone::createDefault()
                                            : icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneName)));
    UErrorCode status = U_ZERO_ERROR;
    // Making a calendar costs far more than using one (it looks up the
    // locale's week data), and the story asks on every step: each thread
    // keeps one and gives it the zone of the call.
    thread_local std::unique_ptr<icu::GregorianCalendar> kept;
    if (kept) {
        kept->adoptTimeZone(zone.release());
    } else {
        auto made = std::make_unique<icu::GregorianCalendar>(zone.release(), status);
        // When the calendar cannot be made, the default fields (hour 0, 1970, month 1) are
        // returned and nothing is kept, so the next call tries again.
        if (U_FAILURE(status)) return fields;
        kept = std::move(made);
    }
    icu::GregorianCalendar& calendar = *kept;
    double seconds = date.secondsSince1970;
    // A NaN or infinite date is read as the epoch; ICU expects milliseconds.
    if (!std::isfinite(seconds)) seconds = 0;
    calendar.setTime(seconds * 1000.0, status);
    const int hour = calendar.get(UCAL_HOUR_OF_DAY, status);
    const int year = calendar.get(UCAL_YEAR, status);
    const int month = calendar.get(UCAL_MONTH, status);
    if (U_FAILURE(status)) return fields;
    fields.hour = hour;
    fields.year = year;
    // ICU counts months from 0, so January becomes 1.
    fields.month = month + 1;
    return fields;
}

void TWNAutoVariables::refreshAutoFilledValues(TWNVariables& variables) {
    auto& env = environment();
    auto& persistence = GeneralPersistence::shared();

    setIfAbsent(variables, K::PlayedGames, TWNValue::intValue(persistence.playedGames()));

    const auto now = calendarFields(env.now());
    // Night covers hours 0 to 5 and 22 to 23.
    variables.insert_or_assign(name(K::IsNight), TWNValue::boolValue(now.hour < 6 || now.hour > 21));

    // CurrentYear gates the whole group: once it exists, neither the year offsets nor ColdWeather
    // are written again. Cold weather means months 1 to 4 and 11 to 12.
    if (!variables.contains(name(K::CurrentYear))) {
        variables.insert_or_assign(name(K::CurrentYear), TWNValue::intValue(now.year));
        setIfAbsent(variables, K::NineYearsFromNow, TWNValue::intValue(now.year + 9));
        setIfAbsent(variables, K::EightYearsFromNow, TWNValue::intValue(now.year + 8));
        setIfAbsent(variables, K::SevenYearsFromNow, TWNValue::intValue(now.year + 7));
        setIfAbsent(variables, K::FiveYearsFromNow, TWNValue::intValue(now.year + 5));
        setIfAbsent(variables, K::ColdWeather, TWNValue::boolValue(now.month < 5 || now.month > 10));
    }

    for (K cheat : {K::CheatKmkm, K::CheatLLLLL, K::CheatNPNPN, K::CheatRSTSR, K::CheatUUVUU, K::CheatIAMYOU,
                    K::CheatNoWait, K::CheatWait, K::CheatNoWaitAfterOnePlay, K::CheatWaitAfterOnePlay,
                    K::CheatDebugMode})
        setIfAbsent(variables, cheat, TWNValue::stringValue(cheatCode(cheat)));

    // The code and its second form are made together, only when Code is missing. Story versions 0
    // to 2 get the reversed code; every other version gets the permuted one, including -1 for an
    // absent or unreadable version.
    if (!variables.contains(name(K::Code))) {
        TWNCancelTripCode code(false);
        code.randomUniform = env.randomUniform;
        code.generateRandomCode();
        variables.insert_or_assign(name(K::Code), TWNValue::stringValue(code.code()));
        const auto version = storyVersion(variables);
        const bool legacy = version >= 0 && version <= 2;
        variables.insert_or_assign(name(K::CodeBackwards),
                                   TWNValue::stringValue(legacy ? code.codeBackwards() : code.permutedCode()));
    }

    variables.insert_or_assign(name(K::RunsOnWatch), TWNValue::boolValue(env.isWatchAppInstalled()));

    auto asked = variables.find(name(K::AskedForNotifications));
    const TWNValue current = asked == variables.end() ? TWNValue::boolValue(false) : asked->second;
    // Only a false value or a missing entry is replaced by the settings value, so once true it
    // stays true in these variables.
    if (current == TWNValue::boolValue(false))
        variables.insert_or_assign(name(K::AskedForNotifications), TWNValue::boolValue(persistence.askedForNotifications()));
}

std::int64_t TWNAutoVariables::storyVersion(const TWNVariables& variables) {
    auto it = variables.find("$storyVersion");
    if (it == variables.end()) return -1;
    return BKFText::readInt64(it->second.asString()).value_or(-1);
}

TWNVariables TWNAutoVariables::resetCharacterTraits(TWNVariables variables) {
    for (K prefix : {K::WittyUpDownPrefix, K::RiskyUpDownPrefix, K::CuriousUpDownPrefix}) {
        // Writes keys such as "$wittyUp" and "$wittyDown"; 2 and 2 give each trait 50 through
        // percentageOf.
        variables.insert_or_assign(name(prefix) + "Up", TWNValue::intValue(2));
        variables.insert_or_assign(name(prefix) + "Down", TWNValue::intValue(2));
    }
    return variables;
}

void TWNAutoVariables::updateCharacterTraits(TWNVariables& variables) {
    // Runs before every passage and after every setter: the names are built
    // once.
    struct Trait {
        std::string name, up, down;
    };
    // Built once, on the first call; each entry pairs a percentage name with the up and down
    // counter names derived from its prefix.
    static const std::array<Trait, 3> traits = [] {
        std::array<Trait, 3> all;
        const std::pair<K, K> keys[] = {
            {K::Witty, K::WittyUpDownPrefix}, {K::Risky, K::RiskyUpDownPrefix}, {K::Curious, K::CuriousUpDownPrefix}};
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = {name(keys[i].first), name(keys[i].second) + "Up", name(keys[i].second) + "Down"};
        return all;
    }();
    for (const auto& trait : traits) {
        const auto percentage = percentageOf(counter(variables, trait.up), counter(variables, trait.down));
        auto it = variables.find(trait.name);
        if (it != variables.end()) it->second = TWNValue::intValue(percentage);
        else variables.emplace(trait.name, TWNValue::intValue(percentage));
    }
}

std::int64_t TWNAutoVariables::traitPercentage(std::string_view prefix, const TWNVariables& variables) {
    const std::string base(prefix);
    // The same computation updateCharacterTraits makes, for one prefix given as text, without
    // writing anything.
    return percentageOf(counter(variables, base + "Up"), counter(variables, base + "Down"));
}
