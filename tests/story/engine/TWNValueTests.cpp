/*
 * Exercises `TWNValue` from end to end. It covers reading markup, defaults for values without a
 * payload, following variable references up to a depth limit, and the plain-text and C++ source
 * forms. It also covers equality and the dictionary form written through `BKFSerializable`,
 * including values that carry no payload.
 */
#include <gtest/gtest.h>

#include "story/engine/TWNValue.hpp"
#include "utilities/BKFSerializable.hpp"

namespace {

using V = TWNValue;

TEST(TWNValue, ReadsMarkupInOrderQuotesReferenceIntegerBoolean) {
    // Parsing tries forms in order. Quotes anywhere give a string, so "say \"hi\" now" yields hi,
    // and "$5 each" stays a string. Otherwise any "$" gives a variable key, so "cost$" is one.
    // Then comes a signed integer with leading zeros allowed; INT64_MAX + 1 is rejected rather
    // than wrapped. Last come lowercase true and false. Decimals, a leading blank, empty text and
    // a lone sign all fail.
    const std::pair<std::string, std::optional<V>> cases[] = {
        {"\"abc\"", V::stringValue("abc")},
        {"\"\"", V::stringValue("")},
        {"say \"hi\" now", V::stringValue("hi")},
        {"\"$5 each\"", V::stringValue("$5 each")},
        {"$score", V::variableKeyValue("$score")},
        {"cost$", V::variableKeyValue("cost$")},
        {"+7", V::intValue(7)},
        {"-0", V::intValue(0)},
        {"007", V::intValue(7)},
        {"9223372036854775807", V::intValue(INT64_MAX)},
        {"-9223372036854775808", V::intValue(INT64_MIN)},
        {"9223372036854775808", std::nullopt},
        {"true", V::boolValue(true)},
        {"false", V::boolValue(false)},
        {"True", std::nullopt},
        {"3.5", std::nullopt},
        {" 3", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
    };
    for (const auto& [markup, expected] : cases) {
        const auto value = V::fromMarkup(markup);
        // The assert stops the case before `expected` is dereferenced when only one side holds a
        // value.
        ASSERT_EQ(value.has_value(), expected.has_value()) << markup;
        if (value) { EXPECT_EQ(value->asCode(), expected->asCode()) << markup; }
    }
}

TEST(TWNValue, DefaultsAndReferences) {
    // A payload-less value defaults to 0, "" or the epoch date. A variable key has no default and
    // stays payload-less.
    EXPECT_EQ(V::intValue(std::nullopt).orDefault().asCode(), "TWNValue::intValue(0)");
    EXPECT_EQ(V::stringValue(std::nullopt).orDefault().asCode(), "TWNValue::stringValue(\"\")");
    EXPECT_EQ(V::dateValue(std::nullopt).orDefault().asCode(), "TWNValue::dateValue(platform::Date{0.0})");
    EXPECT_EQ(V::variableKeyValue(std::nullopt).orDefault().asCode(), "TWNValue::variableKeyValue(std::nullopt)");
    EXPECT_EQ(V::intValue(4).orDefault().asCode(), "TWNValue::intValue(4)");

    // "$a" reaches 5 through "$b", while "$c" and "$d" refer to each other in a cycle.
    TWNVariables vars{{"$a", V::variableKeyValue("$b")}, {"$b", V::intValue(5)},
                      {"$c", V::variableKeyValue("$d")}, {"$d", V::variableKeyValue("$c")}};
    EXPECT_EQ(V::variableKeyValue("$a").resolved(vars).asCode(), "TWNValue::intValue(5)");
    // The cycle ends in a payload-less string instead of looping forever; a missing key or a
    // payload-less key gives the same result.
    EXPECT_EQ(V::variableKeyValue("$c").resolved(vars).asCode(), "TWNValue::stringValue(std::nullopt)");
    EXPECT_EQ(V::variableKeyValue("$missing").resolved(vars).asCode(), "TWNValue::stringValue(std::nullopt)");
    EXPECT_EQ(V::variableKeyValue(std::nullopt).resolved(vars).asCode(), "TWNValue::stringValue(std::nullopt)");
    EXPECT_EQ(V::boolValue(true).resolved(vars).asCode(), "TWNValue::boolValue(true)");
    // A chain of exactly 50 references still ends in its value; 51 do not.
    TWNVariables chain;
    // Each "$vN" refers to "$vN+1", and only "$v50" holds a value. Starting at "$v1" stays within
    // the limit; starting at "$v0" needs one more lookup and yields a payload-less string.
    for (int i = 0; i < 50; ++i) chain["$v" + std::to_string(i)] = V::variableKeyValue("$v" + std::to_string(i + 1));
    chain["$v50"] = V::intValue(1);
    EXPECT_EQ(V::variableKeyValue("$v1").resolved(chain).asCode(), "TWNValue::intValue(1)");
    EXPECT_EQ(V::variableKeyValue("$v0").resolved(chain).asCode(), "TWNValue::stringValue(std::nullopt)");
}

TEST(TWNValue, PlainTextForms) {
    EXPECT_EQ(V::intValue(-12).asString(), "-12");
    // Payload-less values print as empty text.
    EXPECT_EQ(V::boolValue(std::nullopt).asString(), "");
    EXPECT_EQ(V::boolValue(false).asString(), "false");
    EXPECT_EQ(V::variableKeyValue("$x").asString(), "$x");
    // Dates print in UTC with a fixed "+0000" offset. The .75 fraction is dropped, and -1 prints
    // the previous second, 23:59:59, so times round toward the earlier second.
    EXPECT_EQ(V::dateValue(platform::Date{0}).asString(), "1970-01-01 00:00:00 +0000");
    EXPECT_EQ(V::dateValue(platform::Date{951782400.75}).asString(), "2000-02-29 00:00:00 +0000");
    EXPECT_EQ(V::dateValue(platform::Date{-1}).asString(), "1969-12-31 23:59:59 +0000");
    EXPECT_EQ(V::stringValue(std::nullopt).asString(), "");
}

TEST(TWNValue, EqualityFollowsTheSourceForm) {
    // A payload-less bool equals false. A payload-less int differs from 0, and a payload-less
    // string differs from "".
    EXPECT_EQ(V::boolValue(std::nullopt), V::boolValue(false));
    EXPECT_NE(V::boolValue(std::nullopt), V::boolValue(true));
    // The kind counts as well as the text, so a string "x" differs from a variable key "x".
    EXPECT_NE(V::stringValue("x"), V::variableKeyValue("x"));
    EXPECT_EQ(V::intValue(std::nullopt), V::intValue(std::nullopt));
    EXPECT_NE(V::intValue(std::nullopt), V::intValue(0));
    EXPECT_NE(V::stringValue(std::nullopt), V::stringValue(""));
    // Canonical equivalence: a decomposed "é" equals the composed one.
    EXPECT_EQ(V::stringValue("caf\u00e9"), V::stringValue("cafe\u0301"));
    EXPECT_NE(V::stringValue("cafe"), V::stringValue("caf\u00e9"));
    EXPECT_EQ(V::dateValue(platform::Date{12.25}), V::dateValue(platform::Date{12.25}));
    // A date of 0.0 and a date of -0.0 compare as unequal.
    EXPECT_NE(V::dateValue(platform::Date{0.0}), V::dateValue(platform::Date{-0.0}));
}

TEST(TWNValue, SourceForms) {
    // Quotes, backslashes and newlines are escaped. INT64_MIN is written as an expression because
    // the literal 9223372036854775808 does not fit in int64. Whole dates get ".0", and a
    // payload-less bool prints as false.
    const std::pair<V, std::string> cases[] = {
        {V::stringValue("a \"b\"\\\n"), R"(TWNValue::stringValue("a \"b\"\\\n"))"},
        {V::stringValue(std::nullopt), "TWNValue::stringValue(std::nullopt)"},
        {V::intValue(-3), "TWNValue::intValue(-3)"},
        {V::intValue(INT64_MIN), "TWNValue::intValue((-9223372036854775807 - 1))"},
        {V::dateValue(platform::Date{12}), "TWNValue::dateValue(platform::Date{12.0})"},
        {V::dateValue(platform::Date{12.25}), "TWNValue::dateValue(platform::Date{12.25})"},
        {V::variableKeyValue("$x"), "TWNValue::variableKeyValue(\"$x\")"},
        {V::boolValue(true), "TWNValue::boolValue(true)"},
        {V::boolValue(std::nullopt), "TWNValue::boolValue(false)"},
    };
    for (const auto& [value, code] : cases) EXPECT_EQ(value.asCode(), code);
}

TEST(TWNValue, DictionaryFormRoundTripsWithAndWithoutPayload) {
    const V values[] = {
        V::stringValue("s"),      V::stringValue(std::nullopt), V::intValue(-4),         V::intValue(std::nullopt),
        V::dateValue(platform::Date{99.5}), V::dateValue(std::nullopt), V::variableKeyValue("$r"),
        V::variableKeyValue(std::nullopt), V::boolValue(true), V::boolValue(std::nullopt),
    };
    for (const auto& value : values) {
        const auto dictionary = BKFSerializable::serialize(value);
        EXPECT_EQ(BKFSerializable::storedDataFormatVersion(dictionary), 0.1);
        // The "Value" key is present only when there is a payload; "ValueType" alone marks a
        // payload-less value.
        EXPECT_EQ(dictionary.count("Value"), value.hasPayload() ? 1u : 0u);
        const auto back = V::fromDictionary(&dictionary);
        ASSERT_TRUE(back.has_value()) << value.asCode();
        // Payload-less values come back payload-less, not as a default.
        EXPECT_EQ(back->asCode(), value.asCode());
        EXPECT_EQ(back->hasPayload(), value.hasPayload());
    }
    const auto intDictionary = BKFSerializable::serialize(V::intValue(3));
    // An int is stored as the type name "Int" plus an integer "Value".
    EXPECT_EQ(platform::lookup(intDictionary, "ValueType")->string() ? *platform::lookup(intDictionary, "ValueType")->string() : "", "Int");
    EXPECT_EQ(platform::lookup(intDictionary, "Value")->integer(), 3);
}

TEST(TWNValue, UnreadableDictionaries) {
    using D = platform::PlistDictionary;
    // Each dictionary is rejected: one is empty, one lacks a type, one has a non-string type, some
    // have a value of the wrong plist kind (a Date with a real number among them), and one uses a
    // lowercase type name.
    const D cases[] = {
        D{},
        D{{"Value", "x"}},
        D{{"ValueType", 3}, {"Value", "x"}},
        D{{"ValueType", "Int"}, {"Value", "3"}},
        D{{"ValueType", "Bool"}, {"Value", 1}},
        D{{"ValueType", "String"}, {"Value", 1}},
        D{{"ValueType", "Date"}, {"Value", 1.0}},
        D{{"ValueType", "int"}, {"Value", 1}},
    };
    for (const auto& d : cases) EXPECT_FALSE(V::fromDictionary(&d).has_value());
    // A null dictionary pointer yields no value instead of failing.
    EXPECT_FALSE(V::fromDictionary(nullptr).has_value());
}

}  // namespace
