/*
 * Unicode and number helpers on UTF-8 text. NFC work goes through a lazily made ICU normaliser,
 * but each entry point first tries byte-level shortcuts. Texts of code points below U+0300, and
 * texts already normalised, are returned or compared as they are. quickOrder settles comparisons
 * whose first difference is at an ASCII position not followed by a possible combining mark. The
 * number readers accept only exact forms, and the code functions print texts, doubles and integers
 * as C++ source that rebuilds the same value.
 */
#include "utilities/BKFText.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace BKFText {

namespace {

// Made once on first use; when ICU fails it stays null, and then isNfc answers true and nfc only
// converts through UTF-16.
const icu::Normalizer2* nfcNormalizer() {
    static const icu::Normalizer2* normalizer = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
        return U_SUCCESS(status) ? n : nullptr;
    }();
    return normalizer;
}

// Length of the valid UTF-8 sequence starting at text[i], or 0.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    std::size_t length;
    std::uint32_t cp;
    // Overlong forms are refused: 0xC0, 0xC1 and leads above 0xF4 by the lead byte, the rest by
    // decoded value ("\xE0\x80\x80" decodes to 0 and gives 0). Surrogates and sequences cut off by
    // the end also give 0.
    if (b0 < 0x80) return 1;
    if (b0 >= 0xC2 && b0 <= 0xDF) { length = 2; cp = b0 & 0x1F; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) { length = 3; cp = b0 & 0x0F; }
    else if (b0 >= 0xF0 && b0 <= 0xF4) { length = 4; cp = b0 & 0x07; }
    else return 0;
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    return length;
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8SequenceLength(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// Valid UTF-8 of code points below U+0300 only (ASCII, Latin-1 and the
// Latin extensions, "§" and the umlauts among them): none of these
// decomposes or combines with a neighbour, so such a text is composed as it
// is.
// Whether the eight bytes from `at` are all ASCII.
bool asciiWordAt(std::string_view text, std::size_t at) {
    std::uint64_t word;
    // memcpy reads eight bytes with no alignment demand; every caller keeps at least eight bytes
    // from at.
    std::memcpy(&word, text.data() + at, sizeof word);
    return (word & 0x8080808080808080ULL) == 0;
}

bool isComposedBelowCombiningMarks(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        while (i + 8 <= text.size() && asciiWordAt(text, i)) i += 8;
        if (i == text.size()) break;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) continue;
        // U+0080..U+02FF: a lead byte 0xC2..0xCB and one continuation byte.
        if (c < 0xC2 || c > 0xCB || i + 1 == text.size() || (static_cast<unsigned char>(text[i + 1]) & 0xC0) != 0x80)
            return false;
        ++i;
    }
    return true;
}

bool isNfc(std::string_view text) {
    // A false quick answer only means ICU must decide; with no normaliser the text is taken as
    // normalised.
    if (isComposedBelowCombiningMarks(text)) return true;
    const auto* n = nfcNormalizer();
    if (!n) return true;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const bool result = n->isNormalized(u, status);
    return U_SUCCESS(status) && result;
}

}  // namespace

bool isAscii(std::string_view text) {
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8)
        if (!asciiWordAt(text, i)) return false;
    for (; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    return true;
}

std::string nfc(std::string_view text) {
    if (isComposedBelowCombiningMarks(text)) return std::string(text);
    const auto* n = nfcNormalizer();
    if (n && isValidUtf8(text)) {
        // Most text is composed already: checked on its UTF-8 bytes, it
        // comes back as it is without a round trip through UTF-16. (Bytes
        // that are not UTF-8 take the round trip, which replaces them.)
        UErrorCode status = U_ZERO_ERROR;
        const bool normalized = n->isNormalizedUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), status);
        if (U_SUCCESS(status) && normalized) return std::string(text);
    }
    // Reached for invalid UTF-8, for text ICU finds not normalised, or after a failed check.
    // Conversion turns ill-formed bytes into U+FFFD, and if normalize fails the converted input is
    // returned.
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    if (!n) {
        std::string out;
        u.toUTF8String(out);
        return out;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString normalized = n->normalize(u, status);
    std::string out;
    (U_SUCCESS(status) ? normalized : u).toUTF8String(out);
    return out;
}

namespace {

bool asciiAt(std::string_view text, std::size_t i) {
    return i >= text.size() || static_cast<unsigned char>(text[i]) < 0x80;
}

// The byte order of two texts when it is sure to be their canonical order:
// an ASCII common prefix, and at the first difference ASCII characters not
// followed by anything that could combine with them. Nothing otherwise.
std::optional<std::strong_ordering> quickOrder(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    for (; i < n && a[i] == b[i]; ++i)
        if (static_cast<unsigned char>(a[i]) >= 0x80) return std::nullopt;
    if (i == a.size() && i == b.size()) return std::strong_ordering::equal;
    if (!asciiAt(a, i) || !asciiAt(b, i) || !asciiAt(a, i + 1) || !asciiAt(b, i + 1)) return std::nullopt;
    if (i == a.size()) return std::strong_ordering::less;
    if (i == b.size()) return std::strong_ordering::greater;
    return static_cast<unsigned char>(a[i]) <=> static_cast<unsigned char>(b[i]);
}

}  // namespace

