/*
 * These tests check how TWNCondition reads "(if: variable operator value)" markup, how it
 * evaluates against a variable table, and its code and dictionary forms. ConsoleCapture collects
 * the console lines printed during each parse, so a test can check that exactly the expected
 * warning appeared. Evaluation cases cover missing variables, mismatched kinds, stored references,
 * variable references as the comparison value, and string, bool and date ordering.
 */
#include <gtest/gtest.h>

#include "platform/Console.hpp"
#include "story/engine/TWNCondition.hpp"
#include "utilities/BKFSerializable.hpp"

namespace {

using Op = TWNCondition::ConditionOperator;
using V = TWNValue;

struct MarkupCase {
    std::string markup;
    std::optional<TWNCondition> expected;
    // warns means that parsing printed the single "Could not read value" line for this markup.
    bool warns = false;
};

TEST(TWNCondition, ReadsMarkup) {
    // "is", "==" and "=" are three distinct operators, as are "is not" and "!=". Rejections
    // without a warning come from a missing blank-delimited operator, a doubled operator, "If"
    // with a capital letter, a missing ")" or no macro at all. The warning cases find an operator
    // but cannot read the value.
    const MarkupCase cases[] = {
        {"(if: $x is 3)", TWNCondition("$x", Op::EqualLiteral, V::intValue(3))},
        {"(if: $x == 3)", TWNCondition("$x", Op::Equal, V::intValue(3))},
        {"(if: $x = 3)", TWNCondition("$x", Op::EqualSingle, V::intValue(3))},
        {"(if: $x is not 3)", TWNCondition("$x", Op::UnequalLiteral, V::intValue(3))},
        {"(if: $x != -3)", TWNCondition("$x", Op::Unequal, V::intValue(-3))},
        {"(if: $x >= 3)", TWNCondition("$x", Op::EqualOrGreaterThan, V::intValue(3))},
        {"(if: $x <= 3)", TWNCondition("$x", Op::EqualOrLowerThan, V::intValue(3))},
        {"(if: $x > 3)", TWNCondition("$x", Op::GreaterThan, V::intValue(3))},
        {"(if: $x < 3)", TWNCondition("$x", Op::LowerThan, V::intValue(3))},
        {"(if: $flag is true)[yes]", TWNCondition("$flag", Op::EqualLiteral, V::boolValue(true))},
        {"(if: $n is \"Ann\")", TWNCondition("$n", Op::EqualLiteral, V::stringValue("Ann"))},
        {"(if:\n$x\nis 1)", std::nullopt},  // no blank-delimited " is "
        {"(if: $xis3)", std::nullopt},
        {"(if: $x == == 3)", std::nullopt},
        {"(If: $x is 3)", std::nullopt},
        {"(if: $x is 3", std::nullopt},
        {"no macro", std::nullopt},
        // " is " comes before "=" in the order; the value is then unreadable.
        {"(if: $name = \"a is b\")", std::nullopt, true},
        // The stretch ends at the first ")".
        {"(if: $x is \"a)b\")", std::nullopt, true},
        {"(if: $x is $other)", std::nullopt, true},
        {"(if: $x is 3.5)", std::nullopt, true},
    };
    for (const auto& c : cases) {
        // The capture is created per case, so each case sees only its own output.
        platform::ConsoleCapture console;
        const auto condition = TWNCondition::fromMarkup(c.markup);
        EXPECT_EQ(condition.has_value(), c.expected.has_value()) << c.markup;
        if (condition && c.expected) { EXPECT_EQ(*condition, *c.expected) << c.markup; }
        const std::vector<std::string> warning{"WARNING! Parsing: Could not read value in line " + c.markup};
        EXPECT_EQ(console.lines(), c.warns ? warning : std::vector<std::string>{}) << c.markup;
    }
}

struct EvaluateCase {
    TWNCondition condition;
    bool holds;
};

TEST(TWNCondition, Evaluates) {
    const TWNVariables vars{
        {"$five", V::intValue(5)},          {"$text5", V::stringValue("5")},
        {"$ref", V::variableKeyValue("$five")}, {"$nilInt", V::intValue(std::nullopt)},
        {"$apple", V::stringValue("apple")}, {"$cafe", V::stringValue("cafe\u0301")},
        {"$yes", V::boolValue(true)},        {"$date", V::dateValue(platform::Date{100})},
        {"$target", V::intValue(5)},
    };
    // A missing variable takes the default of the comparison value's kind: 0, false or "". So
    // missing < 5 holds, missing > 0 does not, and missing is not true holds.
    const EvaluateCase cases[] = {
        // A missing variable compares as the default of the value's kind.
        {{"$missing", Op::EqualLiteral, V::intValue(0)}, true},
        {{"$missing", Op::EqualLiteral, V::boolValue(false)}, true},
        {{"$missing", Op::EqualLiteral, V::stringValue("")}, true},
        {{"$missing", Op::LowerThan, V::intValue(5)}, true},
        {{"$missing", Op::Unequal, V::intValue(1)}, true},
        {{"$missing", Op::EqualLiteral, V::intValue(1)}, false},
        {{"$missing", Op::UnequalLiteral, V::boolValue(true)}, true},
        {{"$missing", Op::GreaterThan, V::intValue(0)}, false},
        // Kind mismatch is false for every operator.
        {{"$text5", Op::EqualLiteral, V::intValue(5)}, false},
        {{"$text5", Op::UnequalLiteral, V::intValue(5)}, false},
        // A stored reference makes every condition false.
        {{"$ref", Op::EqualLiteral, V::intValue(5)}, false},
        {{"$ref", Op::Unequal, V::intValue(5)}, false},
        {{"$nilInt", Op::EqualLiteral, V::intValue(0)}, true},
        {{"$five", Op::EqualOrGreaterThan, V::intValue(5)}, true},
        {{"$five", Op::EqualOrLowerThan, V::intValue(4)}, false},
        {{"$five", Op::GreaterThan, V::intValue(4)}, true},
        {{"$five", Op::Equal, V::variableKeyValue("$target")}, true},
        {{"$five", Op::Equal, V::variableKeyValue("$nowhere")}, false},
        {{"$apple", Op::LowerThan, V::stringValue("banana")}, true},
        {{"$apple", Op::LowerThan, V::stringValue("apple pie")}, true},
        {{"$cafe", Op::EqualLiteral, V::stringValue("caf\u00e9")}, true},
        {{"$cafe", Op::UnequalLiteral, V::stringValue("caf\u00e9")}, false},
        {{"$yes", Op::GreaterThan, V::boolValue(false)}, true},
        {{"$yes", Op::EqualLiteral, V::boolValue(std::nullopt)}, false},
        {{"$date", Op::LowerThan, V::dateValue(platform::Date{101})}, true},
        {{"$date", Op::EqualSingle, V::dateValue(platform::Date{100})}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.condition.evaluate(vars), c.holds) << c.condition.asCode();
}

TEST(TWNCondition, SourceAndDictionaryForms) {
    const auto condition = *TWNCondition::fromMarkup("(if: $x is 3)");
    EXPECT_EQ(condition.asCode(),
              "TWNCondition(\"$x\", TWNCondition::ConditionOperator::EqualLiteral, TWNValue::intValue(3))");
    // The operator is stored as its markup spelling with the surrounding spaces (" is "), and the
    // comparison value as a nested dictionary with format version 0.1.
    const auto dictionary = BKFSerializable::serialize(condition);
    EXPECT_EQ(*platform::lookup(dictionary, "VariableKey")->string(), "$x");
    EXPECT_EQ(*platform::lookup(dictionary, "ConditionOperator")->string(), " is ");
    const auto* value = platform::lookup(dictionary, "ComparisonValue")->dictionary();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(BKFSerializable::storedDataFormatVersion(*value), 0.1);
    EXPECT_EQ(TWNCondition::fromDictionary(&dictionary), condition);

    // Every operator round-trips; a payload-less comparison value as well.
    for (auto op : allCases<Op>()) {
        const TWNCondition c("$k", op, V::boolValue(std::nullopt));
        const auto d = BKFSerializable::serialize(c);
        EXPECT_EQ(TWNCondition::fromDictionary(&d), c);
    }
    // An unknown operator spelling or a missing comparison value makes the whole dictionary
    // unreadable.
    auto bad = dictionary;
    bad["ConditionOperator"] = "<>";
    EXPECT_FALSE(TWNCondition::fromDictionary(&bad).has_value());
    bad = dictionary;
    bad.erase("ComparisonValue");
    EXPECT_FALSE(TWNCondition::fromDictionary(&bad).has_value());
}

}  // namespace
