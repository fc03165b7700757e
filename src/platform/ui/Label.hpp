#pragma once
// A text view: text, font size and weight, colour, alignment and line
// count. Its intrinsic size comes from the installed text measurer.

#include <string>

#include "platform/ui/TextMeasurer.hpp"
#include "platform/ui/View.hpp"

namespace platform {

class Label : public View {
public:
    Label();
    explicit Label(Rect frame);

    const std::string& text() const { return text_; }
    void setText(std::string text);
    double fontSize() const { return style_.fontSize; }
    void setFontSize(double size);
    bool isBold() const { return style_.bold; }
    void setBold(bool bold);
    Color textColor() const { return textColor_; }
    void setTextColor(Color color);
    TextAlignment textAlignment() const { return style_.alignment; }
    void setTextAlignment(TextAlignment alignment);
    /// 0: as many lines as the text needs (the default is 1).
    int numberOfLines() const { return style_.numberOfLines; }
    void setNumberOfLines(int lines);
    /// The width at which a multi-line label wraps for its intrinsic size
    /// (0: its current width).
    double preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
    void setPreferredMaxLayoutWidth(double width);
    const TextStyle& textStyle() const { return style_; }

    Size intrinsicContentSize() const override;
    Size sizeThatFits(Size size) const override;

private:
    void contentChanged();
    std::string text_;
    TextStyle style_;
    Color textColor_ = Color::blackColor();
    double preferredMaxLayoutWidth_ = 0;
};

}  // namespace platform
