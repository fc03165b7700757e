/*
 * Resolves the player's locale and answers interface-text lookups. The chosen locale is read from
 * the settings store and cached until the store's change count moves. Default is worked out from
 * LANGUAGE, LC_ALL and LANG, and that result is cached while those three texts stay the same.
 * Lookups run the variable setters of each language's built-in passage once, build a table, and
 * map keys to variable names in it. `connect` hands weak references to the story, the localisation
 * provider and the remote actions, so those registrations do not keep the manager alive.
 */
#include "game/LocalizationManager.hpp"

#include <cstdlib>
#include <string_view>

#include "game/QLMRemoteAction.hpp"
#include "platform/ServiceSlot.hpp"
#include "platform/SettingsStore.hpp"
#include "story/state/TWNStory.hpp"
#include "utilities/BKFConvenience.hpp"
#include "utilities/BKFDebugLog.hpp"
#include "utilities/BKFText.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

std::string upper(std::string_view text) { return BKFText::uppercased(text); }

/// "de_DE.UTF-8@euro" gives "de-DE"; "C" and "POSIX" give nothing.
std::string languageTag(std::string_view entry) {
    // Cuts at the first '.' or '@' so codeset and modifier drop: "de_DE.UTF-8@euro" becomes
    // "de_DE", then "de-DE". An empty entry gives an empty tag, which callers skip.
    if (auto cut = entry.find_first_of(".@"); cut != std::string_view::npos) entry = entry.substr(0, cut);
    if (entry == "C" || entry == "POSIX") return {};
    std::string tag(entry);
    for (char& c : tag)
        if (c == '_') c = '-';
    return tag;
}

// Text before the first '-', uppercased: "en-US" gives "EN". A tag without '-' is taken whole,
// because substr(0, npos) runs to the end.
std::string primarySubtag(const std::string& tag) { return upper(tag.substr(0, tag.find('-'))); }

}  // namespace

namespace {
platform::ServiceSlot<LocalizationManager>& managerSlot() {
    // Allocated once and never freed, so the slot is still there for any static destructor that
    // calls shared().
    static auto* instance = new platform::ServiceSlot<LocalizationManager>();
    return *instance;
}
}  // namespace

LocalizationManager& LocalizationManager::shared() {
    return managerSlot().required("LocalizationManager");
}

void LocalizationManager::install(std::shared_ptr<LocalizationManager> manager) {
    managerSlot().install(std::move(manager));
}

void LocalizationManager::connect(const std::shared_ptr<LocalizationManager>& manager) {
    // An empty manager clears the provider here and the other two registrations below.
    BKFLocalizationProvider::setShared(manager);
    if (!manager) {
        TWNStory::setLanguageCodeProvider(nullptr);
        QLMRemoteAction::setTranslationExchange({});
        return;
    }
    // Held weakly: the registrations may be reached after the root let the
    // manager go, and then find nothing.
    const std::weak_ptr<LocalizationManager> weak = manager;
    TWNStory::setLanguageCodeProvider([weak] {
        // Once the connected manager is gone, this falls back to whatever shared() returns, which
        // throws when nothing is installed.
        const auto current = weak.lock();
        return current ? current->languageCode() : LocalizationManager::shared().languageCode();
    });
    QLMRemoteAction::setTranslationExchange(
        {[weak] {
             const auto current = weak.lock();
             return current ? current->watchTranslations() : Table{};
         },
         [weak](Table table) {
             // A table that arrives after the manager is gone is dropped.
             if (const auto current = weak.lock()) current->setTranslationDict(std::move(table));
         }});
}

const std::vector<std::string>& LocalizationManager::languageCodes() {
    static const std::vector<std::string> codes{languageCode(LocaleIdentifier::EnUS),
                                                languageCode(LocaleIdentifier::DeDE)};
    return codes;
}

std::string LocalizationManager::languageCode(LocaleIdentifier identifier) {
    // Default is not resolved here and gives "EN"; the instance languageCode() resolves it through
    // the system first.
    return identifier == LocaleIdentifier::DeDE ? "DE" : "EN";
}

std::string LocalizationManager::displayNameKey(LocaleIdentifier identifier) {
    switch (identifier) {
    case LocaleIdentifier::Default: return "systemLanguage";
    case LocaleIdentifier::DeDE: return "German";
    case LocaleIdentifier::EnUS: return "English";
    }
    // Reached only for a value outside the three enumerators.
    return "systemLanguage";
}

void LocalizationManager::setLocalizationPassage(std::optional<TWNPassage> passage) {
    localizationPassage_ = std::move(passage);
    // Keeps localizationDict in step with the passage just set.
    updateLocalizationDict();
}

