#pragma once
// The texts the secondary sheets build from story text, interface keys and
// popups, kept apart from the views so they can be checked on their own.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/PopupData.hpp"
#include "story/engine/TWNOutputElement.hpp"

namespace sheettexts {

/// The welcome text cut at every "§": the first part upper-cased as the
/// headline, the others joined with "!\n" as the body (empty without "§").
std::pair<std::string, std::string> splitWelcomeText(const std::string& text);

/// What a popup says aloud: headline and body, then its buttons, named by
/// swipe direction in swipe mode and by number otherwise. Empty without a
/// popup.
std::string popupVoiceOverText(const std::optional<PopupData>& popup, bool swipeMode);

/// The three swipe captions (answers 1 to 3 with their directions) and the
/// arrow images for the number of answers offered.
std::array<std::string, 3> swipeCaptions();
std::array<std::string, 3> swipeArrowImages(std::int64_t numberOfAnswers);

/// One epilogue label: shown with its text, or hidden.
struct EpilogueLabel {
    bool shown = false;
    std::string text;
    bool operator==(const EpilogueLabel&) const = default;
};
/// The epilogue body cut at "%" into alternating paragraphs and headlines
/// (paragraph 0, headline 0, paragraph 1, ...). A paragraph keeps its lines
/// with an empty line between them, the first line of paragraph 0
/// upper-cased; a headline is its first line, upper-cased. Labels past the
/// last segment are hidden; segments past the labels are dropped.
struct EpilogueLayout {
    std::vector<EpilogueLabel> bodies;
    std::vector<EpilogueLabel> headlines;
};
EpilogueLayout epilogueLayout(const std::string& body, std::size_t bodyCount, std::size_t headlineCount);
/// The end screen's epilogue labels: six paragraphs, a headline between
/// each two.
inline constexpr std::size_t epilogueParagraphCount = 6;
inline constexpr std::size_t epilogueHeadlineCount = 5;

/// The end screen's six result texts from the ending passage's messages:
/// text elements only, each cut at "§" and joined with empty lines; the
/// first and the third to sixth upper-cased, the second as it is. A text
/// that is not there is nothing (its label keeps what it had), except the
/// second, which is "" then.
std::array<std::optional<std::string>, 6> endResultTexts(const std::vector<TWNOutputElement>& messages);

/// The end sheet's horizontal shake offsets (64 values) and the eye's frame
/// sequence (188 indices into the five eye images, 0 = "...03a").
const std::vector<double>& endShakeOffsets();
const std::vector<int>& endEyeFrames();

}  // namespace sheettexts
