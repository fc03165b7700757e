/*
 * Scrolls by moving the bounds origin, within limits set by content size, insets and bounds. A pan
 * recogniser drags the content relative to the offset it had when the touch began. Wheel, page and
 * top or bottom requests all go through scrollForPlayer, which clamps, calls playerWillScroll and
 * then sets the offset. setContentOffset itself does not clamp, and it reports each real change
 * through onScroll.
 */
#include "platform/ui/ScrollView.hpp"

#include <algorithm>
#include <cmath>

#include "platform/ui/GestureRecognizer.hpp"

namespace platform {

/// Lets the finger's recogniser tell the view that the player scrolls.
class PlayerScroll {
public:
    static void notify(ScrollView& scroll) { scroll.playerWillScroll(); }
};

namespace {

class PanRecognizer final : public GestureRecognizer {
public:
    explicit PanRecognizer(ScrollView& scroll) : scroll_(scroll) {}
    bool isContinuous() const override { return true; }

    void touchBegan(const Touch& touch) override {
        GestureRecognizer::touchBegan(touch);
        // Drags are measured from this offset, not added up move by move.
        startOffset_ = scroll_.contentOffset();
    }
    void touchMoved(const Touch& touch) override {
        GestureRecognizer::touchMoved(touch);
        if (!scroll_.isScrollEnabled()) return;
        const double dx = touch.locationInRoot.x - touch.startInRoot.x;
        const double dy = touch.locationInRoot.y - touch.startInRoot.y;
        const Point lo = scroll_.minimumOffset(), hi = scroll_.maximumOffset();
        const bool horizontal = hi.x > lo.x, vertical = hi.y > lo.y;
        // Until the finger passes the slop along an axis that can scroll, moves change nothing;
        // past it the gesture is recognised and playerWillScroll runs.
        if (state() == GestureState::Possible) {
            if ((vertical && std::fabs(dy) > kSlop) || (horizontal && std::fabs(dx) > kSlop)) {
                recognize();
                PlayerScroll::notify(scroll_);
            } else {
                return;
            }
        }
        // The content moves opposite to the finger: dragging 30 points down from offset y 100
        // gives y 70, clamped to the limits. An axis that cannot scroll keeps its start value.
        scroll_.setContentOffset({horizontal ? std::clamp(startOffset_.x - dx, lo.x, hi.x) : startOffset_.x,
                                  vertical ? std::clamp(startOffset_.y - dy, lo.y, hi.y) : startOffset_.y});
    }
    void touchEnded(const Touch& touch) override {
        // Applies the lifting position before ending, so the last move is not lost.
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

bool ScrollView::scrollForPlayer(Point target, bool animated) {
    if (!scrollEnabled_) return false;
    const Point lo = minimumOffset(), hi = maximumOffset();
    // The model value is where earlier steps already lead: a burst of steps adds up.
    const Point from = contentOffset();
    target = {std::clamp(target.x, lo.x, hi.x), std::clamp(target.y, lo.y, hi.y)};
    if (target == from) return false;
    playerWillScroll();
    setContentOffset(target, animated);
    return true;
}

bool ScrollView::scrollByWheel(double stepsX, double stepsY) {
    if (!std::isfinite(stepsX) || !std::isfinite(stepsY)) return false;
    const Point from = contentOffset();
    const bool whole = stepsX == std::trunc(stepsX) && stepsY == std::trunc(stepsY);
    // Steps up are positive, so they lower the offset: 2 steps at offset y 100 ask for y 20.
    return scrollForPlayer({from.x - stepsX * kWheelStep, from.y - stepsY * kWheelStep}, whole);
}

bool ScrollView::scrollByPage(int pages) {
    const Point from = contentOffset();
    // A page keeps 40 points of overlap but is at least half the height: a height of 600 gives
    // 560, and a height of 60 gives 30.
    const double page = std::max(bounds().height() - kPageOverlap, bounds().height() / 2);
    return scrollForPlayer({from.x, from.y + pages * page}, true);
}

bool ScrollView::scrollToTop(bool animated) { return scrollForPlayer({contentOffset().x, minimumOffset().y}, animated); }

bool ScrollView::scrollToBottom(bool animated) {
    return scrollForPlayer({contentOffset().x, maximumOffset().y}, animated);
}

Point ScrollView::minimumOffset() const { return {-contentInset_.left, -contentInset_.top}; }

Point ScrollView::maximumOffset() const {
    const Point lo = minimumOffset();
    // With content height 1000, bottom inset 20 and height 600 the largest y is 420; content
    // shorter than the view leaves it at the minimum.
    return {std::max(lo.x, contentSize_.width + contentInset_.right - bounds().width()),
            std::max(lo.y, contentSize_.height + contentInset_.bottom - bounds().height())};
}

}  // namespace platform
