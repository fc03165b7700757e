#include "platform/desktop/Compositor.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::desktop {

namespace {

// Cairo paints premultiplied pixels; SDL's blending wants straight alpha.
// Tells whether every pixel is opaque.
bool unpremultiply(unsigned char* data, int width, int height, int stride) {
    bool opaque = true;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            const std::uint32_t a = p >> 24;
            if (a == 255) continue;
            opaque = false;
            if (a == 0) continue;
            auto channel = [&](int shift) { return std::min(255u, (((p >> shift) & 0xFF) * 255 + a / 2) / a); };
            row[x] = (a << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
        }
    }
    return opaque;
}

}  // namespace

Compositor::Compositor(SDL_Renderer* renderer, double pixelScale) : renderer_(renderer), pixelScale_(pixelScale) {}

Compositor::~Compositor() {
    for (auto& [id, entry] : cache_)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
}

void Compositor::setPixelScale(double scale) {
    if (scale == pixelScale_) return;
    pixelScale_ = scale;
    for (auto& [id, entry] : cache_)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
    cache_.clear();
}

const Compositor::Entry* Compositor::textureFor(const DrawItem& item) {
    const double wanted = std::max(item.width, item.height) * pixelScale_;
    const double scale = wanted > kMaxTextureSide ? pixelScale_ * kMaxTextureSide / wanted : pixelScale_;
    const int pixelWidth = std::max(1, static_cast<int>(std::ceil(item.width * scale)));
    const int pixelHeight = std::max(1, static_cast<int>(std::ceil(item.height * scale)));

    Entry& entry = cache_[item.id];
    entry.frame = frame_;
    if (entry.texture && entry.version == item.version && entry.pixelWidth == pixelWidth &&
        entry.pixelHeight == pixelHeight)
        return &entry;

    ++repainted_;
    if (!entry.texture || entry.pixelWidth != pixelWidth || entry.pixelHeight != pixelHeight) {
        if (entry.texture) SDL_DestroyTexture(entry.texture);
        entry.texture =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, pixelWidth, pixelHeight);
        if (!entry.texture) return nullptr;
        SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeLinear);
        entry.pixelWidth = pixelWidth;
        entry.pixelHeight = pixelHeight;
    }
    entry.version = item.version;

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    item.paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    entry.opaque = unpremultiply(data, pixelWidth, pixelHeight, stride);
    SDL_UpdateTexture(entry.texture, nullptr, data, stride);
    cairo_surface_destroy(surface);
    return &entry;
}

void Compositor::drawFrame(const std::vector<DrawItem>& items, Color background) {
    ++frame_;
    repainted_ = 0;
    auto byte = [](double v) { return static_cast<Uint8>(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, byte(background.red), byte(background.green), byte(background.blue), 255);
    SDL_RenderClear(renderer_);
    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);

    for (const DrawItem& item : items) {
        if (!item.paint || item.alpha <= 0.004 || item.width <= 0 || item.height <= 0) continue;
        if (std::abs(item.transform.determinant()) < 1e-12) continue;
        const Entry* entry = textureFor(item);
        if (!entry) continue;
        SDL_Texture* texture = entry->texture;
        const Uint8 alpha = byte(item.alpha);
        SDL_SetTextureAlphaMod(texture, alpha);
        // An opaque texture shown whole is copied, not blended: the same
        // pixels, for a fraction of a software renderer's work.
        SDL_SetTextureBlendMode(texture, entry->opaque && alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);

        if (item.clip) {
            const Rect& c = *item.clip;
            const int left = static_cast<int>(std::floor(c.minX() * pixelScale_));
            const int top = static_cast<int>(std::floor(c.minY() * pixelScale_));
            const SDL_Rect clip{left, top, static_cast<int>(std::ceil(c.maxX() * pixelScale_)) - left,
                                static_cast<int>(std::ceil(c.maxY() * pixelScale_)) - top};
            if (clip.w <= 0 || clip.h <= 0) continue;
            SDL_RenderSetClipRect(renderer_, &clip);
        } else {
            SDL_RenderSetClipRect(renderer_, nullptr);
        }

        // The transform as rotation and scale about the item's centre.
        const Transform& t = item.transform;
        const Point centre = t.apply({item.width / 2, item.height / 2});
        const double cx = centre.x, cy = centre.y;
        const double sx = std::hypot(t.a, t.b);
        const double sy = (t.a * t.d - t.b * t.c) / sx;
        const double width = item.width * sx * pixelScale_, height = item.height * std::abs(sy) * pixelScale_;
        const SDL_FRect destination{static_cast<float>(cx * pixelScale_ - width / 2),
                                    static_cast<float>(cy * pixelScale_ - height / 2), static_cast<float>(width),
                                    static_cast<float>(height)};
        if (std::abs(t.b) < 1e-9 && std::abs(t.c) < 1e-9 && t.a > 0 && t.d > 0) {
            // Only the part on the output is copied: scaling a texture far
            // beyond the output overflows the software renderer.
            const float left = std::max(destination.x, 0.0f), top = std::max(destination.y, 0.0f);
            const float right = std::min(destination.x + destination.w, static_cast<float>(outputWidth));
            const float bottom = std::min(destination.y + destination.h, static_cast<float>(outputHeight));
            if (right <= left || bottom <= top) continue;
            const float toTextureX = entry->pixelWidth / destination.w, toTextureY = entry->pixelHeight / destination.h;
            const SDL_Rect source{static_cast<int>(std::floor((left - destination.x) * toTextureX)),
                                  static_cast<int>(std::floor((top - destination.y) * toTextureY)),
                                  std::max(1, static_cast<int>(std::ceil((right - left) * toTextureX))),
                                  std::max(1, static_cast<int>(std::ceil((bottom - top) * toTextureY)))};
            const SDL_FRect cropped{left, top, right - left, bottom - top};
            if (left == destination.x && top == destination.y && right == destination.x + destination.w &&
                bottom == destination.y + destination.h)
                SDL_RenderCopyF(renderer_, texture, nullptr, &destination);
            else
                SDL_RenderCopyF(renderer_, texture, &source, &cropped);
        } else {
            const double degrees = std::atan2(t.b, t.a) * 180 / std::numbers::pi;
            SDL_RenderCopyExF(renderer_, texture, nullptr, &destination, degrees, nullptr,
                              sy < 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
        }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);

    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it->second.frame != frame_) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace platform::desktop
