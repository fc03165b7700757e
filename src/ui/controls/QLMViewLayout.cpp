#include "ui/controls/QLMViewLayout.hpp"

#include "utilities/BKFText.hpp"

namespace qlm_layout {

using platform::LayoutAttribute;
using platform::LayoutConstraint;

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

void pinEdges(const std::shared_ptr<platform::View>& item, const std::shared_ptr<platform::View>& toItem) {
    for (auto a : {LayoutAttribute::Left, LayoutAttribute::Right, LayoutAttribute::Top, LayoutAttribute::Bottom}) {
        pin(item, a, toItem, a);
    }
}

std::string caption(const std::string& text) { return BKFText::uppercased(text); }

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

void showDecoration(const std::shared_ptr<platform::View>& decoration,
                    const std::shared_ptr<LayoutConstraint>& constraint, bool shown, float hiddenPriority) {
    if (constraint) constraint->setPriority(shown ? 1.0f : hiddenPriority);
    if (decoration) decoration->setHidden(!shown);
}

void applyBackground(const std::shared_ptr<platform::Button>& button, QLMButtonType type) {
    if (button) button->setBackgroundImage(platform::Image::named(backgroundImageName(type)));
}

}  // namespace qlm_layout
