/*
 * Lays out one archive row from a bubble image, a label, a picture group that clips its image, and
 * a bottom line. Each configure method sets the label's text and role, the bubble's image and
 * which views show, then asks for layout. heightForWidth measures with the same constants and the
 * same answer test as layoutSubviews, so the two must change together or rows get sized for a
 * layout they do not receive. The answer look holds only while the picture group is hidden.
 */
#include "ui/controls/QLMArchiveTableViewCell.hpp"

#include <algorithm>
#include <vector>

#include "ui/controls/Kit.hpp"
#include "ui/controls/Look.hpp"

namespace {

using platform::ContentMode;
using platform::Size;
using platform::TextAlignment;

constexpr double sideMargin = 16;
constexpr double bubblePadding = 12;
constexpr double rowSpacing = 8;
constexpr double lineHeight = 1;
constexpr double pictureHeight = 200;
constexpr double separatorHeight = 28;
/// The player's answers: a green bubble on the right, at most this share
/// of the row wide, as in the chat.
constexpr double answerWidthShare = 0.8;
constexpr double answerPaddingH = 14;
constexpr double answerPaddingV = 10;

}  // namespace

void QLMArchiveTableViewCell::didCreate() {
    TableViewCell::didCreate();
    messageBg = View::make<platform::ImageView>();
    // Until a row says otherwise: a caption on the dark page.
    messageLabel = kit::label(look::text::archiveCaption, TextAlignment::Center, 0);
    imageGroup = View::make<platform::View>();
    imageGroup->setClipsToBounds(true);
    imageGroup->setCornerRadius(12);
    imageImage = View::make<platform::ImageView>();
    imageImage->setContentMode(ContentMode::ScaleAspectFit);
    imageGroup->addSubview(imageImage);
    line = View::make<platform::ImageView>();
    line->setImageNamed("line");
    line->setContentMode(ContentMode::ScaleToFill);
    // The views are added back to front: the bubble lies behind the picture group, the label sits
    // over both, and the line is on top.
    for (const auto& view : std::vector<std::shared_ptr<View>>{messageBg, imageGroup, messageLabel, line})
        contentView()->addSubview(view);
    // A new cell starts without a picture, so height and layout take the text path until
    // configureAsImage shows the picture group.
    imageGroup->setHidden(true);
}

void QLMArchiveTableViewCell::showAnswerLook(bool answer) {
    answerLook_ = answer;
    setNeedsLayout();
}

void QLMArchiveTableViewCell::configureAsText(const std::string& text) {
    setBackgroundColor(look::clear);
    // A reused cell may come from an answer row; clearing the flag brings back the full-width
    // bubble.
    showAnswerLook(false);
    line->setHidden(false);
    messageLabel->setText(text);
    imageGroup->setHidden(true);
    // Drops the picture of an earlier picture row that reused this cell.
    imageImage->setImage(std::nullopt);
    messageBg->setAlpha(1.0);
    messageLabel->setTextAlignment(TextAlignment::Left);
    kit::applyRole(*messageLabel, look::text::archiveMessage);
    messageBg->setImageNamed("messageBg");
    messageBg->setContentMode(ContentMode::ScaleToFill);
    setNeedsLayout();
}

void QLMArchiveTableViewCell::configureAsSeparator(bool showsLine) {
    setBackgroundColor(look::clear);
    showAnswerLook(false);
    line->setHidden(!showsLine);
    messageBg->setImageNamed("textSeparator");
    messageBg->setContentMode(ContentMode::Center);
    messageLabel->setText("");
    imageGroup->setHidden(true);
    imageImage->setImage(std::nullopt);
    kit::applyRole(*messageLabel, look::text::archiveCaption);
    messageLabel->setTextAlignment(TextAlignment::Center);
    setNeedsLayout();
}

void QLMArchiveTableViewCell::configureAsLinkText(const std::string& text) {
    setBackgroundColor(look::clear);
    // Empty text gets the plain look with a centred new-message icon. Any other text gets the
    // answer look, so the bubble image is cleared and the surface applied in layout supplies the
    // colour.
    showAnswerLook(!text.empty());
    line->setHidden(false);
    if (text.empty()) {
        messageBg->setImageNamed("chatNewMessageIcon");
        messageBg->setContentMode(ContentMode::Center);
    } else {
        messageBg->setImage(std::nullopt);
        messageBg->setContentMode(ContentMode::ScaleToFill);
    }
    messageLabel->setText(text);
    imageGroup->setHidden(true);
    imageImage->setImage(std::nullopt);
    kit::applyRole(*messageLabel, look::text::archiveCaption);
    messageLabel->setTextAlignment(TextAlignment::Center);
    setNeedsLayout();
}

