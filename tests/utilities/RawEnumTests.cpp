/*
 * Checks the raw text values of the enumerations that are stored or sent: every case must
 * round-trip exactly through rawString and fromRaw. Near misses, such as a different letter case,
 * a leading blank, a text missing its last character or an empty text, must name no case. Case
 * counts, the first and last case of some enumerations, and several raw texts are pinned to fixed
 * values.
 */
#include <gtest/gtest.h>

#include <string>

#include "utilities/GeneralPersistence.hpp"
#include "utilities/LocaleIdentifier.hpp"
#include "utilities/Mood.hpp"
#include "utilities/QLMRemoteActionSender.hpp"
#include "utilities/QLMUIState.hpp"

namespace {

// Every case reads back from its raw value; near misses (other letter case,
// blanks around, a cut-off text) name no case.
template <typename E>
void expectExactRawValues(std::size_t count, const std::vector<std::string>& nearMisses) {
    // allCases gives the cases in declared order. The tests below rely on that order for front()
    // and back().
    const auto cases = allCases<E>();
    EXPECT_EQ(cases.size(), count);
    for (E c : cases) {
        const std::string raw = rawString(c);
        EXPECT_EQ(fromRaw<E>(raw), c) << raw;
        EXPECT_EQ(fromRaw<E>(" " + raw), std::nullopt) << raw;
        // For a one-character raw value this prefix is empty, which is also checked on its own
        // below.
        EXPECT_EQ(fromRaw<E>(raw.substr(0, raw.size() - 1)), std::nullopt) << raw;
    }
    for (const auto& text : nearMisses) EXPECT_EQ(fromRaw<E>(text), std::nullopt) << text;
    EXPECT_EQ(fromRaw<E>(""), std::nullopt);
}

TEST(RawValues, EveryTextEnumerationRoundTripsExactly) {
    // Each count must match the enumeration's number of cases, so adding or removing a case fails
    // here until the count changes.
    expectExactRawValues<QLMUIState>(11, {"Chat", "CANCELTRIP", "Button"});
    expectExactRawValues<QLMRemoteActionSender>(3, {"ios", "iOS", "watch"});
    expectExactRawValues<Mood>(4, {"moodGame", "MoodStatic", "Start"});
    expectExactRawValues<LocaleIdentifier>(3, {"de_DE", "en_US", "Default", "DE-de"});
    expectExactRawValues<GeneralPersistence::PersistanceKey>(
        33, {"CurrentGameIdentifier", "Didn'tCrash", "uiState", "WatchAnimationsEnabled"});
}

TEST(RawValues, TextsAndOrderAreTheStoredOnes) {
    EXPECT_EQ(rawValue(QLMUIState::cancelTrip), "cancelTrip");
    EXPECT_EQ(allCases<QLMUIState>().back(), QLMUIState::popup);
    EXPECT_EQ(rawValue(LocaleIdentifier::Default), "system_language");
    EXPECT_EQ(rawValue(LocaleIdentifier::DeDE), "de-DE");
    // The key's raw text keeps the spelling "CurrentGameIdentifer", which matches the name stored
    // in the settings file.
    EXPECT_EQ(rawValue(GeneralPersistence::PersistanceKey::CurrentGameIdentifer), "CurrentGameIdentifer");
    EXPECT_EQ(rawValue(GeneralPersistence::PersistanceKey::DidntCrash), "DidntCrash");
    EXPECT_EQ(allCases<GeneralPersistence::PersistanceKey>().front(),
              GeneralPersistence::PersistanceKey::AskedForNotifications);
    EXPECT_EQ(allCases<GeneralPersistence::PersistanceKey>().back(),
              GeneralPersistence::PersistanceKey::WatchPreventAnimations);
}

}  // namespace