bool canonicalEquals(std::string_view a, std::string_view b) {
    if (a == b) return true;
    if (auto order = quickOrder(a, b)) return *order == 0;
    return nfc(a) == nfc(b);
}

std::strong_ordering canonicalCompare(std::string_view a, std::string_view b) {
    // UTF-8 byte order is code point order.
    if (auto order = quickOrder(a, b)) return *order;
    // Texts already in NFC are compared without the copies nfc would make.
    if (isNfc(a) && isNfc(b)) return a.compare(b) <=> 0;
    return nfc(a).compare(nfc(b)) <=> 0;
}

std::string uppercased(std::string_view text) {
    // ASCII letters map one to one in place; other text goes through ICU's root locale, where one
    // letter may become several.
    if (isAscii(text)) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return out;
    }
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    u.toUpper(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

std::optional<std::int64_t> readInt64(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // An empty text or a lone sign has no digits and gives nothing.
    if (i == text.size()) return std::nullopt;
    // Accumulate toward the negative side so that the smallest value fits.
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        // Refuses a digit that would take value*10 - digit below INT64_MIN; division truncating
        // toward zero makes the bound exact for negative values.
        if (value < (INT64_MIN + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    // "-9223372036854775808" ends at INT64_MIN and is kept; "9223372036854775808" reaches the same
    // value but cannot be negated, so it gives nothing.
    if (!negative) {
        if (value == INT64_MIN) return std::nullopt;
        value = -value;
    }
    return value;
}

std::optional<double> readDouble(std::string_view text) {
    if (text.empty() || !isAscii(text)) return std::nullopt;
    // NUL would end the C string early and strtod skips leading whitespace, so both are refused to
    // keep the whole text as the number.
    for (char c : text)
        if (c == '\0' || c == ' ' || (c >= '\t' && c <= '\r')) return std::nullopt;
    // strtod in the C locale, independent of the process locale.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    std::string copy(text);
    char* end = nullptr;
    // Should newlocale have failed, plain strtod reads in the process locale.
    const double value = cLocale ? strtod_l(copy.c_str(), &end, cLocale) : std::strtod(copy.c_str(), &end);
    // Anything strtod left unread, as in "1.5x", gives nothing.
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    return value;
}

std::string codeLiteral(std::string_view text) {
    // A std::string built from a plain literal would stop at the first NUL, so such texts print
    // with their explicit length.
    const bool hasNul = text.find('\0') != std::string_view::npos;
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    // Escapes always take three octal digits, so a following digit cannot join them: byte 1
    // followed by '7' prints as \0017.
    auto octal = [&out](unsigned char b) {
        char buffer[5];
        std::snprintf(buffer, sizeof buffer, "\\%03o", b);
        out += buffer;
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0x80) {
            // Well-formed UTF-8 is copied raw and each byte of an ill-formed sequence is escaped
            // alone, so the literal rebuilds the same bytes.
            const std::size_t length = utf8SequenceLength(text, i);
            if (length == 0) {
                octal(b);
                ++i;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (b) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default:
                if (b < 0x20 || b == 0x7F) octal(b);
                else out += static_cast<char>(b);
        }
        ++i;
    }
    out += '"';
    if (hasNul) return "std::string(" + out + ", " + std::to_string(text.size()) + ")";
    return out;
}

std::string codeDouble(double value) {
    if (std::isnan(value)) return "std::numeric_limits<double>::quiet_NaN()";
    if (std::isinf(value))
        return value > 0 ? "std::numeric_limits<double>::infinity()" : "-std::numeric_limits<double>::infinity()";
    char buffer[64];
    // to_chars with no format gives the shortest text that reads back as the same double.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    const auto exponent = text.find('e');
    const auto mantissa = text.substr(0, exponent);
    // The point goes at the mantissa's end, before any exponent: 5 gives "5.0", and 1e300 gives
    // "1e+300" then "1.0e+300".
    if (mantissa.find('.') == std::string::npos) text.insert(mantissa.size(), ".0");
    return text;
}

std::string codeInt(std::int64_t value) {
    // The literal 9223372036854775808 does not fit in a signed 64-bit integer, so the smallest
    // value is written as a subtraction.
    if (value == INT64_MIN) return "(-9223372036854775807 - 1)";
    return std::to_string(value);
}

}  // namespace BKFText
