#pragma once
// Text helpers shared by the markup readers and the model values: Unicode
// canonical equivalence and order, full upper-casing, strict number reading,
// and the C++ source-text forms of texts and doubles.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace BKFText {

/// True when the text holds only ASCII bytes.
bool isAscii(std::string_view text);

/// The canonical composed form (NFC) of a UTF-8 text. Invalid UTF-8 becomes
/// U+FFFD.
std::string nfc(std::string_view text);

/// True when the two texts are canonically equivalent (a decomposed "é"
/// equals the composed one). Equal bytes are the fast path.
bool canonicalEquals(std::string_view a, std::string_view b);

/// Orders texts by the code points of their NFC forms; a proper prefix comes
/// first. Canonically equivalent texts compare equal.
std::strong_ordering canonicalCompare(std::string_view a, std::string_view b);

/// Full upper-casing, independent of the user's locale ("ß" becomes "SS").
std::string uppercased(std::string_view text);

/// A decimal signed 64-bit integer: an optional sign and one or more digits
/// 0-9, nothing else. Out of range gives nothing.
std::optional<std::int64_t> readInt64(std::string_view text);

/// The whole text read as a floating-point number the way the C library's
/// strtod reads it in the C locale (decimal or hexadecimal, exponents, "inf",
/// "nan"), with nothing before or after it. Plain ASCII only.
std::optional<double> readDouble(std::string_view text);

/// The text as a C++ string literal that rebuilds the same bytes: backslash,
/// double quote and control characters escaped, bytes that are not UTF-8
/// written as escapes. A text holding a NUL byte prints as a std::string
/// construction with its length.
std::string codeLiteral(std::string_view text);

/// The shortest decimal text that reads back as the same double, with at
/// least one digit after the point ("5.0", "0.5", "-1.0", "1.0e+300").
/// Infinities and NaN print as the C++ expressions that make them.
std::string codeDouble(double value);

/// A 64-bit integer as a C++ expression (the smallest value needs one).
std::string codeInt(std::int64_t value);

/// Map ordering by canonical equivalence, for tables keyed by names.
struct CanonicalLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return canonicalCompare(a, b) < 0; }
};

}  // namespace BKFText
