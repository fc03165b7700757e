#pragma once
// Where the text helpers get translations and the hyphenation locale from.
// The localisation service of the game registers itself as the shared
// provider; with none registered, a key comes back unchanged and the locale
// is US English.

#include <memory>
#include <optional>
#include <string>

class BKFLocalizationProvider {
public:
    virtual ~BKFLocalizationProvider() = default;

    /// The text of `key` in the language of `languageCode` ("DE" or "EN";
    /// any other code means "EN"; no code means the current language), or
    /// the key itself when it has no translation.
    virtual std::string localizedString(const std::string& key, const std::optional<std::string>& languageCode) = 0;
    /// The same lookup in the translations received from the phone (used
    /// only by the watch program).
    virtual std::string translatedString(const std::string& key) = 0;
    /// The hyphenation locale of the current language: "de_DE" or "en_US".
    virtual std::string locale() = 0;

    /// The registered provider, or null. Any thread.
    static std::shared_ptr<BKFLocalizationProvider> shared();
    static void setShared(std::shared_ptr<BKFLocalizationProvider> provider);
};
