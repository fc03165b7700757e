#pragma once
// Small drawing types shared by the window's text, image and shape code:
// colours, rectangles and 2D affine transforms, all in points.

#include <cairo.h>

#include <cmath>
#include <cstdint>

namespace platform::desktop {

/// A colour with straight (not premultiplied) components from 0 to 1.
struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
    /// From 0xRRGGBB.
    static constexpr Rgba hex(std::uint32_t rgb, double alpha = 1.0) {
        return Rgba{((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
    }
    bool operator==(const Rgba&) const = default;
};

struct RectF {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const RectF&) const = default;
};

/// x' = a·x + c·y + tx, y' = b·x + d·y + ty (the layout cairo uses).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Affine rotation(double radians) {
        const double cs = std::cos(radians), sn = std::sin(radians);
        return {cs, sn, -sn, cs, 0, 0};
    }
    /// This transform applied after `inner`.
    Affine operator*(const Affine& inner) const {
        return {a * inner.a + c * inner.b,  b * inner.a + d * inner.b,  a * inner.c + c * inner.d,
                b * inner.c + d * inner.d,  a * inner.tx + c * inner.ty + tx, b * inner.tx + d * inner.ty + ty};
    }
    void apply(double& x, double& y) const {
        const double nx = a * x + c * y + tx;
        y = b * x + d * y + ty;
        x = nx;
    }
    bool isAxisAligned() const { return std::abs(b) < 1e-9 && std::abs(c) < 1e-9; }
    bool isInvertible() const { return std::abs(a * d - b * c) > 1e-12; }
    bool operator==(const Affine&) const = default;
};

/// Adds a rounded rectangle to the cairo path; the radius is clamped to
/// half the shorter side.
void roundedRectanglePath(cairo_t* cr, RectF rect, double radius);
void setSourceColor(cairo_t* cr, Rgba color);

}  // namespace platform::desktop
