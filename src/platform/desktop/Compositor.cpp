/*
 * Composes each frame by comparing the items' placements with the previous frame's to find the
 * changed output rectangles. In each rectangle it fills the background and draws every drawn item
 * that overlaps it, using a cached texture per item id. textureFor paints a texture with cairo
 * again only when the item's version or pixel size differs. drawFrame stamps each entry it uses
 * with the frame counter and destroys unstamped entries at its end. findChanges must run before
 * the drawing loop, because that loop reads this frame's placements from previous_, which
 * findChanges has just replaced.
 */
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
        // Rows are stepped by the stride, not by width·4, and the offset is computed in ptrdiff_t;
        // each pixel is one native 32-bit word with alpha in the top byte.
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            const std::uint32_t a = p >> 24;
            if (a == 255) continue;
            opaque = false;
            // A fully transparent pixel is all zeros already, and skipping it avoids dividing by
            // zero.
            if (a == 0) continue;
            // Divides by alpha with rounding, e.g. a = 128 and a stored 64 give (64·255 + 64) /
            // 128 = 128; min caps channels that exceed their alpha.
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
    // Texture sizes derive from the scale, so a new scale frees every texture; an unchanged scale
    // keeps the cache.
    if (scale == pixelScale_) return;
    pixelScale_ = scale;
    for (auto& [id, entry] : cache_)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
    cache_.clear();
}

const Compositor::Entry* Compositor::textureFor(const DrawItem& item) {
    const double wanted = std::max(item.width, item.height) * pixelScale_;
    // Caps the longer side at kMaxTextureSide, e.g. 3000×1000 points at scale 2 wants 6000, so
    // scale = 2·4096/6000 ≈ 1.365, giving 4096×1366 pixels.
    const double scale = wanted > kMaxTextureSide ? pixelScale_ * kMaxTextureSide / wanted : pixelScale_;
    // At least one pixel per side, so a zero-sized item still gets a valid texture.
    const int pixelWidth = std::max(1, static_cast<int>(std::ceil(item.width * scale)));
    const int pixelHeight = std::max(1, static_cast<int>(std::ceil(item.height * scale)));

    // operator[] creates an empty entry for a new id; stamping the frame keeps the entry through
    // the eviction at the end of drawFrame.
    Entry& entry = cache_[item.id];
    entry.frame = frame_;
    if (entry.texture && entry.version == item.version && entry.pixelWidth == pixelWidth &&
        entry.pixelHeight == pixelHeight)
        return &entry;

    // Counted for repaintedInLastFrame whether or not a new texture is needed.
    ++repainted_;
    // A same-sized texture is reused and only gets new pixels; a size change recreates it.
    if (!entry.texture || entry.pixelWidth != pixelWidth || entry.pixelHeight != pixelHeight) {
        if (entry.texture) SDL_DestroyTexture(entry.texture);
        entry.texture =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, pixelWidth, pixelHeight);
        // The entry stays without a texture, so the next call tries to create one again.
        if (!entry.texture) return nullptr;
        SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
        // Linear filtering, since textures are drawn rotated, scaled, or at a capped resolution.
        SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeLinear);
        entry.pixelWidth = pixelWidth;
        entry.pixelHeight = pixelHeight;
    }
    entry.version = item.version;

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight);
    cairo_t* cr = cairo_create(surface);
    // The scale lets paint work in the item's own points.
    cairo_scale(cr, scale, scale);
    item.paint(cr);
    cairo_destroy(cr);
    // Cairo's pending drawing must be flushed before its pixels are read directly.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Converted in place, and the opacity recorded for drawItem's choice of blend mode.
    entry.opaque = unpremultiply(data, pixelWidth, pixelHeight, stride);
    // Cairo's ARGB32 and SDL's ARGB8888 both store a native 32-bit word per pixel, so the data
    // uploads as is with cairo's stride.
    SDL_UpdateTexture(entry.texture, nullptr, data, stride);
    cairo_surface_destroy(surface);
    return &entry;
}

void Compositor::setOutputKept(bool kept) {
    outputKept_ = kept;
    // Either way the next frame cannot trust the old pixels, so it is composed whole.
    previousValid_ = false;
}

Compositor::Placement Compositor::placementOf(const DrawItem& item) {
    Placement placement{item.id, item.version, item.width, item.height, item.transform, item.alpha, item.clip, false};
    // An item is drawn only with a paint function, alpha above 0.004, positive size and a
    // transform whose determinant is not near zero (not collapsed to a line or point).
    placement.drawn = item.paint && item.alpha > 0.004 && item.width > 0 && item.height > 0 &&
                      std::abs(item.transform.determinant()) >= 1e-12;
    return placement;
}

