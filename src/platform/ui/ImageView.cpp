/*
 * Shows a still image or a frame sequence. The animation's only state is its start time from
 * RunLoop::mainNow. displayedImage and isAnimating work out the current frame from the elapsed
 * time on each call. Setters mark the view for redisplay, and setImage also asks the superview to
 * lay out, since intrinsicContentSize follows the image.
 */
#include "platform/ui/ImageView.hpp"

#include <cmath>

#include "platform/RunLoop.hpp"

namespace platform {

ImageView::ImageView(std::optional<Image> image) : image_(std::move(image)) {
    if (image_) setFrame({0, 0, image_->size.width, image_->size.height});
}

void ImageView::setImage(std::optional<Image> image) {
    // An equal image causes no redraw or layout.
    if (image == image_) return;
    image_ = std::move(image);
    setNeedsDisplay();
    if (auto parent = superview()) parent->setNeedsLayout();
}

void ImageView::setContentMode(ContentMode mode) {
    if (mode == contentMode_) return;
    contentMode_ = mode;
    setNeedsDisplay();
}

void ImageView::setAnimationImages(std::vector<Image> images) {
    animationImages_ = std::move(images);
    // Emptying the frames also stops any running animation.
    if (animationImages_.empty()) animationStart_.reset();
    setNeedsDisplay();
}

void ImageView::setAnimationImageNames(const std::vector<std::string>& names) {
    std::vector<Image> images;
    images.reserve(names.size());
    for (const auto& name : names) {
        // Missing names are dropped, so frame positions can differ from positions in names.
        if (auto image = Image::named(name)) images.push_back(std::move(*image));
    }
    setAnimationImages(std::move(images));
}

double ImageView::passSeconds() const {
    // Example: 12 frames with no duration set give a 0.4 s pass.
    return animationDuration_ > 0 ? animationDuration_ : static_cast<double>(animationImages_.size()) / 30.0;
}

void ImageView::startAnimating() {
    if (animationImages_.empty()) return;
    animationStart_ = RunLoop::mainNow();
    setNeedsDisplay();
}

void ImageView::stopAnimating() {
    if (!animationStart_) return;
    animationStart_.reset();
    setNeedsDisplay();
}

bool ImageView::isAnimating() const {
    if (!animationStart_ || animationImages_.empty()) return false;
    // A repeat count of 0 never finishes on its own.
    if (animationRepeatCount_ == 0) return true;
    const double elapsed = std::chrono::duration<double>(RunLoop::mainNow() - *animationStart_).count();
    return elapsed < passSeconds() * animationRepeatCount_;
}

std::optional<Image> ImageView::displayedImage() const { return displayedImage(RunLoop::mainNow()); }

std::optional<Image> ImageView::displayedImage(Nanoseconds at) const {
    if (!animationStart_ || animationImages_.empty()) return image_;
    const double pass = passSeconds();
    const double elapsed = std::chrono::duration<double>(at - *animationStart_).count();
    if (pass <= 0 || elapsed < 0) return animationImages_.front();
    // Once the last pass is over, the still image shows again.
    if (animationRepeatCount_ > 0 && elapsed >= pass * animationRepeatCount_) return image_;
    const double within = std::fmod(elapsed, pass) / pass;
    const auto count = animationImages_.size();
    // Example: 4 frames, a 1 s pass and 2.3 s elapsed give within 0.3 and index 1; min keeps
    // rounding from reaching count.
    const auto index = std::min(count - 1, static_cast<std::size_t>(within * static_cast<double>(count)));
    return animationImages_[index];
}

Size ImageView::intrinsicContentSize() const {
    // With no image, neither axis has an intrinsic size.
    if (!image_) return {kNoIntrinsicMetric, kNoIntrinsicMetric};
    return image_->size;
}

}  // namespace platform
