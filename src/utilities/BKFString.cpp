/*
 * Looks up interface text through the shared localisation provider, inserts soft hyphens using the
 * hyphenation library's dictionaries, and decodes HTML character references. Hyphenation goes
 * through one process-wide Hyphenators object. It locks, loads or reuses the locale's dictionary,
 * splits the text into runs of letters and asks the library for break points word by word. It then
 * rebuilds the text with U+00AD before each allowed break. Reference decoding walks the text once:
 * decodeReference consumes each well-formed reference, and every other byte is copied unchanged.
 */
#include "utilities/BKFString.hpp"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <hyphen.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "utilities/BKFConvenience.hpp"
#include "utilities/BKFHTMLEntityTable.hpp"
#include "utilities/BKFLocalizationProvider.hpp"

// ---- Localisation ---------------------------------------------------------

std::string localized(const std::string& key) {
    // Without a provider the key is its own text; on a watch the provider's translatedString is
    // asked instead of localizedString.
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

namespace {

constexpr const char* kHyphenDirectory = "/usr/share/hyphen";
constexpr int kMaxWordBytes = 100;  // the hyphenation library's own limit

// A value U8_APPEND cannot encode, such as a negative one, sets error and adds nothing.
void appendUtf8(std::string& out, UChar32 c) {
    char buffer[U8_MAX_LENGTH];
    int32_t length = 0;
    UBool error = false;
    U8_APPEND(buffer, length, U8_MAX_LENGTH, c, error);
    if (!error) out.append(buffer, static_cast<std::size_t>(length));
}

// Loaded dictionaries by locale, kept for the life of the process. The
// library is not documented as thread-safe, so every use holds the lock.
class Hyphenators {
public:
    // The dictionary table and the result cache are touched only under the one mutex; a locale
    // with no loadable dictionary gets its text back as it came.
    std::string hyphenate(const std::string& text, const std::string& locale) {
        std::lock_guard lock(mutex_);
        HyphenDict* dict = dictionary(locale);
        if (!dict) return text;
        // The chat shows the same messages again whenever it comes back; a
        // dictionary never changes once loaded, so their results are kept.
        auto key = std::make_pair(locale, text);
        if (const auto known = recent_.find(key); known != recent_.end()) return known->second;
        std::string result = insertSoftHyphens(text, *dict);
        // The cache is bounded by dropping it whole once it reaches kRecentTexts entries.
        if (recent_.size() >= kRecentTexts) recent_.clear();
        recent_.emplace(std::move(key), result);
        return result;
    }

private:
    struct Free {
        void operator()(HyphenDict* d) const { hnj_hyphen_free(d); }
    };

    // Loading is slow for large dictionaries (seconds for German), so each
    // locale is loaded once, "de-DE" and "de_DE" alike.
    HyphenDict* dictionary(const std::string& locale) {
        std::string name = locale;
        for (char& c : name)
            if (c == '-') c = '_';
        auto it = loaded_.find(name);
        if (it != loaded_.end()) return it->second.get();
        std::unique_ptr<HyphenDict, Free> dict;
        // Candidates run from the full name to its language part: "pt-BR" becomes "pt_BR" and
        // tries hyph_pt_BR.dic, then hyph_pt.dic. An empty name tries nothing.
        std::vector<std::string> candidates;
        if (!name.empty()) {
            candidates.push_back(name);
            const auto underscore = name.find('_');
            if (underscore != std::string::npos && underscore > 0) candidates.push_back(name.substr(0, underscore));
        }
        // A candidate with any other character ends the search, so later candidates are not tried.
        for (const auto& candidate : candidates) {
            // Only plain locale names make a file name.
            if (candidate.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_") !=
                std::string::npos)
                break;
            const auto path = std::filesystem::path(kHyphenDirectory) / ("hyph_" + candidate + ".dic");
            std::error_code error;
            // A path that is not a regular file, or a file the library cannot load, moves on to
            // the next candidate; this overload reports problems through error instead of
            // throwing.
            if (!std::filesystem::is_regular_file(path, error)) continue;
            dict.reset(hnj_hyphen_load(path.c_str()));
            if (dict) break;
        }
        // Failures are stored too, as an empty pointer, so a locale without a dictionary is looked
        // for on disk only once per process.
        return loaded_.emplace(name, std::move(dict)).first->second.get();
    }

    static std::string insertSoftHyphens(const std::string& text, HyphenDict& dict) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
        const auto length = static_cast<int32_t>(text.size());
        // Code points with their byte offsets.
        std::vector<UChar32> points;
        std::vector<int32_t> offsets;
        // U8_NEXT yields a negative c for ill-formed bytes. These never count as letters, and
        // because the output is rebuilt from offsets their original bytes pass through unchanged.
        // The offset pushed after the loop gives the last point its end.
        for (int32_t i = 0; i < length;) {
            offsets.push_back(i);
            UChar32 c;
            U8_NEXT(bytes, i, length, c);
            points.push_back(c);
        }
        offsets.push_back(length);
        std::vector<bool> hyphenBefore(points.size(), false);

        // Words are maximal runs of alphabetic code points, so a digit, apostrophe or hyphen
        // splits words.
        for (std::size_t start = 0; start < points.size();) {
            if (points[start] < 0 || !u_isalpha(points[start])) {
                ++start;
                continue;
            }
            std::size_t end = start;
            while (end < points.size() && points[end] >= 0 && u_isalpha(points[end])) ++end;
            markWord(dict, points, start, end, hyphenBefore);
            start = end;
        }

        std::string out;
        out.reserve(text.size() + 16);
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (hyphenBefore[i]) out += "\u00AD";
            out.append(text, static_cast<std::size_t>(offsets[i]), static_cast<std::size_t>(offsets[i + 1] - offsets[i]));
        }
        return out;
    }

    // Lower-cases the word in the dictionary's encoding and marks the code
    // points before which the dictionary allows a break.
    static void markWord(HyphenDict& dict, const std::vector<UChar32>& points, std::size_t start, std::size_t end,
                         std::vector<bool>& hyphenBefore) {
        std::string word;
        // pointOfByte maps each byte of word to the index of the code point it came from; resize
        // fills only the bytes just appended, so a two-byte letter adds two entries holding its
        // index.
        std::vector<std::size_t> pointOfByte;
        for (std::size_t i = start; i < end; ++i) {
            const UChar32 lower = u_tolower(points[i]);
            if (dict.utf8) {
                appendUtf8(word, lower);
            } else {
                if (lower > 0xFF) return;  // not in the dictionary's Latin-1 alphabet
                word += static_cast<char>(lower);
            }
            pointOfByte.resize(word.size(), i);
        }
        const int size = static_cast<int>(word.size());
        if (size < 2 || size > kMaxWordBytes) return;
        std::vector<char> hyphens(word.size() + 5, '0');
        char** rep = nullptr;
        int* pos = nullptr;
        int* cut = nullptr;
        // The four 2s are the library's minimum lengths left and right of a break, for whole words
        // and for compound parts.
        const int failed =
            hnj_hyphen_hyphenate3(&dict, word.data(), size, hyphens.data(), nullptr, &rep, &pos, &cut, 2, 2, 2, 2);
        // Arrays the library may allocate for non-standard breaks are freed before the failure
        // check, rep entry by entry over the word's bytes.
        if (rep) {
            for (int i = 0; i < size; ++i) std::free(rep[i]);
            std::free(rep);
        }
        std::free(pos);
        std::free(cut);
        if (failed) return;
        // An odd digit at byte i allows a break after that byte. The break is kept only when the
        // byte ends its code point and another letter follows. For "Wasser" at index 0 with an odd
        // digit at byte 2, hyphenBefore[3] is set, putting a soft hyphen before the second "s".
        for (int i = 0; i + 1 < size; ++i) {
            if (!(hyphens[static_cast<std::size_t>(i)] & 1)) continue;
            const std::size_t after = pointOfByte[static_cast<std::size_t>(i)] + 1;
            if (after < end && pointOfByte[static_cast<std::size_t>(i) + 1] == after) hyphenBefore[after] = true;
        }
    }

    static constexpr std::size_t kRecentTexts = 256;

    std::mutex mutex_;
    std::map<std::string, std::unique_ptr<HyphenDict, Free>> loaded_;
    // Keyed by the locale as passed, not normalised, and the exact text.
    std::map<std::pair<std::string, std::string>, std::string> recent_;
};

