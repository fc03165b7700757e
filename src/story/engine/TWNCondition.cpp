/*
 * Turns the condition part of an "(if: ...)" macro into a TWNCondition, evaluates it against the
 * story variables, and writes it as source text or as a dictionary and back. Parsing scans one
 * stretch of markup for an operator, trying the forms in kMarkupOrder and taking the first that
 * occurs exactly once. It then reads the key before the operator and a typed value after it.
 * Evaluation resolves both sides, refuses mismatched types, compares by type into a partial
 * ordering and lets holds() apply the operator.
 */
#include "story/engine/TWNCondition.hpp"

#include <array>
#include <compare>

#include "platform/Console.hpp"
#include "story/engine/TWNMarkup.hpp"
#include "utilities/BKFSerializable.hpp"

namespace {

// The order in which operators are tried: longer forms before their parts.
constexpr TWNCondition::ConditionOperator kMarkupOrder[] = {
    TWNCondition::ConditionOperator::EqualOrLowerThan,  TWNCondition::ConditionOperator::EqualOrGreaterThan,
    TWNCondition::ConditionOperator::LowerThan,         TWNCondition::ConditionOperator::GreaterThan,
    TWNCondition::ConditionOperator::Unequal,           TWNCondition::ConditionOperator::UnequalLiteral,
    TWNCondition::ConditionOperator::Equal,             TWNCondition::ConditionOperator::EqualLiteral,
    TWNCondition::ConditionOperator::EqualSingle,
};

// The raw texts of kMarkupOrder are computed at compile time in the same order, so index i of both
// arrays names the same operator.
constexpr auto kMarkupOrderTexts = [] {
    std::array<std::string_view, std::size(kMarkupOrder)> texts{};
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = rawValue(kMarkupOrder[i]);
    return texts;
}();

// The unequal operators also hold for less and greater. The final return covers values outside the
// enum.
bool holds(TWNCondition::ConditionOperator op, std::partial_ordering order) {
    using Op = TWNCondition::ConditionOperator;
    switch (op) {
        case Op::EqualLiteral:
        case Op::Equal:
        case Op::EqualSingle: return order == std::partial_ordering::equivalent;
        case Op::UnequalLiteral:
        case Op::Unequal: return order != std::partial_ordering::equivalent;
        case Op::GreaterThan: return order == std::partial_ordering::greater;
        case Op::LowerThan: return order == std::partial_ordering::less;
        case Op::EqualOrGreaterThan:
            return order == std::partial_ordering::greater || order == std::partial_ordering::equivalent;
        case Op::EqualOrLowerThan:
            return order == std::partial_ordering::less || order == std::partial_ordering::equivalent;
    }
    return false;
}

}  // namespace

// Example: "(if: $gold >= 10)" gives the stretch " $gold >= 10". It skips "<=" because '<' is
// absent, picks ">=" because it occurs once, and yields key "$gold", EqualOrGreaterThan and the
// integer 10.
std::optional<TWNCondition> TWNCondition::fromMarkup(std::string_view markup) {
    // "\if:(.*?)\)": from the first "if:" to the next ")".
    const auto start = markup.find("if:");
    if (start == std::string_view::npos) return std::nullopt;
    const auto close = markup.find(')', start + 3);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view stretch = markup.substr(start + 3, close - start - 3);

    // An operator can only occur where each of its characters does: one
    // look at the stretch spares the search for most of them.
    std::array<bool, 256> present{};
    for (const char c : stretch) present[static_cast<unsigned char>(c)] = true;
    auto mayOccur = [&present](std::string_view op) {
        for (const char c : op)
            if (!present[static_cast<unsigned char>(c)]) return false;
        return true;
    };
    std::optional<ConditionOperator> chosen;
    std::string_view op;
    // Order matters: in "x <= 3", trying "<" first would match once and leave "= 3" as the value.
    // An operator that occurs twice is passed over, so "x == 1 == 2" matches no operator and gives
    // nothing.
    for (std::size_t i = 0; i < std::size(kMarkupOrder); ++i) {
        if (mayOccur(kMarkupOrderTexts[i]) && TWNMarkup::partCount(stretch, kMarkupOrderTexts[i]) == 2) {
            chosen = kMarkupOrder[i];
            op = kMarkupOrderTexts[i];
            break;
        }
    }
    if (!chosen) return std::nullopt;
    // The operator occurs exactly once: the key before it, the value after.
    const auto at = stretch.find(op);
    // Key and value are trimmed of spaces only.
    std::string key = TWNMarkup::trimmed(stretch.substr(0, at));
    const std::string_view valueText = TWNMarkup::trimmedView(stretch.substr(at + op.size()));

    std::optional<TWNValue> value;
    // Reading order: the text between the first two double quotes, then a 64-bit integer, then
    // exactly true or false. So a quoted "5" is a string, not a number.
    if (auto quoted = TWNMarkup::firstQuoted(valueText)) value = TWNValue::stringValue(std::move(*quoted));
    else if (auto number = BKFText::readInt64(valueText)) value = TWNValue::intValue(*number);
    else if (valueText == "true") value = TWNValue::boolValue(true);
    else if (valueText == "false") value = TWNValue::boolValue(false);
    if (!value) {
        platform::console("WARNING! Parsing: Could not read value in line " + std::string(markup));
        return std::nullopt;
    }
    return TWNCondition(std::move(key), *chosen, std::move(*value));
}

