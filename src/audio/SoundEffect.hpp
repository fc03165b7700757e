/*
 * Lists the interface sound effects and the raw names they map to. `BKFRawValues` gives each
 * effect a raw string that equals its enumerator name; that string is separate from the file name
 * returned by `soundEffectFileName`. The enum, the table and the switch in the source file must
 * stay in step when effects are added.
 */
#pragma once
// The interface sound effects and the base names of their sound files.
// Several effects share a file, and then also block one another while it
// plays (see SoundManager::playEffect).

#include <array>
#include <string_view>
#include <utility>

#include "utilities/BKFRawEnum.hpp"

// The order matters only to the code that indexes by value; the raw table lists the effects in the
// same order.
enum class SoundEffect {
    ButtonOpenCloseMenuTap,
    SheetWoosh,
    ButtonTap,
    PopupPositive,
    PopupNegative,
    LocalNotification,
    WheelClick,
    WheelTurn,
    WheelButtonTap,
    SettingsVolumeChanged,
    StartScreenButtonDown,
    StartScreenButtonUp,
    StartScreenWheels,
    StartScreenSwishToWheels,
    StartScreenCongratulations,
    StartScreenWooshToMusic,
    ChatMessageAppears,
    ChatButtonTap,
    ChatNoNewMessages,
    ChatImpossibleAction,
    ChatButtonAppears,
    StartSectionReached,
    Panic,
    ClockStart,
    ClockEnd,
    ClockRunning,
    ClockTick,
};

template <>
struct BKFRawValues<SoundEffect> {
    // The array size must equal the number of rows: 27, one per enumerator.
    static constexpr std::array<std::pair<SoundEffect, std::string_view>, 27> table{{
        {SoundEffect::ButtonOpenCloseMenuTap, "ButtonOpenCloseMenuTap"},
        {SoundEffect::SheetWoosh, "SheetWoosh"},
        {SoundEffect::ButtonTap, "ButtonTap"},
        {SoundEffect::PopupPositive, "PopupPositive"},
        {SoundEffect::PopupNegative, "PopupNegative"},
        {SoundEffect::LocalNotification, "LocalNotification"},
        {SoundEffect::WheelClick, "WheelClick"},
        {SoundEffect::WheelTurn, "WheelTurn"},
        {SoundEffect::WheelButtonTap, "WheelButtonTap"},
        {SoundEffect::SettingsVolumeChanged, "SettingsVolumeChanged"},
        {SoundEffect::StartScreenButtonDown, "StartScreenButtonDown"},
        {SoundEffect::StartScreenButtonUp, "StartScreenButtonUp"},
        {SoundEffect::StartScreenWheels, "StartScreenWheels"},
        {SoundEffect::StartScreenSwishToWheels, "StartScreenSwishToWheels"},
        {SoundEffect::StartScreenCongratulations, "StartScreenCongratulations"},
        {SoundEffect::StartScreenWooshToMusic, "StartScreenWooshToMusic"},
        {SoundEffect::ChatMessageAppears, "ChatMessageAppears"},
        {SoundEffect::ChatButtonTap, "ChatButtonTap"},
        {SoundEffect::ChatNoNewMessages, "ChatNoNewMessages"},
        {SoundEffect::ChatImpossibleAction, "ChatImpossibleAction"},
        {SoundEffect::ChatButtonAppears, "ChatButtonAppears"},
        {SoundEffect::StartSectionReached, "StartSectionReached"},
        {SoundEffect::Panic, "Panic"},
        {SoundEffect::ClockStart, "ClockStart"},
        {SoundEffect::ClockEnd, "ClockEnd"},
        {SoundEffect::ClockRunning, "ClockRunning"},
        {SoundEffect::ClockTick, "ClockTick"},
    }};
};

/// The base name of the effect's sound file (LocalNotification's already
/// ends in ".caf"; the file lookup still adds its extensions).
std::string_view soundEffectFileName(SoundEffect effect);
