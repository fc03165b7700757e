/*
 * Clips, merges and collects pixel rectangles so that the stored list stays pairwise apart: each
 * added rectangle swallows every one it overlaps before it is stored.
 */
#include "platform/desktop/DirtyRegion.hpp"

#include <algorithm>

namespace platform::desktop {

bool PixelRect::intersects(const PixelRect& other) const { return !intersection(other).empty(); }

PixelRect PixelRect::intersection(const PixelRect& other) const {
    const int left = std::max(x, other.x), top = std::max(y, other.y);
    const int r = std::min(right(), other.right()), b = std::min(bottom(), other.bottom());
    // Touching edges count as apart: spans 0..10 and 10..20 give r = left = 10, so the result is
    // empty.
    if (r <= left || b <= top) return {};
    return {left, top, r - left, b - top};
}

PixelRect PixelRect::united(const PixelRect& other) const {
    if (other.empty()) return *this;
    if (empty()) return other;
    const int left = std::min(x, other.x), top = std::min(y, other.y);
    return {left, top, std::max(right(), other.right()) - left, std::max(bottom(), other.bottom()) - top};
}

void DirtyRegion::add(const PixelRect& rect) {
    // With no bounds set, the rectangle is kept whole.
    PixelRect merged = bounds_.empty() ? rect : rect.intersection(bounds_);
    if (merged.empty()) return;
    // A merge can make the rectangle reach others: merge until none overlaps.
    for (bool grew = true; grew;) {
        grew = false;
        for (auto it = rects_.begin(); it != rects_.end();) {
            if (it->intersects(merged)) {
                merged = merged.united(*it);
                it = rects_.erase(it);
                grew = true;
            } else {
                ++it;
            }
        }
    }
    rects_.push_back(merged);
    // A ninth rectangle collapses the list into its one bounding box.
    if (rects_.size() > kMaxRects) {
        PixelRect all;
        for (const PixelRect& r : rects_) all = all.united(r);
        rects_.assign(1, all);
    }
}

}  // namespace platform::desktop
