/*
 * Lists the nine statuses the watch complication can show. BKFRawValues maps each one to a raw
 * text equal to its case name, for conversion between enum and string.
 */
#pragma once
// The status shown on the watch complication.

#include "utilities/BKFRawEnum.hpp"

enum class TWNConnectionStatus {
    Invalid,
    NotStarted,
    ConnectionLost,
    NoNewMessages,
    NewMessages,
    JustAMoment,
    Answer,
    Popup,
    Unknown,
};

template <>
struct BKFRawValues<TWNConnectionStatus> {
    // The size 9 must match the number of cases.
    static constexpr std::array<std::pair<TWNConnectionStatus, std::string_view>, 9> table{{
        {TWNConnectionStatus::Invalid, "Invalid"},
        {TWNConnectionStatus::NotStarted, "NotStarted"},
        {TWNConnectionStatus::ConnectionLost, "ConnectionLost"},
        {TWNConnectionStatus::NoNewMessages, "NoNewMessages"},
        {TWNConnectionStatus::NewMessages, "NewMessages"},
        {TWNConnectionStatus::JustAMoment, "JustAMoment"},
        {TWNConnectionStatus::Answer, "Answer"},
        {TWNConnectionStatus::Popup, "Popup"},
        {TWNConnectionStatus::Unknown, "Unknown"},
    }};
};
