/*
 * Maps each sound effect to the base name of its sound file. A lookup adds the extensions.
 */
#include "audio/SoundEffect.hpp"

std::string_view soundEffectFileName(SoundEffect effect) {
    // The switch has a case for each enumerator, so a new effect needs a case here as well as in
    // the raw-value table.
    switch (effect) {
        // The same file as WheelButtonTap, so the two block each other when repeats are not
        // allowed.
        case SoundEffect::ButtonOpenCloseMenuTap: return "SimpleGoogle6Menushort";
        case SoundEffect::SheetWoosh: return "268226__zzquel1arzz__woosh-2_shorter";
        // The same file as SettingsVolumeChanged and ChatButtonTap.
        case SoundEffect::ButtonTap: return "SimpleGoogle6short";
        case SoundEffect::PopupPositive: return "Simpe Cute Alert 21";
        case SoundEffect::PopupNegative: return "Bouncy Trance AlertShort3";
        case SoundEffect::LocalNotification: return "LocalNotification.caf";
        case SoundEffect::WheelClick: return "Back Button 2";
        case SoundEffect::WheelTurn: return "Alien Room Tone 96_short";
        case SoundEffect::WheelButtonTap: return "SimpleGoogle6Menushort";
        case SoundEffect::SettingsVolumeChanged: return "SimpleGoogle6short";
        case SoundEffect::StartScreenButtonDown: return "Select Robot 5";
        case SoundEffect::StartScreenButtonUp: return "wheelKlick2";
        case SoundEffect::StartScreenWheels: return "wheelBackground_short";
        case SoundEffect::StartScreenSwishToWheels: return "Impact Power Down";
        case SoundEffect::StartScreenCongratulations: return "congratulation woosh v1.1";
        case SoundEffect::StartScreenWooshToMusic: return "Cinematic Matter 3";
        // The same file as ClockTick.
        case SoundEffect::ChatMessageAppears: return "App Interface Click 2";
        case SoundEffect::ChatButtonTap: return "SimpleGoogle6short";
        case SoundEffect::ChatNoNewMessages: return "Simple Google Soundalike Alert 15";
        case SoundEffect::ChatImpossibleAction: return "Uisynth5simpleC x2";
        case SoundEffect::ChatButtonAppears: return "App Interface Click 3";
        case SoundEffect::StartSectionReached: return "wheelKlick";
        case SoundEffect::Panic: return "panic";
        case SoundEffect::ClockStart: return "ClockBlende";
        case SoundEffect::ClockEnd: return "blendeBrain";
        case SoundEffect::ClockRunning: return "ClockReverse";
        case SoundEffect::ClockTick: return "App Interface Click 2";
    }
    // Reached only for a value outside the enumerators; the caller's file lookup then gets an
    // empty name.
    return {};
}
