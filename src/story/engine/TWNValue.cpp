/*
 * Formats dates for display and implements the TWNValue variant: a string, integer, date, variable
 * key or bool, each holding an optional payload. Values are built from markup by fromMarkup and
 * from property lists by fromDictionary. They go back out through serializeEntries, through
 * asString for display and through asCode as generated C++ source. A variable-key value names
 * another variable, and resolved follows such names through a TWNVariables map until it reaches a
 * value of another kind. Equality compares the kind first, then the payloads, with dates decided
 * by samePrintedSeconds.
 */
#include "story/engine/TWNValue.hpp"

#include <cmath>
#include <cstdio>

#include "story/engine/TWNMarkup.hpp"
#include "utilities/BKFSerializable.hpp"
#include "utilities/Overloaded.hpp"

namespace TWNDate {

std::string standardDescription(platform::Date date) {
    double seconds = date.secondsSince1970;
    // Non-finite seconds print as zero seconds, and the clamps keep the year to four digits.
    if (!std::isfinite(seconds)) seconds = 0;
    // Keep the year within what the description can show.
    constexpr double limit = 253402300799.0;  // 9999-12-31 23:59:59
    constexpr double lowest = -62135596800.0;  // 0001-01-01 00:00:00
    if (seconds > limit) seconds = limit;
    if (seconds < lowest) seconds = lowest;
    const auto whole = static_cast<std::int64_t>(std::floor(seconds));
    std::int64_t days = whole / 86400;
    std::int64_t rest = whole % 86400;
    // Division truncates toward zero, so a negative time is moved back a day: whole -1 gives days
    // 0 and rest -1, which become rest 86399 and days -1.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    const std::int64_t z = days + 719468;
    // Worked: days 0 gives z 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10, so month 1 and
    // day 1. The year 369 + 1600 = 1969 is then raised by one, because months 1 and 2 count into
    // the next year.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t year = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    if (month <= 2) ++year;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld +0000", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(rest / 3600),
                  static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
    return buffer;
}

bool samePrintedSeconds(double a, double b) {
    // Two NaNs count as equal, and zeros of opposite sign differ.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

}  // namespace TWNDate

std::optional<TWNValue> TWNValue::fromMarkup(std::string_view markup) {
    // A quoted string is tried first, so quoted text containing "$" stays a string; any other "$"
    // makes the whole markup a variable key.
    if (auto quoted = TWNMarkup::firstQuoted(markup)) return stringValue(std::move(*quoted));
    if (markup.find('$') != std::string_view::npos) return variableKeyValue(std::string(markup));
    if (auto number = BKFText::readInt64(markup)) return intValue(*number);
    if (markup == "true") return boolValue(true);
    // Only these exact lower-case words are bools; anything else unreadable gives nothing.
    if (markup == "false") return boolValue(false);
    return std::nullopt;
}

bool TWNValue::hasPayload() const {
    return std::visit([](const auto& c) { return c.value.has_value(); }, case_);
}

TWNValue TWNValue::defaultValue() const {
    switch (rawEnum()) {
        case RawEnum::String: return stringValue(std::string());
        case RawEnum::Int: return intValue(0);
        case RawEnum::Date: return dateValue(platform::Date{0});
        // A variable key defaults to one without a payload, so orDefault leaves a payload-less key
        // as it was.
        case RawEnum::VariableKey: return variableKeyValue(std::nullopt);
        case RawEnum::Bool: return boolValue(false);
    }
    return stringValue(std::string());
}

TWNValue TWNValue::orDefault() const {
    return hasPayload() ? *this : defaultValue();
}

TWNValue TWNValue::resolved(const TWNVariables& variables, int depth) const {
    const TWNValue* current = this;
    for (;; ++depth) {
        // Chains longer than 50 lookups, including cycles such as $a naming $a, end as a
        // payload-less string.
        if (depth > 49) return stringValue(std::nullopt);
        const auto* reference = std::get_if<VariableKeyValue>(&current->case_);
        if (!reference) return *current;
        // A key without a name, or one naming no variable, also resolves to a payload-less string.
        if (!reference->value) return stringValue(std::nullopt);
        auto it = variables.find(*reference->value);
        if (it == variables.end()) return stringValue(std::nullopt);
        current = &it->second;
        // Example: a key "$a", where $a holds the key "$b" and $b holds 3, takes two lookups and
        // returns 3.
        if (!std::holds_alternative<VariableKeyValue>(current->case_)) return *current;
    }
}

std::string TWNValue::asString() const {
    // Missing payloads print as empty text, and dates use the fixed UTC form from
    // standardDescription.
    return std::visit(Overloaded{
                          [](const StringValue& c) { return c.value.value_or(std::string()); },
                          [](const IntValue& c) { return c.value ? std::to_string(*c.value) : std::string(); },
                          [](const DateValue& c) {
                              return c.value ? TWNDate::standardDescription(*c.value) : std::string();
                          },
                          [](const VariableKeyValue& c) { return c.value.value_or(std::string()); },
                          [](const BoolValue& c) {
                              return c.value ? std::string(*c.value ? "true" : "false") : std::string();
                          },
                      },
                      case_);
}

std::string TWNValue::asCode() const {
    constexpr const char* nil = "std::nullopt";
    // Produces C++ source that rebuilds the value; for string, int, date and key, a missing
    // payload is written as std::nullopt.
    return std::visit(
        Overloaded{
            [&](const StringValue& c) {
                return "TWNValue::stringValue(" + (c.value ? BKFText::codeLiteral(*c.value) : nil) + ")";
            },
            [&](const IntValue& c) {
                return "TWNValue::intValue(" + (c.value ? BKFText::codeInt(*c.value) : nil) + ")";
            },
            [&](const DateValue& c) {
                return "TWNValue::dateValue(" +
                       (c.value ? "platform::Date{" + BKFText::codeDouble(c.value->secondsSince1970) + "}"
                                : std::string(nil)) +
                       ")";
            },
            [&](const VariableKeyValue& c) {
                return "TWNValue::variableKeyValue(" + (c.value ? BKFText::codeLiteral(*c.value) : nil) + ")";
            },
            [&](const BoolValue& c) {
                return std::string("TWNValue::boolValue(") + (c.value.value_or(false) ? "true" : "false") + ")";
            },
        },
        case_);
}

BKFSerializable::Dictionary TWNValue::serializeEntries(BKFSerializable::Dictionary dictionary) const {
    dictionary[SerializeKey::ValueType] = rawString(rawEnum());
    // The Value entry is removed first, so a payload-less value does not keep one left in the
    // dictionary passed in.
    dictionary.erase(SerializeKey::Value);
    std::visit(Overloaded{
                   [&](const StringValue& c) { if (c.value) dictionary[SerializeKey::Value] = *c.value; },
                   [&](const IntValue& c) { if (c.value) dictionary[SerializeKey::Value] = *c.value; },
                   [&](const DateValue& c) { if (c.value) dictionary[SerializeKey::Value] = *c.value; },
                   [&](const VariableKeyValue& c) { if (c.value) dictionary[SerializeKey::Value] = *c.value; },
                   [&](const BoolValue& c) { if (c.value) dictionary[SerializeKey::Value] = *c.value; },
               },
               case_);
    return dictionary;
}

std::optional<TWNValue> TWNValue::fromDictionary(const platform::PlistDictionary* dictionary) {
    if (!dictionary) return std::nullopt;
    const auto* type = platform::lookup(*dictionary, SerializeKey::ValueType);
    if (!type || !type->isString()) return std::nullopt;
    const auto kind = fromRaw<RawEnum>(*type->string());
    if (!kind) return std::nullopt;
    const auto* value = platform::lookup(*dictionary, SerializeKey::Value);
    if (!value) {
        // Written without payload: reads back as the same payload-less value.
        switch (*kind) {
            case RawEnum::String: return stringValue(std::nullopt);
            case RawEnum::Int: return intValue(std::nullopt);
            case RawEnum::Date: return dateValue(std::nullopt);
            case RawEnum::VariableKey: return variableKeyValue(std::nullopt);
            case RawEnum::Bool: return boolValue(std::nullopt);
        }
    }
    // A payload of the wrong plist type makes the whole value unreadable, not payload-less.
    switch (*kind) {
        case RawEnum::String:
            if (value->isString()) return stringValue(*value->string());
            break;
        case RawEnum::Int:
            if (value->isInteger()) return intValue(*value->integer());
            break;
        case RawEnum::Date:
            if (auto date = value->date()) return dateValue(*date);
            break;
        case RawEnum::VariableKey:
            if (value->isString()) return variableKeyValue(*value->string());
            break;
        case RawEnum::Bool:
            if (value->isBool()) return boolValue(*value->boolean());
            break;
    }
    return std::nullopt;
}

bool TWNValue::operator==(const TWNValue& other) const {
    // Values of different kinds never compare equal, even when they print the same.
    if (case_.index() != other.case_.index()) return false;
    return std::visit(
        Overloaded{
            [&](const StringValue& a) {
                const auto& b = std::get<StringValue>(other.case_);
                if (a.value.has_value() != b.value.has_value()) return false;
                // Strings and variable keys compare through BKFText::canonicalEquals, and two
                // missing payloads are equal.
                return !a.value || BKFText::canonicalEquals(*a.value, *b.value);
            },
            [&](const IntValue& a) { return a.value == std::get<IntValue>(other.case_).value; },
            [&](const DateValue& a) {
                const auto& b = std::get<DateValue>(other.case_);
                if (a.value.has_value() != b.value.has_value()) return false;
                return !a.value || TWNDate::samePrintedSeconds(a.value->secondsSince1970, b.value->secondsSince1970);
            },
            [&](const VariableKeyValue& a) {
                const auto& b = std::get<VariableKeyValue>(other.case_);
                if (a.value.has_value() != b.value.has_value()) return false;
                return !a.value || BKFText::canonicalEquals(*a.value, *b.value);
            },
            [&](const BoolValue& a) { return a.value.value_or(false) == std::get<BoolValue>(other.case_).value.value_or(false); },
        },
        case_);
}
