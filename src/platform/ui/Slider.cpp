#include "platform/ui/Slider.hpp"

#include <algorithm>
#include <cmath>

#include "platform/ui/GestureRecognizer.hpp"

namespace platform {

void Slider::setValue(float value, bool) {
    if (std::isnan(value)) return;
    value = std::clamp(value, minimum_, std::max(minimum_, maximum_));
    if (value == value_) return;
    value_ = value;
    setNeedsDisplay();
}

void Slider::setMinimumValue(float value) {
    if (std::isnan(value)) return;
    minimum_ = value;
    maximum_ = std::max(maximum_, minimum_);
    setValue(value_);
}

void Slider::setMaximumValue(float value) {
    if (std::isnan(value)) return;
    maximum_ = value;
    minimum_ = std::min(minimum_, maximum_);
    setValue(value_);
}

void Slider::setMinimumTrackImage(std::optional<Image> image, ControlState state) {
    (state == ControlState::Highlighted ? highlighted_ : normal_).minimumTrack = std::move(image);
    setNeedsDisplay();
}
void Slider::setMaximumTrackImage(std::optional<Image> image, ControlState state) {
    (state == ControlState::Highlighted ? highlighted_ : normal_).maximumTrack = std::move(image);
    setNeedsDisplay();
}
void Slider::setThumbImage(std::optional<Image> image, ControlState state) {
    (state == ControlState::Highlighted ? highlighted_ : normal_).thumb = std::move(image);
    setNeedsDisplay();
}
std::optional<Image> Slider::minimumTrackImage(ControlState state) const {
    const auto& own = (state == ControlState::Highlighted ? highlighted_ : normal_).minimumTrack;
    return own ? own : normal_.minimumTrack;
}
std::optional<Image> Slider::maximumTrackImage(ControlState state) const {
    const auto& own = (state == ControlState::Highlighted ? highlighted_ : normal_).maximumTrack;
    return own ? own : normal_.maximumTrack;
}
std::optional<Image> Slider::thumbImage(ControlState state) const {
    const auto& own = (state == ControlState::Highlighted ? highlighted_ : normal_).thumb;
    return own ? own : normal_.thumb;
}

void Slider::follow(const Touch& touch, bool send) {
    const double width = bounds().width();
    if (width <= 0) return;
    const double fraction = std::clamp((touch.locationIn(*this).x - bounds().minX()) / width, 0.0, 1.0);
    const float before = value_;
    setValue(static_cast<float>(minimum_ + fraction * (maximum_ - minimum_)));
    if (value_ == before) return;
    changedWhileTracking_ = true;
    if (send && continuous_) sendActions(ControlEvent::ValueChanged);
}

void Slider::beginTracking(const Touch& touch) {
    changedWhileTracking_ = false;
    follow(touch, true);
}

void Slider::continueTracking(const Touch& touch) { follow(touch, true); }

void Slider::endTracking(const Touch& touch) {
    follow(touch, true);
    if (!continuous_ && changedWhileTracking_) sendActions(ControlEvent::ValueChanged);
}

void ProgressView::setProgress(float progress, bool) {
    if (std::isnan(progress)) return;
    progress = std::clamp(progress, 0.0f, 1.0f);
    if (progress == progress_) return;
    progress_ = progress;
    setNeedsDisplay();
}

void ProgressView::setProgressImage(std::optional<Image> image) {
    progressImage_ = std::move(image);
    setNeedsDisplay();
}

void ProgressView::setTrackImage(std::optional<Image> image) {
    trackImage_ = std::move(image);
    setNeedsDisplay();
}

}  // namespace platform