Hyphenators& hyphenators() {
    static Hyphenators* instance = new Hyphenators();
    return *instance;
}

}  // namespace

std::string softHyphenated(const std::string& text, const std::string& locale) {
    return hyphenators().hyphenate(text, locale);
}

std::string softHyphenatedForCurrentLocale(const std::string& text) {
    auto provider = BKFLocalizationProvider::shared();
    // No provider means "en_US"; a provider reporting an empty locale leaves the text unchanged
    // and without the trailing no-break space.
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
    // Zero, values past U+10FFFF (the clamped 0x110000 among them) and surrogate halves become
    // U+FFFD; values not in the table stand for themselves.
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFD;
    for (const auto& [from, to] : kWindows1252)
        if (from == value) return to;
    return static_cast<UChar32>(value);
}

bool isAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Decodes the reference that starts at text[at] == '&'. Returns the number of
// bytes it spans (0 when it is no reference) and appends its text to `out`.
std::size_t decodeReference(const std::string& text, std::size_t at, std::string& out) {
    // Numeric references need a digit and a closing ';', so "&#;", "&#x;" and an unterminated
    // "&#65" give 0. "&#8211;" at position 0 stops its digits at 6, finds ';' there and spans 7
    // bytes.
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
    // The name scan stops a little past kLongestName characters, bounding the work on long runs of
    // letters.
    constexpr std::size_t kLongestName = 32;
    const std::size_t nameStart = i;
    while (i < text.size() && i - nameStart <= kLongestName && isAsciiAlnum(text[i])) ++i;
    // A missing ';' or a name the table lacks returns 0 with nothing appended.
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
            // On 0 the '&' is copied as an ordinary byte and scanning resumes right after it, so
            // "&&amp;" becomes "&&".
            if (const std::size_t used = decodeReference(text, i, out)) {
                i += used;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}
