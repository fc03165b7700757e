/*
 * Lists the commands a passage can give and pairs each with a raw text equal to its case name, for
 * conversion through BKFRawValues.
 */
#pragma once
// The commands a passage gives the program, by name.

#include "utilities/BKFRawEnum.hpp"

enum class TWNCommand {
    ShowScreen,
    AskForNotificationsIfNecessaryWithPassageKey,
    ShowPopupWithPassageKey,
    ConnectionLost,
    InitiateGameEnd,
    ScheduleCancelTripNotification,
};

template <>
struct BKFRawValues<TWNCommand> {
    // The array size, 6, must equal the number of cases listed.
    static constexpr std::array<std::pair<TWNCommand, std::string_view>, 6> table{{
        {TWNCommand::ShowScreen, "ShowScreen"},
        {TWNCommand::AskForNotificationsIfNecessaryWithPassageKey, "AskForNotificationsIfNecessaryWithPassageKey"},
        {TWNCommand::ShowPopupWithPassageKey, "ShowPopupWithPassageKey"},
        {TWNCommand::ConnectionLost, "ConnectionLost"},
        {TWNCommand::InitiateGameEnd, "InitiateGameEnd"},
        {TWNCommand::ScheduleCancelTripNotification, "ScheduleCancelTripNotification"},
    }};
};
