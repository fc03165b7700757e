#pragma once
// The player's language and the interface texts.
//
// The interface texts live in the built-in passage "LocalizedStrings§§§0" of
// each language, as variable setters ("$LOCALIZEDpushTheButton" = "..."). A
// lookup takes that passage for the language, runs its setters and reads the
// text of the key's variable; a key without a text comes back unchanged.
//
// The chosen locale is kept in the settings store ("CurrentLocaleIdentifier");
// Default follows the system, which on this platform means the preferred
// languages of the environment (LANGUAGE, then LC_ALL, then LANG).
//
// The story asks for the current language on nearly every access, so the
// manager keeps the locale it last read and reads the store again only
// after the store has changed (a write through the manager, through
// GeneralPersistence or anyone else, or a reload of the file). The system's
// choice is kept while the three environment variables hold the same texts.
//
// The program's root installs one manager and, through `connect`, makes it
// the text helpers' localisation provider, the story's source of the
// current language and the remote actions' source and sink of the watch's
// text table. Reading `shared()` registers nothing.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "story/engine/TWNPassage.hpp"
#include "utilities/BKFLocalizationProvider.hpp"
#include "utilities/LocaleIdentifier.hpp"

class GeneralPersistence;

class LocalizationManagerDelegate {
public:
    virtual ~LocalizationManagerDelegate() = default;
    virtual void languageDidChange(LocaleIdentifier identifier) = 0;
};

class LocalizationManager : public BKFLocalizationProvider {
public:
    using LocaleIdentifier = ::LocaleIdentifier;
    using Table = std::map<std::string, std::string>;

    /// The manager the program's root installed (or the tool or test that runs
    /// without one); none installed throws platform::MissingService.
    static LocalizationManager& shared();
    /// Makes `manager` the one shared() returns (empty takes it out).
    static void install(std::shared_ptr<LocalizationManager> manager);
    /// Registers `manager` as the localisation provider, the story's source
    /// of the current language and the remote actions' text exchange; empty
    /// withdraws all three.
    static void connect(const std::shared_ptr<LocalizationManager>& manager);

    /// "EN", then "DE": the languages of the archive and the story output.
    static const std::vector<std::string>& languageCodes();
    /// "DE" for DeDE, "EN" for EnUS and Default.
    static std::string languageCode(LocaleIdentifier identifier);
    /// The interface key of the locale's name: "systemLanguage", "German",
    /// "English".
    static std::string displayNameKey(LocaleIdentifier identifier);

    /// Held weakly.
    std::weak_ptr<LocalizationManagerDelegate> delegate;
    /// Variable name (uppercased) to text, from localizationPassage (set
    /// through setLocalizationPassage; lookups use their own tables).
    Table localizationDict;
    /// The texts received from the other side of the watch link. They
    /// arrive on the watch link's queue, so the table is guarded.
    Table translationDict() const;
    void setTranslationDict(Table table);

    const std::optional<TWNPassage>& localizationPassage() const { return localizationPassage_; }
    /// Also rebuilds localizationDict.
    void setLocalizationPassage(std::optional<TWNPassage> passage);

    LocaleIdentifier currentLocaleIdentifier() const;
    /// Stores the locale and tells the delegate the locale read back.
    void setCurrentLocaleIdentifier(LocaleIdentifier identifier);
    /// Default -> EnUS -> DeDE -> Default.
    LocaleIdentifier nextLocaleIdentifier() const;
    std::string nextLocaleIdentifierString() const;
    void switchToNextLanguage();

    /// "DE" when the resolved locale (Default resolved through the system)
    /// is DeDE, else "EN".
    std::string languageCode() const;
    /// "de-DE" or "en-US"; "system_language" when Default resolves to neither.
    std::string resolvedLocaleIdentifierString() const;
    /// "de_DE" when the chosen locale is DeDE, else "en_US".
    std::string locale() override;

    /// The locale the environment prefers (see systemLocaleIdentifierFrom).
    static LocaleIdentifier systemLocaleIdentifier();
    /// First match wins: the first preferred localization that is "EN" or
    /// "DE" (any case); the first preferred language equal to "de-DE" or
    /// "en-US"; the first preferred language whose part before "-" is "EN"
    /// or "DE" (any case); otherwise Default.
    static LocaleIdentifier systemLocaleIdentifierFrom(const std::vector<std::string>& preferredLocalizations,
                                                       const std::vector<std::string>& preferredLanguages);
    /// The environment's preferred languages, in order, as language tags:
    /// the entries of LANGUAGE (split at ":"), then LC_ALL, then LANG, each
    /// without encoding and modifier and with "-" for "_" ("de_DE.UTF-8"
    /// gives "de-DE"); "C", "POSIX" and empty entries are left out.
    static std::vector<std::string> environmentPreferredLanguages();
    /// Of the program's own localizations (English, German), the first that
    /// a preferred language asks for: ["en"], ["de"] or none.
    static std::vector<std::string> preferredLocalizations(const std::vector<std::string>& preferredLanguages);

    /// A key beginning with "$" uppercased; any other "$LOCALIZED" followed
    /// by the key uppercased.
    static std::string variableName(const std::string& key);

    /// The key's text in the language ("EN" for any code but "EN" and "DE";
    /// the current language without one). The built-in passages never
    /// change, so each language's table is built from its passage once, on
    /// the first lookup in that language.
    std::string localizedString(const std::string& key, const std::optional<std::string>& languageCode) override;
    std::string localizedString(const std::string& key) { return localizedString(key, std::nullopt); }
    /// The key's text in translationDict, or the key.
    std::string translatedString(const std::string& key) override;
    /// The texts the watch needs, by variable name; empty on the watch.
    Table watchTranslations();

    /// Runs the variable setters among the elements (and nothing else) from
    /// empty variables and gives every variable, uppercased, with its text.
    static Table makeLocalizationDict(const std::vector<TWNPassage::LogicElement>& logicElements);
    void updateLocalizationDict();

    /// A manager of its own (the root, tests) that keeps the chosen locale
    /// in `persistence`; registered nowhere until connected.
    explicit LocalizationManager(std::shared_ptr<GeneralPersistence> persistence)
        : persistence_(std::move(persistence)) {}

private:
    static std::string lookup(const Table& table, const std::string& key);
    /// The chosen locale or, for Default, the system's.
    LocaleIdentifier resolvedLocaleIdentifier() const;

    std::shared_ptr<GeneralPersistence> persistence_;
    /// The locale last read from the store, valid while the store's change
    /// count is `localeChangeCount_`.
    mutable std::mutex localeMutex_;
    mutable std::optional<LocaleIdentifier> locale_;
    mutable std::uint64_t localeChangeCount_ = 0;
    /// The system's locale for the environment texts it was worked out from.
    struct SystemLocale {
        std::optional<std::string> language, lcAll, lang;
        LocaleIdentifier identifier = LocaleIdentifier::Default;
    };
    mutable std::optional<SystemLocale> systemLocale_;

    std::optional<TWNPassage> localizationPassage_;
    /// Language code to the table of its built-in passage.
    std::map<std::string, Table> builtInTables_;
    mutable std::mutex translationMutex_;
    Table translationDict_;
};
