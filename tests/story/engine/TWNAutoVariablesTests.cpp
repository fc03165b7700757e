/*
 * These tests check how TWNAutoVariables fills story variables from the clock, the time zone,
 * random draws, the watch check and the settings store. The fixture replaces each of those inputs
 * in the engine's shared environment with a lambda over its own fields. A test can therefore
 * change now, draws or watch between refreshes, and the next call sees the new value. The first
 * refresh fills every value, while later refreshes rewrite only a few. Further tests cover night
 * and season boundaries, how the second code form depends on $storyVersion, trait percentages
 * built from Up/Down counters, and the round trip of the key names.
 */
#include <gtest/gtest.h>

#include "story/engine/TWNAutoVariables.hpp"
#include "support/IsolatedSettings.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

using K = TWNAutoVariables::DictAutoFilledValues;
using V = TWNValue;

// Seconds since 1970 of a UTC wall-clock time.
double utc(int year, int month, int day, int hour, int minute) {
    // timegm reads the fields as UTC regardless of the process's TZ; tm_year counts from 1900 and
    // tm_mon from 0. For example, utc(2026, 12, 14, 11, 0) is 11:00 UTC, which is 12:00 in Berlin
    // at UTC+1 in winter.
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    return static_cast<double>(timegm(&tm));
}

class TWNAutoVariablesTest : public ::testing::Test {
protected:
    TWNAutoVariablesTest() {
        auto& env = TWNAutoVariables::environment();
        env.timeZone = "Europe/Berlin";
        // The lambdas capture this, not copies, so assignments made later in a test take effect at
        // the next refresh.
        env.now = [this] { return platform::Date{now}; };
        // The scripted draws repeat in a cycle and are reduced modulo the bound. With a bound of
        // at least 5, the first five calls return 0 to 4, which the expectations below read as A
        // to E.
        env.randomUniform = [this](std::uint32_t bound) { return draws[drawIndex++ % draws.size()] % bound; };
        env.isWatchAppInstalled = [this] { return watch; };
    }
    // The environment outlives the fixture and its lambdas point into this object, so the
    // environment must be reset before the next test runs, or those lambdas would dangle.
    ~TWNAutoVariablesTest() override { TWNAutoVariables::resetEnvironment(); }

    // vars.at throws when the key is absent, which gtest reports as a failure of the test.
    std::string at(const TWNVariables& vars, K key) { return vars.at(rawString(key)).asString(); }

    IsolatedSettings settings;
    double now = utc(2026, 12, 14, 11, 0);  // 12:00 in Berlin
    std::vector<std::uint32_t> draws{0, 1, 2, 3, 4};  // A B C D E
    std::size_t drawIndex = 0;
    bool watch = false;
};

