#pragma once
// Pictures without a display: the compositor draws into a memory surface
// through SDL's software renderer, the same code path as the window, and
// the picture can be read pixel by pixel or written as PNG.

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/desktop/Compositor.hpp"
#include "platform/desktop/Scene.hpp"

namespace platform::desktop {

class OffscreenCanvas {
public:
    /// A picture of `width` × `height` points at `pixelScale` pixels per
    /// point. Throws std::runtime_error when SDL cannot make the surface.
    OffscreenCanvas(double width, double height, double pixelScale);
    ~OffscreenCanvas();
    OffscreenCanvas(const OffscreenCanvas&) = delete;
    OffscreenCanvas& operator=(const OffscreenCanvas&) = delete;

    void draw(const std::vector<DrawItem>& items, Color background);
    void draw(Scene& scene, Nanoseconds now);

    int pixelWidth() const;
    int pixelHeight() const;
    double pixelScale() const { return compositor_->pixelScale(); }
    /// The pixel as 0xAARRGGBB (straight alpha); 0 outside the picture.
    std::uint32_t pixel(int x, int y) const;
    /// Writes the picture as PNG; false when the file cannot be written.
    bool writePng(const std::filesystem::path& path) const;
    Compositor& compositor() { return *compositor_; }

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<Compositor> compositor_;
};

}  // namespace platform::desktop
