#pragma once
// The source-text form of model values: a C++ expression that rebuilds the
// value, for example `TWNValue::intValue(3)`. The story source printer
// writes these expressions into the built-in content, which is compiled
// into the program. A conformer provides `std::string asCode() const` and
// prints nested values through their own asCode; the literals below are
// the shared pieces.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

template <typename T>
concept BKFPrintableAsCode = requires(const T& value) {
    { value.asCode() } -> std::convertible_to<std::string>;
};

namespace BKFCode {

/// The shortest decimal text that reads back as the same number, with at
/// least one digit after the point: 5.0, 0.5, -1.0, 1.0e+300.
/// Non-finite numbers print as std::numeric_limits expressions.
std::string realLiteral(double value);
/// The number in decimal; the smallest 64-bit number as an expression that
/// is valid C++.
std::string integerLiteral(std::int64_t value);
std::string boolLiteral(bool value);
/// A C++ string literal that compiles to exactly these bytes: backslash and
/// double quote escaped, line ends and other control characters (and bytes
/// that are not UTF-8) as escapes; other UTF-8 text as it is.
std::string stringLiteral(std::string_view text);

}  // namespace BKFCode
