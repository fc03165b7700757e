#pragma once
// UTF-8 output of single code points.

#include <string>

#include <unicode/utf8.h>

/// Appends the code point in UTF-8; nothing for a value that is no code point.
inline void appendUtf8(std::string& out, UChar32 codePoint) {
    char buffer[U8_MAX_LENGTH];
    int32_t length = 0;
    UBool error = false;
    U8_APPEND(buffer, length, U8_MAX_LENGTH, codePoint, error);
    if (!error) out.append(buffer, static_cast<std::size_t>(length));
}
