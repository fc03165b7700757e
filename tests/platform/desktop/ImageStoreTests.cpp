#include <gtest/gtest.h>

#include <fstream>

#include "platform/desktop/ImageStore.hpp"
#include "support/TemporaryDirectory.hpp"

namespace {

using platform::desktop::ImageStore;

void writePng(const std::filesystem::path& path, int size) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
}

TEST(ImageStore, PicksTheFileForThePixelDensityAndDrawsAtPointSize) {
    TemporaryDirectory folder;
    writePng(folder.path() / "dot.png", 4);
    writePng(folder.path() / "dot@2x.png", 8);
    writePng(folder.path() / "only2x@2x.png", 10);
    ImageStore store({folder.path()});

    struct Case {
        const char* name;
        double scale;
        int pixels;
        double points;
    };
    for (const Case& c : {Case{"dot", 1.0, 4, 4}, Case{"dot", 2.0, 8, 4}, Case{"dot", 3.0, 8, 4},
                          Case{"only2x", 1.0, 10, 5}}) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.scale));
        auto image = store.image(c.name, c.scale);
        ASSERT_TRUE(image);
        EXPECT_EQ(cairo_image_surface_get_width(image->surface), c.pixels);
        EXPECT_DOUBLE_EQ(image->width, c.points);
    }
}

TEST(ImageStore, MissingUnreadableOrOutsideNamesGiveNoImage) {
    TemporaryDirectory folder;
    std::filesystem::create_directory(folder.path() / "inner");
    writePng(folder.path() / "secret.png", 4);
    std::ofstream(folder.path() / "inner" / "broken.png") << "not a png";
    ImageStore store({folder.path() / "inner"});
    for (const char* name : {"nothing", "broken", "../secret", "", ".hidden"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(store.image(name, 1.0));
    }
}

}  // namespace
