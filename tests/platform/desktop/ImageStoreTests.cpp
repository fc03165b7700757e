/*
 * Tests the image store, which loads PNGs by name from a list of folders, using cairo to write
 * solid test images. The @2x file is expected at densities of 2 and above, and sizes in points
 * must come from file headers without decoding. Missing, unreadable or out-of-folder names must
 * give no image.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/desktop/DrawingTestSupport.hpp"
#include "platform/desktop/ImageStore.hpp"
#include "support/TemporaryDirectory.hpp"

namespace {

using platform::desktop::ImageStore;
using drawing_test::writeSolidPng;

TEST(ImageStore, PicksTheFileForThePixelDensityAndDrawsAtPointSize) {
    TemporaryDirectory folder;
    writeSolidPng(folder.path() / "dot.png", 4, 1, 0, 0);
    writeSolidPng(folder.path() / "dot@2x.png", 8, 1, 0, 0);
    writeSolidPng(folder.path() / "only2x@2x.png", 10, 1, 0, 0);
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

TEST(ImageStore, SizesComeFromTheFilesHeadersWithoutDecoding) {
    TemporaryDirectory folder;
    writeSolidPng(folder.path() / "dot.png", 4, 1, 0, 0);
    writeSolidPng(folder.path() / "dot@2x.png", 8, 1, 0, 0);
    writeSolidPng(folder.path() / "only2x@2x.png", 10, 1, 0, 0);
    std::ofstream(folder.path() / "broken.png") << "not a png at all, but long enough";
    std::ofstream(folder.path() / "short.png") << "\x89PNG";
    ImageStore store({folder.path()});

    struct Case {
        const char* name;
        std::optional<double> points;
    };
    for (const Case& c : {Case{"dot", 4}, Case{"only2x", 5}, Case{"broken", std::nullopt},
                          Case{"short", std::nullopt}, Case{"nothing", std::nullopt}}) {
        SCOPED_TRACE(c.name);
        const auto size = store.sizeOfImage(c.name);
        ASSERT_EQ(size.has_value(), c.points.has_value());
        if (size) {
            EXPECT_DOUBLE_EQ(size->width, *c.points);
            EXPECT_DOUBLE_EQ(size->height, *c.points);
        }
    }
    // No size query above may have decoded a file; the first image() call must decode exactly one.
    EXPECT_EQ(store.decodedCount(), 0u);
    ASSERT_TRUE(store.image("dot", 2.0));
    EXPECT_EQ(store.decodedCount(), 1u);
}

TEST(ImageStore, MissingUnreadableOrOutsideNamesGiveNoImage) {
    TemporaryDirectory folder;
    std::filesystem::create_directory(folder.path() / "inner");
    writeSolidPng(folder.path() / "secret.png", 4, 1, 0, 0);
    std::ofstream(folder.path() / "inner" / "broken.png") << "not a png";
    // The store sees only the inner folder, so "../secret" must not reach the PNG one level up,
    // and empty or dot-leading names are refused too.
    ImageStore store({folder.path() / "inner"});
    for (const char* name : {"nothing", "broken", "../secret", "", ".hidden"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(store.image(name, 1.0));
    }
}

}  // namespace