LocalizationManager::Table LocalizationManager::translationDict() const {
    std::lock_guard lock(translationMutex_);
    return translationDict_;
}

void LocalizationManager::setTranslationDict(Table table) {
    std::lock_guard lock(translationMutex_);
    translationDict_ = std::move(table);
}

// --- Locale ---------------------------------------------------------------------

LocaleIdentifier LocalizationManager::currentLocaleIdentifier() const {
    const std::uint64_t changes = persistence_->userDefaults().changeCount();
    std::lock_guard lock(localeMutex_);
    // Reads again when nothing is cached or the store changed since the last read: cached at count
    // 5, any write makes it 6 and the next call reads the store.
    if (!locale_ || localeChangeCount_ != changes) {
        // The count is taken before the read: a write racing with it only
        // makes the next call read again.
        locale_ = persistence_->currentLocaleIdentifier();
        localeChangeCount_ = changes;
    }
    return *locale_;
}

void LocalizationManager::setCurrentLocaleIdentifier(LocaleIdentifier identifier) {
    // The write counts as a change of the store, so the next read sees it.
    persistence_->setCurrentLocaleIdentifier(identifier);
    // The delegate gets the value read back, which goes to the store again because the write
    // changed its count.
    if (auto listener = delegate.lock()) listener->languageDidChange(currentLocaleIdentifier());
}

LocaleIdentifier LocalizationManager::nextLocaleIdentifier() const {
    switch (currentLocaleIdentifier()) {
    case LocaleIdentifier::Default: return LocaleIdentifier::EnUS;
    case LocaleIdentifier::EnUS: return LocaleIdentifier::DeDE;
    case LocaleIdentifier::DeDE: return LocaleIdentifier::Default;
    }
    return LocaleIdentifier::Default;
}

std::string LocalizationManager::nextLocaleIdentifierString() const {
    // The raw value of the next locale, such as "de-DE", or "system_language" for Default.
    return std::string(rawValue(nextLocaleIdentifier()));
}

void LocalizationManager::switchToNextLanguage() { setCurrentLocaleIdentifier(nextLocaleIdentifier()); }

