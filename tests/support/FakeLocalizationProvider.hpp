#pragma once
// A localisation provider for tests: a table per language code, the key
// itself for anything missing, and a settable locale. Registered as the
// shared provider for the life of the object; the one before comes back after.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "utilities/BKFLocalizationProvider.hpp"

class FakeLocalizationProvider : public BKFLocalizationProvider {
public:
    std::map<std::string, std::map<std::string, std::string>> tables;  // language code -> key -> text
    std::map<std::string, std::string> translations;                   // received from the phone
    std::string currentLanguage = "EN";
    std::string currentLocale = "en_US";
    std::vector<std::pair<std::string, std::optional<std::string>>> lookups;

    std::string localizedString(const std::string& key, const std::optional<std::string>& languageCode) override {
        lookups.emplace_back(key, languageCode);
        const std::string language = !languageCode ? currentLanguage : (*languageCode == "DE" ? "DE" : "EN");
        auto table = tables.find(language);
        if (table == tables.end()) return key;
        auto it = table->second.find(key);
        return it == table->second.end() ? key : it->second;
    }
    std::string translatedString(const std::string& key) override {
        auto it = translations.find(key);
        return it == translations.end() ? key : it->second;
    }
    std::string locale() override { return currentLocale; }
};

/// Registers a FakeLocalizationProvider as the shared provider while alive.
class ScopedFakeLocalization {
public:
    ScopedFakeLocalization()
        : provider_(std::make_shared<FakeLocalizationProvider>()), previous_(BKFLocalizationProvider::shared()) {
        BKFLocalizationProvider::setShared(provider_);
    }
    ~ScopedFakeLocalization() { BKFLocalizationProvider::setShared(previous_); }
    ScopedFakeLocalization(const ScopedFakeLocalization&) = delete;
    ScopedFakeLocalization& operator=(const ScopedFakeLocalization&) = delete;
    FakeLocalizationProvider& operator*() { return *provider_; }
    FakeLocalizationProvider* operator->() { return provider_.get(); }

private:
    std::shared_ptr<FakeLocalizationProvider> provider_;
    std::shared_ptr<BKFLocalizationProvider> previous_;
};
