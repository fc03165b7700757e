#pragma once
// The source-text form of model values: a C++ expression that rebuilds the
// value, for example `TWNValue::intValue(3)`. The story source printer
// writes these expressions into the built-in content, which is compiled
// into the program. A conformer provides `std::string asCode() const` and
// prints nested values through their own asCode, and texts and numbers
// through the literals of BKFText (codeLiteral, codeDouble, codeInt).

#include <concepts>
#include <string>

template <typename T>
concept BKFPrintableAsCode = requires(const T& value) {
    { value.asCode() } -> std::convertible_to<std::string>;
};
