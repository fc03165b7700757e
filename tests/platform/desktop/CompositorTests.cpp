#include <gtest/gtest.h>

#include <numbers>

#include "platform/desktop/DrawingTestSupport.hpp"
#include "platform/desktop/Offscreen.hpp"
#include "platform/desktop/Paint.hpp"

namespace {

using namespace platform::desktop;
using platform::Color;
using platform::Rect;
using platform::Transform;
using drawing_test::blue;
using drawing_test::green;
using drawing_test::red;

DrawItem filled(std::uintptr_t id, Rect frame, Color colour, std::uint64_t version = 1) {
    DrawItem item;
    item.id = id;
    item.version = version;
    item.width = frame.width();
    item.height = frame.height();
    item.transform = Transform::translation(frame.minX(), frame.minY());
    item.paint = [colour](cairo_t* cr) {
        setSourceColor(cr, colour);
        cairo_paint(cr);
    };
    return item;
}

TEST(Compositor, ContentIsRepaintedOnlyWhenItsVersionChanges) {
    OffscreenCanvas canvas(100, 100, 1.0);
    int paints = 0;
    DrawItem item = filled(7, {10, 10, 20, 20}, Color::rgb(0xFF0000));
    auto paint = item.paint;
    item.paint = [&, paint](cairo_t* cr) {
        ++paints;
        paint(cr);
    };
    canvas.draw({item}, Color::rgb(0));
    canvas.draw({item}, Color::rgb(0));
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(canvas.compositor().repaintedInLastFrame(), 0u);
    item.version = 2;
    canvas.draw({item}, Color::rgb(0));
    EXPECT_EQ(paints, 2);
    // Moving is not a change of content.
    item.transform = Transform::translation(50, 50);
    canvas.draw({item}, Color::rgb(0));
    EXPECT_EQ(paints, 2);
    EXPECT_EQ(red(canvas.pixel(60, 60)), 255);
    EXPECT_EQ(red(canvas.pixel(20, 20)), 0);
    // An item no longer drawn gives its texture back.
    canvas.draw({}, Color::rgb(0));
    EXPECT_EQ(canvas.compositor().cachedTextureCount(), 0u);
}

TEST(Compositor, OpaqueContentCoversAndAnythingSeeThroughStillBlends) {
    // Green over red: an opaque item hides what is under it; one faded, or
    // with see-through pixels, lets it show through.
    struct Case {
        const char* name;
        double alpha;
        double contentAlpha;
        int red, green;
    };
    for (const Case& c : {Case{"opaque", 1.0, 1.0, 0, 255}, Case{"faded", 0.5, 1.0, 128, 128},
                          Case{"see-through content", 1.0, 0.5, 128, 128}}) {
        SCOPED_TRACE(c.name);
        OffscreenCanvas canvas(40, 40, 1.0);
        DrawItem top = filled(2, {0, 0, 40, 40}, Color::rgb(0x00FF00, c.contentAlpha));
        top.alpha = c.alpha;
        canvas.draw({filled(1, {0, 0, 40, 40}, Color::rgb(0xFF0000)), top}, Color::rgb(0));
        EXPECT_NEAR(red(canvas.pixel(20, 20)), c.red, 2);
        EXPECT_NEAR(green(canvas.pixel(20, 20)), c.green, 2);
        // The same texture, drawn opaque after it was faded, covers again.
        top.alpha = 1.0;
        canvas.draw({filled(1, {0, 0, 40, 40}, Color::rgb(0xFF0000)), top}, Color::rgb(0));
        EXPECT_EQ(green(canvas.pixel(20, 20)) > 250, c.contentAlpha == 1.0);
    }
}

TEST(Compositor, AlphaTransformsClipAndPixelDensityPlaceThePixels) {
    OffscreenCanvas canvas(100, 100, 2.0);
    ASSERT_EQ(canvas.pixelWidth(), 200);
    DrawItem half = filled(1, {0, 0, 20, 20}, Color::rgb(0xFFFFFF));
    half.alpha = 0.5;
    // A 40 × 10 bar turned by 90° about its centre (60, 25) stands upright.
    DrawItem bar = filled(2, {0, 0, 40, 10}, Color::rgb(0x00FF00));
    bar.transform = Transform::translation(-20, -5)
                        .concat(Transform::rotation(std::numbers::pi / 2))
                        .concat(Transform::translation(60, 25));
    DrawItem clipped = filled(3, {0, 60, 100, 20}, Color::rgb(0x0000FF));
    clipped.clip = Rect{0, 0, 50, 100};
    canvas.draw({half, bar, clipped}, Color::rgb(0));

    EXPECT_NEAR(red(canvas.pixel(20, 20)), 128, 2);  // point (10, 10)
    EXPECT_EQ(green(canvas.pixel(120, 20)), 255);    // point (60, 10): inside the upright bar
    EXPECT_EQ(green(canvas.pixel(150, 50)), 0);      // point (75, 25): where the lying bar would reach
    EXPECT_EQ(blue(canvas.pixel(40, 140)), 255);     // point (20, 70)
    EXPECT_EQ(blue(canvas.pixel(160, 140)), 0);      // point (80, 70): clipped away
}

TEST(Compositor, DegenerateItemsDrawNothingAndHugeOnesStillDraw) {
    OffscreenCanvas canvas(100, 100, 1.0);
    DrawItem flat = filled(1, {0, 0, 50, 50}, Color::rgb(0xFF0000));
    flat.transform = Transform::scale(0, 1);
    DrawItem invisible = filled(2, {0, 0, 50, 50}, Color::rgb(0xFF0000));
    invisible.alpha = 0;
    DrawItem empty = filled(3, {0, 0, 0, 50}, Color::rgb(0xFF0000));
    DrawItem nothing = filled(4, {0, 0, 50, 50}, Color::rgb(0xFF0000));
    nothing.paint = nullptr;
    canvas.draw({flat, invisible, empty, nothing}, Color::rgb(0));
    EXPECT_EQ(drawing_test::countDifferent(canvas, 0), 0);

    DrawItem huge = filled(5, {0, 0, 100'000, 100'000}, Color::rgb(0x00FF00));
    canvas.draw({huge}, Color::rgb(0));
    EXPECT_EQ(green(canvas.pixel(50, 50)), 255);
}

}  // namespace