TEST_F(TWNAutoVariablesTest, FirstRefreshFillsEverythingLaterOnesOnlyThePresent) {
    GeneralPersistence::shared().setPlayedGames(3);
    TWNVariables vars;
    TWNAutoVariables::refreshAutoFilledValues(vars);
    // The first refresh writes 23 entries. NotificationsActivated and NativeLanguage are not among
    // them, as the checks below confirm.
    EXPECT_EQ(vars.size(), 23u);
    EXPECT_EQ(at(vars, K::PlayedGames), "3");
    EXPECT_EQ(at(vars, K::IsNight), "false");
    EXPECT_EQ(at(vars, K::CurrentYear), "2026");
    // The year offsets count from CurrentYear: 2026 + 9 = 2035, + 8 = 2034, + 7 = 2033, + 5 =
    // 2031.
    EXPECT_EQ(at(vars, K::NineYearsFromNow), "2035");
    EXPECT_EQ(at(vars, K::EightYearsFromNow), "2034");
    EXPECT_EQ(at(vars, K::SevenYearsFromNow), "2033");
    EXPECT_EQ(at(vars, K::FiveYearsFromNow), "2031");
    EXPECT_EQ(at(vars, K::ColdWeather), "true");
    // Draws 0 to 4 give A to E joined by en dashes. With no $storyVersion, the second form swaps
    // only the first and last letters.
    EXPECT_EQ(at(vars, K::Code), "A\u2013B\u2013C\u2013D\u2013E");
    EXPECT_EQ(at(vars, K::CodeBackwards), "E\u2013B\u2013C\u2013D\u2013A");  // no story version: permuted
    EXPECT_EQ(at(vars, K::RunsOnWatch), "false");
    EXPECT_EQ(at(vars, K::AskedForNotifications), "false");
    EXPECT_FALSE(vars.contains(rawString(K::NotificationsActivated)));
    EXPECT_FALSE(vars.contains(rawString(K::NativeLanguage)));

    // The cheat codes: distinct, complete codes of pool letters; "LLLLL" is
    // the default code.
    std::set<std::string> cheats;
    for (K cheat : {K::CheatNoWait, K::CheatWait, K::CheatNoWaitAfterOnePlay, K::CheatWaitAfterOnePlay, K::CheatDebugMode,
                    K::CheatKmkm, K::CheatLLLLL, K::CheatNPNPN, K::CheatUUVUU, K::CheatIAMYOU, K::CheatRSTSR}) {
        const auto text = at(vars, cheat);
        // Each cheat code has five one-byte letters and four en dashes of three UTF-8 bytes each:
        // 5 + 4 × 3 = 17 bytes. The letters therefore sit at bytes 0, 4, 8, 12 and 16, which is
        // why the loop steps by 4.
        ASSERT_EQ(text.size(), 17u) << rawString(cheat);
        for (std::size_t i = 0; i < text.size(); i += 4) EXPECT_TRUE(text[i] >= 'A' && text[i] <= 'H') << text;
        cheats.insert(text);
    }
    // Eleven codes were inserted, so a set size of 11 proves that no two of them are equal.
    EXPECT_EQ(cheats.size(), 11u);
    EXPECT_EQ(at(vars, K::CheatLLLLL), GeneralPersistence::defaultCancelTripCode);

    // Later refreshes: only the present changes.
    const auto before = vars;
    // 22:30 UTC on May 1 is 00:30 on May 2 in Berlin (UTC+2 in summer), which is night. The year
    // and the month also differ from the first refresh, yet CurrentYear, the year offsets and
    // ColdWeather must keep their first values.
    now = utc(2027, 5, 1, 22, 30);  // 00:30 in Berlin, in May
    watch = true;
    GeneralPersistence::shared().setAskedForNotifications(true);
    GeneralPersistence::shared().setPlayedGames(9);
    TWNAutoVariables::refreshAutoFilledValues(vars);
    // Every key from the first refresh is compared. Only IsNight, RunsOnWatch and
    // AskedForNotifications may differ; all other keys must be equal, including PlayedGames, which
    // stays "3" although the store now holds 9.
    for (const auto& [name, value] : before) {
        const bool changes = name == rawString(K::IsNight) || name == rawString(K::RunsOnWatch) ||
                             name == rawString(K::AskedForNotifications);
        EXPECT_EQ(vars.at(name) == value, !changes) << name;
    }
    EXPECT_EQ(at(vars, K::AskedForNotifications), "true");
    // Clearing the stored flag does not bring the value back to "false": once it reads "true", it
    // stays true on later refreshes.
    GeneralPersistence::shared().setAskedForNotifications(false);
    TWNAutoVariables::refreshAutoFilledValues(vars);
    EXPECT_EQ(at(vars, K::AskedForNotifications), "true");
}

