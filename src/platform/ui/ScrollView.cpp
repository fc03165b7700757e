#include "platform/ui/ScrollView.hpp"

#include <algorithm>
#include <cmath>

#include "platform/ui/GestureRecognizer.hpp"

namespace platform {

namespace {

class PanRecognizer final : public GestureRecognizer {
public:
    explicit PanRecognizer(ScrollView& scroll) : GestureRecognizer(nullptr), scroll_(scroll) {}
    bool isContinuous() const override { return true; }

    void touchBegan(const Touch& touch) override {
        GestureRecognizer::touchBegan(touch);
        startOffset_ = scroll_.contentOffset();
    }
    void touchMoved(const Touch& touch) override {
        GestureRecognizer::touchMoved(touch);
        if (!scroll_.isScrollEnabled()) return;
        const double dx = touch.locationInRoot.x - touch.startInRoot.x;
        const double dy = touch.locationInRoot.y - touch.startInRoot.y;
        const Point lo = scroll_.minimumOffset(), hi = scroll_.maximumOffset();
        const bool horizontal = hi.x > lo.x, vertical = hi.y > lo.y;
        if (state() == GestureState::Possible) {
            if ((vertical && std::fabs(dy) > kSlop) || (horizontal && std::fabs(dx) > kSlop)) recognize();
            else return;
        }
        scroll_.setContentOffset({horizontal ? std::clamp(startOffset_.x - dx, lo.x, hi.x) : startOffset_.x,
                                  vertical ? std::clamp(startOffset_.y - dy, lo.y, hi.y) : startOffset_.y});
    }
    void touchEnded(const Touch& touch) override {
        if (state() == GestureState::Recognized) touchMoved(touch);
        GestureRecognizer::touchEnded(touch);
    }

private:
    static constexpr double kSlop = 10;
    ScrollView& scroll_;
    Point startOffset_;
};

}  // namespace

void ScrollView::didCreate() {
    // The recogniser lives in the view's list and dies with the view.
    addGestureRecognizer(std::make_shared<PanRecognizer>(*this));
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    if (offset == contentOffset()) return;
    if (animated) {
        View::animate(0.3, [&] { setBoundsOrigin(offset); });
    } else {
        setBoundsOrigin(offset);
    }
    setNeedsLayout();
    if (onScroll) onScroll(*this);
}

void ScrollView::setContentSize(Size size) {
    contentSize_ = size;
    setNeedsLayout();
}

void ScrollView::setContentInset(EdgeInsets insets) {
    contentInset_ = insets;
    setNeedsLayout();
}

Point ScrollView::minimumOffset() const { return {-contentInset_.left, -contentInset_.top}; }

Point ScrollView::maximumOffset() const {
    const Point lo = minimumOffset();
    return {std::max(lo.x, contentSize_.width + contentInset_.right - bounds().width()),
            std::max(lo.y, contentSize_.height + contentInset_.bottom - bounds().height())};
}

}  // namespace platform
