#pragma once
// A progress bar: a track with a fill whose width is the progress (0 to 1)
// of the track's width. The track and the fill are plain views, so they
// draw as coloured, rounded rectangles.

#include <memory>

#include "platform/ui/View.hpp"

namespace platform {

class ProgressView : public View {
public:
    ProgressView() = default;

    float progress() const { return progress_; }
    /// Clamped to 0…1; NaN counts as 0.
    void setProgress(float progress);
    void setTrackColor(Color color) { setBackgroundColor(color); }
    void setProgressColor(Color color);
    const std::shared_ptr<View>& fill() const { return fill_; }

    void layoutSubviews() override;

protected:
    void didCreate() override;

private:
    float progress_ = 0;
    std::shared_ptr<View> fill_;
};

}  // namespace platform
