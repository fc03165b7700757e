/*
 * Tests BKFText's Unicode and number helpers: canonical equality and ordering, NFC composition
 * that replaces bytes that are not UTF-8, the ASCII check, strict integer and double parsing, and
 * the code* functions that write values as C++ source text. Each test feeds fixed inputs and
 * compares them with expected outputs, and no state is shared between tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "utilities/BKFText.hpp"

namespace {

TEST(BKFText, CanonicalEquivalenceAndOrder) {
    // A precomposed letter equals its base letter plus a combining mark, while the bare base
    // letter does not.
    EXPECT_TRUE(BKFText::canonicalEquals("caf\u00e9", "cafe\u0301"));
    EXPECT_FALSE(BKFText::canonicalEquals("cafe", "caf\u00e9"));
    EXPECT_EQ(BKFText::canonicalCompare("caf\u00e9", "cafe\u0301"), std::strong_ordering::equal);
    EXPECT_EQ(BKFText::canonicalCompare("apple", "banana"), std::strong_ordering::less);
    // A proper prefix sorts before the longer text.
    EXPECT_EQ(BKFText::canonicalCompare("app", "apple"), std::strong_ordering::less);
    // Code point order, not byte order of the decomposed form: "é" (U+00E9)
    // sorts after "f", even when written as "e" and a combining accent.
    EXPECT_EQ(BKFText::canonicalCompare("cafe\u0301", "caff"), std::strong_ordering::greater);
    // Uppercasing may change the length: the sharp s becomes two letters. Non-letters pass
    // through.
    EXPECT_EQ(BKFText::uppercased("stra\u00dfe wait:"), "STRASSE WAIT:");
}

TEST(BKFText, ComposedFormKeepsComposedTextAndReplacesBytesThatAreNotUtf8) {
    // Each bad byte becomes its own U+FFFD, written as three bytes. So the three surrogate bytes
    // give three replacements, and the two-byte overlong form gives two.
    const std::pair<std::string, std::string> cases[] = {
        {"Nein\u00a7\u00a7\u00a72", "Nein\u00a7\u00a7\u00a72"},  // composed already
        {"cafe\u0301", "caf\u00e9"},
        {"caf\u00e9 cafe\u0301", "caf\u00e9 caf\u00e9"},
        {"ok \xC3", "ok \xEF\xBF\xBD"},                     // cut-off sequence
        {"\xC3\xA9\xFF", "\xC3\xA9\xEF\xBF\xBD"},           // composed, then a stray byte
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate's bytes
        {"\u00e4\u02ff\u00df", "\u00e4\u02ff\u00df"},             // Latin letters up to U+02FF
        {"\u00c5\u0301a\u0300", "\u01fa\u00e0"},                   // a Latin letter, then a mark
        {"ab\xC2", "ab\xEF\xBF\xBD"},                               // a lead byte at the end
        {"\xC2" "A", "\xEF\xBF\xBD" "A"},                         // a lead byte before ASCII
        {"\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // an overlong form
        // Long ASCII stretches are passed over eight bytes at a time.
        {"A passage name\u00a7\u00a7\u00a712", "A passage name\u00a7\u00a7\u00a712"},
        {"sixteen bytes ok cafe\u0301", "sixteen bytes ok caf\u00e9"},
        {"exactly8\xC3", "exactly8\xEF\xBF\xBD"},
        {"exactly8cafe\u0301 and more ASCII after it", "exactly8caf\u00e9 and more ASCII after it"},
    };
    for (const auto& [text, composed] : cases) EXPECT_EQ(BKFText::nfc(text), composed) << text;
}

TEST(BKFText, AsciiIsFoundWhereverTheFirstOtherByteLies) {
    // 24 bytes make three eight-byte blocks. Placing the non-ASCII byte at each offset covers
    // every position inside and across blocks.
    const std::string ascii(24, 'a');
    EXPECT_TRUE(BKFText::isAscii(ascii));
    EXPECT_TRUE(BKFText::isAscii(""));
    for (std::size_t at = 0; at < ascii.size(); ++at) {
        std::string text = ascii;
        text[at] = '\xE9';
        EXPECT_FALSE(BKFText::isAscii(text)) << at;
        // The prefix that ends at the changed byte puts it last in a shorter input, which also
        // covers lengths that are not multiples of eight.
        EXPECT_FALSE(BKFText::isAscii(std::string_view(text).substr(0, at + 1))) << at;
    }
}

TEST(BKFText, StrictNumbers) {
    // The two int64 limits are accepted with either sign, and one past each is rejected. A
    // trailing blank, a decimal point, a hex prefix, an empty text, a lone sign and a non-ASCII
    // character are also rejected.
    EXPECT_EQ(BKFText::readInt64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(BKFText::readInt64("+9223372036854775807"), INT64_MAX);
    for (const char* bad : {"9223372036854775808", "-9223372036854775809", "", "-", "1 ", "1.0", "0x1", "\u0661"})
        EXPECT_FALSE(BKFText::readInt64(bad).has_value()) << bad;
    EXPECT_EQ(BKFText::readDouble("2.5"), 2.5);
    EXPECT_EQ(BKFText::readDouble("-1e3"), -1000.0);
    // Hex floats and "inf" are accepted. Blanks on either side, a comma as the decimal mark and
    // trailing letters are not.
    EXPECT_EQ(BKFText::readDouble("0x1p3"), 8.0);
    EXPECT_TRUE(std::isinf(*BKFText::readDouble("inf")));
    for (const char* bad : {"", " 2.5", "2.5 ", "2,5", "x", "2.5x", "\u0662"})
        EXPECT_FALSE(BKFText::readDouble(bad).has_value()) << bad;
}

TEST(BKFText, SourceForms) {
    // Whole values keep ".0", so the text stays a double literal. 0.1 + 0.2 shows that the digits
    // are enough to read back the exact value. Infinity has no literal, so it is written as a
    // numeric_limits expression.
    const std::pair<double, std::string> doubles[] = {
        {5, "5.0"}, {0.5, "0.5"}, {-1, "-1.0"}, {30, "30.0"}, {0.01, "0.01"}, {1e300, "1.0e+300"},
        {-0.0, "-0.0"}, {0.1 + 0.2, "0.30000000000000004"}, {std::numeric_limits<double>::infinity(), "std::numeric_limits<double>::infinity()"},
    };
    for (const auto& [value, text] : doubles) EXPECT_EQ(BKFText::codeDouble(value), text);
    // Quotes, backslashes, newlines and tabs get their short escapes, and other control bytes get
    // three-digit octal.
    EXPECT_EQ(BKFText::codeLiteral("a\"b\\c\nd\te\x01"), "\"a\\\"b\\\\c\\nd\\te\\001\"");
    EXPECT_EQ(BKFText::codeLiteral("caf\u00e9 \u2013"), "\"caf\u00e9 \u2013\"");
    // The octal escape is always three digits, so the following "1" cannot be read as part of it.
    EXPECT_EQ(BKFText::codeLiteral("\xff" "1"), "\"\\3771\"");
    // An embedded NUL would end a plain literal, so the length-taking std::string constructor is
    // written out.
    EXPECT_EQ(BKFText::codeLiteral(std::string("a\0b", 3)), "std::string(\"a\\000b\", 3)");
    // 9223372036854775808 does not fit in int64, so the minimum is written as a subtraction.
    EXPECT_EQ(BKFText::codeInt(INT64_MIN), "(-9223372036854775807 - 1)");
}

}  // namespace
