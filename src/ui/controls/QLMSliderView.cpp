/*
 * Builds the settings menu's slider control in code. fromLayout creates the view and runs
 * loadLayout, which adds a pinned content view, the two edge decorations, a non-interactive button
 * used as a backdrop between them, a caption at the button's top, the slider inside the button and
 * a hidden arrow. withFrame only creates the view, so every member view and constraint stays null;
 * setText and updateAppearance check for that. setType stores the type and calls updateAppearance,
 * which works out caption visibility, decorations, the small-width constraint and the background
 * from type_.
 */
#include "ui/controls/QLMSliderView.hpp"

#include "ui/controls/Look.hpp"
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
    const auto decorations = addDecorations(view);
    leftDeco = decorations.left;
    rightDeco = decorations.right;
    button = add<platform::Button>(view);
    button->setUserInteractionEnabled(false);  // a backdrop; the slider takes the touches
    // The returned constraints start at priority 1 and are kept so that updateAppearance can raise
    // them later to move or narrow the button.
    const auto placement = placeBetween(button, view, decorations);
    leftDecoConstraint = placement.leftDecoConstraint;
    rightDecoConstraint = placement.rightDecoConstraint;
    buttonSmallConstraint = placement.smallConstraint;
    label = addCaption(view, button, look::text::sliderCaption, CaptionPlace::Top);

    slider = add<platform::Slider>(view);
    // The slider sits 20 points inside each side of the button and 8 points above its bottom,
    // leaving the top for the caption.
    pin(slider, A::Left, button, A::Left, 20);
    pin(slider, A::Right, button, A::Right, -20);
    pin(slider, A::Bottom, button, A::Bottom, -8);
    size(slider, A::Height, 30);

    arrow = addArrow(view, button);
    // updateAppearance never changes this, so the arrow stays hidden.
    arrow->setHidden(true);

    // The view file's own look until a type is set, with the program's track and thumb.
    applyBackground(button, type_);
    slider->setMaximumTrackImage(Image::named("sliderSliderWhite"));
    slider->setMinimumTrackImage(Image::named("sliderSliderGreen"));
    slider->setThumbImage(Image::named("sliderButton"));
    slider->setMaximumTrackTintColor(look::caption);
    slider->setMinimumTrackTintColor(look::answerGreen);
}

void QLMSliderView::setType(QLMButtonType type) {
    type_ = type;
    updateAppearance();
}

void QLMSliderView::setText(std::string text) {
    text_ = std::move(text);
    // The text is kept in text_ even when there is no label, as after withFrame.
    if (label) label->setText(caption(text_));
}

void QLMSliderView::updateAppearance() {
    if (label) label->setHidden(isArrowPointing(type_));
    // When a decoration is hidden, 888 lifts its edge constraint above the 500 that holds the room
    // beside the decoration, so the button takes that space.
    showDecoration(leftDeco, leftDecoConstraint, showsLeftDecoration(type_), 888);
    showDecoration(rightDeco, rightDecoConstraint, showsRightDecoration(type_), 888);
    if (buttonSmallConstraint) buttonSmallConstraint->setPriority(smallConstraintPriority(type_));
    applyBackground(button, type_);
}
