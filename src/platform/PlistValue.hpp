#pragma once
// One recursive property-list value: the kinds the settings store, the
// property-list files and the watch link accept.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/Date.hpp"
#include "platform/PlistFwd.hpp"

namespace platform {

class PlistValue {
public:
    using Storage = std::variant<std::string, std::int64_t, double, bool, Date, PlistArray, PlistDictionary>;

    PlistValue() : storage_(PlistDictionary{}) {}
    PlistValue(std::string v) : storage_(std::move(v)) {}
    PlistValue(const char* v) : storage_(std::string(v)) {}
    PlistValue(std::int64_t v) : storage_(v) {}
    PlistValue(int v) : storage_(static_cast<std::int64_t>(v)) {}
    PlistValue(double v) : storage_(v) {}
    PlistValue(bool v) : storage_(v) {}
    PlistValue(Date v) : storage_(v) {}
    PlistValue(PlistArray v) : storage_(std::move(v)) {}
    PlistValue(PlistDictionary v) : storage_(std::move(v)) {}

    bool isString() const { return std::holds_alternative<std::string>(storage_); }
    bool isInteger() const { return std::holds_alternative<std::int64_t>(storage_); }
    bool isReal() const { return std::holds_alternative<double>(storage_); }
    /// An integer or a real: what the platform's number type covers.
    bool isNumber() const { return isInteger() || isReal(); }
    bool isBool() const { return std::holds_alternative<bool>(storage_); }
    bool isDate() const { return std::holds_alternative<Date>(storage_); }
    bool isArray() const { return std::holds_alternative<PlistArray>(storage_); }
    bool isDictionary() const { return std::holds_alternative<PlistDictionary>(storage_); }

    const std::string* string() const { return std::get_if<std::string>(&storage_); }
    const PlistArray* array() const { return std::get_if<PlistArray>(&storage_); }
    const PlistDictionary* dictionary() const { return std::get_if<PlistDictionary>(&storage_); }
    PlistArray* array() { return std::get_if<PlistArray>(&storage_); }
    PlistDictionary* dictionary() { return std::get_if<PlistDictionary>(&storage_); }
    std::optional<Date> date() const;
    std::optional<bool> boolean() const;
    /// The value as a 64-bit integer: integers as they are, reals truncated
    /// toward zero when they fit, booleans as 0 or 1; nothing otherwise.
    std::optional<std::int64_t> integer() const;
    /// An integer, or a real that is a whole number within the 64-bit range;
    /// nothing for anything else (booleans included). For stored and received
    /// counts and indices, where 2.5 is not a count.
    std::optional<std::int64_t> wholeInteger() const;
    /// The value as a double: reals and integers (and booleans as 0 or 1).
    std::optional<double> real() const;

    const Storage& storage() const { return storage_; }
    bool operator==(const PlistValue&) const = default;

private:
    Storage storage_;
};

/// Looks a key up in a dictionary; nullptr when absent.
const PlistValue* lookup(const PlistDictionary& dictionary, const std::string& key);

}  // namespace platform