TEST_F(TWNAutoVariablesTest, NightAndSeasonInTheSetTimeZone) {
    // In winter Berlin is UTC+1 and in July UTC+2. The cases pin night as running from 22:00 up to
    // but not including 06:00 local time: 04:59 UTC in January is 05:59 (night) and 05:00 UTC is
    // 06:00 (day).
    const std::pair<double, bool> nights[] = {
        {utc(2026, 1, 15, 4, 59), true},   // 05:59 in Berlin
        {utc(2026, 1, 15, 5, 0), false},   // 06:00
        {utc(2026, 1, 15, 20, 59), false}, // 21:59
        {utc(2026, 1, 15, 21, 0), true},   // 22:00
        {utc(2026, 7, 15, 19, 59), false}, // 21:59 in summer time
        {utc(2026, 7, 15, 20, 0), true},   // 22:00
    };
    for (const auto& [date, night] : nights) {
        now = date;
        // Fresh variables are used on each pass, so each refresh is a first refresh and computes
        // every value anew.
        TWNVariables vars;
        TWNAutoVariables::refreshAutoFilledValues(vars);
        EXPECT_EQ(at(vars, K::IsNight), night ? "true" : "false") << date;
    }
    // Cold weather holds here on April 30 and November 1 but not on October 31 or on May 1 local
    // time. 22:30 UTC on April 30 is already 00:30 on May 1 in Berlin.
    const std::pair<double, bool> seasons[] = {
        {utc(2026, 4, 30, 12, 0), true},
        {utc(2026, 4, 30, 22, 30), false},  // already May 1st in Berlin
        {utc(2026, 10, 31, 12, 0), false},
        {utc(2026, 11, 1, 12, 0), true},
    };
    for (const auto& [date, cold] : seasons) {
        now = date;
        TWNVariables vars;
        TWNAutoVariables::refreshAutoFilledValues(vars);
        EXPECT_EQ(at(vars, K::ColdWeather), cold ? "true" : "false") << date;
    }
    // New Year's Eve 23:30 UTC is already next year in Berlin.
    now = utc(2026, 12, 31, 23, 30);
    TWNVariables vars;
    TWNAutoVariables::refreshAutoFilledValues(vars);
    EXPECT_EQ(at(vars, K::CurrentYear), "2027");
}

TEST_F(TWNAutoVariablesTest, EveryCallReadsTheClockInTheZoneSetThen) {
    // One calendar serves many calls; a change of zone must reach it.
    const double date = utc(2026, 12, 31, 23, 30);
    // At 23:30 UTC, the local hour is 0 in Berlin, 23 in UTC and 18 in New York (UTC−5 in
    // December). Returning to Berlin at the end shows that the zone is read again on each call
    // rather than kept from the first one.
    const std::pair<const char*, int> zones[] = {
        {"Europe/Berlin", 0}, {"UTC", 23}, {"America/New_York", 18}, {"Europe/Berlin", 0}};
    for (const auto& [zone, hour] : zones) {
        TWNAutoVariables::environment().timeZone = zone;
        EXPECT_EQ(TWNAutoVariables::calendarFields(platform::Date{date}).hour, hour) << zone;
    }
}

TEST_F(TWNAutoVariablesTest, SecondCodeFormFollowsTheStoryVersion) {
    // In these cases, integer versions 0 and 2 and the numeric string "1" give the plain reversal.
    // Version 3, a non-numeric string or no variable give the form with the ends swapped.
    const std::pair<std::optional<V>, std::string> cases[] = {
        {V::intValue(0), "E\u2013D\u2013C\u2013B\u2013A"},
        {V::intValue(2), "E\u2013D\u2013C\u2013B\u2013A"},
        {V::stringValue("1"), "E\u2013D\u2013C\u2013B\u2013A"},
        {V::intValue(3), "E\u2013B\u2013C\u2013D\u2013A"},
        {V::stringValue("two"), "E\u2013B\u2013C\u2013D\u2013A"},
        {std::nullopt, "E\u2013B\u2013C\u2013D\u2013A"},
    };
    for (const auto& [version, expected] : cases) {
        // The draw cursor is rewound so that every case draws A to E again.
        drawIndex = 0;
        TWNVariables vars;
        if (version) vars["$storyVersion"] = *version;
        TWNAutoVariables::refreshAutoFilledValues(vars);
        EXPECT_EQ(at(vars, K::CodeBackwards), expected);
    }
    // storyVersion reads a signed numeric string, so "+7" gives 7; a bool gives -1.
    EXPECT_EQ(TWNAutoVariables::storyVersion({{"$storyVersion", V::stringValue("+7")}}), 7);
    EXPECT_EQ(TWNAutoVariables::storyVersion({{"$storyVersion", V::boolValue(true)}}), -1);
}

