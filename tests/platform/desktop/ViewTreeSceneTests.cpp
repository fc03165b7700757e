#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "platform/desktop/DrawingTestSupport.hpp"
#include "platform/desktop/ViewTreeScene.hpp"
#include "platform/NotificationCenter.hpp"
#include "platform/Application.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/GestureRecognizer.hpp"
#include "platform/ui/ImageView.hpp"
#include "platform/ui/Label.hpp"
#include "platform/ui/Slider.hpp"
#include "support/TemporaryDirectory.hpp"
#include "support/VirtualTime.hpp"

namespace {

using namespace platform;
using desktop::OffscreenCanvas;
using drawing_test::blue;
using drawing_test::green;
using drawing_test::red;
using drawing_test::writeSolidPng;

// A 100 × 100 window drawn at 1 pixel per point on black, with a red and a
// blue 10-point image, Pango text and virtual time.
class ViewTreeSceneTest : public ::testing::Test {
protected:
    ViewTreeSceneTest() {
        writeSolidPng(folder.path() / "red.png", 10, 1, 0, 0);
        writeSolidPng(folder.path() / "blue.png", 10, 0, 0, 1);
        setImageLookup(images);
        setTextMeasurer(text);
        window->rootView()->setBackgroundColor(Color::blackColor());
    }
    ~ViewTreeSceneTest() override {
        setImageLookup(nullptr);
        setTextMeasurer(nullptr);
    }
    void draw() { canvas.draw(scene, time.clock().monotonicNow()); }
    std::uint32_t at(int x, int y) const { return canvas.pixel(x, y); }

