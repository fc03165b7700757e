/*
 * Shows progress as a fill subview over the view's background: setProgress clamps and stores the
 * fraction and lays out at once, and layoutSubviews gives the fill that share of the width.
 */
#include "platform/ui/ProgressView.hpp"

#include <algorithm>
#include <cmath>

namespace platform {

void ProgressView::didCreate() {
    fill_ = View::make<View>();
    fill_->setBackgroundColor(Color::whiteColor());
    addSubview(fill_);
}

void ProgressView::setProgress(float progress) {
    const float value = std::isnan(progress) ? 0.0f : std::clamp(progress, 0.0f, 1.0f);
    if (value == progress_) return;
    progress_ = value;
    setNeedsLayout();
    layoutIfNeeded();
}

void ProgressView::setProgressColor(Color color) { fill_->setBackgroundColor(color); }

void ProgressView::layoutSubviews() {
    const Rect track = bounds();
    fill_->setCornerRadius(cornerRadius());
    // At 0.25 on a 200-point track the fill is 50 points wide.
    fill_->setFrame({0, 0, track.width() * progress_, track.height()});
}

}  // namespace platform
