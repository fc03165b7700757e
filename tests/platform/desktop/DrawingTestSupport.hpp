#pragma once
// Helpers for reading offscreen pictures in tests, and for writing the
// images they draw.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "platform/desktop/Offscreen.hpp"

namespace drawing_test {

inline int red(std::uint32_t p) { return (p >> 16) & 0xFF; }
inline int green(std::uint32_t p) { return (p >> 8) & 0xFF; }
inline int blue(std::uint32_t p) { return p & 0xFF; }

/// Pixels in the rectangle (in pixels) for which `test` holds.
inline int countPixels(const platform::desktop::OffscreenCanvas& canvas, int x0, int y0, int x1, int y1,
                       const std::function<bool(std::uint32_t)>& test) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (test(canvas.pixel(x, y))) ++count;
    return count;
}

/// Pixels that differ from `background` (0xRRGGBB) by more than a little.
inline int countDifferent(const platform::desktop::OffscreenCanvas& canvas, std::uint32_t background) {
    return countPixels(canvas, 0, 0, canvas.pixelWidth(), canvas.pixelHeight(), [&](std::uint32_t p) {
        return std::abs(red(p) - red(background)) + std::abs(green(p) - green(background)) +
                   std::abs(blue(p) - blue(background)) > 24;
    });
}

/// Writes a PNG of `size` × `size` pixels in one opaque colour.
inline void writeSolidPng(const std::filesystem::path& path, int size, double r, double g, double b) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_paint(cr);
    cairo_destroy(cr);
    const cairo_status_t written = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    ASSERT_EQ(written, CAIRO_STATUS_SUCCESS);
}

}  // namespace drawing_test
