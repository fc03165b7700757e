#include "platform/desktop/Paint.hpp"

#include <algorithm>
#include <numbers>

namespace platform::desktop {

void roundedRectanglePath(cairo_t* cr, RectF rect, double radius) {
    const double r = std::clamp(radius, 0.0, std::min(rect.width, rect.height) / 2);
    if (r <= 0) {
        cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
        return;
    }
    constexpr double quarter = std::numbers::pi / 2;
    const double right = rect.x + rect.width, bottom = rect.y + rect.height;
    cairo_new_sub_path(cr);
    cairo_arc(cr, right - r, rect.y + r, r, -quarter, 0);
    cairo_arc(cr, right - r, bottom - r, r, 0, quarter);
    cairo_arc(cr, rect.x + r, bottom - r, r, quarter, 2 * quarter);
    cairo_arc(cr, rect.x + r, rect.y + r, r, 2 * quarter, 3 * quarter);
    cairo_close_path(cr);
}

void setSourceColor(cairo_t* cr, Rgba color) { cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a); }

}  // namespace platform::desktop
