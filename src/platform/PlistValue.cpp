/*
 * Converts a stored property-list value to the kind a caller asks for, accepting related numeric
 * kinds and returning nothing when no conversion applies.
 */
#include "platform/PlistValue.hpp"

#include <cmath>

namespace platform {

std::optional<Date> PlistValue::date() const {
    if (auto d = std::get_if<Date>(&storage_)) return *d;
    return std::nullopt;
}

std::optional<bool> PlistValue::boolean() const {
    if (auto b = std::get_if<bool>(&storage_)) return *b;
    // Any nonzero number is true, so 2 and -0.5 both read as true.
    if (auto i = std::get_if<std::int64_t>(&storage_)) return *i != 0;
    if (auto r = std::get_if<double>(&storage_)) return *r != 0.0;
    return std::nullopt;
}

std::optional<std::int64_t> PlistValue::integer() const {
    if (auto i = std::get_if<std::int64_t>(&storage_)) return *i;
    if (auto b = std::get_if<bool>(&storage_)) return *b ? 1 : 0;
    // Truncation is toward zero: 2.9 gives 2 and -2.9 gives -2, while 1e19 lies out of range and
    // gives nothing.
    if (auto r = std::get_if<double>(&storage_)) {
        // Only values that fit: anything else has no integer form.
        if (std::isfinite(*r) && *r >= -9223372036854775808.0 && *r < 9223372036854775808.0)
            return static_cast<std::int64_t>(*r);
    }
    return std::nullopt;
}

std::optional<std::int64_t> PlistValue::wholeInteger() const {
    if (auto i = std::get_if<std::int64_t>(&storage_)) return *i;
    if (auto r = std::get_if<double>(&storage_)) {
        // 2^63 itself does not fit; every double below it that is whole does.
        if (std::isfinite(*r) && std::trunc(*r) == *r && *r >= -9223372036854775808.0 && *r < 9223372036854775808.0)
            return static_cast<std::int64_t>(*r);
    }
    return std::nullopt;
}

std::optional<double> PlistValue::real() const {
    if (auto r = std::get_if<double>(&storage_)) return *r;
    // Integers beyond 2^53 round to the nearest representable double.
    if (auto i = std::get_if<std::int64_t>(&storage_)) return static_cast<double>(*i);
    if (auto b = std::get_if<bool>(&storage_)) return *b ? 1.0 : 0.0;
    return std::nullopt;
}

const PlistValue* lookup(const PlistDictionary& dictionary, const std::string& key) {
    auto it = dictionary.find(key);
    // The pointer refers into the map and stays valid until that entry is erased or the map is
    // destroyed.
    return it == dictionary.end() ? nullptr : &it->second;
}

}  // namespace platform
