#pragma once
// Text layout with Pango: Noto Sans through fontconfig, real line breaking
// (a soft hyphen U+00AD breaks with a visible hyphen and is invisible
// otherwise), emoji from Noto Color Emoji by font fallback. Sizes are in
// points; the same text lays out the same at every pixel density, because
// metrics are not hinted.
//
// Bounded work: at most kMaxLaidOutCharacters code points of a text are
// laid out (a longer text ends in "…"), so a label holding a whole book
// costs no more than a screenful. Invalid UTF-8 is replaced, never passed on.

#include <cairo.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/desktop/Paint.hpp"

namespace platform::desktop {

enum class TextAlignment { Left, Center, Right };
enum class FontWeight { Regular, Bold };

struct TextStyle {
    std::string family = "Noto Sans";
    double pointSize = 17;
    FontWeight weight = FontWeight::Regular;
    Rgba color = Rgba::hex(0x111111);
    TextAlignment alignment = TextAlignment::Left;
    /// 0: as many lines as the text needs; otherwise the last line shown
    /// ends in "…" when the text is longer.
    int maxLines = 0;
    bool operator==(const TextStyle&) const = default;
};

struct TextSize {
    double width = 0, height = 0;
};

class TextLayout {
public:
    static constexpr std::size_t kMaxLaidOutCharacters = 4000;

    /// The size the text takes when wrapped at `maxWidth` points (no
    /// wrapping when `maxWidth` is 0 or less).
    static TextSize measure(std::string_view text, const TextStyle& style, double maxWidth);
    /// Draws the text into the rectangle: wrapped at its width, aligned as
    /// the style says and centred vertically (a text taller than the
    /// rectangle is clipped to it).
    static void draw(cairo_t* cr, std::string_view text, const TextStyle& style, RectF rect);
    /// The text as it is laid out: valid UTF-8, cut at the bound.
    static std::string boundedText(std::string_view text);
};

}  // namespace platform::desktop
