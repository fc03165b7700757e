#pragma once
// A status bar for screen layouts: the empty bar (this image view's own
// image) with a red fill that grows from half of the bar's width to its
// full width over 20 seconds, restarting at every layout pass.

#include <memory>

#include "platform/ui/ImageView.hpp"

class QLMProgressBar : public platform::ImageView {
public:
    static std::shared_ptr<QLMProgressBar> withFrame(platform::Rect frame);
    /// As the screen layouts create it (the same as with a frame).
    static std::shared_ptr<QLMProgressBar> fromLayout();

    QLMProgressBar() = default;
    explicit QLMProgressBar(platform::Rect frame) : ImageView(frame) {}

    /// The red fill, "endscreenStatusBarRed" at its natural size.
    std::shared_ptr<platform::ImageView> redBar;

    /// Half width at once, then the full width over 20 s.
    virtual void updateConstraints();
    void layoutSubviews() override;

private:
    void addRedBar();
};
