#pragma once
// The look of the game in one place: its colours by role, the corner radii
// of bubbles and buttons, the type sizes and the phone-sized screen. The
// sheets, controls, the program and the tools draw with these; the
// platform's views and scenes know no colour of the game and are given
// theirs from here. The drawings in resources/ use the same colours.

#include "platform/ui/Geometry.hpp"
#include "platform/ui/Window.hpp"

namespace look {

using platform::Color;

// --- Colours ---------------------------------------------------------------------------

/// Behind every screen: near-black blue.
inline constexpr Color background = Color::rgb(0x0E1220);
/// A panel raised on the background (the start sheet's).
inline constexpr Color panel = Color::rgb(0x151A2B);
/// The brand: interface buttons, the big red button, popups of the red
/// looks, the keyboard's focus ring.
inline constexpr Color brandRed = Color::rgb(0xE0303A);
inline constexpr Color brandRedPressed = Color::rgb(0xB3202A);
/// Answers and positive confirmations; the player's chosen answers in the
/// chat and the archive.
inline constexpr Color answerGreen = Color::rgb(0x2FB36B);
inline constexpr Color answerGreenPressed = Color::rgb(0x238A52);
/// The black frames, and their border.
inline constexpr Color frame = Color::blackColor();
inline constexpr Color frameBorder = Color::rgb(0x3A4256);
/// Message bubbles of the future self (and the letter of the cancel trip
/// sheet), and the text on them.
inline constexpr Color messageBackground = Color::rgb(0xF4F1EA);
inline constexpr Color messageText = Color::rgb(0x111111);
/// Text on a green or red bubble, and the focus ring on a red control.
inline constexpr Color onColour = Color::whiteColor();
/// Separators, status lines and captions on dark.
inline constexpr Color caption = Color::rgb(0xC9CFDB);
/// The clock, hexagons and wheels, and headings in brass.
inline constexpr Color brass = Color::rgb(0xC8A45A);
/// What darkens the main screen behind a sheet that fades in, and behind a
/// popup.
inline constexpr Color fade = Color::rgb(0x000000, 0.6);
inline constexpr Color popupFade = Color::rgb(0x000000, 0.7);
/// The popup sheet's own backdrop.
inline constexpr Color popupBackdrop = Color::rgb(0x05070D, 0.72);

// --- Shapes ----------------------------------------------------------------------------

/// Message bubbles, the future self's and the player's answers.
inline constexpr double bubbleRadius = 18;
/// Buttons and the black frames.
inline constexpr double buttonRadius = 12;

// --- Type ------------------------------------------------------------------------------

/// Messages, in the chat and the archive.
inline constexpr double messageSize = 17;
/// Captions, and popup text on a tall screen.
inline constexpr double captionSize = 15;
/// Small print: popup text on a short screen.
inline constexpr double smallPrintSize = 13;

// --- Screen ----------------------------------------------------------------------------

/// The phone-shaped window, in points.
inline constexpr platform::Size phoneSize{375, 812};
static_assert(platform::Window::kPhoneSize == phoneSize, "the platform's windows default to the game's screen");

}  // namespace look
