/*
 * Tests the slider view, which is built from a layout, and the progress bar. They run on
 * UiFixture's virtual clock and its image lookup. The slider view keeps its default track images
 * and constraint priorities until setType gives it a button look, and it shows its text in
 * capitals. A drag over the inner slider is traced to the value it reports. The progress bar's red
 * bar is checked in two frames: its model frame, which jumps to the end at once, and its
 * presentation frame, which grows from half width.
 */
#include <gtest/gtest.h>

#include "platform/ui/Window.hpp"
#include "ui/UiFixture.hpp"
#include "ui/controls/QLMProgressBar.hpp"
#include "ui/controls/QLMSliderView.hpp"

namespace {

using SliderViewTest = UiFixture;

TEST_F(SliderViewTest, KeepsItsOwnLookUntilATypeIsSetThenFollowsIt) {
    // Every outlet has to be wired by the layout before the look checks below are meaningful.
    auto view = QLMSliderView::fromLayout();
    for (const auto& outlet : std::vector<std::shared_ptr<platform::View>>{
             view->view, view->button, view->label, view->leftDeco, view->rightDeco, view->slider, view->arrow}) {
        EXPECT_NE(outlet, nullptr);
    }
    EXPECT_EQ(view->slider->maximumTrackImage()->name, "sliderSliderWhite");
    EXPECT_EQ(view->slider->minimumTrackImage()->name, "sliderSliderGreen");
    EXPECT_EQ(view->slider->thumbImage()->name, "sliderButton");
    EXPECT_EQ(view->buttonSmallConstraint->priority(), 1.0f);

    // Setting a type changes the small-button constraint's priority from its initial 1 and gives
    // the inner button that type's background.
    view->setType(QLMButtonType::RedSmall);
    EXPECT_EQ(view->buttonSmallConstraint->priority(), 888.0f);
    EXPECT_EQ(view->button->currentBackgroundImage()->name, "interfaceButton");
    // The arrow type hides the label and the right decoration. It also raises only the right
    // decoration's constraint, and the left one keeps priority 1.
    view->setType(QLMButtonType::GreenArrowPointingLeft);
    EXPECT_TRUE(view->label->isHidden());
    EXPECT_TRUE(view->rightDeco->isHidden());
    EXPECT_EQ(view->rightDecoConstraint->priority(), 888.0f);  // not 999 as on the button view
    EXPECT_EQ(view->leftDecoConstraint->priority(), 1.0f);
    EXPECT_EQ(view->button->currentBackgroundImage()->name, "answerButton");

    // Only the last text set is kept. It is shown upper-cased, including the umlaut, and it is not
    // copied into the slider's accessibility label.
    view->setText("Music volume");
    view->setText("Musiklautstärke");
    EXPECT_EQ(view->label->text(), "MUSIKLAUTSTÄRKE");
    EXPECT_EQ(view->slider->accessibilityLabel(), std::nullopt);
}

TEST_F(SliderViewTest, TheFingerMovesTheInnerSlider) {
    platform::Window window;
    auto view = QLMSliderView::fromLayout();
    view->setFrame({0, 100, 375, 72});
    window.rootView()->addSubview(view);
    window.layoutIfNeeded();
    // The slider's frame is in the view's coordinates, so its centre is converted to root points
    // before the window drag.
    const platform::Rect track = view->slider->frame();
    ASSERT_GT(track.width(), 0);
    float last = -1;
    const auto listener = std::make_shared<int>();
    // The callback overwrites last at each value change, so after the drag it holds the final
    // value.
    view->slider->addTarget(listener, "changed", platform::ControlEvent::ValueChanged,
                            [&](int&, platform::Control& c) { last = static_cast<platform::Slider&>(c).value(); });
    const platform::Point middle = view->view->convertToRoot({track.midX(), track.midY()});
    // If the value tracks the finger linearly over a range of 0 to 1, the middle of the track is
    // 0.5 and a quarter of the track width further right is 0.5 + 0.25 = 0.75.
    window.drag(middle, {middle.x + track.width() / 4, middle.y}, 1);
    EXPECT_NEAR(last, 0.75f, 1e-5);
}

TEST_F(SliderViewTest, ProgressBarRestartsItsGrowthFromHalfAtEveryLayoutPass) {
    // Both bar images are 200 × 8 points, so the red bar has a full width to grow into.
    platform::setImageLookup(std::make_shared<platform::ImageTable>(platform::ImageTable{
        {"endscreenStatusBar", {200, 8}}, {"endscreenStatusBarRed", {200, 8}}}));
    auto bar = QLMProgressBar::withFrame({10, 10, 200, 8});
    bar->setImageNamed("endscreenStatusBar");
    ASSERT_NE(bar->redBar, nullptr);
    EXPECT_EQ(bar->redBar->superview(), bar);
    bar->layoutIfNeeded();
    EXPECT_EQ(bar->redBar->frame(), (platform::Rect{0, 0, 200, 8}));  // the model is at its end at once
    // The visible width starts at half the full width: 200 / 2 = 100.
    EXPECT_EQ(bar->redBar->presentation().frame.width(), 100);
    time.loop().advance(10);
    // Ten seconds into the growth from 100 to 200, the ease in-out curve is at its midpoint, 150.
    // The later 20-second step shows that the growth has ended by then.
    EXPECT_NEAR(bar->redBar->presentation().frame.width(), 150, 1e-9);  // ease in-out: half way at half time
    // A new layout pass restarts the animation from 100, even though the model frame is already at
    // 200.
    bar->setNeedsLayout();
    bar->layoutIfNeeded();
    EXPECT_EQ(bar->redBar->presentation().frame.width(), 100);
    time.loop().advance(20);
    EXPECT_EQ(bar->redBar->presentation().frame.width(), 200);

    // An empty image table means the bar finds no art, so its red bar stays at zero width.
    platform::setImageLookup(std::make_shared<platform::ImageTable>());
    auto bare = QLMProgressBar::withFrame({0, 0, 50, 5});
    bare->layoutIfNeeded();
    EXPECT_EQ(bare->redBar->frame().width(), 0);
}

}  // namespace
