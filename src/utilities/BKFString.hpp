#pragma once
// Text helpers: translation of interface keys, soft hyphenation for the
// current language, and decoding of HTML character references.

#include <optional>
#include <string>

/// The key's text in the current language (through the shared
/// BKFLocalizationProvider); the key itself when it has no translation.
std::string localized(const std::string& key);
/// The key's text in the language of `languageCode` ("DE"; anything else is
/// English; no code means the current language).
std::string localizedForLanguage(const std::string& key, const std::optional<std::string>& languageCode);

/// The text with U+00AD SOFT HYPHEN at the hyphenation points of the locale
/// ("de_DE", "en_US", also written "de-DE"). Words are runs of letters; a
/// locale without a hyphenation dictionary gives the text unchanged.
std::string softHyphenated(const std::string& text, const std::string& locale);
/// softHyphenated for the provider's locale, with one U+00A0 NO-BREAK SPACE
/// appended; the text unchanged when no locale is known.
std::string softHyphenatedForCurrentLocale(const std::string& text);

/// Text with the paragraph attribute the chat bubbles need.
struct BKFAttributedString {
    std::string text;
    float hyphenationFactor = 0.5f;
    bool operator==(const BKFAttributedString&) const = default;
};
/// softHyphenatedForCurrentLocale of the text, with hyphenation factor 0.5
/// over its whole length.
BKFAttributedString hyphenatedAttributedString(const std::string& text);

/// Replaces HTML character references: named ones from the HTML table
/// ("&amp;", "&apos;", "&nbsp;"), decimal ("&#8211;") and hexadecimal
/// ("&#x2013;"), each with its closing semicolon. Everything else, a bare
/// "&" and unknown names included, stays as it stands.
std::string decodingHTMLEntities(const std::string& text);
