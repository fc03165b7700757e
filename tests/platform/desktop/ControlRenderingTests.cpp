#include <gtest/gtest.h>

#include <string>

#include "Scenes.hpp"
#include "platform/desktop/DrawingTestSupport.hpp"
#include "support/IsolatedSettings.hpp"
#include "support/VirtualTime.hpp"

namespace {

using namespace platform;
using desktop::OffscreenCanvas;

constexpr std::uint32_t kBackground = 0x0E1220;

// Every control that shows a caption, in each of the thirteen looks, drawn
// offscreen with the program's fonts and images: the control is not blank,
// and its caption's pixels are drawn where the caption label is (or, for
// the looks that show an arrow instead, nowhere).
class ControlRendering : public ::testing::Test {
protected:
    ControlRendering() : services(render_scenes::installDrawing()) {}
    ~ControlRendering() override {
        setTextMeasurer(nullptr);
        setImageLookup(nullptr);
    }

    struct Picture {
        std::unique_ptr<OffscreenCanvas> canvas;
        Rect captionInRoot;
        bool captionShown = false;
    };
    Picture render(const std::string& kind, QLMButtonType type, const std::string& caption) {
        Picture picture;
        desktop::SceneEntry entry{"test", "", {375, 100}, [&](Window& window) {
                                      auto made = render_scenes::makeControl(kind, type, caption);
                                      window.rootView()->addSubview(made.control);
                                      window.layoutIfNeeded();
                                      if (made.caption) {
                                          picture.captionShown = !made.caption->isEffectivelyHidden();
                                          const Point origin = made.caption->convertToRoot({0, 0});
                                          picture.captionInRoot = {origin, made.caption->bounds().size};
                                      }
                                  }};
        picture.canvas = desktop::renderScene(entry, services, 1.0, 2.0);
        return picture;
    }

    IsolatedSettings settings;
    VirtualTime time;
    desktop::DrawingServices services;
};

int differingPixels(const OffscreenCanvas& a, const OffscreenCanvas& b, Rect area, double scale) {
    int count = 0;
    for (int y = static_cast<int>(area.minY() * scale); y < static_cast<int>(area.maxY() * scale); ++y)
        for (int x = static_cast<int>(area.minX() * scale); x < static_cast<int>(area.maxX() * scale); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++count;
    return count;
}

TEST_F(ControlRendering, EachControlInEachLookIsDrawnWithItsCaption) {
    for (const auto& kind : render_scenes::controlKinds()) {
        for (const auto& [type, raw] : BKFRawValues<QLMButtonType>::table) {
            SCOPED_TRACE(kind.name + " " + std::string(raw));
            const Picture captioned = render(kind.name, type, "Weiter");
            const Picture bare = render(kind.name, type, "");

            // Not blank: the control covers a good part of its 335 × 60 points.
            const int drawn = drawing_test::countDifferent(*captioned.canvas, kBackground);
            EXPECT_GT(drawn, 335 * 60 * 4 / 4);

            const bool arrowLook = isArrowPointing(type);
            if (kind.name == "interface-button" || !arrowLook) {
                ASSERT_TRUE(captioned.captionShown);
                ASSERT_GT(captioned.captionInRoot.width(), 0);
                // The caption's glyphs differ from the same control without it,
                // inside the caption's own rectangle.
                EXPECT_GT(differingPixels(*captioned.canvas, *bare.canvas, captioned.captionInRoot, 2.0), 150);
            } else {
                EXPECT_FALSE(captioned.captionShown);
                EXPECT_EQ(differingPixels(*captioned.canvas, *bare.canvas, {0, 0, 375, 100}, 2.0), 0);
            }
        }
    }
}

}  // namespace
