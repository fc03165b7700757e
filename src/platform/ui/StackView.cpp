/*
 * Lays out the visible arranged subviews one after another along the axis. naturalSize gives each
 * view's size from its intrinsic size, its frame and its own fixed-size constraints.
 * layoutSubviews adjusts lengths along the axis by the distribution and places each view across it
 * by the alignment, and intrinsicContentSize sums the same natural sizes. Each setter only asks
 * for a new layout.
 */
#include "platform/ui/StackView.hpp"

#include <algorithm>
#include <limits>

namespace platform {

void StackView::setAxis(LayoutAxis axis) { axis_ = axis; setNeedsLayout(); }
void StackView::setSpacing(double spacing) { spacing_ = spacing; setNeedsLayout(); }
void StackView::setAlignment(StackAlignment alignment) { alignment_ = alignment; setNeedsLayout(); }
void StackView::setDistribution(StackDistribution distribution) { distribution_ = distribution; setNeedsLayout(); }

void StackView::addArrangedSubview(std::shared_ptr<View> view) { insertArrangedSubview(std::move(view), arranged_.size()); }

void StackView::insertArrangedSubview(std::shared_ptr<View> view, std::size_t index) {
    if (!view) return;
    // Removing first turns inserting an arranged view again into a move, and the index is clamped
    // to the shortened list.
    std::erase(arranged_, view);
    arranged_.insert(arranged_.begin() + static_cast<std::ptrdiff_t>(std::min(index, arranged_.size())), view);
    if (view->superview().get() != this) addSubview(view);
    setNeedsLayout();
}

void StackView::removeArrangedSubview(const std::shared_ptr<View>& view) {
    std::erase(arranged_, view);
    setNeedsLayout();
}

Size StackView::naturalSize(const View& view) const {
    const Size intrinsic = view.intrinsicContentSize();
    const Rect f = view.frame();
    // A negative intrinsic dimension counts as none, so the frame's dimension is used.
    Size size{intrinsic.width >= 0 ? intrinsic.width : f.width(), intrinsic.height >= 0 ? intrinsic.height : f.height()};
    if (axis_ == LayoutAxis::Vertical && intrinsic.height >= 0 && bounds().width() > 0) {
        // In a vertical stack the height is asked for at the stack's own width with unbounded
        // height, so wrapping content gets its height for that width.
        size.height = view.sizeThatFits({bounds().width(), std::numeric_limits<double>::infinity()}).height;
    }
    // Fixed sizes set by constraints of the view itself win.
    for (const auto& c : view.constraints()) {
        // Only equal constraints on the view alone, with no second item, count.
        if (c->secondItem() || c->relation() != LayoutRelation::Equal) continue;
        if (c->firstAttribute() == LayoutAttribute::Width) size.width = c->constant();
        if (c->firstAttribute() == LayoutAttribute::Height) size.height = c->constant();
    }
    return size;
}

void StackView::layoutSubviews() {
    std::vector<View*> shown;
    for (const auto& v : arranged_) {
        if (!v->isHidden()) shown.push_back(v.get());
    }
    const bool horizontal = axis_ == LayoutAxis::Horizontal;
    const double length = horizontal ? bounds().width() : bounds().height();
    const double across = horizontal ? bounds().height() : bounds().width();
    std::vector<Size> naturals;
    std::vector<double> sizes;
    double total = 0;
    for (View* v : shown) {
        const Size s = naturals.emplace_back(naturalSize(*v));
        sizes.push_back(horizontal ? s.width : s.height);
        total += sizes.back();
    }
    const double gaps = shown.empty() ? 0 : spacing_ * static_cast<double>(shown.size() - 1);
    double gap = spacing_;
    if (!shown.empty()) {
        switch (distribution_) {
            case StackDistribution::FillEqually:
                // Example with length 300, spacing 10 and two views of natural length 50: each
                // gets (300 - 10) / 2 = 145.
                std::fill(sizes.begin(), sizes.end(), std::max(0.0, (length - gaps) / static_cast<double>(shown.size())));
                break;
            // With the same numbers the last view takes what is left, 300 - 10 - 100 more, so 50
            // and 240; it never goes below zero.
            case StackDistribution::Fill: sizes.back() = std::max(0.0, sizes.back() + length - gaps - total); break;
            case StackDistribution::EqualSpacing:
                // With the same numbers the gap becomes 200, but it is never less than the
                // spacing.
                if (shown.size() > 1) gap = std::max(spacing_, (length - total) / static_cast<double>(shown.size() - 1));
                break;
            case StackDistribution::Natural: break;
        }
    }
    double position = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        double crossSize = horizontal ? naturals[i].height : naturals[i].width;
        double crossPos = 0;
        switch (alignment_) {
            case StackAlignment::Fill: crossSize = across; break;
            case StackAlignment::Leading: break;
            // A view larger across than the stack gets a negative position and overhangs both
            // sides equally.
            case StackAlignment::Center: crossPos = (across - crossSize) / 2; break;
            case StackAlignment::Trailing: crossPos = across - crossSize; break;
        }
        shown[i]->setFrame(horizontal ? Rect{position, crossPos, sizes[i], crossSize}
                                      : Rect{crossPos, position, crossSize, sizes[i]});
        position += sizes[i] + gap;
    }
}

Size StackView::intrinsicContentSize() const {
    const bool horizontal = axis_ == LayoutAxis::Horizontal;
    double along = 0, across = 0;
    int count = 0;
    for (const auto& v : arranged_) {
        if (v->isHidden()) continue;
        const Size s = naturalSize(*v);
        along += horizontal ? s.width : s.height;
        across = std::max(across, horizontal ? s.height : s.width);
        ++count;
    }
    // Spacing counts only between views.
    if (count > 1) along += spacing_ * (count - 1);
    return horizontal ? Size{along, across} : Size{across, along};
}

}  // namespace platform
