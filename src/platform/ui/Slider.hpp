#pragma once
// A slider: a control with a value between a minimum and a maximum (32-bit
// floats, as the settings store keeps them), drawn with track and thumb
// images. The finger sets the value from its horizontal position; every
// change by the finger sends ValueChanged.

#include <optional>

#include "platform/ui/Control.hpp"
#include "platform/ui/Image.hpp"

namespace platform {

class Slider : public Control {
public:
    Slider() { setIsAccessibilityElement(true); }
    explicit Slider(Rect frame) : Control(frame) { setIsAccessibilityElement(true); }

    float value() const { return value_; }
    /// Clamped to the range; a NaN is ignored.
    void setValue(float value, bool animated = false);
    float minimumValue() const { return minimum_; }
    void setMinimumValue(float value);
    float maximumValue() const { return maximum_; }
    void setMaximumValue(float value);
    /// Sends ValueChanged on every move (true) or only when the finger lifts.
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool continuous) { continuous_ = continuous; }

    void setMinimumTrackImage(std::optional<Image> image, ControlState state = ControlState::Normal);
    void setMaximumTrackImage(std::optional<Image> image, ControlState state = ControlState::Normal);
    void setThumbImage(std::optional<Image> image, ControlState state = ControlState::Normal);
    std::optional<Image> minimumTrackImage(ControlState state = ControlState::Normal) const;
    std::optional<Image> maximumTrackImage(ControlState state = ControlState::Normal) const;
    std::optional<Image> thumbImage(ControlState state = ControlState::Normal) const;
    /// The plain bars drawn for a track whose image is missing.
    Color minimumTrackTintColor() const { return minimumTrackTint_; }
    void setMinimumTrackTintColor(Color color);
    Color maximumTrackTintColor() const { return maximumTrackTint_; }
    void setMaximumTrackTintColor(Color color);

protected:
    void beginTracking(const Touch& touch) override;
    void continueTracking(const Touch& touch) override;
    void endTracking(const Touch& touch) override;

private:
    struct Images {
        std::optional<Image> minimumTrack, maximumTrack, thumb;
    };
    using ImageSlot = std::optional<Image> Images::*;
    /// The state's image in the slot, or the normal state's.
    std::optional<Image> imageFor(ImageSlot which, ControlState state) const;
    void setImageFor(ImageSlot which, std::optional<Image> image, ControlState state);
    /// Sets the value from the finger (ValueChanged at once when continuous).
    void follow(const Touch& touch);
    float value_ = 0;
    float minimum_ = 0;
    float maximum_ = 1;
    bool continuous_ = true;
    bool changedWhileTracking_ = false;
    Images normal_;
    Images highlighted_;
    Color minimumTrackTint_ = Color::whiteColor();
    Color maximumTrackTint_ = Color{0.5, 0.5, 0.5, 1};
};

/// A progress bar: a value from 0 to 1 shown as a filled part of a track.
class ProgressView : public View {
public:
    ProgressView() = default;
    explicit ProgressView(Rect frame) : View(frame) {}
    float progress() const { return progress_; }
    /// Clamped to 0…1; a NaN is ignored.
    void setProgress(float progress, bool animated = false);
    const std::optional<Image>& progressImage() const { return progressImage_; }
    void setProgressImage(std::optional<Image> image);
    const std::optional<Image>& trackImage() const { return trackImage_; }
    void setTrackImage(std::optional<Image> image);
    /// The plain bars drawn for the fill and the track when their images are missing.
    Color progressTintColor() const { return progressTint_; }
    void setProgressTintColor(Color color);
    Color trackTintColor() const { return trackTint_; }
    void setTrackTintColor(Color color);

private:
    float progress_ = 0;
    std::optional<Image> progressImage_;
    std::optional<Image> trackImage_;
    Color progressTint_ = Color::whiteColor();
    Color trackTint_ = Color{0.5, 0.5, 0.5, 1};
};

}  // namespace platform
