#pragma once
// A comparison of one story variable with a value: the guard of conditional
// blocks and automatic switches.

#include <optional>
#include <string>
#include <string_view>

#include "story/engine/TWNValue.hpp"

class TWNCondition {
public:
    enum class ConditionOperator {
        EqualLiteral,
        Equal,
        EqualSingle,
        UnequalLiteral,
        Unequal,
        GreaterThan,
        LowerThan,
        EqualOrGreaterThan,
        EqualOrLowerThan,
    };

    struct SerializeKey {
        static constexpr const char* VariableKey = "VariableKey";
        static constexpr const char* ConditionOperator = "ConditionOperator";
        static constexpr const char* ComparisonValue = "ComparisonValue";
    };

    std::string variableKey;
    ConditionOperator conditionOperator = ConditionOperator::EqualLiteral;
    TWNValue comparisonValue;

    TWNCondition() = default;
    TWNCondition(std::string variableKey, ConditionOperator conditionOperator, TWNValue comparisonValue)
        : variableKey(std::move(variableKey)),
          conditionOperator(conditionOperator),
          comparisonValue(std::move(comparisonValue)) {}

    /// Reads the condition of an "(if: ...)" macro; nothing when there is no
    /// operator that occurs exactly once, or (after a console warning) when
    /// the value cannot be read.
    static std::optional<TWNCondition> fromMarkup(std::string_view markup);

    /// Whether the condition holds for the story variables.
    bool evaluate(const TWNVariables& variables) const;

    std::string asCode() const;
    static std::string operatorCode(ConditionOperator op);

    BKFSerializable::Dictionary serializeEntries(BKFSerializable::Dictionary dictionary) const;
    static std::optional<TWNCondition> fromDictionary(const platform::PlistDictionary* dictionary);

    /// Equal when their source forms are equal.
    bool operator==(const TWNCondition& other) const {
        return BKFText::canonicalEquals(variableKey, other.variableKey) &&
               conditionOperator == other.conditionOperator && comparisonValue == other.comparisonValue;
    }
};

template <>
struct BKFRawValues<TWNCondition::ConditionOperator> {
    using Op = TWNCondition::ConditionOperator;
    static constexpr std::array<std::pair<Op, std::string_view>, 9> table{{
        {Op::EqualLiteral, " is "},
        {Op::Equal, "=="},
        {Op::EqualSingle, "="},
        {Op::UnequalLiteral, " is not "},
        {Op::Unequal, "!="},
        {Op::GreaterThan, ">"},
        {Op::LowerThan, "<"},
        {Op::EqualOrGreaterThan, ">="},
        {Op::EqualOrLowerThan, "<="},
    }};
};
