/*
 * Builds the chat's answer button and restyles it from a QLMButtonType. fromLayout assembles the
 * subviews and constraints through the qlm_layout helpers, while withFrame leaves every outlet
 * null, which is why each method checks its views before use. setType stores the type, and
 * updateAppearance derives from it the arrow, caption, decorations, code circle, black background,
 * small-size priority, background and accessibility label. setText stores the raw text and shows
 * caption() of it.
 */
#include "ui/controls/QLMButtonView.hpp"

#include "audio/SoundManager.hpp"
#include "ui/controls/QLMViewLayout.hpp"
#include "utilities/BKFConvenience.hpp"

using platform::LayoutAttribute;
using namespace qlm_layout;

std::shared_ptr<QLMButtonView> QLMButtonView::fromLayout() {
    auto view = platform::View::make<QLMButtonView>();
    view->loadLayout();
    return view;
}

std::shared_ptr<QLMButtonView> QLMButtonView::withFrame(platform::Rect frame) {
    return platform::View::make<QLMButtonView>(frame);
}

void QLMButtonView::loadLayout() {
    view = pinnedContentView(*this, "QLMButtonViewH", "QLMButtonViewV");
    using A = LayoutAttribute;
    const auto decorations = addDecorations(view);
    leftDeco = decorations.left;
    rightDeco = decorations.right;
    blackBG = addBlackBackground(view);
    button = add<platform::Button>(view);
    bg = add<platform::ImageView>(view);
    bg->setUserInteractionEnabled(false);
    // Keeps the returned constraints so updateAppearance can later switch the decorations and the
    // small-size constraint.
    const auto placement = placeBetween(button, view, decorations);
    leftDecoConstraint = placement.leftDecoConstraint;
    rightDecoConstraint = placement.rightDecoConstraint;
    buttonSmallConstraint = placement.smallConstraint;
    pinEdges(blackBG, button);
    pinEdges(bg, button);
    label = addCaption(view, button, look::text::buttonCaption, CaptionPlace::Centre);
    label->setNumberOfLines(2);
    arrow = addArrow(view, button);

    arrowUpon = add<platform::ImageView>(view);
    arrowUpon->setUserInteractionEnabled(false);
    arrowUpon->setHidden(true);
    pin(arrowUpon, A::CenterX, button, A::CenterX);
    pin(arrowUpon, A::CenterY, button, A::CenterY);
    size(arrowUpon, A::Width, 32);
    size(arrowUpon, A::Height, 32);

    // The view file's own look until a type is set.
    applyBackground(button, type_);
    button->setAdjustsImageWhenHighlighted(false);
    updateAccessibility();
}

void QLMButtonView::setType(QLMButtonType type) {
    type_ = type;
    updateAppearance();
}

void QLMButtonView::setText(std::string text) {
    text_ = std::move(text);
    if (label) label->setText(caption(text_));
    updateAccessibility();
}

void QLMButtonView::updateAccessibility() {
    // Reads the shown caption rather than text_, and hides the label from accessibility so the
    // button alone is read.
    if (button) button->setAccessibilityLabel(buttonAccessibilityLabel(type_, label ? label->text() : std::string()));
    if (label) label->setIsAccessibilityElement(false);
}

void QLMButtonView::highlight() {
    if (button) button->setAlpha(0.5);
}

void QLMButtonView::unhighlight() {
    if (button) button->setAlpha(1.0);
}

void QLMButtonView::playTapFeedback(SoundManager& sound) {
    sound.playEffect(SoundEffect::ChatButtonTap, true);
    if (button) button->setAlpha(0.5);
    // A weak pointer lets the view go away before the delayed reset. shared_from_this requires the
    // view to be owned by a shared_ptr, as View::make provides.
    std::weak_ptr<QLMButtonView> weak = std::static_pointer_cast<QLMButtonView>(shared_from_this());
    BKFConvenience::delay(0.1, [weak] {
        auto self = weak.lock();
        if (self && self->button) self->button->setAlpha(1.0);
    });
}

void QLMButtonView::updateAppearance() {
    if (arrow) arrow->setHidden(hidesArrow(type_));
    if (label) label->setHidden(isArrowPointing(type_));
    showDecoration(leftDeco, leftDecoConstraint, showsLeftDecoration(type_), 999);
    showDecoration(rightDeco, rightDecoConstraint, showsRightDecoration(type_), 999);
    if (blackBG) blackBG->setHidden(isBlack(type_));
    if (arrowUpon) {
        const auto circle = codeCircleImageName(type_);
        // Types without a code circle hide the overlay; when a name is found, it is set before the
        // overlay is shown.
        if (circle) arrowUpon->setImageNamed(*circle);
        arrowUpon->setHidden(!circle);
    }
    if (buttonSmallConstraint) buttonSmallConstraint->setPriority(smallConstraintPriority(type_));
    applyBackground(button, type_);
    updateAccessibility();
}
