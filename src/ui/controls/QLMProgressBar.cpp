/*
 * Draws a red fill over the bar image. At each layout pass it sets the fill to half of the
 * intrinsic width and animates it to the full width over 20 seconds.
 */
#include "ui/controls/QLMProgressBar.hpp"

std::shared_ptr<QLMProgressBar> QLMProgressBar::withFrame(platform::Rect frame) {
    auto bar = platform::View::make<QLMProgressBar>(frame);
    bar->addRedBar();
    return bar;
}

std::shared_ptr<QLMProgressBar> QLMProgressBar::fromLayout() { return withFrame({}); }

void QLMProgressBar::addRedBar() {
    redBar = platform::View::make<platform::ImageView>(platform::Image::named("endscreenStatusBarRed"));
    addSubview(redBar);
}

void QLMProgressBar::layoutSubviews() {
    ImageView::layoutSubviews();
    updateConstraints();
}

void QLMProgressBar::updateConstraints() {
    if (!redBar) return;
    // Uses the intrinsic width, clamped at zero; a 300-wide bar starts the fill at 150.
    const double full = std::max(0.0, intrinsicContentSize().width);
    platform::Rect frame = redBar->frame();
    frame.size.width = 0.5 * full;
    frame.origin.x = 0;
    redBar->setFrame(frame);
    platform::View::animate(20.0, [&] {
        platform::Rect grown = redBar->frame();
        grown.size.width = full;
        redBar->setFrame(grown);
    });
}
