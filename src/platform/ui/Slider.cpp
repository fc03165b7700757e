/*
 * Keeps a float value between a minimum and a maximum, redrawing on each change, and sets it from
 * the finger's horizontal position while tracking. Images are kept per control state in two sets
 * reached through a pointer to member, and the highlighted set falls back to the normal one. The
 * file also holds a progress bar's setters, each of which stores its value and asks for a redraw.
 */
#include "platform/ui/Slider.hpp"

#include <algorithm>
#include <cmath>

#include "platform/ui/GestureRecognizer.hpp"

namespace platform {

void Slider::setValue(float value, bool) {
    if (std::isnan(value)) return;
    // std::clamp needs its lower bound not above the upper, so the upper bound is raised to the
    // minimum if needed.
    value = std::clamp(value, minimum_, std::max(minimum_, maximum_));
    if (value == value_) return;
    value_ = value;
    setNeedsDisplay();
}

void Slider::setMinimumValue(float value) {
    if (std::isnan(value)) return;
    minimum_ = value;
    // Raising the minimum past the maximum drags the maximum with it, and the value is clamped
    // again: range 0 to 1, value 0.5 and a new minimum of 2 give a value of 2.
    maximum_ = std::max(maximum_, minimum_);
    setValue(value_);
}

void Slider::setMaximumValue(float value) {
    if (std::isnan(value)) return;
    maximum_ = value;
    minimum_ = std::min(minimum_, maximum_);
    setValue(value_);
}

// The pointer to member picks the same slot in whichever set the state selects.
void Slider::setImageFor(ImageSlot which, std::optional<Image> image, ControlState state) {
    (state == ControlState::Highlighted ? highlighted_ : normal_).*which = std::move(image);
    setNeedsDisplay();
}

std::optional<Image> Slider::imageFor(ImageSlot which, ControlState state) const {
    const auto& own = (state == ControlState::Highlighted ? highlighted_ : normal_).*which;
    return own ? own : normal_.*which;
}

void Slider::setMinimumTrackImage(std::optional<Image> image, ControlState state) {
    setImageFor(&Images::minimumTrack, std::move(image), state);
}
void Slider::setMaximumTrackImage(std::optional<Image> image, ControlState state) {
    setImageFor(&Images::maximumTrack, std::move(image), state);
}
void Slider::setThumbImage(std::optional<Image> image, ControlState state) {
    setImageFor(&Images::thumb, std::move(image), state);
}
std::optional<Image> Slider::minimumTrackImage(ControlState state) const { return imageFor(&Images::minimumTrack, state); }
std::optional<Image> Slider::maximumTrackImage(ControlState state) const { return imageFor(&Images::maximumTrack, state); }
std::optional<Image> Slider::thumbImage(ControlState state) const { return imageFor(&Images::thumb, state); }

void Slider::setMinimumTrackTintColor(Color color) {
    minimumTrackTint_ = color;
    setNeedsDisplay();
}
void Slider::setMaximumTrackTintColor(Color color) {
    maximumTrackTint_ = color;
    setNeedsDisplay();
}

void Slider::follow(const Touch& touch) {
    const double width = bounds().width();
    if (width <= 0) return;
    // The finger's share of the width, measured from the left edge: x 50 on a 200-wide slider with
    // range 0 to 10 gives a value of 2.5.
    const double fraction = std::clamp((touch.locationIn(*this).x - bounds().minX()) / width, 0.0, 1.0);
    const float before = value_;
    setValue(static_cast<float>(minimum_ + fraction * (maximum_ - minimum_)));
    if (value_ == before) return;
    changedWhileTracking_ = true;
    if (continuous_) sendActions(ControlEvent::ValueChanged);
}

void Slider::beginTracking(const Touch& touch) {
    // Reset for each touch, so a non-continuous slider reports only changes made by this touch.
    changedWhileTracking_ = false;
    follow(touch);
}

void Slider::continueTracking(const Touch& touch) { follow(touch); }

void Slider::endTracking(const Touch& touch) {
    follow(touch);
    // A non-continuous slider reports once, on lifting, and only if the value moved.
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

void ProgressView::setProgressTintColor(Color color) {
    progressTint_ = color;
    setNeedsDisplay();
}

void ProgressView::setTrackTintColor(Color color) {
    trackTint_ = color;
    setNeedsDisplay();
}

}  // namespace platform
