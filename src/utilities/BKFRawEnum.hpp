#pragma once
// Text raw values for enumerations. An enumeration declares one table of
// (case, raw text) pairs in case order; `rawValue` and `fromRaw` work from
// that table, exactly and case-sensitively.
//
//   enum class Colour { Red, Green };
//   template <> struct BKFRawValues<Colour> {
//       static constexpr std::array<std::pair<Colour, std::string_view>, 2> table{{
//           {Colour::Red, "Red"}, {Colour::Green, "Green"}}};
//   };

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

template <typename E>
struct BKFRawValues;  // specialise with a `table` in case order

template <typename E>
constexpr std::string_view rawValue(E value) {
    for (const auto& [c, raw] : BKFRawValues<E>::table)
        if (c == value) return raw;
    return {};
}

template <typename E>
std::string rawString(E value) {
    return std::string(rawValue(value));
}

template <typename E>
constexpr std::optional<E> fromRaw(std::string_view text) {
    for (const auto& [c, raw] : BKFRawValues<E>::table)
        if (raw == text) return c;
    return std::nullopt;
}

/// Every case in declaration order.
template <typename E>
constexpr auto allCases() {
    std::array<E, BKFRawValues<E>::table.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i) cases[i] = BKFRawValues<E>::table[i].first;
    return cases;
}
