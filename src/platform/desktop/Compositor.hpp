#pragma once
// Composes a frame from draw items with an SDL renderer. Each item's content
// (shape, image, text) is painted with cairo into a texture that is kept
// between frames and painted again only when the item's version changes;
// the renderer then places the textures with their alpha and transform.
// The same code draws the window and the offscreen pictures.
//
// Where the output keeps its pixels from one frame to the next (SDL's
// software renderer on a surface), a frame composes only the rectangles
// where something was added, removed, moved, faded or repainted since the
// last one; the rest of the picture stays as it was.

#include <SDL.h>
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/desktop/DirtyRegion.hpp"
#include "platform/ui/Geometry.hpp"

namespace platform::desktop {

struct DrawItem {
    /// Identifies the item's texture from frame to frame (a view's address).
    std::uintptr_t id = 0;
    /// Changes whenever what `paint` draws changes (size changes count too).
    std::uint64_t version = 0;
    double width = 0, height = 0;  // in points
    /// From the item's own points (0…width, 0…height) to the root's points
    /// (x' = a·x + c·y + tx, y' = b·x + d·y + ty).
    Transform transform;
    double alpha = 1;
    /// An axis-aligned clip in root points (a clipping ancestor).
    std::optional<Rect> clip;
    /// Paints the content in the item's own points; empty: nothing to draw.
    std::function<void(cairo_t*)> paint;
};

class Compositor {
public:
    /// Draws on `renderer` (not owned) whose output has `pixelScale` pixels
    /// per point.
    Compositor(SDL_Renderer* renderer, double pixelScale);
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    /// Clears to the background and draws the items in order (back to
    /// front). Textures of items that are no longer drawn are released.
    void drawFrame(const std::vector<DrawItem>& items, Color background);

    /// Whether the output keeps its pixels between frames (off by default:
    /// then every frame is composed whole).
    void setOutputKept(bool kept);
    /// The next frame is composed whole (the output lost its pixels: shown
    /// again, exposed, resized).
    void invalidate() { previousValid_ = false; }
    /// The output rectangles the last frame composed: the whole output for
    /// a whole frame, none when nothing changed.
    const std::vector<PixelRect>& changedInLastFrame() const { return changed_.rects(); }

    double pixelScale() const { return pixelScale_; }
    void setPixelScale(double scale);
    /// How many item textures the last frame had to paint again.
    std::size_t repaintedInLastFrame() const { return repainted_; }
    std::size_t cachedTextureCount() const { return cache_.size(); }

    /// The largest texture side in pixels; larger items are painted at a
    /// lower resolution instead of failing.
    static constexpr int kMaxTextureSide = 4096;

private:
    struct Entry {
        SDL_Texture* texture = nullptr;
        std::uint64_t version = 0;
        int pixelWidth = 0, pixelHeight = 0;
        std::uint64_t frame = 0;
        bool opaque = false;  // every pixel of the texture
    };
    /// The item's cache entry with its texture painted for the item's
    /// version; nothing when no texture can be had.
    const Entry* textureFor(const DrawItem& item);
    /// What decides an item's pixels on the output, kept to compare frames.
    struct Placement {
        std::uintptr_t id = 0;
        std::uint64_t version = 0;
        double width = 0, height = 0;
        Transform transform;
        double alpha = 1;
        std::optional<Rect> clip;
        bool drawn = false;
        bool operator==(const Placement&) const = default;
    };
    static Placement placementOf(const DrawItem& item);
    /// The output pixels `placement` may touch.
    PixelRect pixelBounds(const Placement& placement) const;
    /// Fills `changed_` from the difference to the last frame.
    void findChanges(const std::vector<DrawItem>& items, Color background, PixelRect output);
    void drawItem(const DrawItem& item, const PixelRect& area, int outputWidth, int outputHeight);

    SDL_Renderer* renderer_;
    double pixelScale_;
    std::unordered_map<std::uintptr_t, Entry> cache_;
    std::uint64_t frame_ = 0;
    std::size_t repainted_ = 0;
    bool outputKept_ = false;
    bool previousValid_ = false;
    std::vector<Placement> previous_;
    Color previousBackground_;
    PixelRect previousOutput_;
    DirtyRegion changed_;
};

}  // namespace platform::desktop
