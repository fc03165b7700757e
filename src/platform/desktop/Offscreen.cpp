/*
 * Renders draw items into an SDL memory surface through a software renderer and a Compositor, then
 * hands out the pixels one by one or as a PNG. The constructor makes the surface, the renderer and
 * the compositor in that order, and the destructor tears them down in reverse.
 */
#include "platform/desktop/Offscreen.hpp"

#include <cairo.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace platform::desktop {

OffscreenCanvas::OffscreenCanvas(double width, double height, double pixelScale) {
    // Points times pixel scale, rounded, with at least one pixel: 375 points at scale 2 give 750,
    // and 0.2 points at scale 1 round to 0 and become 1.
    const int w = std::max(1, static_cast<int>(std::lround(width * pixelScale)));
    const int h = std::max(1, static_cast<int>(std::lround(height * pixelScale)));
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
        // The message is read before the surface is freed, so it is the one from the failed call.
        const std::string error = SDL_GetError();
        if (surface_) SDL_FreeSurface(surface_);
        throw std::runtime_error("cannot make an offscreen picture: " + error);
    }
    compositor_ = std::make_unique<Compositor>(renderer_, pixelScale);
}

OffscreenCanvas::~OffscreenCanvas() {
    // The compositor goes first because it was made with the renderer.
    compositor_.reset();
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
}

void OffscreenCanvas::draw(const std::vector<DrawItem>& items, Color background) {
    compositor_->drawFrame(items, background);
    SDL_RenderPresent(renderer_);
}

void OffscreenCanvas::draw(Scene& scene, Nanoseconds now) {
    std::vector<DrawItem> items;
    scene.collect(items, now);
    draw(items, scene.background());
}

int OffscreenCanvas::pixelWidth() const { return surface_->w; }
int OffscreenCanvas::pixelHeight() const { return surface_->h; }

std::uint32_t OffscreenCanvas::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return 0;
    // Rows are `pitch` bytes apart, which may be more than four bytes per pixel times the width.
    const auto* row = static_cast<const unsigned char*>(surface_->pixels) + static_cast<std::ptrdiff_t>(y) * surface_->pitch;
    return reinterpret_cast<const std::uint32_t*>(row)[x];
}

bool OffscreenCanvas::writePng(const std::filesystem::path& path) const {
    // The frame is cleared to an opaque background, so straight and
    // premultiplied pixels are the same.
    cairo_surface_t* image = cairo_image_surface_create_for_data(static_cast<unsigned char*>(surface_->pixels),
                                                                 CAIRO_FORMAT_ARGB32, surface_->w, surface_->h,
                                                                 surface_->pitch);
    // Cairo wraps SDL's pixels in place; both formats are packed 32-bit words with alpha in the
    // top byte. Destroying the wrapper leaves the pixels with SDL.
    const bool written = cairo_surface_write_to_png(image, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(image);
    return written;
}

}  // namespace platform::desktop