TEST(TWNAutoVariables, TraitPercentages) {
    struct Case {
        std::optional<V> up, down;
        std::int64_t expected;
    };
    // The percentage is up·100/(up+down), rounded down in these cases. For example, 5 and 2 give
    // 500/7 = 71, and -1 and 3 give -100/2 = -50. A missing, nil or string counter reads as 0, so
    // 3 with nothing gives 100 and "5" with 5 gives 0. A zero sum gives 50. When the product
    // overflows, the result saturates: INT64_MAX/2 with -(INT64_MAX/2)+1 sums to 1 and gives
    // INT64_MAX, while INT64_MAX with INT64_MIN sums to -1 and gives INT64_MIN.
    const Case cases[] = {
        {std::nullopt, std::nullopt, 50},
        {V::intValue(2), V::intValue(2), 50},
        {V::intValue(5), V::intValue(2), 71},
        {V::intValue(3), std::nullopt, 100},
        {V::intValue(0), V::intValue(4), 0},
        {V::stringValue("5"), V::intValue(5), 0},
        {V::intValue(std::nullopt), V::intValue(1), 0},
        {V::intValue(-1), V::intValue(3), -50},
        // Counters that cancel out read as even, like two zero counters.
        {V::intValue(3), V::intValue(-3), 50},
        {V::intValue(-3), V::intValue(3), 50},
        {V::intValue(INT64_MIN + 1), V::intValue(INT64_MAX), 50},
        // No division by zero, no overflow: results saturate.
        {V::intValue(INT64_MAX), V::intValue(0), 100},
        {V::intValue(INT64_MAX), V::intValue(INT64_MAX), 50},
        {V::intValue(INT64_MAX), V::intValue(INT64_MIN), INT64_MIN},
        {V::intValue(INT64_MAX / 2), V::intValue(-(INT64_MAX / 2) + 1), INT64_MAX},
    };
    for (const auto& c : cases) {
        TWNVariables vars;
        // The counters are looked up as the trait name followed by "Up" and "Down".
        if (c.up) vars["$riskyUp"] = *c.up;
        if (c.down) vars["$riskyDown"] = *c.down;
        EXPECT_EQ(TWNAutoVariables::traitPercentage("$risky", vars), c.expected)
            << (c.up ? c.up->asCode() : "-") << " " << (c.down ? c.down->asCode() : "-");
    }

    // The reset sets all six counters to 2, overwriting $wittyUp = 9, and leaves $other alone,
    // which makes 7 entries.
    auto vars = TWNAutoVariables::resetCharacterTraits({{"$wittyUp", V::intValue(9)}, {"$other", V::intValue(1)}});
    for (const char* name : {"$wittyUp", "$wittyDown", "$riskyUp", "$riskyDown", "$curiousUp", "$curiousDown"})
        EXPECT_EQ(vars.at(name), V::intValue(2)) << name;
    EXPECT_EQ(vars.size(), 7u);
    vars["$curiousUp"] = V::intValue(6);
    // updateCharacterTraits writes the percentages into $AUTO-prefixed variables. Witty and risky
    // are 2 of 4 = 50, and curious is 6 of 8 = 75.
    TWNAutoVariables::updateCharacterTraits(vars);
    EXPECT_EQ(vars.at("$AUTOWitty"), V::intValue(50));
    EXPECT_EQ(vars.at("$AUTORisky"), V::intValue(50));
    EXPECT_EQ(vars.at("$AUTOCurious"), V::intValue(75));
}

TEST(TWNAutoVariables, NamesReadBackToTheirCases) {
    for (K key : allCases<K>()) EXPECT_EQ(fromRaw<K>(rawValue(key)), key);
    // A raw name need not spell its case name: CheatIAMYOU is stored as "$AUTOcheatWXWXW", and
    // "$AUTOcode" belongs to no case.
    EXPECT_EQ(rawString(K::CheatIAMYOU), "$AUTOcheatWXWXW");
    EXPECT_FALSE(fromRaw<K>("$AUTOcode").has_value());
}

}  // namespace
