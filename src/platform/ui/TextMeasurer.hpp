#pragma once
// How big a text is. Labels ask the installed measurer for their intrinsic
// size; the desktop window installs one backed by its real text layout, and
// tests keep the deterministic default below.
//
// A measurer must stay bounded on long texts: the default is linear in the
// text and stops at the line limit.

#include <memory>
#include <string_view>

#include "platform/ui/Geometry.hpp"

namespace platform {

enum class TextAlignment { Natural, Left, Center, Right, Justified };

struct TextStyle {
    double fontSize = 17;
    bool bold = false;
    TextAlignment alignment = TextAlignment::Natural;
    /// The most lines to use; 0 means as many as the text needs.
    int numberOfLines = 1;
};

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    /// The size the text takes when broken into lines no wider than
    /// `widthLimit` (no limit when it is 0 or less). Line feeds always break;
    /// blanks and soft hyphens (U+00AD) are break chances, and a soft hyphen
    /// shows as a hyphen only where a line breaks at it.
    virtual Size measure(std::string_view text, const TextStyle& style, double widthLimit) const = 0;
};

/// The default: every character (a UTF-8 code point, combining marks and
/// soft hyphens excepted) advances by half the font size; lines are 1.2 font
/// sizes high; lines break greedily at blanks and soft hyphens, and a word
/// wider than the limit breaks between characters.
class FixedAdvanceTextMeasurer final : public TextMeasurer {
public:
    Size measure(std::string_view text, const TextStyle& style, double widthLimit) const override;
    static double advance(const TextStyle& style) { return style.fontSize / 2; }
    static double lineHeight(const TextStyle& style) { return style.fontSize * 1.2; }
};

/// The installed measurer (the default one unless replaced).
const TextMeasurer& textMeasurer();
/// Installs a measurer; null brings the default back. Call it before views
/// are laid out (the program does so at start, tests in their fixture).
void setTextMeasurer(std::shared_ptr<TextMeasurer> measurer);

}  // namespace platform
