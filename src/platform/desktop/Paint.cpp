/*
 * Cairo path and colour helpers for the view layer's rectangles and colours.
 */
#include "platform/desktop/Paint.hpp"

#include <algorithm>
#include <numbers>

namespace platform::desktop {

void roundedRectanglePath(cairo_t* cr, Rect rect, double radius) {
    // A 40×20 rectangle with radius 15 gets radius 10, so its short ends are half circles.
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    if (r <= 0) {
        cairo_rectangle(cr, rect.minX(), rect.minY(), rect.width(), rect.height());
        return;
    }
    constexpr double quarter = std::numbers::pi / 2;
    // A new sub-path keeps the first arc from being joined to the current point by a line; the
    // arcs then go clockwise from the top right.
    cairo_new_sub_path(cr);
    cairo_arc(cr, rect.maxX() - r, rect.minY() + r, r, -quarter, 0);
    cairo_arc(cr, rect.maxX() - r, rect.maxY() - r, r, 0, quarter);
    cairo_arc(cr, rect.minX() + r, rect.maxY() - r, r, quarter, 2 * quarter);
    cairo_arc(cr, rect.minX() + r, rect.minY() + r, r, 2 * quarter, 3 * quarter);
    cairo_close_path(cr);
}

void setSourceColor(cairo_t* cr, Color color) { cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha); }

}  // namespace platform::desktop
