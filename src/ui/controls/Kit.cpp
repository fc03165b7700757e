/*
 * Builds and styles platform views from the look's roles and surfaces: applyRole and applySurface
 * copy a role's or a surface's values onto an existing view, the factory functions create a view
 * and apply them, and BackedColumn and Block are the pieces of a page column.
 */
#include "ui/controls/Kit.hpp"

#include "ui/controls/QLMButtonView.hpp"
#include "ui/controls/QLMInterfaceButtonView.hpp"

namespace kit {

void applyRole(platform::Label& label, const look::TextRole& role) {
    label.setFontSize(role.size);
    // Any weight other than Bold renders regular.
    label.setBold(role.weight == look::Weight::Bold);
    label.setTextColor(role.colour);
}

std::shared_ptr<platform::Label> label(const look::TextRole& role, platform::TextAlignment alignment, int lines) {
    auto label = platform::View::make<platform::Label>();
    applyRole(*label, role);
    label->setTextAlignment(alignment);
    label->setNumberOfLines(lines);
    return label;
}

std::shared_ptr<platform::Label> pageLabel(const look::TextRole& role, platform::TextAlignment alignment,
                                           double width) {
    // Zero lines: the label takes as many as the wrapped text needs.
    auto label = kit::label(role, alignment, 0);
    label->setPreferredMaxLayoutWidth(width);
    return label;
}

std::shared_ptr<QLMButtonView> button(QLMButtonType type) {
    auto button = QLMButtonView::fromLayout();
    button->setType(type);
    return button;
}

std::shared_ptr<QLMInterfaceButtonView> interfaceButton(QLMButtonType type) {
    auto button = QLMInterfaceButtonView::fromLayout();
    button->setType(type);
    return button;
}

void applySurface(platform::View& view, const look::Surface& surface) {
    view.setBackgroundColor(surface.fill);
    view.setCornerRadius(surface.cornerRadius);
}

std::shared_ptr<platform::StackView> pageColumn(double spacing) {
    auto stack = platform::View::make<platform::StackView>();
    stack->setAxis(platform::LayoutAxis::Vertical);
    stack->setSpacing(spacing);
    stack->setAlignment(platform::StackAlignment::Fill);
    return stack;
}

void BackedColumn::setBackdrop(std::shared_ptr<platform::View> backdrop) {
    // A previous backdrop is taken out of the view tree before the new one replaces it; null just
    // removes it.
    if (backdrop_) backdrop_->removeFromSuperview();
    backdrop_ = std::move(backdrop);
    // Index 0 puts the backdrop behind every arranged view.
    if (backdrop_) insertSubview(backdrop_, 0);
    setNeedsLayout();
}

void BackedColumn::layoutSubviews() {
    StackView::layoutSubviews();
    // The backdrop is sized after the stack has laid out, so it covers the column's final bounds.
    if (backdrop_) backdrop_->setFrame({{0, 0}, bounds().size});
}

std::shared_ptr<platform::View> gap(platform::Size size) { return platform::View::make<Block>(size); }

std::shared_ptr<platform::View> holding(const std::shared_ptr<platform::View>& view, platform::Size size) {
    auto holder = platform::View::make<Block>(size);
    // The held view is framed to the whole block at its origin.
    view->setFrame({0, 0, size.width, size.height});
    holder->addSubview(view);
    return holder;
}

}  // namespace kit
