/*
 * Tests `TWNVarSetter` in three ways: reading "(set: ...)" markup into a key and a
 * `SetterOperator`, applying a setter to a variable table, and printing setters back as source.
 * `apply` leaves the table it is given untouched and returns the updated table, so setters can be
 * chained by feeding one result into the next.
 */
#include <gtest/gtest.h>

#include "story/engine/TWNVarSetter.hpp"

namespace {

using Op = TWNVarSetter::SetterOperator;
using V = TWNValue;

TEST(TWNVarSetter, ReadsMarkup) {
    // Either "to" or "=" splits key from value, and blanks are optional. A trailing ++ or -- takes
    // all the text before it as the key, which is why "$x to abc++" gets that whole key. "$x += 1"
    // splits at "=", leaving "$x +" as the key. A missing operator, "Set" with a capital letter,
    // or a missing ")" all fail.
    const std::pair<std::string, std::optional<TWNVarSetter>> cases[] = {
        {"(set: $x to 5)", TWNVarSetter("$x", Op::setTo(V::intValue(5)))},
        {"(set: $x = 5)", TWNVarSetter("$x", Op::setTo(V::intValue(5)))},
        {"(set:$x=5)", TWNVarSetter("$x", Op::setTo(V::intValue(5)))},
        {"(set: $name to \"Ann\")", TWNVarSetter("$name", Op::setTo(V::stringValue("Ann")))},
        {"(set: $a to $b)", TWNVarSetter("$a", Op::setTo(V::variableKeyValue("$b")))},
        {"(set: $flag to true)", TWNVarSetter("$flag", Op::setTo(V::boolValue(true)))},
        {"(set: $x++)", TWNVarSetter("$x", Op::increaseByOne())},
        {"(set:  $x ++ )", TWNVarSetter("$x", Op::increaseByOne())},
        {"(set: $x--)", TWNVarSetter("$x", Op::decreaseByOne())},
        {"(set: $x += 1)", TWNVarSetter("$x +", Op::setTo(V::intValue(1)))},
        {"(set: $x to \"a=b\")", std::nullopt},  // "=" wins; the value text is unreadable
        {"(set: $x to abc)", std::nullopt},
        {"(set: $x to abc++)", TWNVarSetter("$x to abc", Op::increaseByOne())},
        {"(set: $x)", std::nullopt},
        {"(Set: $x to 1)", std::nullopt},
        {"(set: $x to 1", std::nullopt},
    };
    for (const auto& [markup, expected] : cases) {
        const auto setter = TWNVarSetter::fromMarkup(markup);
        ASSERT_EQ(setter.has_value(), expected.has_value()) << markup;
        // Equality decides each case; `asCode` only supplies the failure message.
        if (setter) { EXPECT_EQ(*setter, *expected) << markup << " gave " << setter->asCode(); }
    }
}

TEST(TWNVarSetter, Applies) {
    // `vars` is const, so each case starts from the same table.
    const TWNVariables vars{{"$n", V::intValue(41)},   {"$s", V::stringValue("41")}, {"$nil", V::intValue(std::nullopt)},
                            {"$b", V::intValue(3)},    {"$flag", V::boolValue(true)},
                            {"$max", V::intValue(INT64_MAX)}, {"$min", V::intValue(INT64_MIN)}};
    struct Case {
        TWNVarSetter setter;
        std::string key;
        V expected;
    };
    // A missing key, a string or a payload-less int counts as 0 before stepping, and a bool counts
    // as 0 as well, so decreasing it gives -1. `setTo` resolves a reference when applied, and a
    // missing target gives a payload-less string. A payload-less int and a change of type are both
    // stored as given.
    const Case cases[] = {
        {{"$new", Op::increaseByOne()}, "$new", V::intValue(1)},
        {{"$n", Op::increaseByOne()}, "$n", V::intValue(42)},
        {{"$s", Op::increaseByOne()}, "$s", V::intValue(1)},
        {{"$nil", Op::increaseByOne()}, "$nil", V::intValue(1)},
        {{"$new", Op::decreaseByOne()}, "$new", V::intValue(-1)},
        {{"$flag", Op::decreaseByOne()}, "$flag", V::intValue(-1)},
        {{"$n", Op::decreaseByOne()}, "$n", V::intValue(40)},
        // Counters stop at the limits instead of overflowing.
        {{"$max", Op::increaseByOne()}, "$max", V::intValue(INT64_MAX)},
        {{"$min", Op::decreaseByOne()}, "$min", V::intValue(INT64_MIN)},
        {{"$a", Op::setTo(V::variableKeyValue("$b"))}, "$a", V::intValue(3)},
        {{"$a", Op::setTo(V::variableKeyValue("$gone"))}, "$a", V::stringValue(std::nullopt)},
        {{"$a", Op::setToLiteral(V::variableKeyValue("$b"))}, "$a", V::intValue(3)},
        {{"$n", Op::setTo(V::intValue(std::nullopt))}, "$n", V::intValue(std::nullopt)},
        {{"$n", Op::setTo(V::stringValue("x"))}, "$n", V::stringValue("x")},
    };
    for (const auto& c : cases) {
        const auto after = c.setter.apply(vars);
        ASSERT_EQ(after.count(c.key), 1u) << c.setter.asCode();
        EXPECT_EQ(after.at(c.key).asCode(), c.expected.asCode()) << c.setter.asCode();
        // Applying adds exactly one entry for a new key and none for an existing one.
        EXPECT_EQ(vars.size() + (vars.count(c.key) ? 0 : 1), after.size());
    }
    // A reference is followed once, when applied.
    auto after = TWNVarSetter("$a", Op::setTo(V::variableKeyValue("$b"))).apply(vars);
    after = TWNVarSetter("$b", Op::increaseByOne()).apply(after);
    EXPECT_EQ(after.at("$a").asCode(), "TWNValue::intValue(3)");
}

TEST(TWNVarSetter, SourceForms) {
    // Markup-built setters print the same `TWNVarSetter(...)` source form as hand-built ones.
    EXPECT_EQ(TWNVarSetter::fromMarkup("(set: $x++)")->asCode(),
              "TWNVarSetter(\"$x\", TWNVarSetter::SetterOperator::increaseByOne())");
    EXPECT_EQ(TWNVarSetter::fromMarkup("(set: $x to 5)")->asCode(),
              "TWNVarSetter(\"$x\", TWNVarSetter::SetterOperator::setTo(TWNValue::intValue(5)))");
    EXPECT_EQ(TWNVarSetter("$y", Op::setToLiteral(V::boolValue(true))).asCode(),
              "TWNVarSetter(\"$y\", TWNVarSetter::SetterOperator::setToLiteral(TWNValue::boolValue(true)))");
    EXPECT_EQ(TWNVarSetter("$y", Op::decreaseByOne()).asCode(),
              "TWNVarSetter(\"$y\", TWNVarSetter::SetterOperator::decreaseByOne())");
}

}  // namespace
