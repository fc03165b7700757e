#pragma once
// Composes a frame from draw items with an SDL renderer. Each item's content
// (shape, image, text) is painted with cairo into a texture that is kept
// between frames and painted again only when the item's version changes;
// the renderer then places the textures with their alpha and transform.
// The same code draws the window and the offscreen pictures.

#include <SDL.h>
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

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

    SDL_Renderer* renderer_;
    double pixelScale_;
    std::unordered_map<std::uintptr_t, Entry> cache_;
    std::uint64_t frame_ = 0;
    std::size_t repainted_ = 0;
};

}  // namespace platform::desktop
