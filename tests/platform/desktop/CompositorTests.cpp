/*
 * Tests the desktop compositor through an offscreen canvas that draws a list of DrawItems over a
 * background colour. A DrawItem carries an id, a content version, a size, a transform, an alpha,
 * an optional clip and a paint callback. The tests check that content is cached per id and
 * repainted only when its version changes. They also check that opacity, transforms, clips and
 * pixel density land on the expected pixels and that degenerate items draw nothing. Dirty-region
 * merging is tested on its own, and a canvas that keeps its pixels between frames must match a
 * freshly drawn whole frame after every kind of change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <tuple>
#include <vector>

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

// Builds an item of the frame's size, placed by a translation to the frame's corner, whose paint
// fills its whole surface with one colour; the version defaults to 1, and tests raise it to force
// new content.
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
    // Wraps the original paint so the number of paint calls can be counted while the square stays
    // red.
    item.paint = [&, paint](cairo_t* cr) {
        ++paints;
        paint(cr);
    };
    canvas.draw({item}, Color::rgb(0));
    canvas.draw({item}, Color::rgb(0));
    // The second draw with the same id and version must reuse the cached texture: paint ran once,
    // and the compositor reports no repaint for that frame.
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(canvas.compositor().repaintedInLastFrame(), 0u);
    item.version = 2;
    canvas.draw({item}, Color::rgb(0));
    EXPECT_EQ(paints, 2);
    // Moving is not a change of content.
    item.transform = Transform::translation(50, 50);
    canvas.draw({item}, Color::rgb(0));
    EXPECT_EQ(paints, 2);
    // The 20 × 20 square now spans 50 to 70, so (60, 60) is red and (20, 20), inside its old
    // place, shows the black background again.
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
    // The expected values are plain blending: green at half strength over red gives about 128 of
    // each, whether the half comes from the item's alpha or from its content's alpha; a tolerance
    // of 2 absorbs rounding.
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
        // Only content that is fully opaque may cover again; with content alpha 0.5, green stays
        // near 128 even at item alpha 1.
        EXPECT_EQ(green(canvas.pixel(20, 20)) > 250, c.contentAlpha == 1.0);
    }
}

TEST(Compositor, AlphaTransformsClipAndPixelDensityPlaceThePixels) {
    // At scale 2 each point is two pixels, so the point (x, y) is read at pixel (2x, 2y) in the
    // checks below.
    OffscreenCanvas canvas(100, 100, 2.0);
    ASSERT_EQ(canvas.pixelWidth(), 200);
    DrawItem half = filled(1, {0, 0, 20, 20}, Color::rgb(0xFFFFFF));
    half.alpha = 0.5;
    // A 40 × 10 bar turned by 90° about its centre (60, 25) stands upright.
    DrawItem bar = filled(2, {0, 0, 40, 10}, Color::rgb(0x00FF00));
    // The 40 × 10 bar is first centred on the origin (x −20 to 20, y −5 to 5), then turned a
    // quarter turn (x −5 to 5, y −20 to 20), then moved to (60, 25). It ends up covering x 55 to
    // 65 and y 5 to 45.
    bar.transform = Transform::translation(-20, -5)
                        .concat(Transform::rotation(std::numbers::pi / 2))
                        .concat(Transform::translation(60, 25));
    DrawItem clipped = filled(3, {0, 60, 100, 20}, Color::rgb(0x0000FF));
    // The clip keeps only x below 50, so the blue strip at y 60 to 80 must show at (20, 70) and
    // not at (80, 70).
    clipped.clip = Rect{0, 0, 50, 100};
    canvas.draw({half, bar, clipped}, Color::rgb(0));

    EXPECT_NEAR(red(canvas.pixel(20, 20)), 128, 2);  // point (10, 10)
    EXPECT_EQ(green(canvas.pixel(120, 20)), 255);    // point (60, 10): inside the upright bar
    EXPECT_EQ(green(canvas.pixel(150, 50)), 0);      // point (75, 25): where the lying bar would reach
    EXPECT_EQ(blue(canvas.pixel(40, 140)), 255);     // point (20, 70)
    EXPECT_EQ(blue(canvas.pixel(160, 140)), 0);      // point (80, 70): clipped away
}

// These are four ways of drawing nothing: a transform that flattens the width to zero, zero alpha,
// zero width, and no paint callback. After drawing them, no pixel may differ from black.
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

    // A 100 000-point square must still paint the part that meets the 100-point canvas rather than
    // be dropped for its size.
    DrawItem huge = filled(5, {0, 0, 100'000, 100'000}, Color::rgb(0x00FF00));
    canvas.draw({huge}, Color::rgb(0));
    EXPECT_EQ(green(canvas.pixel(50, 50)), 255);
}

}  // namespace

namespace {

using platform::desktop::DirtyRegion;
using platform::desktop::PixelRect;

TEST(DirtyRegion, OverlapsMergeAndTheRestStaysApart) {
    struct Case {
        const char* name;
        std::vector<PixelRect> added;
        std::vector<PixelRect> expected;  // in any order
    };
    // Added rects are expected to be cut to these 100 × 100 bounds, as the "cut to the picture"
    // case shows: (−10, 90, 30, 30) becomes (0, 90, 20, 10).
    const PixelRect bounds{0, 0, 100, 100};
    std::vector<PixelRect> many, manyBox;
    // Builds one rect more than kMaxRects, spaced 10 apart in x and 5 in y so none overlap. Past
    // the limit they must collapse into one bounding box from (0, 0) to the last rect's far corner
    // at 10·kMaxRects + 5 by 5·kMaxRects + 5.
    for (int i = 0; i <= static_cast<int>(DirtyRegion::kMaxRects); ++i) many.push_back({i * 10, i * 5, 5, 5});
    manyBox.push_back({0, 0, static_cast<int>(DirtyRegion::kMaxRects) * 10 + 5,
                       static_cast<int>(DirtyRegion::kMaxRects) * 5 + 5});
    // In the third-rect case, (8, 8, 24, 4) spans x 8 to 32 and overlaps both squares, so all
    // three must become the single rect 0 to 40 by 0 to 12. Rects that only share an edge stay
    // separate.
    const std::vector<Case> cases{
        {"apart", {{0, 0, 10, 10}, {50, 50, 10, 10}}, {{0, 0, 10, 10}, {50, 50, 10, 10}}},
        {"edges touching are apart", {{0, 0, 10, 10}, {10, 0, 10, 10}}, {{0, 0, 10, 10}, {10, 0, 10, 10}}},
        {"overlap", {{0, 0, 10, 10}, {5, 5, 10, 10}}, {{0, 0, 15, 15}}},
        {"a merge that reaches a third", {{0, 0, 10, 10}, {30, 0, 10, 10}, {8, 8, 24, 4}}, {{0, 0, 40, 12}}},
        {"inside another", {{0, 0, 50, 50}, {10, 10, 5, 5}}, {{0, 0, 50, 50}}},
        {"cut to the picture", {{-10, 90, 30, 30}}, {{0, 90, 20, 10}}},
        {"outside and empty add nothing", {{100, 0, 10, 10}, {5, 5, 0, 10}}, {}},
        {"too many become their bounding box", many, manyBox},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DirtyRegion region;
        region.setBounds(bounds);
        for (const PixelRect& r : c.added) region.add(r);
        auto got = region.rects();
        auto expected = c.expected;
        // The region's rects may come back in any order, so both lists are sorted by their corner
        // before they are compared.
        auto order = [](const PixelRect& l, const PixelRect& r) { return std::tie(l.x, l.y) < std::tie(r.x, r.y); };
        std::sort(got.begin(), got.end(), order);
        std::sort(expected.begin(), expected.end(), order);
        EXPECT_EQ(got, expected);
    }
}

/// Pixels where two pictures of the same size differ.
int differingPixels(const OffscreenCanvas& a, const OffscreenCanvas& b) {
    // Only a's size is read, so b must be at least as large or pixel() is asked for points outside
    // it.
    int count = 0;
    for (int y = 0; y < a.pixelHeight(); ++y)
        for (int x = 0; x < a.pixelWidth(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++count;
    return count;
}

TEST(Compositor, AKeptPictureComposedOnlyWhereItChangedEqualsAWholeOne) {
    // Frames drawn one after another on a picture that keeps its pixels,
    // each compared with the same frame drawn whole on a fresh picture.
    const double scale = 2.0;
    OffscreenCanvas kept(120, 120, scale);
    // Keeping the output lets the compositor compose only the changed places onto last frame's
    // pixels. The fresh canvas drawn in each step is the reference that result must equal.
    kept.compositor().setOutputKept(true);
    // Centres an item on (cx, cy), turned by the given angle about its own centre.
    auto turned = [](DrawItem item, double radians, double cx, double cy) {
        item.transform = Transform::translation(-item.width / 2, -item.height / 2)
                             .concat(Transform::rotation(radians))
                             .concat(Transform::translation(cx, cy));
        return item;
    };
    const DrawItem backdrop = filled(1, {0, 0, 120, 120}, Color::rgb(0x202040));
    const DrawItem wheel = filled(2, {0, 0, 30, 12}, Color::rgb(0xD0A040));
    const DrawItem bar = filled(3, {10, 100, 40, 6}, Color::rgb(0xFF0000));
    DrawItem see = filled(4, {50, 50, 30, 30}, Color::rgb(0x00FF00, 0.5));
    DrawItem clipped = filled(5, {60, 0, 50, 20}, Color::rgb(0x0000FF));
    clipped.clip = Rect{0, 0, 90, 120};

    struct Frame {
        const char* name;
        std::vector<DrawItem> items;
        Color background;
    };
    DrawItem faded = see;
    faded.alpha = 0.3;
    DrawItem repainted = bar;
    repainted.version = 2;
    repainted.paint = [](cairo_t* cr) {
        setSourceColor(cr, Color::rgb(0xFFFF00));
        cairo_paint(cr);
    };
    DrawItem moved = clipped;
    // At scale 2 these offsets put the item's corner at pixel (151, 60.5), so one edge falls
    // inside a pixel row; partly covered pixels must match the whole frame too.
    moved.transform = Transform::translation(75.5, 30.25);
    const Color dark = Color::rgb(0x101010);
    // Each frame changes something after the previous one: a turn, a fade, new content moved under
    // a clip, a new order, removed items, and finally a new background.
    const std::vector<Frame> frames{
        {"first", {backdrop, turned(wheel, 0.1, 40, 40), bar, see, clipped}, dark},
        {"a wheel turns", {backdrop, turned(wheel, 0.35, 40, 40), bar, see, clipped}, dark},
        {"it turns on, a fade", {backdrop, turned(wheel, 1.2, 40, 40), bar, faded, clipped}, dark},
        {"repainted content, moved under a clip", {backdrop, turned(wheel, 1.2, 40, 40), repainted, faded, moved}, dark},
        {"order changes", {backdrop, moved, turned(wheel, 2.0, 40, 40), repainted, faded}, dark},
        {"items go", {turned(wheel, 2.0, 40, 40), faded}, dark},
        {"background changes", {turned(wheel, 2.0, 40, 40), faded}, Color::rgb(0x400000)},
    };
    for (const Frame& frame : frames) {
        SCOPED_TRACE(frame.name);
        kept.draw(frame.items, frame.background);
        OffscreenCanvas whole(120, 120, scale);
        whole.draw(frame.items, frame.background);
        EXPECT_EQ(differingPixels(kept, whole), 0);
    }

    // Only the changed place is composed, and nothing when nothing changed.
    const std::vector<DrawItem> still{backdrop, turned(wheel, 0.1, 40, 40), bar};
    // Drawing the same list twice leaves the second frame with nothing to compose.
    kept.draw(still, dark);
    kept.draw(still, dark);
    EXPECT_TRUE(kept.compositor().changedInLastFrame().empty());
    kept.draw({backdrop, turned(wheel, 0.2, 40, 40), bar}, dark);
    const auto& changed = kept.compositor().changedInLastFrame();
    ASSERT_EQ(changed.size(), 1u);
    // Changed rects are in pixels. At scale 2 the wheel's centre (40, 40) is pixel (80, 80), and
    // the bar at points (10, 100, 40, 6) spans pixels (20, 200, 80, 12), so only the wheel's area
    // may count as changed.
    EXPECT_TRUE(changed[0].intersects({80, 80, 2, 2}));    // the wheel's centre (40, 40)
    EXPECT_FALSE(changed[0].intersects({20, 200, 80, 12}));  // the bar
    // Lost pixels: the next frame is whole.
    kept.compositor().invalidate();
    kept.draw(still, dark);
    // After invalidate, the one changed rect must be the whole picture: 120 points at scale 2 is
    // 240 × 240 pixels.
    EXPECT_EQ(kept.compositor().changedInLastFrame(), (std::vector<PixelRect>{{0, 0, 240, 240}}));
}

}  // namespace
