// The game's images: every name of the manifest is drawn as an SVG of ours,
// and the build renders it at 1x and 2x where the program looks for it.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "support/ImageManifest.hpp"

namespace {

namespace fs = std::filesystem;

fs::path sourceImages() { return fs::path(QLM_TEST_DATA_DIR) / ".." / "resources" / "images"; }

// The program looks for resources/ beside its own folder.
fs::path renderedImages() { return fs::path(QLM_PROGRAM_DIR).parent_path() / "resources" / "images"; }

const image_manifest::Manifest& manifest() {
    // The manifest is read once, on the first call, into a function-local static that both tests
    // share; anything wrong found while reading is kept in its problems list, which the first test
    // reports one failure at a time.
    static const auto loaded = image_manifest::read(sourceImages() / "manifest.txt");
    return loaded;
}

std::string readText(const fs::path& file) {
    // Reads the whole file as bytes. If the file cannot be opened, nothing is copied and the
    // result is an empty string, so the size pattern finds no match and the test reports that
    // there is no drawing with a size.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgba;  // one value per pixel
};

// This uses libpng's simplified API. Setting PNG_FORMAT_RGBA after begin_read makes finish_read
// convert whatever the file stores to four 8-bit channels, exactly one uint32 per pixel. A row
// stride of 0 means tightly packed rows, and the null arguments skip the background colour and the
// colour map. Any failure to open or decode returns nullopt.
std::optional<Pixels> readPng(const fs::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return std::nullopt;
    image.format = PNG_FORMAT_RGBA;
    Pixels pixels;
    pixels.width = static_cast<int>(image.width);
    pixels.height = static_cast<int>(image.height);
    // The width is widened to size_t before multiplying, so the product of two 32-bit dimensions
    // is taken in the wider type.
    pixels.rgba.resize(static_cast<std::size_t>(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return pixels;
}

// Something shows: a pixel that is not fully transparent, and more than one
// colour (a single flat colour is a drawing that failed to render).
bool showsSomething(const Pixels& pixels) {
    // The scan stops as soon as it has seen a non-transparent pixel and two distinct values. The
    // set never grows beyond two entries, so it stays small on large images. Whole RGBA words are
    // compared, so two transparent pixels with different colour bytes count as two colours. A
    // fully transparent image, or one flat colour, returns false.
    bool visible = false;
    std::set<std::uint32_t> colours;
    for (const auto value : pixels.rgba) {
        // Reading the word through its address gives the bytes in memory order, which is R, G, B,
        // A whatever the machine's endianness, so bytes[3] is always alpha.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
        if (bytes[3] != 0) visible = true;
        if (colours.size() < 2) colours.insert(value);
        if (visible && colours.size() >= 2) return true;
    }
    return false;
}

TEST(ImageManifest, ListsEveryDrawingOnceWithItsSize) {
    for (const auto& problem : manifest().problems) ADD_FAILURE() << problem;
    ASSERT_FALSE(manifest().entries.empty());

    // The pattern matches only the first <svg tag that has a width attribute and then a height
    // attribute, each of plain digits. For example, width="24" height="16" yields 24 and 16, while
    // width="24px" does not match at all.
    const std::regex svgSize(R"re(<svg\b[^>]*\bwidth="(\d+)"[^>]*\bheight="(\d+)")re");
    for (const auto& entry : manifest().entries) {
        const auto file = sourceImages() / (entry.name + ".svg");
        const auto text = readText(file);
        std::smatch size;
        if (!std::regex_search(text, size, svgSize)) {
            ADD_FAILURE() << entry.name << ": no drawing with a size at " << file;
            continue;
        }
        EXPECT_EQ(std::stoi(size[1]), entry.width) << entry.name << ".svg";
        EXPECT_EQ(std::stoi(size[2]), entry.height) << entry.name << ".svg";
    }
    // This is the reverse check: any .svg file in the folder whose stem the manifest does not list
    // fails the test, even if it has a valid size.
    for (const auto& file : fs::directory_iterator(sourceImages())) {
        if (file.path().extension() != ".svg") continue;
        EXPECT_TRUE(manifest().contains(file.path().stem().string()))
            << file.path().filename() << " is not in the manifest";
    }
}

TEST(RenderedImages, EveryNameHasBothScalesAtTheirSizeAndShowsSomething) {
    ASSERT_FALSE(manifest().entries.empty());
    for (const auto& entry : manifest().entries) {
        for (const int scale : {1, 2}) {
            const auto file = renderedImages() / (entry.name + (scale == 1 ? ".png" : "@2x.png"));
            const auto pixels = readPng(file);
            if (!pixels) {
                ADD_FAILURE() << "missing or unreadable: " << file;
                // The loop continues so that a missing 1x file still lets the 2x file of the same
                // entry be checked.
                continue;
            }
            EXPECT_EQ(pixels->width, entry.width * scale) << file.filename();
            EXPECT_EQ(pixels->height, entry.height * scale) << file.filename();
            EXPECT_TRUE(showsSomething(*pixels)) << file.filename() << " is blank";
        }
    }
}

}  // namespace
