/*
 * Tests LocalizationManager: looking up built-in texts by key and language, deriving variable
 * names, building the text table from a passage's setters, cycling and storing the locale, picking
 * a locale from preferred languages and locale environment variables, watch texts, and the shared
 * instance that the program's services install. Fixture tests build isolated settings, then
 * installed persistence, then a manager over that persistence, and pin the locale variables to
 * British English. Each test therefore resolves the same way on any host. Tests that use the
 * shared manager must undo their delegate before ending.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/LocalizationManager.hpp"
#include "story/engine/TWNCondition.hpp"
#include "story/engine/TWNVarSetter.hpp"
#include "story/state/TWNStory.hpp"
#include "support/HeadlessServices.hpp"
#include "support/InstalledPersistence.hpp"
#include "support/IsolatedSettings.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

using LocaleId = LocalizationManager::LocaleIdentifier;

/// Sets the locale variables for the life of the object and restores them.
class ScopedEnvironment {
public:
    // Each variable's old value is copied into a string before set() runs, because setenv may
    // overwrite the buffer getenv returned; an unset variable is saved as nullopt so it is removed
    // again later.
    explicit ScopedEnvironment(const std::map<std::string, std::optional<std::string>>& values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
            set(name, value);
        }
    }
    ~ScopedEnvironment() {
        // Restores every saved name, unsetting those that were absent, so a variable the test
        // added does not leak into later tests.
        for (const auto& [name, value] : saved_) set(name, value);
    }

private:
    static void set(const std::string& name, const std::optional<std::string>& value) {
        // The last argument 1 makes setenv replace a value that is already set.
        if (value) ::setenv(name.c_str(), value->c_str(), 1);
        else ::unsetenv(name.c_str());
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

// Keeps every identifier passed to languageDidChange in call order, so a test can compare the
// whole sequence of notifications at once.
class Recorder : public LocalizationManagerDelegate {
public:
    std::vector<LocaleId> changes;
    void languageDidChange(LocaleId identifier) override { changes.push_back(identifier); }
};

class LocalizationManagerTest : public ::testing::Test {
protected:
    IsolatedSettings settings;
    InstalledPersistence persistence;
    LocalizationManager manager{persistence.service()};
    // With LANGUAGE and LC_ALL removed, LANG alone decides the system language; en_GB matches
    // English by its "en" prefix.
    ScopedEnvironment english{{{"LANGUAGE", std::nullopt}, {"LC_ALL", std::nullopt}, {"LANG", "en_GB.UTF-8"}}};
};

TEST_F(LocalizationManagerTest, LooksUpTheBuiltInTextsOfTheChosenLanguage) {
    struct Case {
        std::string key;
        std::optional<std::string> language;
        std::string expected;
    };
    // An explicit language wins over the stored locale; an unknown code such as FR falls back to
    // the English texts.
    const std::vector<Case> cases{
        {"pushTheButton", "EN", "Push the button!"},
        {"pushTheButton", "DE", "Dr\u00fcck den Knopf!"},
        {"pushTheButton", "FR", "Push the button!"},        // any other code is English
        {"PUSHTHEBUTTON", "EN", "Push the button!"},        // names compare uppercased
        {"$LOCALIZEDpushTheButton", "DE", "Dr\u00fcck den Knopf!"},  // "$" keys get no prefix
        {"$pushTheButton", "EN", "$pushTheButton"},         // ... so this one names no text
        {"NoSuchInterfaceKey", "EN", "NoSuchInterfaceKey"}, // a missing text is the key
    };
    for (const auto& c : cases)
        EXPECT_EQ(manager.localizedString(c.key, c.language), c.expected) << c.key << " " << c.language.value_or("-");

    // Without a language argument, the stored locale decides which texts are used.
    persistence->setCurrentLocaleIdentifier(LocaleId::DeDE);
    EXPECT_EQ(manager.localizedString("pushTheButton"), "Dr\u00fcck den Knopf!");
    persistence->setCurrentLocaleIdentifier(LocaleId::Default);
    EXPECT_EQ(manager.localizedString("pushTheButton"), "Push the button!");

    manager.setLocalizationPassage(TWNStory::localizedStringsPassage("DE"));
    // Table keys are stored in their variable-name form, uppercased with the prefix.
    EXPECT_EQ(manager.localizationDict.at("$LOCALIZEDPUSHTHEBUTTON"), "Dr\u00fcck den Knopf!");
}

TEST_F(LocalizationManagerTest, VariableNames) {
    // The prefix is added unless the name already starts with "$", and uppercasing maps "ß" to
    // "SS", so the name can grow longer.
    EXPECT_EQ(LocalizationManager::variableName("CancelTrip"), "$LOCALIZEDCANCELTRIP");
    EXPECT_EQ(LocalizationManager::variableName("$endGame"), "$ENDGAME");
    EXPECT_EQ(LocalizationManager::variableName("stra\u00dfe"), "$LOCALIZEDSTRASSE");
}

TEST_F(LocalizationManagerTest, TheTableRunsEverySetterInOrderAndNothingElse) {
    using LE = TWNPassage::LogicElement;
    // One setter sits inside a conditional whose variable is never set, and "$LOCALIZEDa" is set
    // twice.
    const std::vector<LE> elements{
        LE::varSetter(TWNVarSetter("$LOCALIZEDa", TWNVarSetter::SetterOperator::setTo(TWNValue::stringValue("one")))),
        LE::text("ignored"),
        LE::conditionalStart(TWNCondition("$nothing", TWNCondition::ConditionOperator::Equal, TWNValue::boolValue(true))),
        LE::varSetter(TWNVarSetter("$LOCALIZEDb", TWNVarSetter::SetterOperator::setTo(TWNValue::intValue(2)))),
        LE::conditionalEnd(),
        LE::varSetter(TWNVarSetter("$LOCALIZEDa", TWNVarSetter::SetterOperator::setTo(TWNValue::stringValue("two")))),
    };
    const auto table = LocalizationManager::makeLocalizationDict(elements);
    // The table keeps setters inside conditionals, ignores text, renders the integer 2 as "2", and
    // keeps the later "two" for the repeated key.
    EXPECT_EQ(table, (LocalizationManager::Table{{"$LOCALIZEDA", "two"}, {"$LOCALIZEDB", "2"}}));

    // A missing passage empties the table instead of keeping the previous texts.
    manager.setLocalizationPassage(std::nullopt);
    EXPECT_TRUE(manager.localizationDict.empty());
}

TEST_F(LocalizationManagerTest, TheLocaleCycleIsStoredAndReported) {
    auto recorder = std::make_shared<Recorder>();
    manager.delegate = recorder;
    EXPECT_EQ(manager.currentLocaleIdentifier(), LocaleId::Default);
    // The cycle runs Default, then EnUS, then DeDE, then back to Default.
    EXPECT_EQ(manager.nextLocaleIdentifierString(), "en-US");
    manager.switchToNextLanguage();
    manager.switchToNextLanguage();
    EXPECT_EQ(manager.locale(), "de_DE");
    EXPECT_EQ(manager.languageCode(), "DE");
    manager.switchToNextLanguage();
    // Each switch notifies the delegate exactly once with the new identifier.
    EXPECT_EQ(recorder->changes, (std::vector<LocaleId>{LocaleId::EnUS, LocaleId::DeDE, LocaleId::Default}));
    // Default is stored as "system_language", and locale() then resolves it from the environment:
    // en_GB gives en_US.
    EXPECT_EQ(persistence->currentLocaleIdentifierString(), "system_language");
    EXPECT_EQ(manager.locale(), "en_US");
}

TEST(LocalizationManagerSystemLanguage, FirstMatchWins) {
    struct Case {
        std::vector<std::string> localizations;
        std::vector<std::string> languages;
        LocaleId expected;
    };
    // Localizations are tried before languages, and a code matches regardless of case: in the
    // second case "fr" fails and "En" gives EnUS. A region other than DE or US, such as de-AT,
    // still matches by its language prefix. No match anywhere gives Default.
    const std::vector<Case> cases{
        {{"de"}, {"en-US"}, LocaleId::DeDE},
        {{"fr", "En"}, {"de-DE"}, LocaleId::EnUS},
        {{"fr"}, {"fr-FR", "en-US", "de-DE"}, LocaleId::EnUS},
        {{"fr"}, {"de-AT", "de-DE"}, LocaleId::DeDE},   // the exact tag beats an earlier prefix
        {{"fr"}, {"fr-FR", "de-AT"}, LocaleId::DeDE},
        {{"fr"}, {"fr-FR", "it"}, LocaleId::Default},
        {{}, {}, LocaleId::Default},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocalizationManager::systemLocaleIdentifierFrom(c.localizations, c.languages), c.expected);
}

TEST(LocalizationManagerSystemLanguage, ComesFromTheEnvironment) {
    IsolatedSettings settings;
    InstalledPersistence persistence;
    LocalizationManager manager{persistence.service()};
    {
        ScopedEnvironment env{{{"LANGUAGE", "fr_FR:de_AT:en"}, {"LC_ALL", "C"}, {"LANG", "en_US.UTF-8@x"}}};
        // LANGUAGE is split at colons, with underscores turned into hyphens. LC_ALL "C" adds
        // nothing. The encoding and modifier of LANG are dropped, so "en_US.UTF-8@x" becomes
        // "en-US" at the end.
        EXPECT_EQ(LocalizationManager::environmentPreferredLanguages(),
                  (std::vector<std::string>{"fr-FR", "de-AT", "en", "en-US"}));
        // With the locale at Default, de-AT comes before "en" in that list, so German is chosen.
        EXPECT_EQ(manager.languageCode(), "DE");
        EXPECT_EQ(manager.resolvedLocaleIdentifierString(), "de-DE");
    }
    {
        ScopedEnvironment env{{{"LANGUAGE", std::nullopt}, {"LC_ALL", std::nullopt}, {"LANG", "fr_FR.UTF-8"}}};
        EXPECT_EQ(manager.languageCode(), "EN");
        // When nothing matches, the resolved string stays "system_language" while the language
        // falls back to English; a stored locale replaces it.
        EXPECT_EQ(manager.resolvedLocaleIdentifierString(), "system_language");
        persistence->setCurrentLocaleIdentifier(LocaleId::DeDE);
        EXPECT_EQ(manager.resolvedLocaleIdentifierString(), "de-DE");
    }
}

TEST_F(LocalizationManagerTest, WatchTableAndReceivedTexts) {
    const auto table = manager.watchTranslations();
    // The watch table holds 13 texts, keyed in variable-name form.
    EXPECT_EQ(table.size(), 13u);
    EXPECT_EQ(table.at("$LOCALIZEDSUBMIT"), "Submit");
    EXPECT_EQ(table.at("$LOCALIZEDDISCONNECTED"), "Disconnected");

    // With no received table, translatedString returns its input unchanged.
    EXPECT_EQ(manager.translatedString("Chat"), "Chat");
    manager.setTranslationDict({{"$LOCALIZEDCHAT", "Unterhaltung"}});
    // The lookup converts "chat" to "$LOCALIZEDCHAT", so case in the request does not matter.
    EXPECT_EQ(manager.translatedString("chat"), "Unterhaltung");
}

TEST(LocalizationManagerShared, EveryChangeOfTheLocaleIsSeenAtOnce) {
    // The manager keeps the locale it read; the story's language must still
    // follow every change: through the manager, past it, from the file, and
    // of the environment while the locale is Default.
    IsolatedSettings settings;
    ScopedEnvironment english{{{"LANGUAGE", std::nullopt}, {"LC_ALL", std::nullopt}, {"LANG", "en_GB.UTF-8"}}};
    const auto services = headlessServices();
    // The shared manager outlives this test, so the delegate set here is reset at the end.
    auto& manager = LocalizationManager::shared();
    auto recorder = std::make_shared<Recorder>();
    manager.delegate = recorder;

    manager.setCurrentLocaleIdentifier(LocaleId::DeDE);
    EXPECT_EQ(TWNStory::languageCode(), "DE");
    EXPECT_EQ(manager.localizedString("pushTheButton"), "Dr\u00fcck den Knopf!");
    manager.switchToNextLanguage();
    EXPECT_EQ(manager.currentLocaleIdentifier(), LocaleId::Default);
    EXPECT_EQ(TWNStory::languageCode(), "EN");
    EXPECT_EQ(recorder->changes, (std::vector<LocaleId>{LocaleId::DeDE, LocaleId::Default}));

    // Writing through the persistence service directly, not through the manager, still changes the
    // story's language.
    services->persistence->setCurrentLocaleIdentifier(LocaleId::DeDE);
    EXPECT_EQ(TWNStory::languageCode(), "DE");
    // Removing the stored key means Default, which resolves to English under en_GB.
    platform::SettingsStore::standard().remove("CurrentLocaleIdentifier");
    EXPECT_EQ(TWNStory::languageCode(), "EN");

    {
        // This run ends (what it changed reaches the file), another writer
        // changes the file, then a new launch.
        platform::SettingsStore::standard().flush();
        platform::SettingsStore other(settings.settingsFile());
        other.setString("CurrentLocaleIdentifier", "de-DE");
    }
    settings.relaunch();
    EXPECT_EQ(manager.currentLocaleIdentifier(), LocaleId::DeDE);

    manager.setCurrentLocaleIdentifier(LocaleId::Default);
    EXPECT_EQ(manager.languageCode(), "EN");
    {
        // While the locale is Default, changing LANG alone changes the story's language, and
        // restoring it switches back.
        ScopedEnvironment german{{{"LANG", "de_DE.UTF-8"}}};
        EXPECT_EQ(TWNStory::languageCode(), "DE");
        EXPECT_EQ(manager.resolvedLocaleIdentifierString(), "de-DE");
    }
    EXPECT_EQ(TWNStory::languageCode(), "EN");
    // Without this reset, the shared manager would keep reporting to this recorder in later tests.
    manager.delegate.reset();
}

TEST(LocalizationManagerShared, TheProgramsServicesConnectItAsTheProcessProvider) {
    IsolatedSettings settings;
    const auto services = headlessServices();
    auto& manager = LocalizationManager::shared();
    // The services hold the same shared instance, and the process-wide provider points at it.
    EXPECT_EQ(&manager, services->localization.get());
    EXPECT_EQ(BKFLocalizationProvider::shared().get(), &manager);
    // Language codes are listed in cycle order, English before German.
    EXPECT_EQ(LocalizationManager::languageCodes(), (std::vector<std::string>{"EN", "DE"}));
    EXPECT_EQ(LocalizationManager::displayNameKey(LocaleId::Default), "systemLanguage");
    EXPECT_EQ(LocalizationManager::displayNameKey(LocaleId::DeDE), "German");
}

}  // namespace
