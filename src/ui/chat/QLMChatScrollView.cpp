#include "ui/chat/QLMChatScrollView.hpp"

#include <algorithm>
#include <cmath>

#include "utilities/BKFConvenience.hpp"

namespace {

bool subtreeAnimating(const platform::View& view) {
    if (view.hasAnimations()) return true;
    return std::any_of(view.subviews().begin(), view.subviews().end(),
                       [](const auto& subview) { return subtreeAnimating(*subview); });
}

}  // namespace

QLMChatColumn::QLMChatColumn() {
    setAxis(platform::LayoutAxis::Vertical);
    setAlignment(platform::StackAlignment::Fill);
    // A row is as tall as its content, also while the column waits for its
    // new height.
    setDistribution(platform::StackDistribution::Natural);
}

void QLMChatColumn::layoutSubviews() {
    StackView::layoutSubviews();
    if (auto scroll = superview(); scroll && std::fabs(intrinsicContentSize().height - bounds().height()) > 0.5) {
        scroll->setNeedsLayout();
    }
}

bool QLMChatScrollView::rowsAnimating() const {
    return column && std::any_of(column->arrangedSubviews().begin(), column->arrangedSubviews().end(),
                                 [](const auto& row) { return !row->isHidden() && subtreeAnimating(*row); });
}

void QLMChatScrollView::layoutSubviews() {
    if (!column) return;
    if (rowsAnimating()) {
        if (retryPending_) return;
        retryPending_ = true;
        std::weak_ptr<QLMChatScrollView> weakSelf = std::static_pointer_cast<QLMChatScrollView>(shared_from_this());
        BKFConvenience::delay(layoutRetryInterval, [weakSelf] {
            auto self = weakSelf.lock();
            if (!self) return;
            self->retryPending_ = false;
            self->setNeedsLayout();
            self->layoutIfNeeded();
        });
        return;
    }
    const double width = bounds().width() - 2 * sideMargin;
    const double height = column->intrinsicContentSize().height;
    column->setFrame({sideMargin, topMargin, width, height});
    column->setNeedsLayout();
    column->layoutIfNeeded();
    setContentSize({bounds().width(), topMargin + height + bottomMargin});
    if (followsEnd_) {
        if (contentOffset().y != endOffset()) setContentOffset({0, endOffset()}, false);
    } else if (contentOffset().y > endOffset()) {
        // Shorter content: the player's place, as far as it still goes.
        setContentOffset({0, endOffset()}, false);
    }
}

double QLMChatScrollView::endOffset() const { return std::max(0.0, contentSize().height - bounds().height()); }

void QLMChatScrollView::scrollToEnd(bool animated) {
    // The layout pass brings the content to its size; while the view
    // follows its end, that pass would also set the end offset at once and
    // leave an animated scroll nothing to glide over. The end is followed
    // again from the scroll on.
    followsEnd_ = false;
    setNeedsLayout();
    layoutIfNeeded();
    followsEnd_ = true;
    setContentOffset({0, endOffset()}, animated);
}
