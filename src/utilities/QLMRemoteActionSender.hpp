/*
 * Names the three platforms a remote action can come from and pairs each with its raw string.
 */
#pragma once
// The platform a remote action comes from.

#include <array>
#include <string_view>
#include <utility>

#include "utilities/BKFRawEnum.hpp"

enum class QLMRemoteActionSender { Watch, IOS, Undefined };

template <>
struct BKFRawValues<QLMRemoteActionSender> {
    // One entry per enumerator; the count 3 is fixed in the array type.
    static constexpr std::array<std::pair<QLMRemoteActionSender, std::string_view>, 3> table{{
        {QLMRemoteActionSender::Watch, "Watch"},
        {QLMRemoteActionSender::IOS, "IOS"},
        {QLMRemoteActionSender::Undefined, "Undefined"},
    }};
};