PixelRect Compositor::pixelBounds(const Placement& placement) const {
    if (!placement.drawn) return {};
    const Transform& t = placement.transform;
    // The bounding box of the four transformed corners, then cut to the clip.
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const Point corner : {Point{0, 0}, Point{placement.width, 0}, Point{0, placement.height},
                               Point{placement.width, placement.height}}) {
        const Point p = t.apply(corner);
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    if (placement.clip) {
        minX = std::max(minX, placement.clip->minX()), maxX = std::min(maxX, placement.clip->maxX());
        minY = std::max(minY, placement.clip->minY()), maxY = std::min(maxY, placement.clip->maxY());
    }
    // The negated test also rejects NaN bounds.
    if (!(maxX > minX && maxY > minY)) return {};
    // Far outside the output is as good as at its edge.
    auto toPixel = [&](double points) { return std::clamp(points * pixelScale_, -1e6, 1e6); };
    // A rotated copy is a pixel or two larger than its exact outline.
    constexpr int kMargin = 2;
    // E.g. minX 10.3 and maxX 50.1 at scale 2 give left = floor(20.6) − 2 = 18, right =
    // ceil(100.2) + 2 = 103, width 85.
    const int left = static_cast<int>(std::floor(toPixel(minX))) - kMargin;
    const int top = static_cast<int>(std::floor(toPixel(minY))) - kMargin;
    const int right = static_cast<int>(std::ceil(toPixel(maxX))) + kMargin;
    const int bottom = static_cast<int>(std::ceil(toPixel(maxY))) + kMargin;
    return {left, top, right - left, bottom - top};
}

void Compositor::findChanges(const std::vector<DrawItem>& items, Color background, PixelRect output) {
    changed_.clear();
    changed_.setBounds(output);
    std::vector<Placement> current;
    current.reserve(items.size());
    for (const DrawItem& item : items) current.push_back(placementOf(item));
    // Composes whole when pixels are not kept, no previous frame is valid, or the background or
    // output size changed.
    if (!outputKept_ || !previousValid_ || background != previousBackground_ || output != previousOutput_) {
        changed_.addAll();
    } else {
        // Item by item in drawing order: where the list differs, both the
        // old and the new place are composed again (so a change of order
        // is covered too).
        const std::size_t count = std::max(current.size(), previous_.size());
        // Items are matched by index, so a list grown from 3 to 4 adds only the new item's bounds,
        // and two swapped items add both places of both.
        for (std::size_t i = 0; i < count; ++i) {
            const Placement* now = i < current.size() ? &current[i] : nullptr;
            const Placement* before = i < previous_.size() ? &previous_[i] : nullptr;
            if (now && before && *now == *before) continue;
            if (now) changed_.add(pixelBounds(*now));
            if (before) changed_.add(pixelBounds(*before));
        }
    }
    // Becomes both the placements drawFrame draws from now and the ones the next frame compares
    // against.
    previous_ = std::move(current);
    previousBackground_ = background;
    previousOutput_ = output;
    previousValid_ = true;
}

