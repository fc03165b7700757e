#pragma once
// Small helpers for the layouts the controls build in code.

#include <memory>
#include <optional>
#include <string>

#include "game/QLMButtonType.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/ImageView.hpp"
#include "platform/ui/Label.hpp"
#include "platform/ui/LayoutConstraint.hpp"
#include "platform/ui/View.hpp"
#include "ui/controls/Look.hpp"

namespace qlm_layout {

/// A new content view inside `owner`, pinned with "H:|-0-[view]-0-|" and
/// "V:|-0-[view]-0@999-|"; the first constraint of each axis carries the
/// given identifier (if any).
std::shared_ptr<platform::View> pinnedContentView(platform::View& owner, const std::string& horizontalIdentifier = {},
                                                  const std::string& verticalIdentifier = {});

/// A new view of type T placed by constraints inside `parent`.
template <class T = platform::View>
std::shared_ptr<T> add(const std::shared_ptr<platform::View>& parent) {
    auto view = platform::View::make<T>();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    parent->addSubview(view);
    return view;
}

/// item.attribute = toItem.toAttribute + constant at the priority, active.
std::shared_ptr<platform::LayoutConstraint> pin(const std::shared_ptr<platform::View>& item,
                                                platform::LayoutAttribute attribute,
                                                const std::shared_ptr<platform::View>& toItem,
                                                platform::LayoutAttribute toAttribute, double constant = 0,
                                                float priority = platform::kLayoutPriorityRequired);
/// item.attribute = constant at the priority, active.
std::shared_ptr<platform::LayoutConstraint> size(const std::shared_ptr<platform::View>& item,
                                                 platform::LayoutAttribute attribute, double constant,
                                                 float priority = platform::kLayoutPriorityRequired);
/// All four edges of `item` on those of `toItem`.
void pinEdges(const std::shared_ptr<platform::View>& item, const std::shared_ptr<platform::View>& toItem);

/// The decorations at the left and right edge of a button-like control.
struct Decorations {
    std::shared_ptr<platform::ImageView> left;
    std::shared_ptr<platform::ImageView> right;
};
Decorations addDecorations(const std::shared_ptr<platform::View>& view);

/// The constraints that place a control's button between its decorations:
/// a hidden decoration gives its room to the button when its constraint
/// rises (to 999 or 888), the small look narrows the button (888).
struct ButtonPlacement {
    std::shared_ptr<platform::LayoutConstraint> leftDecoConstraint;
    std::shared_ptr<platform::LayoutConstraint> rightDecoConstraint;
    std::shared_ptr<platform::LayoutConstraint> smallConstraint;
};
ButtonPlacement placeBetween(const std::shared_ptr<platform::View>& button, const std::shared_ptr<platform::View>& view,
                             const Decorations& decorations);

/// A caption of the role inside the button, centred (or at its top).
enum class CaptionPlace { Centre, Top };
std::shared_ptr<platform::Label> addCaption(const std::shared_ptr<platform::View>& view,
                                            const std::shared_ptr<platform::View>& button,
                                            const look::TextRole& role, CaptionPlace place);
/// The arrow at the right end of the button.
std::shared_ptr<platform::ImageView> addArrow(const std::shared_ptr<platform::View>& view,
                                              const std::shared_ptr<platform::View>& button);
/// A rounded black backdrop behind the button.
std::shared_ptr<platform::View> addBlackBackground(const std::shared_ptr<platform::View>& view);

/// The caption as shown: upper case, whatever the player's locale.
std::string caption(const std::string& text);

/// The accessibility label of a button view's inner button: fixed for the
/// four arrow looks, otherwise the label's text.
std::optional<std::string> buttonAccessibilityLabel(QLMButtonType type, const std::string& labelText);

/// Sets a decoration's visibility with the constraint that takes its place
/// when it is hidden (priority 1 when shown, `hiddenPriority` otherwise).
void showDecoration(const std::shared_ptr<platform::View>& decoration,
                    const std::shared_ptr<platform::LayoutConstraint>& constraint, bool shown, float hiddenPriority);

/// The inner button's background image of the look.
void applyBackground(const std::shared_ptr<platform::Button>& button, QLMButtonType type);

}  // namespace qlm_layout
