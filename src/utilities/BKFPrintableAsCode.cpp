/*
 * Renders doubles, 64-bit integers, booleans and strings as C++ source literals that evaluate back
 * to the same value. NaN, the infinities, the lowest integer and bytes that cannot appear raw in a
 * string literal get special spellings.
 */
#include "utilities/BKFPrintableAsCode.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include <unicode/utf8.h>

namespace BKFCode {

std::string realLiteral(double value) {
    if (std::isnan(value)) return "std::numeric_limits<double>::quiet_NaN()";
    if (std::isinf(value))
        return value > 0 ? "std::numeric_limits<double>::infinity()" : "-std::numeric_limits<double>::infinity()";
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // to_chars writes the shortest round-trip form, which may have no point, and ".0" keeps the
    // result a double literal. For example, 3 becomes "3.0" and 1e+20 becomes "1.0e+20".
    if (text.find('.') == std::string::npos) {
        const auto exponent = text.find('e');
        text.insert(exponent == std::string::npos ? text.size() : exponent, ".0");
    }
    return text;
}

std::string integerLiteral(std::int64_t value) {
    // -9223372036854775808 is not a literal but a negated one that does not fit.
    if (value == std::numeric_limits<std::int64_t>::min()) return "(-9223372036854775807 - 1)";
    return std::to_string(value);
}

std::string boolLiteral(bool value) { return value ? "true" : "false"; }

std::string stringLiteral(std::string_view text) {
    std::string out = "\"";
    out.reserve(text.size() + 8);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    auto octal = [&](uint8_t byte) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\%03o", byte);
        out += escape;
    };
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        // A negative code point marks an ill-formed UTF-8 sequence; each byte U8_NEXT consumed for
        // it is written as an octal escape.
        if (c < 0) {
            for (int32_t j = start; j < i; ++j) octal(bytes[j]);
            continue;
        }
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                // An octal escape ends after three digits, so a following digit cannot join it:
                // byte 0x01 before "7" gives "\0017". Well-formed characters are copied as their
                // original bytes.
                if (c < 0x20 || c == 0x7F) octal(static_cast<uint8_t>(c));
                else out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        }
    }
    out += '"';
    return out;
}

}  // namespace BKFCode