void Compositor::drawItem(const DrawItem& item, const PixelRect& area, int outputWidth, int outputHeight) {
    const Entry* entry = textureFor(item);
    // Without a texture the item is skipped for this frame.
    if (!entry) return;
    SDL_Texture* texture = entry->texture;
    auto byte = [](double v) { return static_cast<Uint8>(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
    const Uint8 alpha = byte(item.alpha);
    SDL_SetTextureAlphaMod(texture, alpha);
    // An opaque texture shown whole is copied, not blended: the same
    // pixels, for a fraction of a software renderer's work.
    SDL_SetTextureBlendMode(texture, entry->opaque && alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);

    const bool wholeOutput = area == PixelRect{0, 0, outputWidth, outputHeight};
    PixelRect clip = area;
    if (item.clip) {
        const Rect& c = *item.clip;
        // The clip is rounded outward to whole pixels.
        const int left = static_cast<int>(std::floor(c.minX() * pixelScale_));
        const int top = static_cast<int>(std::floor(c.minY() * pixelScale_));
        const PixelRect itemClip{left, top, static_cast<int>(std::ceil(c.maxX() * pixelScale_)) - left,
                                 static_cast<int>(std::ceil(c.maxY() * pixelScale_)) - top};
        if (itemClip.empty()) return;
        // On a whole frame the item's clip alone limits drawing; otherwise it is cut to the area
        // being composed.
        clip = wholeOutput ? itemClip : itemClip.intersection(area);
        if (clip.empty()) return;
    }
    if (wholeOutput && !item.clip) {
        SDL_RenderSetClipRect(renderer_, nullptr);
    } else {
        const SDL_Rect sdlClip{clip.x, clip.y, clip.width, clip.height};
        SDL_RenderSetClipRect(renderer_, &sdlClip);
    }

    // The transform as rotation and scale about the item's centre.
    const Transform& t = item.transform;
    const Point centre = t.apply({item.width / 2, item.height / 2});
    const double cx = centre.x, cy = centre.y;
    // sx is the length of the transform's first column; sy = determinant / sx is negative for a
    // mirrored transform, e.g. a 90° turn (a=0, b=1, c=−1, d=0) gives sx = 1, sy = 1.
    const double sx = std::hypot(t.a, t.b);
    const double sy = (t.a * t.d - t.b * t.c) / sx;
    const double width = item.width * sx * pixelScale_, height = item.height * std::abs(sy) * pixelScale_;
    // The destination is centred on the transformed item centre, where SDL also rotates it.
    const SDL_FRect destination{static_cast<float>(cx * pixelScale_ - width / 2),
                                static_cast<float>(cy * pixelScale_ - height / 2), static_cast<float>(width),
                                static_cast<float>(height)};
    // Axis-aligned and unmirrored: a plain copy, cropped to the output.
    if (std::abs(t.b) < 1e-9 && std::abs(t.c) < 1e-9 && t.a > 0 && t.d > 0) {
        // Only the part on the output is copied: scaling a texture far
        // beyond the output overflows the software renderer.
        const float left = std::max(destination.x, 0.0f), top = std::max(destination.y, 0.0f);
        const float right = std::min(destination.x + destination.w, static_cast<float>(outputWidth));
        const float bottom = std::min(destination.y + destination.h, static_cast<float>(outputHeight));
        if (right <= left || bottom <= top) return;
        // Texture pixels per output pixel, e.g. destination x = −100, w = 400, texture 200 wide,
        // output 300: source x = floor(100·0.5) = 50, width ceil(300·0.5) = 150.
        const float toTextureX = entry->pixelWidth / destination.w, toTextureY = entry->pixelHeight / destination.h;
        const SDL_Rect source{static_cast<int>(std::floor((left - destination.x) * toTextureX)),
                              static_cast<int>(std::floor((top - destination.y) * toTextureY)),
                              std::max(1, static_cast<int>(std::ceil((right - left) * toTextureX))),
                              std::max(1, static_cast<int>(std::ceil((bottom - top) * toTextureY)))};
        const SDL_FRect cropped{left, top, right - left, bottom - top};
        // When nothing was cropped, the whole texture is copied, avoiding the rounding of a source
        // rectangle.
        if (left == destination.x && top == destination.y && right == destination.x + destination.w &&
            bottom == destination.y + destination.h)
            SDL_RenderCopyF(renderer_, texture, nullptr, &destination);
        else
            SDL_RenderCopyF(renderer_, texture, &source, &cropped);
    } else {
        // The angle of the first column, with a vertical flip when sy is negative.
        const double degrees = std::atan2(t.b, t.a) * 180 / std::numbers::pi;
        SDL_RenderCopyExF(renderer_, texture, nullptr, &destination, degrees, nullptr,
                          sy < 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
    }
}

void Compositor::drawFrame(const std::vector<DrawItem>& items, Color background) {
    // Incremented before textureFor stamps entries, so this frame's stamps differ from the last.
    ++frame_;
    repainted_ = 0;
    auto byte = [](double v) { return static_cast<Uint8>(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
    const PixelRect output{0, 0, outputWidth, outputHeight};
    findChanges(items, background, output);

    // Drops the last item's clip from the previous frame before filling.
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, byte(background.red), byte(background.green), byte(background.blue), 255);
    // No changed rectangles means nothing is drawn, and the output keeps the last frame.
    for (const PixelRect& area : changedInLastFrame()) {
        if (area == output) {
            SDL_RenderClear(renderer_);
        } else {
            // Clearing ignores the clip; a fill of the area does not.
            const SDL_Rect rect{area.x, area.y, area.width, area.height};
            // Without blending, the fill replaces the old pixels, alpha included.
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
            SDL_RenderFillRect(renderer_, &rect);
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            // previous_ lines up with items index by index, since findChanges built it from the
            // same list.
            const Placement& placed = previous_[i];  // this frame's, kept for the next
            if (!placed.drawn) continue;
            // In a partial area only items overlapping it are drawn, still back to front.
            if (area != output && !pixelBounds(placed).intersects(area)) continue;
            drawItem(items[i], area, outputWidth, outputHeight);
        }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);

    // Items drawn but composed in no area keep their textures.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (auto it = cache_.find(items[i].id); previous_[i].drawn && it != cache_.end()) it->second.frame = frame_;
    // Entries not stamped this frame belong to items gone or not drawn; their textures are freed.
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
