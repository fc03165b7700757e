#pragma once
// The actions the player can pick on a new-messages notification, and the
// keys of the user info every local notification (and the in-app timer that
// stands in for it while the program runs) carries.

#include <array>
#include <string_view>
#include <utility>

#include "utilities/BKFRawEnum.hpp"

enum class NotificationAction { Dismiss, Show };

/// "PassageName": the passage the notification belongs to; "Category": the
/// category's raw value; "LinkName": the linked passage key (empty for
/// cancel-trip notifications).
enum class NotificationActionUserInfoKey { PassageName, Category, LinkName };

template <>
struct BKFRawValues<NotificationAction> {
    static constexpr std::array<std::pair<NotificationAction, std::string_view>, 2> table{{
        {NotificationAction::Dismiss, "Dismiss"},
        {NotificationAction::Show, "Show"},
    }};
};

template <>
struct BKFRawValues<NotificationActionUserInfoKey> {
    using K = NotificationActionUserInfoKey;
    static constexpr std::array<std::pair<K, std::string_view>, 3> table{{
        {K::PassageName, "PassageName"},
        {K::Category, "Category"},
        {K::LinkName, "LinkName"},
    }};
};
