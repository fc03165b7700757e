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

    leftDeco = add<platform::ImageView>(view);
    leftDeco->setImageNamed("buttonDecoLeft");
    pin(leftDeco, A::Left, view, A::Left);
    pin(leftDeco, A::CenterY, view, A::CenterY);
    size(leftDeco, A::Width, 12);
    size(leftDeco, A::Height, 24);
    rightDeco = add<platform::ImageView>(view);
    rightDeco->setImageNamed("buttonDecoRight");
    pin(rightDeco, A::Right, view, A::Right);
    pin(rightDeco, A::CenterY, view, A::CenterY);
    size(rightDeco, A::Width, 12);
    size(rightDeco, A::Height, 24);

    blackBG = add(view);
    blackBG->setBackgroundColor(platform::Color::blackColor());
    blackBG->setCornerRadius(12);
    blackBG->setUserInteractionEnabled(false);
    button = add<platform::Button>(view);
    bg = add<platform::ImageView>(view);
    bg->setUserInteractionEnabled(false);
    // The button sits between the decorations; a hidden decoration gives its
    // room to the button (999), the small look narrows it (888).
    pin(button, A::Left, leftDeco, A::Right, 4, 500);
    pin(button, A::Right, rightDeco, A::Left, -4, 500);
    leftDecoConstraint = pin(button, A::Left, view, A::Left, 0, 1);
    rightDecoConstraint = pin(button, A::Right, view, A::Right, 0, 1);
    buttonSmallConstraint = pin(button, A::Width, view, A::Width, -140, 1);
    pin(button, A::CenterX, view, A::CenterX, 0, 700);
    pin(button, A::Top, view, A::Top);
    pin(button, A::Bottom, view, A::Bottom);
    pinEdges(blackBG, button);
    pinEdges(bg, button);

    label = add<platform::Label>(view);
    label->setFontSize(17);
    label->setBold(true);
    label->setNumberOfLines(2);
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setTextColor(platform::Color::whiteColor());
    label->setUserInteractionEnabled(false);
    pin(label, A::Left, button, A::Left, 20);
    pin(label, A::Right, button, A::Right, -20);
    pin(label, A::CenterY, button, A::CenterY);

    arrow = add<platform::ImageView>(view);
    arrow->setImageNamed("buttonArrow");
    arrow->setUserInteractionEnabled(false);
    pin(arrow, A::Right, button, A::Right, -12);
    pin(arrow, A::CenterY, button, A::CenterY);
    size(arrow, A::Width, 12);
    size(arrow, A::Height, 16);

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
    if (button) button->setAccessibilityLabel(buttonAccessibilityLabel(type_, label ? label->text() : std::string()));
    if (label) label->setIsAccessibilityElement(false);
}

void QLMButtonView::highlight() {
    if (button) button->setAlpha(0.5);
}

void QLMButtonView::unhighlight() {
    if (button) button->setAlpha(1.0);
}

void QLMButtonView::playTapFeedback() {
    SoundManager::shared().playEffect(SoundEffect::ChatButtonTap, true);
    if (button) button->setAlpha(0.5);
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
        if (circle) arrowUpon->setImageNamed(*circle);
        arrowUpon->setHidden(!circle);
    }
    if (buttonSmallConstraint) buttonSmallConstraint->setPriority(smallConstraintPriority(type_));
    applyBackground(button, type_);
    updateAccessibility();
}