void QLMArchiveTableViewCell::configureAsImage(const std::string& fileName, const std::string& subtitle) {
    setBackgroundColor(look::clear);
    line->setHidden(false);
    messageLabel->setText(subtitle);
    imageGroup->setHidden(false);
    // answerLook_ is left as it was; with the picture group shown, heightForWidth and
    // layoutSubviews both ignore it.
    imageImage->setImageNamed(fileName);
    setNeedsLayout();
}

double QLMArchiveTableViewCell::answerTextWidth(double width) {
    // The text width is at most 80% of the row minus both inner paddings, and never below 1. A
    // width of 320 gives 320 × 0.8 − 28 = 228, while 30 gives −4 and so becomes 1.
    return std::max(width * answerWidthShare - 2 * answerPaddingH, 1.0);
}

double QLMArchiveTableViewCell::heightForWidth(double width) const {
    if (answerLook_ && imageGroup->isHidden()) {
        // A height of 1e9 leaves the label unbounded, so only the width wraps it. For example, 20
        // points of text give 20 + 20 + 16 + 1 = 57.
        const double textHeight = messageLabel->sizeThatFits({answerTextWidth(width), 1e9}).height;
        return textHeight + 2 * answerPaddingV + 2 * rowSpacing + lineHeight;
    }
    const double textWidth = std::max(width - 2 * (sideMargin + bubblePadding), 1.0);
    // An empty label adds no height, and the bubble then falls back to the separator's 28. The row
    // is then max(0 + 24, 28) + 16 + 1 = 45 at any width, or 253 with a picture (28 + 200 + 8 +
    // 17).
    const double textHeight = messageLabel->text().empty() ? 0 : messageLabel->sizeThatFits({textWidth, 1e9}).height;
    double height = std::max(textHeight + 2 * bubblePadding, separatorHeight);
    if (!imageGroup->isHidden()) height += pictureHeight + rowSpacing;
    return height + 2 * rowSpacing + lineHeight;
}

void QLMArchiveTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const double width = bounds().size.width;
    const double height = bounds().size.height;
    double top = rowSpacing;
    if (!imageGroup->isHidden()) {
        imageGroup->setFrame({sideMargin, top, width - 2 * sideMargin, pictureHeight});
        imageImage->setFrame({0, 0, width - 2 * sideMargin, pictureHeight});
        top += pictureHeight + rowSpacing;
    }
    // The bubble takes whatever height the table gave, minus the top offset, the bottom spacing
    // and the line. A 45-point text row gives 45 − 8 − 8 − 1 = 28.
    const double bubbleHeight = std::max(height - top - rowSpacing - lineHeight, 0.0);
    line->setFrame({sideMargin, height - lineHeight, width - 2 * sideMargin, lineHeight});
    // A picture row that takes over an answer's cell keeps no green.
    const bool answer = answerLook_ && imageGroup->isHidden();
    if (answer) {
        // The answer's bubble hugs its text, at the right edge.
        kit::applySurface(*messageBg, look::surface::answer);
        const Size text = messageLabel->sizeThatFits({answerTextWidth(width), 1e9});
        // The measured width can exceed the wrap width, so it is capped. A 100-point text gives a
        // 128-point bubble whose left edge, at width 320, is 320 − 16 − 128 = 176.
        const double textWidth = std::min(text.width, answerTextWidth(width));
        const double bubbleWidth = textWidth + 2 * answerPaddingH;
        const double left = width - sideMargin - bubbleWidth;
        messageBg->setFrame({left, top, bubbleWidth, bubbleHeight});
        messageLabel->setFrame({left + answerPaddingH, top + answerPaddingV, textWidth,
                                std::max(bubbleHeight - 2 * answerPaddingV, 0.0)});
        return;
    }
    // Undoes the colour and rounding that an earlier answer look may have left on this reused
    // bubble view.
    messageBg->setBackgroundColor(std::nullopt);
    messageBg->setCornerRadius(0);
    messageBg->setFrame({sideMargin, top, width - 2 * sideMargin, bubbleHeight});
    messageLabel->setFrame({sideMargin + bubblePadding, top + bubblePadding,
                            std::max(width - 2 * (sideMargin + bubblePadding), 0.0),
                            std::max(bubbleHeight - 2 * bubblePadding, 0.0)});
}
