/*
 * Builds the subviews of button-like controls and their constraints in code. Each view comes from
 * add, which turns off autoresizing translation and adds the view to its parent. pin and size
 * create a constraint, activate it and return it, so a caller can change its priority later.
 * placeBetween sets up competing constraints of priority 500 and 1, and showDecoration or a caller
 * setting a priority chooses between them by raising the weak one. The last functions turn a
 * QLMButtonType or a text into what the control shows.
 */
#include "ui/controls/QLMViewLayout.hpp"

#include "ui/controls/Kit.hpp"
#include "ui/controls/Look.hpp"
#include "utilities/BKFText.hpp"

namespace qlm_layout {

using platform::LayoutAttribute;
using platform::LayoutConstraint;

// Horizontally the view is pinned at required priority and vertically at 999, so the owner's own
// height wins if the two conflict.
std::shared_ptr<platform::View> pinnedContentView(platform::View& owner, const std::string& horizontalIdentifier,
                                                  const std::string& verticalIdentifier) {
    auto view = platform::View::make();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    owner.addSubview(view);
    owner.addConstraints(LayoutConstraint::pinToSuperview(view, platform::LayoutAxis::Horizontal, 0, 0,
                                                          platform::kLayoutPriorityRequired, horizontalIdentifier));
    owner.addConstraints(
        LayoutConstraint::pinToSuperview(view, platform::LayoutAxis::Vertical, 0, 0, 999, verticalIdentifier));
    return view;
}

// The constraint is active as soon as it is returned, and the header's default priority is
// required.
std::shared_ptr<LayoutConstraint> pin(const std::shared_ptr<platform::View>& item, LayoutAttribute attribute,
                                      const std::shared_ptr<platform::View>& toItem, LayoutAttribute toAttribute,
                                      double constant, float priority) {
    auto c = LayoutConstraint::equal(item, attribute, toItem, toAttribute, constant, priority);
    c->setActive(true);
    return c;
}

std::shared_ptr<LayoutConstraint> size(const std::shared_ptr<platform::View>& item, LayoutAttribute attribute,
                                       double constant, float priority) {
    auto c = LayoutConstraint::fixed(item, attribute, constant, priority);
    c->setActive(true);
    return c;
}

// Adds four required equalities with constant 0, so the two views end up with the same frame.
void pinEdges(const std::shared_ptr<platform::View>& item, const std::shared_ptr<platform::View>& toItem) {
    for (auto a : {LayoutAttribute::Left, LayoutAttribute::Right, LayoutAttribute::Top, LayoutAttribute::Bottom}) {
        pin(item, a, toItem, a);
    }
}

// Each decoration is 12 by 24, sits on the view's matching edge and is centred vertically.
Decorations addDecorations(const std::shared_ptr<platform::View>& view) {
    Decorations decorations{add<platform::ImageView>(view), add<platform::ImageView>(view)};
    decorations.left->setImageNamed("buttonDecoLeft");
    decorations.right->setImageNamed("buttonDecoRight");
    for (const auto& [deco, side] :
         {std::pair{decorations.left, LayoutAttribute::Left}, std::pair{decorations.right, LayoutAttribute::Right}}) {
        pin(deco, side, view, side);
        pin(deco, LayoutAttribute::CenterY, view, LayoutAttribute::CenterY);
        size(deco, LayoutAttribute::Width, 12);
        size(deco, LayoutAttribute::Height, 24);
    }
    return decorations;
}

// Example: the left decoration lies at x 0 to 12, so at 500 the room starts at 16. If
// leftDecoConstraint rises to 888, the room starts at 0. With a view 300 wide and the small
// constraint at 888, the button is 160 wide and centred in the room.
ButtonPlacement placeBetween(const std::shared_ptr<platform::View>& button, const std::shared_ptr<platform::View>& view,
                             const Decorations& decorations) {
    using A = LayoutAttribute;
    // The room between the decorations (or the edge where one is hidden);
    // the button fills it, or sits narrower in its middle.
    auto room = add(view);
    room->setUserInteractionEnabled(false);
    pin(room, A::Left, decorations.left, A::Right, 4, 500);
    pin(room, A::Right, decorations.right, A::Left, -4, 500);
    // All three start at priority 1, so they lose to the 500 constraints until a caller raises
    // them.
    ButtonPlacement placement{pin(room, A::Left, view, A::Left, 0, 1), pin(room, A::Right, view, A::Right, 0, 1),
                              pin(button, A::Width, view, A::Width, -140, 1)};
    pin(room, A::Top, view, A::Top);
    pin(room, A::Bottom, view, A::Bottom);
    // At 500 the button fills the room, unless the small constraint is raised above 500.
    pin(button, A::Width, room, A::Width, 0, 500);
    pin(button, A::CenterX, room, A::CenterX);
    pin(button, A::Top, room, A::Top);
    pin(button, A::Bottom, room, A::Bottom);
    return placement;
}

// The label is inset 20 points from each side of the button. It sits 8 points below the button's
// top, or is centred vertically.
std::shared_ptr<platform::Label> addCaption(const std::shared_ptr<platform::View>& view,
                                            const std::shared_ptr<platform::View>& button,
                                            const look::TextRole& role, CaptionPlace place) {
    auto label = add<platform::Label>(view);
    kit::applyRole(*label, role);
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setUserInteractionEnabled(false);
    pin(label, LayoutAttribute::Left, button, LayoutAttribute::Left, 20);
    pin(label, LayoutAttribute::Right, button, LayoutAttribute::Right, -20);
    if (place == CaptionPlace::Top) pin(label, LayoutAttribute::Top, button, LayoutAttribute::Top, 8);
    else pin(label, LayoutAttribute::CenterY, button, LayoutAttribute::CenterY);
    return label;
}

// A 12 by 16 image, 12 points in from the button's right edge.
std::shared_ptr<platform::ImageView> addArrow(const std::shared_ptr<platform::View>& view,
                                              const std::shared_ptr<platform::View>& button) {
    auto arrow = add<platform::ImageView>(view);
    arrow->setImageNamed("buttonArrow");
    arrow->setUserInteractionEnabled(false);
    pin(arrow, LayoutAttribute::Right, button, LayoutAttribute::Right, -12);
    pin(arrow, LayoutAttribute::CenterY, button, LayoutAttribute::CenterY);
    size(arrow, LayoutAttribute::Width, 12);
    size(arrow, LayoutAttribute::Height, 16);
    return arrow;
}

// No constraints are added here, so the caller must place the backdrop.
std::shared_ptr<platform::View> addBlackBackground(const std::shared_ptr<platform::View>& view) {
    auto black = add(view);
    kit::applySurface(*black, look::surface::frame);
    black->setUserInteractionEnabled(false);
    return black;
}

std::string caption(const std::string& text) { return BKFText::uppercased(text); }

// Right-pointing arrows read as the previous element and left-pointing ones as the next. Any other
// type uses the label text, and has no label when that text is empty.
std::optional<std::string> buttonAccessibilityLabel(QLMButtonType type, const std::string& labelText) {
    switch (type) {
        case QLMButtonType::RedArrowPointingRight:
        case QLMButtonType::GreenArrowPointingRight: return "Previous code element";
        case QLMButtonType::RedArrowPointingLeft:
        case QLMButtonType::GreenArrowPointingLeft: return "Next code element";
        default: break;
    }
    if (labelText.empty()) return std::nullopt;
    return labelText;
}

// Each argument is checked for null on its own, so a missing constraint still lets the decoration
// be shown or hidden.
void showDecoration(const std::shared_ptr<platform::View>& decoration,
                    const std::shared_ptr<LayoutConstraint>& constraint, bool shown, float hiddenPriority) {
    if (constraint) constraint->setPriority(shown ? 1.0f : hiddenPriority);
    if (decoration) decoration->setHidden(!shown);
}

// A null button is ignored.
void applyBackground(const std::shared_ptr<platform::Button>& button, QLMButtonType type) {
    if (button) button->setBackgroundImage(platform::Image::named(backgroundImageName(type)));
}

}  // namespace qlm_layout