namespace {

std::optional<std::string> environmentText(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

bool sameText(const std::optional<std::string>& kept, const char* current) {
    // Equal when both are unset, or both are set with the same text. An empty variable therefore
    // differs from an unset one.
    return kept ? current && *kept == current : !current;
}

}  // namespace

LocaleIdentifier LocalizationManager::resolvedLocaleIdentifier() const {
    const LocaleIdentifier current = currentLocaleIdentifier();
    if (current != LocaleIdentifier::Default) return current;
    std::lock_guard lock(localeMutex_);
    // Works the system locale out again when any of the three variables was set, unset or changed
    // since the last time.
    if (!systemLocale_ || !sameText(systemLocale_->language, std::getenv("LANGUAGE")) ||
        !sameText(systemLocale_->lcAll, std::getenv("LC_ALL")) || !sameText(systemLocale_->lang, std::getenv("LANG")))
        systemLocale_ = SystemLocale{environmentText("LANGUAGE"), environmentText("LC_ALL"), environmentText("LANG"),
                                     systemLocaleIdentifier()};
    return systemLocale_->identifier;
}

std::string LocalizationManager::languageCode() const { return languageCode(resolvedLocaleIdentifier()); }

std::string LocalizationManager::resolvedLocaleIdentifierString() const {
    return std::string(rawValue(resolvedLocaleIdentifier()));
}

std::string LocalizationManager::locale() {
    // Uses the chosen locale, not the resolved one, so Default gives "en_US" even when the system
    // prefers German.
    return currentLocaleIdentifier() == LocaleIdentifier::DeDE ? "de_DE" : "en_US";
}

LocaleIdentifier LocalizationManager::systemLocaleIdentifier() {
    const auto languages = environmentPreferredLanguages();
    // preferredLocalizations already picks the first language whose subtag is EN or DE. Whenever
    // such a language exists, the first loop below therefore decides, and the result is that
    // language's locale.
    return systemLocaleIdentifierFrom(preferredLocalizations(languages), languages);
}

LocaleIdentifier LocalizationManager::systemLocaleIdentifierFrom(
    const std::vector<std::string>& localizations, const std::vector<std::string>& languages) {
    for (const auto& localization : localizations) {
        const auto code = upper(localization);
        if (code == "EN") return LocaleIdentifier::EnUS;
        if (code == "DE") return LocaleIdentifier::DeDE;
    }
    for (const auto& language : languages) {
        // Exact matches only. For languages ["fr-FR", "en-GB", "de-DE"] with no localizations,
        // this loop picks DeDE, although the next loop would have picked EnUS from "en-GB".
        if (language == rawValue(LocaleIdentifier::DeDE)) return LocaleIdentifier::DeDE;
        if (language == rawValue(LocaleIdentifier::EnUS)) return LocaleIdentifier::EnUS;
    }
    for (const auto& language : languages) {
        const auto code = primarySubtag(language);
        if (code == "EN") return LocaleIdentifier::EnUS;
        if (code == "DE") return LocaleIdentifier::DeDE;
    }
    return LocaleIdentifier::Default;
}

std::vector<std::string> LocalizationManager::environmentPreferredLanguages() {
    std::vector<std::string> languages;
    auto add = [&](std::string_view entry) {
        if (auto tag = languageTag(entry); !tag.empty()) languages.push_back(std::move(tag));
    };
    if (const char* list = std::getenv("LANGUAGE")) {
        std::string_view rest(list);
        // "de_DE:en" gives "de-DE" then "en". Empty segments, as in "de::en" or a trailing ':',
        // give empty tags that add() skips.
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            add(rest.substr(0, colon));
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    // Appended after LANGUAGE's entries; a tag already listed is added again.
    for (const char* name : {"LC_ALL", "LANG"})
        if (const char* value = std::getenv(name)) add(value);
    return languages;
}

std::vector<std::string> LocalizationManager::preferredLocalizations(const std::vector<std::string>& languages) {
    for (const auto& language : languages) {
        const auto code = primarySubtag(language);
        if (code == "EN") return {"en"};
        if (code == "DE") return {"de"};
    }
    return {};
}

// --- Lookup ---------------------------------------------------------------------

std::string LocalizationManager::variableName(const std::string& key) {
    // "$foo" gives "$FOO" and "pushTheButton" gives "$LOCALIZEDPUSHTHEBUTTON", matching the
    // uppercased names makeLocalizationDict stores.
    if (!key.empty() && key.front() == '$') return upper(key);
    return "$LOCALIZED" + upper(key);
}

std::string LocalizationManager::lookup(const Table& table, const std::string& key) {
    const auto name = variableName(key);
    if (auto it = table.find(name); it != table.end()) return it->second;
    // A missing key is logged and comes back unchanged, so the screen shows the key.
    debugLog({"Translation missing for key: " + name}, {2});
    return key;
}

std::string LocalizationManager::localizedString(const std::string& key, const std::optional<std::string>& code) {
    std::string language;
    // Any code other than "DE" is looked up in English.
    if (code) language = *code == "DE" ? "DE" : "EN";
    else language = languageCode();
    auto table = builtInTables_.find(language);
    if (table == builtInTables_.end()) {
        const auto passage = TWNStory::localizedStringsPassage(language);
        // A language without a built-in passage caches an empty table, so every later lookup in it
        // returns the key without searching again.
        table = builtInTables_.emplace(language, passage ? makeLocalizationDict(passage->logicElements) : Table{}).first;
    }
    return lookup(table->second, key);
}

std::string LocalizationManager::translatedString(const std::string& key) {
    // Works on a copy taken under the lock, so a table arriving meanwhile does not disturb the
    // lookup.
    return lookup(translationDict(), key);
}

LocalizationManager::Table LocalizationManager::watchTranslations() {
    Table table;
    if (BKFConvenience::runsOnWatch()) return table;
    for (const char* key : {"PushTheButton", "NewMessages", "NoNewMessages", "JustAMoment", "ConnectionLost",
                            "WaitingForReply", "CancelTripWatch", "Chat", "Updating", "Submit", "Enter",
                            "CancelTrip", "Disconnected"})
        table[variableName(key)] = localizedString(key);
    return table;
}

LocalizationManager::Table LocalizationManager::makeLocalizationDict(
    const std::vector<TWNPassage::LogicElement>& logicElements) {
    TWNVariables values;
    for (const auto& element : logicElements)
        if (const auto* setter = std::get_if<TWNPassage::LogicElement::VarSetter>(&element.value()))
            values = setter->setter.apply(std::move(values));
    Table table;
    // Names are uppercased so that lookups match however a passage wrote them.
    for (const auto& [name, value] : values) table[upper(name)] = value.asString();
    return table;
}

void LocalizationManager::updateLocalizationDict() {
    // Without a passage the table is emptied.
    localizationDict = localizationPassage_ ? makeLocalizationDict(localizationPassage_->logicElements) : Table{};
}
