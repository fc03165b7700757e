#pragma once
// The pieces of the credits and end sheets' pages, which line their content
// up in vertical stacks inside a scroll view.

#include <memory>

#include "platform/ui/Label.hpp"
#include "platform/ui/StackView.hpp"
#include "platform/ui/View.hpp"

namespace stackedpage {

/// A view of a fixed natural size: a gap in a stack, or a holder of views
/// placed by frame.
class Block : public platform::View {
public:
    explicit Block(platform::Size size) : size_(size) { setFrame({0, 0, size.width, size.height}); }
    platform::Size intrinsicContentSize() const override { return size_; }

private:
    platform::Size size_;
};

/// A vertical stack whose views fill its width.
inline std::shared_ptr<platform::StackView> column(double spacing) {
    auto stack = platform::View::make<platform::StackView>();
    stack->setAxis(platform::LayoutAxis::Vertical);
    stack->setSpacing(spacing);
    stack->setAlignment(platform::StackAlignment::Fill);
    return stack;
}

/// A label of any number of lines, wrapped at `width`.
inline std::shared_ptr<platform::Label> label(double size, bool bold, platform::Color colour,
                                              platform::TextAlignment alignment, double width) {
    auto label = platform::View::make<platform::Label>();
    label->setFontSize(size);
    label->setBold(bold);
    label->setTextColor(colour);
    label->setTextAlignment(alignment);
    label->setNumberOfLines(0);
    label->setPreferredMaxLayoutWidth(width);
    return label;
}

/// A block of that size holding the view, which fills it.
inline std::shared_ptr<platform::View> holding(const std::shared_ptr<platform::View>& view, platform::Size size) {
    auto holder = platform::View::make<Block>(size);
    view->setFrame({0, 0, size.width, size.height});
    holder->addSubview(view);
    return holder;
}

}  // namespace stackedpage
