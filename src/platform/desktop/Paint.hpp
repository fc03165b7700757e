#pragma once
// Cairo helpers for the view layer's geometry and colours (in points).

#include <cairo.h>

#include "platform/ui/Geometry.hpp"

namespace platform::desktop {

/// Adds a rounded rectangle to the cairo path; the radius is clamped to
/// half the shorter side.
void roundedRectanglePath(cairo_t* cr, Rect rect, double radius);
void setSourceColor(cairo_t* cr, Color color);

}  // namespace platform::desktop
