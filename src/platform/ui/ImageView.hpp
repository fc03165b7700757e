#pragma once
// An image view: one image (by name, see Image.hpp) with a content mode,
// or an image sequence played over a duration, once, a number of times or
// for ever. A missing image shows nothing.

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Image.hpp"
#include "platform/ui/View.hpp"

namespace platform {

enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center, Top, Bottom, Left, Right };

class ImageView : public View {
public:
    ImageView() = default;
    explicit ImageView(Rect frame) : View(frame) {}
    /// Sized to the image, at the origin.
    explicit ImageView(std::optional<Image> image);

    const std::optional<Image>& image() const { return image_; }
    void setImage(std::optional<Image> image);
    /// The image of that name (nothing when it is missing).
    void setImageNamed(std::string_view name) { setImage(Image::named(name)); }
    /// The name of the image shown, or "" when there is none.
    std::string imageName() const { return image_ ? image_->name : std::string(); }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode);

    const std::vector<Image>& animationImages() const { return animationImages_; }
    /// Missing frames are left out.
    void setAnimationImages(std::vector<Image> images);
    void setAnimationImageNames(const std::vector<std::string>& names);
    /// Seconds for one pass over the frames; 0 means 1/30 s per frame.
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double seconds) { animationDuration_ = seconds > 0 ? seconds : 0; }
    /// Passes to play; 0 plays for ever.
    int animationRepeatCount() const { return animationRepeatCount_; }
    void setAnimationRepeatCount(int count) { animationRepeatCount_ = count > 0 ? count : 0; }
    void startAnimating();
    void stopAnimating();
    /// True from startAnimating until stopAnimating or the last pass ends.
    bool isAnimating() const;
    /// The frame of the sequence shown now, or the still image.
    std::optional<Image> displayedImage() const;
    std::optional<Image> displayedImage(Nanoseconds now) const;

    Size intrinsicContentSize() const override;

private:
    double passSeconds() const;
    std::optional<Image> image_;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    std::vector<Image> animationImages_;
    double animationDuration_ = 0;
    int animationRepeatCount_ = 0;
    std::optional<Nanoseconds> animationStart_;
};

}  // namespace platform
