#include "ui/controls/QLMSliderView.hpp"

#include "ui/controls/QLMViewLayout.hpp"

using platform::Image;
using platform::LayoutAttribute;
using namespace qlm_layout;

std::shared_ptr<QLMSliderView> QLMSliderView::fromLayout() {
    auto view = platform::View::make<QLMSliderView>();
    view->loadLayout();
    return view;
}

std::shared_ptr<QLMSliderView> QLMSliderView::withFrame(platform::Rect frame) {
    return platform::View::make<QLMSliderView>(frame);
}

void QLMSliderView::loadLayout() {
    view = pinnedContentView(*this);
    using A = LayoutAttribute;
    leftDeco = add<platform::ImageView>(view);
    leftDeco->setImageNamed("buttonDecoLeft");
    rightDeco = add<platform::ImageView>(view);
    rightDeco->setImageNamed("buttonDecoRight");
    for (const auto& [deco, side] : {std::pair{leftDeco, A::Left}, std::pair{rightDeco, A::Right}}) {
        pin(deco, side, view, side);
        pin(deco, A::CenterY, view, A::CenterY);
        size(deco, A::Width, 12);
        size(deco, A::Height, 24);
    }
    button = add<platform::Button>(view);
    button->setUserInteractionEnabled(false);  // a backdrop; the slider takes the touches
    pin(button, A::Left, leftDeco, A::Right, 4, 500);
    pin(button, A::Right, rightDeco, A::Left, -4, 500);
    leftDecoConstraint = pin(button, A::Left, view, A::Left, 0, 1);
    rightDecoConstraint = pin(button, A::Right, view, A::Right, 0, 1);
    buttonSmallConstraint = pin(button, A::Width, view, A::Width, -140, 1);
    pin(button, A::CenterX, view, A::CenterX, 0, 700);
    pin(button, A::Top, view, A::Top);
    pin(button, A::Bottom, view, A::Bottom);

    label = add<platform::Label>(view);
    label->setFontSize(15);
    label->setBold(true);
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setTextColor(platform::Color::whiteColor());
    label->setUserInteractionEnabled(false);
    pin(label, A::Left, button, A::Left, 20);
    pin(label, A::Right, button, A::Right, -20);
    pin(label, A::Top, button, A::Top, 8);

    slider = add<platform::Slider>(view);
    pin(slider, A::Left, button, A::Left, 20);
    pin(slider, A::Right, button, A::Right, -20);
    pin(slider, A::Bottom, button, A::Bottom, -8);
    size(slider, A::Height, 30);

    arrow = add<platform::ImageView>(view);
    arrow->setImageNamed("buttonArrow");
    arrow->setHidden(true);
    arrow->setUserInteractionEnabled(false);
    pin(arrow, A::Right, button, A::Right, -12);
    pin(arrow, A::CenterY, button, A::CenterY);
    size(arrow, A::Width, 12);
    size(arrow, A::Height, 16);

    // The view file's own look until a type is set, with the program's track and thumb.
    applyBackground(button, type_);
    slider->setMaximumTrackImage(Image::named("sliderSliderWhite"));
    slider->setMinimumTrackImage(Image::named("sliderSliderGreen"));
    slider->setThumbImage(Image::named("sliderButton"));
}

void QLMSliderView::setType(QLMButtonType type) {
    type_ = type;
    updateAppearance();
}

void QLMSliderView::setText(std::string text) {
    text_ = std::move(text);
    if (label) label->setText(caption(text_));
}

void QLMSliderView::updateAppearance() {
    if (label) label->setHidden(isArrowPointing(type_));
    showDecoration(leftDeco, leftDecoConstraint, showsLeftDecoration(type_), 888);
    showDecoration(rightDeco, rightDecoConstraint, showsRightDecoration(type_), 888);
    if (buttonSmallConstraint) buttonSmallConstraint->setPriority(smallConstraintPriority(type_));
    applyBackground(button, type_);
}
