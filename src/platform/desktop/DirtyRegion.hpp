#pragma once
// The part of a kept picture that has to be composed again: a few pixel
// rectangles. Rectangles that overlap are merged into one, so an area is
// never composed twice in a frame; past a handful the whole bounding box is
// taken (composing a little more costs less than many passes).

#include <cstddef>
#include <vector>

namespace platform::desktop {

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool intersects(const PixelRect& other) const;
    /// The overlap; empty when there is none.
    PixelRect intersection(const PixelRect& other) const;
    /// The smallest rectangle holding both (an empty one adds nothing).
    PixelRect united(const PixelRect& other) const;
    bool operator==(const PixelRect&) const = default;
};

class DirtyRegion {
public:
    static constexpr std::size_t kMaxRects = 8;

    /// Adds `rect`, cut to `bounds_` when bounds were set.
    void add(const PixelRect& rect);
    /// The whole picture.
    void addAll() { add(bounds_); }
    void clear() { rects_.clear(); }
    /// The picture's extent: what is added is cut to it.
    void setBounds(const PixelRect& bounds) { bounds_ = bounds; }

    bool empty() const { return rects_.empty(); }
    /// Pairwise apart, none empty.
    const std::vector<PixelRect>& rects() const { return rects_; }

private:
    std::vector<PixelRect> rects_;
    PixelRect bounds_;
};

}  // namespace platform::desktop