    VirtualTime time;
    TemporaryDirectory folder;
    std::shared_ptr<desktop::ImageStore> images =
        std::make_shared<desktop::ImageStore>(std::vector<std::filesystem::path>{folder.path()});
    std::shared_ptr<desktop::TextLayout> text = std::make_shared<desktop::TextLayout>();
    std::shared_ptr<Window> window = std::make_shared<Window>(Size{100, 100});
    desktop::ViewTreeScene scene{window, images, text};
    OffscreenCanvas canvas{100, 100, 1.0};
};

TEST_F(ViewTreeSceneTest, GeometryOfTheTreeDecidesWherePixelsGo) {
    // A 40 × 10 bar in a parent turned by 90°: it stands upright about the
    // parent's centre (50, 50).
    auto parent = View::make<View>(Rect{30, 30, 40, 40});
    parent->setTransform(Transform::rotation(std::numbers::pi / 2));
    auto bar = View::make<View>(Rect{0, 15, 40, 10});
    bar->setBackgroundColor(Color::rgb(0x00FF00));
    parent->addSubview(bar);
    // A scrolled, clipping view: its child at (0, 0) shows 5 points up and
    // is cut at its edge.
    auto scroller = View::make<View>(Rect{0, 80, 20, 20});
    scroller->setClipsToBounds(true);
    scroller->setBoundsOrigin({0, 5});
    auto content = View::make<View>(Rect{0, 0, 40, 20});
    content->setBackgroundColor(Color::rgb(0x0000FF));
    scroller->addSubview(content);
    auto hidden = View::make<View>(Rect{0, 0, 20, 20});
    hidden->setBackgroundColor(Color::whiteColor());
    hidden->setHidden(true);
    for (auto& v : {parent, scroller, hidden}) window->rootView()->addSubview(v);
    draw();

    EXPECT_EQ(green(at(50, 35)), 255);  // upright bar
    EXPECT_EQ(green(at(35, 50)), 0);    // where the lying bar would be
    EXPECT_EQ(blue(at(10, 82)), 255);
    EXPECT_EQ(blue(at(10, 97)), 0);     // below the content's 15 visible points
    EXPECT_EQ(blue(at(30, 85)), 0);     // outside the clipping view
    EXPECT_EQ(at(5, 5) & 0xFFFFFF, 0u); // hidden
}

TEST_F(ViewTreeSceneTest, AFadingViewFadesAsAWholeAndRedrawsWhenAnythingInsideChanges) {
    auto parent = View::make<View>(Rect{10, 10, 40, 40});
    parent->setBackgroundColor(Color::rgb(0xFF0000));
    parent->setAlpha(0.5);
    auto cover = View::make<View>(Rect{0, 0, 40, 40});
    cover->setBackgroundColor(Color::rgb(0x00FF00));
    parent->addSubview(cover);
    window->rootView()->addSubview(parent);
    draw();
    // Half of the green over black; the red beneath the green stays hidden.
    EXPECT_EQ(red(at(30, 30)), 0);
    EXPECT_NEAR(green(at(30, 30)), 128, 3);

    cover->setBackgroundColor(Color::rgb(0x0000FF));
    draw();
    EXPECT_NEAR(blue(at(30, 30)), 128, 3);
    // A subview that leaves the parent's bounds is still drawn in full.
    cover->setFrame({30, 0, 40, 40});
    draw();
    EXPECT_NEAR(blue(at(65, 30)), 128, 3);
}

TEST_F(ViewTreeSceneTest, AnimationsAreInterpolatedAtEachFrameAndTheSceneSleepsAfterwards) {
    auto box = View::make<View>(Rect{0, 0, 20, 20});
    box->setBackgroundColor(Color::whiteColor());
    window->rootView()->addSubview(box);
    draw();
    EXPECT_FALSE(scene.needsRedraw());
    EXPECT_FALSE(scene.isAnimating(time.clock().monotonicNow()));

    View::animate(1.0, 0, AnimationCurve::Linear, [&] {
        box->setAlpha(0);
        box->setFrame({60, 0, 20, 20});
    });
    EXPECT_TRUE(scene.needsRedraw());
    EXPECT_TRUE(scene.isAnimating(time.clock().monotonicNow()));
    time.loop().advance(0.5);
    draw();
    // Half way: at x 30…50, half transparent.
    EXPECT_NEAR(red(at(40, 10)), 128, 3);
    EXPECT_EQ(red(at(10, 10)), 0);
    time.loop().advance(0.6);
    draw();
    EXPECT_EQ(red(at(70, 10)), 0);
    EXPECT_FALSE(scene.isAnimating(time.clock().monotonicNow()));
}

TEST_F(ViewTreeSceneTest, ImagesSequencesAndLabelsAreDrawnAndMissingOnesAreNot) {
    auto still = View::make<ImageView>(Rect{0, 0, 20, 20});
    still->setImageNamed("red");
    auto sequence = View::make<ImageView>(Rect{30, 0, 20, 20});
    sequence->setAnimationImageNames({"red", "blue"});
    sequence->setAnimationDuration(1.0);
    sequence->startAnimating();
    auto missing = View::make<ImageView>(Rect{60, 0, 20, 20});
    missing->setImageNamed("absent");
    auto label = View::make<Label>(Rect{0, 40, 100, 30});
    label->setText("Wg");
    label->setTextColor(Color::whiteColor());
    for (auto v : std::vector<std::shared_ptr<View>>{still, sequence, missing, label}) window->rootView()->addSubview(v);

    draw();
    EXPECT_EQ(red(at(10, 10)), 255);
    EXPECT_EQ(red(at(40, 10)), 255);
    EXPECT_EQ(at(70, 10) & 0xFFFFFF, 0u);
    EXPECT_GT(drawing_test::countPixels(canvas, 0, 40, 100, 70, [](std::uint32_t p) { return green(p) > 128; }), 20);
    EXPECT_TRUE(scene.isAnimating(time.clock().monotonicNow()));
    time.loop().advance(0.6);
    draw();
    EXPECT_EQ(blue(at(40, 10)), 255);  // the sequence's second frame

    sequence->setHidden(true);
    draw();
    EXPECT_FALSE(scene.isAnimating(time.clock().monotonicNow()));
}

// The scene paints only colours it is given: behind the views, and the
// plain bars of tracks whose images are missing, each from its own view.
TEST_F(ViewTreeSceneTest, TheSceneAndTheTracksPaintTheColoursTheyAreGiven) {
    window->rootView()->setBackgroundColor(std::nullopt);
    auto progress = View::make<ProgressView>(Rect{10, 10, 80, 10});
    progress->setProgress(0.5);
    progress->setTrackImage(Image::named("absent"));
    progress->setTrackTintColor(Color::rgb(0x00FF00));
    progress->setProgressTintColor(Color::rgb(0xFF0000));
    // A slider half way: its fill up to the thumb's centre at 50, the rest
    // of the track after it, the default 28-point thumb from 36 to 64.
    auto slider = View::make<Slider>(Rect{10, 40, 80, 30});
    slider->setValue(0.5);
    slider->setMinimumTrackTintColor(Color::rgb(0x0000FF));
    slider->setMaximumTrackTintColor(Color::rgb(0xFFFF00));
    for (auto v : std::vector<std::shared_ptr<View>>{progress, slider}) window->rootView()->addSubview(v);
    scene.setColors({Color::rgb(0x00FFFF), Color::whiteColor(), Color::blackColor()});
    EXPECT_TRUE(scene.needsRedraw());
    draw();

    struct Case {
        int x, y;
        std::uint32_t colour;
        const char* what;
    };
    for (const Case& c : {Case{5, 95, 0x00FFFF, "the scene's background"}, Case{20, 15, 0xFF0000, "the progress fill"},
                          Case{80, 15, 0x00FF00, "the progress track"}, Case{20, 55, 0x0000FF, "the slider's fill"},
                          Case{80, 55, 0xFFFF00, "the slider's track"}})
        EXPECT_EQ(at(c.x, c.y) & 0xFFFFFF, c.colour) << c.what;

    // A colour set later is drawn at the next frame.
    slider->setMaximumTrackTintColor(Color::rgb(0xFF00FF));
    EXPECT_TRUE(scene.needsRedraw());
    draw();
    EXPECT_EQ(at(80, 55) & 0xFFFFFF, 0xFF00FFu);
}

TEST_F(ViewTreeSceneTest, OnlyTheImagesOfShownViewsAreDecoded) {
    // A screen that is built but not shown (a sheet behind the start screen)
    // takes its images' sizes without decoding them; the first frame
    // decodes only what it draws.
    auto shown = View::make<ImageView>(Rect{0, 0, 20, 20});
    shown->setImageNamed("red");
    auto hiddenSheet = View::make<View>(Rect{0, 0, 100, 100});
    hiddenSheet->setHidden(true);
    auto behind = View::make<ImageView>(Rect{30, 0, 20, 20});
    behind->setImageNamed("blue");
    hiddenSheet->addSubview(behind);
    window->rootView()->addSubview(shown);
    window->rootView()->addSubview(hiddenSheet);
    window->layoutIfNeeded();
    EXPECT_EQ(behind->image()->size.width, 10);
    EXPECT_EQ(images->decodedCount(), 0u);

    draw();
    EXPECT_EQ(red(at(10, 10)), 255);
    EXPECT_EQ(images->decodedCount(), 1u);
}

TEST_F(ViewTreeSceneTest, ThePointerBecomesTouchesAndSwipes) {
    auto button = View::make<Button>(Rect{10, 10, 40, 40});
    button->setBackgroundImage(Image::named("red"));
    window->rootView()->addSubview(button);
    std::vector<ControlEvent> events;
    const auto listener = std::make_shared<int>();
    for (ControlEvent e : {ControlEvent::TouchDown, ControlEvent::TouchDragExit, ControlEvent::TouchDragEnter,
                           ControlEvent::TouchUpInside, ControlEvent::TouchUpOutside, ControlEvent::TouchCancel})
        button->addTarget(listener, "record", e,
                          [&events](int&, Control&, ControlEvent event) { events.push_back(event); });
    int swipes = 0;
    auto swipe = std::make_shared<SwipeGestureRecognizer>(SwipeDirection::Left);
    swipe->addTarget(listener, "swiped", [&](int&) { ++swipes; });
    window->rootView()->addGestureRecognizer(swipe);

    using desktop::PointerPhase;
    auto pointer = [&](PointerPhase phase, double x, double y) { scene.pointer({phase, x, y, {}}); };
    pointer(PointerPhase::Down, 20, 20);
    draw();
    // A held button darkens.
    EXPECT_LT(red(at(20, 20)), 200);
    pointer(PointerPhase::Move, 90, 20);
    pointer(PointerPhase::Move, 30, 20);
    pointer(PointerPhase::Up, 30, 20);
    pointer(PointerPhase::Down, 20, 20);
    pointer(PointerPhase::Move, 90, 90);
    pointer(PointerPhase::Up, 90, 90);
    pointer(PointerPhase::Down, 20, 20);
    pointer(PointerPhase::Cancel, 0, 0);
    EXPECT_EQ(events, (std::vector<ControlEvent>{ControlEvent::TouchDown, ControlEvent::TouchDragExit,
                                                 ControlEvent::TouchDragEnter, ControlEvent::TouchUpInside,
                                                 ControlEvent::TouchDown, ControlEvent::TouchDragExit,
                                                 ControlEvent::TouchUpOutside, ControlEvent::TouchDown,
                                                 ControlEvent::TouchCancel}));
    draw();
    EXPECT_EQ(red(at(20, 20)), 255);

    // A horizontal drag away from the button is a swipe; a touch outside
    // every view does nothing.
    events.clear();
    pointer(PointerPhase::Down, 90, 80);
    pointer(PointerPhase::Move, 60, 80);
    pointer(PointerPhase::Move, 20, 80);
    pointer(PointerPhase::Up, 20, 80);
    EXPECT_EQ(swipes, 1);
    auto outside = std::make_shared<Window>(Size{100, 100});
    desktop::ViewTreeScene empty{outside, images, text};
    empty.pointer({PointerPhase::Down, 500, -3, {}});
    empty.pointer({PointerPhase::Up, 500, -3, {}});
    EXPECT_TRUE(events.empty());
}

}  // namespace
