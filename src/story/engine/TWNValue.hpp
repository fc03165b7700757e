#pragma once
// A story value: what every story variable holds, what conditions compare
// against, what setters assign and what commands carry. Five kinds, each
// with an optional payload; a value without payload is a legal value.

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "platform/Date.hpp"
#include "platform/PlistFwd.hpp"
#include "utilities/BKFRawEnum.hpp"
#include "utilities/BKFSerializableFwd.hpp"
#include "utilities/BKFText.hpp"

class TWNValue;

/// The story variables: name as written in the markup ("$x") to value.
/// Names are compared by canonical equivalence.
using TWNVariables = std::map<std::string, TWNValue, BKFText::CanonicalLess>;

class TWNValue {
public:
    struct StringValue { std::optional<std::string> value; };
    struct IntValue { std::optional<std::int64_t> value; };
    struct DateValue { std::optional<platform::Date> value; };
    struct VariableKeyValue { std::optional<std::string> value; };
    struct BoolValue { std::optional<bool> value; };
    using Case = std::variant<StringValue, IntValue, DateValue, VariableKeyValue, BoolValue>;

    enum class RawEnum { String, Int, Date, VariableKey, Bool };

    struct SerializeKey {
        static constexpr const char* ValueType = "ValueType";
        static constexpr const char* Value = "Value";
    };

    TWNValue() : case_(StringValue{}) {}
    explicit TWNValue(Case c) : case_(std::move(c)) {}

    static TWNValue stringValue(std::optional<std::string> v) { return TWNValue(StringValue{std::move(v)}); }
    static TWNValue intValue(std::optional<std::int64_t> v) { return TWNValue(IntValue{v}); }
    static TWNValue dateValue(std::optional<platform::Date> v) { return TWNValue(DateValue{v}); }
    static TWNValue variableKeyValue(std::optional<std::string> v) { return TWNValue(VariableKeyValue{std::move(v)}); }
    static TWNValue boolValue(std::optional<bool> v) { return TWNValue(BoolValue{v}); }

    /// Reads a value from markup: quoted text, a "$" reference, a decimal
    /// integer, or exactly "true"/"false"; nothing otherwise.
    static std::optional<TWNValue> fromMarkup(std::string_view markup);

    const Case& value() const { return case_; }
    RawEnum rawEnum() const { return static_cast<RawEnum>(case_.index()); }
    bool hasPayload() const;

    /// The default value of this value's kind.
    TWNValue defaultValue() const;
    /// This value, or the default of its kind when it has no payload.
    TWNValue orDefault() const;
    /// Follows variable references (at most 50 steps); anything that does
    /// not end in a value gives stringValue(nil).
    TWNValue resolved(const TWNVariables& variables, int depth = 0) const;

    /// Plain text form, used for inline variables.
    std::string asString() const;
    /// C++ source form, e.g. TWNValue::intValue(3).
    std::string asCode() const;

    BKFSerializable::Dictionary serializeEntries(BKFSerializable::Dictionary dictionary) const;
    static std::optional<TWNValue> fromDictionary(const platform::PlistDictionary* dictionary);

    /// Equal when their source forms are equal: same kind; payloads equal
    /// (texts by canonical equivalence); an absent boolean equals false.
    bool operator==(const TWNValue& other) const;

private:
    Case case_;
};

template <>
struct BKFRawValues<TWNValue::RawEnum> {
    static constexpr std::array<std::pair<TWNValue::RawEnum, std::string_view>, 5> table{{
        {TWNValue::RawEnum::String, "String"},
        {TWNValue::RawEnum::Int, "Int"},
        {TWNValue::RawEnum::Date, "Date"},
        {TWNValue::RawEnum::VariableKey, "VariableKey"},
        {TWNValue::RawEnum::Bool, "Bool"},
    }};
};

namespace TWNDate {
/// The platform's standard description of a date: UTC,
/// "yyyy-MM-dd HH:mm:ss +0000".
std::string standardDescription(platform::Date date);
/// Two dates print the same seconds.
bool samePrintedSeconds(double a, double b);
}  // namespace TWNDate
