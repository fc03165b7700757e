/*
 * Stores each property only when it differs from the current value, then either redraws (colour,
 * alignment) or goes through contentChanged (text, font size, weight, line count, wrap width).
 * Both size queries measure the text with the installed text measurer, passing a wrap limit that
 * is 0 for single-line labels.
 */
#include "platform/ui/Label.hpp"

#include <cmath>

namespace platform {

Label::Label() { setIsAccessibilityElement(true); }

Label::Label(Rect frame) : View(frame) { setIsAccessibilityElement(true); }

// These properties change the measured size, so besides redrawing, the superview is asked to lay
// out again; colour and alignment only redraw.
void Label::contentChanged() {
    setNeedsDisplay();
    if (auto parent = superview()) parent->setNeedsLayout();
}

void Label::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    contentChanged();
}

void Label::setFontSize(double size) {
    // Written as !(size > 0) so that NaN is rejected along with zero and negative sizes.
    if (!(size > 0) || size == style_.fontSize) return;
    style_.fontSize = size;
    contentChanged();
}

void Label::setBold(bool bold) {
    if (bold == style_.bold) return;
    style_.bold = bold;
    contentChanged();
}

void Label::setTextColor(Color color) {
    if (color == textColor_) return;
    textColor_ = color;
    setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment) {
    if (alignment == style_.alignment) return;
    style_.alignment = alignment;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int lines) {
    // Negative counts become 0, the "as many lines as needed" value.
    lines = std::max(lines, 0);
    if (lines == style_.numberOfLines) return;
    style_.numberOfLines = lines;
    contentChanged();
}

void Label::setPreferredMaxLayoutWidth(double width) {
    if (width == preferredMaxLayoutWidth_) return;
    preferredMaxLayoutWidth_ = width;
    contentChanged();
}

Size Label::intrinsicContentSize() const {
    double limit = 0;
    // Single-line labels measure with limit 0; others wrap at the preferred width, or at the
    // current bounds width when that is 0 or less (numberOfLines 0, preferred 0, bounds width 120
    // → limit 120).
    if (style_.numberOfLines != 1) limit = preferredMaxLayoutWidth_ > 0 ? preferredMaxLayoutWidth_ : bounds().width();
    return textMeasurer().measure(text_, style_, limit);
}

Size Label::sizeThatFits(Size size) const {
    // Infinite, NaN or non-positive widths, and single-line labels, measure with limit 0.
    const double limit = std::isfinite(size.width) && size.width > 0 && style_.numberOfLines != 1 ? size.width : 0;
    return textMeasurer().measure(text_, style_, limit);
}

}  // namespace platform