bool TWNCondition::evaluate(const TWNVariables& variables) const {
    // A comparison value that names a variable is first resolved through the variables; a plain
    // value is used as it is.
    const TWNValue c = std::holds_alternative<TWNValue::VariableKeyValue>(comparisonValue.value())
                           ? comparisonValue.resolved(variables, 0).orDefault()
                           : comparisonValue.orDefault();
    auto it = variables.find(variableKey);
    // A variable that is not set takes the default of the comparison value's type, so the
    // comparison still runs against that default.
    const TWNValue s = it != variables.end() ? it->second.orDefault() : c.defaultValue();
    if (std::holds_alternative<TWNValue::VariableKeyValue>(s.value())) return false;
    // Values of different types satisfy no operator, not even "!=": an integer variable compared
    // with a quoted string gives false.
    if (s.value().index() != c.value().index()) return false;

    std::partial_ordering order = std::partial_ordering::unordered;
    // Integers and booleans compare with <=>, strings through BKFText::canonicalCompare, and dates
    // by their seconds since 1970.
    switch (s.rawEnum()) {
        case TWNValue::RawEnum::Int:
            order = *std::get<TWNValue::IntValue>(s.value()).value <=> *std::get<TWNValue::IntValue>(c.value()).value;
            break;
        case TWNValue::RawEnum::String:
            order = BKFText::canonicalCompare(*std::get<TWNValue::StringValue>(s.value()).value,
                                              *std::get<TWNValue::StringValue>(c.value()).value);
            break;
        case TWNValue::RawEnum::Date:
            order = std::get<TWNValue::DateValue>(s.value()).value->secondsSince1970 <=>
                    std::get<TWNValue::DateValue>(c.value()).value->secondsSince1970;
            break;
        case TWNValue::RawEnum::Bool:
            order = *std::get<TWNValue::BoolValue>(s.value()).value <=> *std::get<TWNValue::BoolValue>(c.value()).value;
            break;
        case TWNValue::RawEnum::VariableKey: return false;
    }
    if (order == std::partial_ordering::unordered) {
        // Dates that are not numbers: not equal, and in no order.
        return conditionOperator == ConditionOperator::UnequalLiteral || conditionOperator == ConditionOperator::Unequal;
    }
    return holds(conditionOperator, order);
}

// Indexed by the enum's underlying value, so the names must follow the declaration order:
// GreaterThan, value 5, gives "GreaterThan".
std::string TWNCondition::operatorCode(ConditionOperator op) {
    constexpr const char* names[] = {"EqualLiteral", "Equal",       "EqualSingle",        "UnequalLiteral",  "Unequal",
                                     "GreaterThan",  "LowerThan",   "EqualOrGreaterThan", "EqualOrLowerThan"};
    return std::string("TWNCondition::ConditionOperator::") + names[static_cast<int>(op)];
}

// Builds the constructor call as source text, with the key as a code literal and the value's own
// source form.
std::string TWNCondition::asCode() const {
    return "TWNCondition(" + BKFText::codeLiteral(variableKey) + ", " + operatorCode(conditionOperator) + ", " +
           comparisonValue.asCode() + ")";
}

// The operator is stored as its raw markup text, for example ">=", which fromDictionary maps back
// through fromRaw.
BKFSerializable::Dictionary TWNCondition::serializeEntries(BKFSerializable::Dictionary dictionary) const {
    dictionary[SerializeKey::VariableKey] = variableKey;
    dictionary[SerializeKey::ConditionOperator] = rawString(conditionOperator);
    dictionary[SerializeKey::ComparisonValue] = BKFSerializable::serialize(comparisonValue);
    return dictionary;
}

// Every entry must be present, the key and operator must be strings, the operator must be a known
// raw text, and the value must read as a TWNValue; otherwise the result is nothing.
std::optional<TWNCondition> TWNCondition::fromDictionary(const platform::PlistDictionary* dictionary) {
    if (!dictionary) return std::nullopt;
    const auto* key = platform::lookup(*dictionary, SerializeKey::VariableKey);
    const auto* op = platform::lookup(*dictionary, SerializeKey::ConditionOperator);
    const auto* value = platform::lookup(*dictionary, SerializeKey::ComparisonValue);
    if (!key || !key->isString() || !op || !op->isString() || !value) return std::nullopt;
    const auto conditionOperator = fromRaw<ConditionOperator>(*op->string());
    if (!conditionOperator) return std::nullopt;
    auto comparisonValue = TWNValue::fromDictionary(value->dictionary());
    if (!comparisonValue) return std::nullopt;
    return TWNCondition(*key->string(), *conditionOperator, std::move(*comparisonValue));
}
