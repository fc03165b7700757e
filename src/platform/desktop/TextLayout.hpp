#pragma once
// Text layout with Pango: Noto Sans through fontconfig, real line breaking
// (a soft hyphen U+00AD breaks with a visible hyphen and is invisible
// otherwise), emoji from Noto Color Emoji by font fallback. Sizes are in
// points; a text lays out the same at every pixel density, because metrics
// are not hinted. It is the view layer's text measurer in the program, so
// labels are sized by the layout that draws them.
//
// Bounded work: at most kMaxLaidOutCharacters code points of a text are
// laid out (a longer text ends in "…"), so a label holding a whole book
// costs no more than a few screenfuls. Invalid UTF-8 is replaced.

#include <cairo.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/ui/TextMeasurer.hpp"

namespace platform::desktop {

class TextLayout final : public TextMeasurer {
public:
    static constexpr std::size_t kMaxLaidOutCharacters = 4000;

    /// A font family that fontconfig does not know falls back to another.
    explicit TextLayout(std::string family = "Noto Sans") : family_(std::move(family)) {}

    /// The size the text takes when wrapped at `widthLimit` points (no
    /// wrapping when it is 0 or less).
    Size measure(std::string_view text, const TextStyle& style, double widthLimit) const override;
    /// Draws the text into the rectangle: wrapped at its width, aligned as
    /// the style says and centred vertically (a text taller than the
    /// rectangle starts at its top and is clipped to it).
    void draw(cairo_t* cr, std::string_view text, const TextStyle& style, Color color, Rect rect) const;

    /// The text as it is laid out: valid UTF-8, cut at the bound.
    static std::string boundedText(std::string_view text);

private:
    std::string family_;
};

}  // namespace platform::desktop
