#include "utilities/BKFString.hpp"

#include <cstdlib>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "utilities/BKFConvenience.hpp"
#include "utilities/BKFHTMLEntityTable.hpp"
#include "utilities/BKFLocalizationProvider.hpp"
#include "utilities/Hyphenation.hpp"
#include "utilities/Utf8.hpp"

// ---- Localisation ---------------------------------------------------------

std::string localized(const std::string& key) {
    auto provider = BKFLocalizationProvider::shared();
    if (!provider) return key;
    if (BKFConvenience::runsOnWatch()) return provider->translatedString(key);
    return provider->localizedString(key, std::nullopt);
}

std::string localizedForLanguage(const std::string& key, const std::optional<std::string>& languageCode) {
    auto provider = BKFLocalizationProvider::shared();
    return provider ? provider->localizedString(key, languageCode) : key;
}

// ---- Hyphenation ----------------------------------------------------------

std::string softHyphenated(const std::string& text, const std::string& locale) {
    return hyphenation::Dictionaries::shared().hyphenate(text, locale);
}

std::string softHyphenatedForCurrentLocale(const std::string& text) {
    auto provider = BKFLocalizationProvider::shared();
    const std::string locale = provider ? provider->locale() : "en_US";
    if (locale.empty()) return text;
    return softHyphenated(text, locale) + "\u00A0";
}

BKFAttributedString hyphenatedAttributedString(const std::string& text) {
    return BKFAttributedString{softHyphenatedForCurrentLocale(text), 0.5f};
}

// ---- HTML character references --------------------------------------------

namespace {

// Numeric references to these code points stand for the Windows-1252
// characters, as HTML says.
UChar32 numericReferenceCodePoint(std::uint32_t value) {
    static constexpr std::pair<std::uint32_t, UChar32> kWindows1252[] = {
        {0x80, 0x20AC}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020},
        {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152},
        {0x8E, 0x017D}, {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022},
        {0x96, 0x2013}, {0x97, 0x2014}, {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A},
        {0x9C, 0x0153}, {0x9E, 0x017E}, {0x9F, 0x0178},
    };
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFD;
    for (const auto& [from, to] : kWindows1252)
        if (from == value) return to;
    return static_cast<UChar32>(value);
}

bool isAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Decodes the reference that starts at text[at] == '&'. Returns the number of
// bytes it spans (0 when it is no reference) and appends its text to `out`.
std::size_t decodeReference(const std::string& text, std::size_t at, std::string& out) {
    std::size_t i = at + 1;
    if (i < text.size() && text[i] == '#') {
        ++i;
        const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
        if (hex) ++i;
        const std::size_t digitsStart = i;
        std::uint32_t value = 0;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            int digit;
            if (c >= '0' && c <= '9') digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            else break;
            value = value * (hex ? 16u : 10u) + static_cast<std::uint32_t>(digit);
            if (value > 0x10FFFF) value = 0x110000;  // stays out of range, never wraps
        }
        if (i == digitsStart || i >= text.size() || text[i] != ';') return 0;
        appendUtf8(out, numericReferenceCodePoint(value));
        return i + 1 - at;
    }
    constexpr std::size_t kLongestName = 32;
    const std::size_t nameStart = i;
    while (i < text.size() && i - nameStart <= kLongestName && isAsciiAlnum(text[i])) ++i;
    if (i == nameStart || i >= text.size() || text[i] != ';') return 0;
    auto decoded = htmlNamedCharacterReference(std::string_view(text).substr(nameStart, i - nameStart));
    if (!decoded) return 0;
    out += *decoded;
    return i + 1 - at;
}

}  // namespace

std::string decodingHTMLEntities(const std::string& text) {
    if (text.find('&') == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '&') {
            if (const std::size_t used = decodeReference(text, i, out)) {
                i += used;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}
