#pragma once
// The look of the game in one place: its colours by role, the corner radii
// of bubbles, buttons and panels, the type sizes, the text styles by role and
// the phone-sized screen. The sheets, controls, the program and the tools
// draw with these (Kit.hpp makes labels, buttons and panels of the roles);
// the platform's views and scenes know no colour of the game and are given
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
/// Headlines and button captions on dark, and the upload's status line
/// once the upload runs.
inline constexpr Color headline = Color::whiteColor();
/// Earlier messages of the future self in the archive, on the bubble
/// picture.
inline constexpr Color archiveText = Color::blackColor();
/// Where nothing is painted: the archive's rows.
inline constexpr Color clear = Color::clearColor();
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
/// The chat's stand-in for an answer not given yet.
inline constexpr Color answerPlaceholder = Color::rgb(0xC9CFDB, 0.5);
static_assert(answerPlaceholder.red == caption.red && answerPlaceholder.blue == caption.blue,
              "the stand-in is the caption colour, half transparent");
/// Behind a picture in the chat.
inline constexpr Color pictureBackdrop = Color::redColor();

// --- Shapes ----------------------------------------------------------------------------

/// Message bubbles, the future self's and the player's answers.
inline constexpr double bubbleRadius = 18;
/// Buttons and the black frames.
inline constexpr double buttonRadius = 12;
/// The start sheet's panel.
inline constexpr double panelRadius = 28;

/// A filled shape: its colour and the radius of its corners.
struct Surface {
    Color fill;
    double cornerRadius = 0;
};

namespace surface {
/// The start sheet's panel, raised on the background.
inline constexpr Surface raised{panel, panelRadius};
/// The black backdrop of a button of the black looks.
inline constexpr Surface frame{look::frame, buttonRadius};
/// A message bubble of the future self.
inline constexpr Surface message{messageBackground, bubbleRadius};
/// The player's answer.
inline constexpr Surface answer{answerGreen, bubbleRadius};
}  // namespace surface

// --- Type ------------------------------------------------------------------------------

/// Messages, in the chat and the archive.
inline constexpr double messageSize = 17;
/// Captions, and popup text on a tall screen.
inline constexpr double captionSize = 15;
/// Small print: popup text on a short screen, the roles in the credits.
inline constexpr double smallPrintSize = 13;
/// The captions of the swipe arrows.
inline constexpr double footnoteSize = 11;
/// A popup's headline.
inline constexpr double headlineSize = 20;
/// The titles of the menu and of the end sheet's result.
inline constexpr double titleSize = 24;
/// The end sheet's epilogue title.
inline constexpr double epilogueTitleSize = 26;
/// The welcome after the upload.
inline constexpr double welcomeTitleSize = 28;
/// The letters of the code entry.
inline constexpr double codeLetterSize = 30;

enum class Weight { Regular, Bold };

/// How a text of one role looks: size, weight and colour. Where it sits and
/// how it is aligned is the layout's business.
struct TextRole {
    double size;
    Weight weight;
    Color colour;
};

namespace text {
/// The future self's messages, in the chat's bubbles.
inline constexpr TextRole message{messageSize, Weight::Regular, messageText};
/// The player's answers, on green.
inline constexpr TextRole answer{messageSize, Weight::Regular, onColour};
/// An earlier message in the archive, on the bubble picture.
inline constexpr TextRole archiveMessage{messageSize, Weight::Regular, archiveText};
/// The archive's other rows: answers, closing lines, picture captions.
inline constexpr TextRole archiveCaption{messageSize, Weight::Regular, headline};
/// The caption of a button, and of a slider above its track.
inline constexpr TextRole buttonCaption{messageSize, Weight::Bold, headline};
inline constexpr TextRole sliderCaption{captionSize, Weight::Bold, headline};
/// Titles on dark, from the popup's headline to the welcome.
inline constexpr TextRole popupHeadline{headlineSize, Weight::Bold, headline};
inline constexpr TextRole title{titleSize, Weight::Bold, headline};
inline constexpr TextRole epilogueTitle{epilogueTitleSize, Weight::Bold, headline};
inline constexpr TextRole welcomeTitle{welcomeTitleSize, Weight::Bold, headline};
/// A popup's body on a tall and on a short screen.
inline constexpr TextRole popupBody{captionSize, Weight::Regular, headline};
inline constexpr TextRole popupSmallPrint{smallPrintSize, Weight::Regular, headline};
/// Headings in brass, in three sizes.
inline constexpr TextRole heading{messageSize, Weight::Bold, brass};
inline constexpr TextRole subheading{captionSize, Weight::Bold, brass};
inline constexpr TextRole creditRole{smallPrintSize, Weight::Bold, brass};
/// Running text on dark, and the larger lead of the welcome and the credits.
inline constexpr TextRole body{captionSize, Weight::Regular, caption};
inline constexpr TextRole lead{messageSize, Weight::Regular, caption};
/// A highlighted line of running text.
inline constexpr TextRole emphasis{captionSize, Weight::Bold, headline};
/// The menu's section headings and the upload's status line.
inline constexpr TextRole sectionHeading{captionSize, Weight::Bold, caption};
/// The captions under the swipe arrows.
inline constexpr TextRole footnote{footnoteSize, Weight::Bold, caption};
/// A letter of the code entry.
inline constexpr TextRole codeLetter{codeLetterSize, Weight::Bold, messageBackground};
}  // namespace text

// --- Screen ----------------------------------------------------------------------------

/// The phone-shaped window, in points.
inline constexpr platform::Size phoneSize{375, 812};
static_assert(platform::Window::kPhoneSize == phoneSize, "the platform's windows default to the game's screen");

}  // namespace look
