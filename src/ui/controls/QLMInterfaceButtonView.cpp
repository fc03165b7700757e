/*
 * Builds the menu's text button and restyles it from a QLMButtonType. Unlike the answer button,
 * the inner button sits a fixed 16 points inside both sides. updateAppearance touches only the
 * arrow, the background, the black background and accessibility; the decorations change only
 * through setDecorationVisible. A view made withFrame has no outlets, so every method checks them
 * first.
 */
#include "ui/controls/QLMInterfaceButtonView.hpp"

#include "audio/SoundManager.hpp"
#include "ui/controls/QLMViewLayout.hpp"
#include "utilities/BKFConvenience.hpp"

using platform::LayoutAttribute;
using namespace qlm_layout;

std::shared_ptr<QLMInterfaceButtonView> QLMInterfaceButtonView::fromLayout() {
    auto view = platform::View::make<QLMInterfaceButtonView>();
    view->loadLayout();
    return view;
}

std::shared_ptr<QLMInterfaceButtonView> QLMInterfaceButtonView::withFrame(platform::Rect frame) {
    return platform::View::make<QLMInterfaceButtonView>(frame);
}

void QLMInterfaceButtonView::loadLayout() {
    view = pinnedContentView(*this);
    using A = LayoutAttribute;
    const auto decorations = addDecorations(view);
    decoLeft = decorations.left;
    decoRight = decorations.right;
    blackBG = addBlackBackground(view);
    button = add<platform::Button>(view);
    bg = add<platform::ImageView>(view);
    bg->setUserInteractionEnabled(false);
    pin(button, A::Left, view, A::Left, 16);
    // The negative constant keeps the button 16 points in from the right edge.
    pin(button, A::Right, view, A::Right, -16);
    pin(button, A::Top, view, A::Top);
    pin(button, A::Bottom, view, A::Bottom);
    pinEdges(blackBG, button);
    pinEdges(bg, button);
    label = addCaption(view, button, look::text::buttonCaption, CaptionPlace::Centre);
    arrow = addArrow(view, button);

    applyBackground(button, type_);
    button->setAdjustsImageWhenHighlighted(false);
    updateAccessibility();
}

void QLMInterfaceButtonView::setText(std::string text) {
    text_ = std::move(text);
    if (label) label->setText(caption(text_));
    updateAccessibility();
}

void QLMInterfaceButtonView::setType(QLMButtonType type) {
    type_ = type;
    updateAppearance();
}

void QLMInterfaceButtonView::highlight() {
    if (button) button->setAlpha(0.5);
}

void QLMInterfaceButtonView::unhighlight() {
    if (button) button->setAlpha(1.0);
}

void QLMInterfaceButtonView::setDecorationVisible(bool visible) {
    if (decoLeft) decoLeft->setHidden(!visible);
    if (decoRight) decoRight->setHidden(!visible);
}

void QLMInterfaceButtonView::playTapFeedback(SoundManager& sound, std::function<void()> completion) {
    sound.playEffect(SoundEffect::ButtonTap, true);
    if (button) button->setAlpha(0.5);
    std::weak_ptr<QLMInterfaceButtonView> weak = std::static_pointer_cast<QLMInterfaceButtonView>(shared_from_this());
    // The completion is moved into the delayed block and runs even if the view is gone by then;
    // only the opacity reset needs the weak pointer to resolve.
    BKFConvenience::delay(0.1, [weak, completion = std::move(completion)] {
        if (auto self = weak.lock(); self && self->button) self->button->setAlpha(1.0);
        if (completion) completion();
    });
}

void QLMInterfaceButtonView::updateAccessibility() {
    // The accessibility label is built from the shown caption, and the label itself is hidden from
    // accessibility so the button is read once.
    if (button) button->setAccessibilityLabel(buttonAccessibilityLabel(type_, label ? label->text() : std::string()));
    if (label) label->setIsAccessibilityElement(false);
}

void QLMInterfaceButtonView::updateAppearance() {
    if (arrow) arrow->setHidden(hidesArrow(type_));
    applyBackground(button, type_);
    if (blackBG) blackBG->setHidden(isBlack(type_));
    updateAccessibility();
}
