#include "platform/desktop/ViewTreeScene.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/desktop/Paint.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/ImageView.hpp"
#include "platform/ui/Label.hpp"

namespace platform::desktop {

namespace {

std::uint64_t mix(std::uint64_t hash, std::uint64_t value) {
    hash ^= value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
    return hash;
}
std::uint64_t mix(std::uint64_t hash, double value) { return mix(hash, std::bit_cast<std::uint64_t>(value)); }
std::uint64_t mix(std::uint64_t hash, const std::string& text) { return mix(hash, std::hash<std::string>{}(text)); }

// The pixel density cairo draws at (its user space is in points).
double deviceScale(cairo_t* cr) {
    double x = 1, y = 0;
    cairo_user_to_device_distance(cr, &x, &y);
    return std::hypot(x, y);
}

Rect boundingBox(const Transform& t, Rect rect) {
    const Point corners[4] = {t.apply({rect.minX(), rect.minY()}), t.apply({rect.maxX(), rect.minY()}),
                              t.apply({rect.minX(), rect.maxY()}), t.apply({rect.maxX(), rect.maxY()})};
    double minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (const Point& p : corners) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

Rect intersection(Rect a, Rect b) {
    const double minX = std::max(a.minX(), b.minX()), minY = std::max(a.minY(), b.minY());
    const double maxX = std::min(a.maxX(), b.maxX()), maxY = std::min(a.maxY(), b.maxY());
    return {minX, minY, std::max(0.0, maxX - minX), std::max(0.0, maxY - minY)};
}

}  // namespace

void paintImage(cairo_t* cr, const Bitmap& image, Rect rect, ContentMode mode) {
    if (image.width <= 0 || image.height <= 0 || rect.width() <= 0 || rect.height() <= 0) return;
    double sx = 1, sy = 1;
    switch (mode) {
    case ContentMode::ScaleToFill:
        sx = rect.width() / image.width;
        sy = rect.height() / image.height;
        break;
    case ContentMode::ScaleAspectFit:
        sx = sy = std::min(rect.width() / image.width, rect.height() / image.height);
        break;
    case ContentMode::ScaleAspectFill:
        sx = sy = std::max(rect.width() / image.width, rect.height() / image.height);
        break;
    default: break;
    }
    const double width = image.width * sx, height = image.height * sy;
    double x = rect.midX() - width / 2, y = rect.midY() - height / 2;
    switch (mode) {
    case ContentMode::Top: y = rect.minY(); break;
    case ContentMode::Bottom: y = rect.maxY() - height; break;
    case ContentMode::Left: x = rect.minX(); break;
    case ContentMode::Right: x = rect.maxX() - width; break;
    default: break;
    }
    cairo_save(cr);
    cairo_rectangle(cr, rect.minX(), rect.minY(), rect.width(), rect.height());
    cairo_clip(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, sx, sy);
    cairo_set_source_surface(cr, image.surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
}

ViewTreeScene::ViewTreeScene(std::shared_ptr<Window> window, std::shared_ptr<const ImageStore> images,
                             std::shared_ptr<const TextLayout> text)
    : window_(std::move(window)), images_(std::move(images)), text_(std::move(text)) {}

bool ViewTreeScene::isAnimating(Nanoseconds) const { return window_->hasRunningAnimations() || sequenceShown_; }

bool ViewTreeScene::needsRedraw() const { return !drawnOnce_ || View::treeChangeCount() != drawnChangeCount_; }

void ViewTreeScene::collect(std::vector<DrawItem>& items, Nanoseconds now) {
    drawnOnce_ = true;
    drawnChangeCount_ = View::treeChangeCount();
    sequenceShown_ = false;
    collectView(window_->rootView(), Transform::identity(), 1.0, std::nullopt, now, items);
}

void ViewTreeScene::collectView(const std::shared_ptr<View>& view, const Transform& parentToRoot, double parentAlpha,
                                const std::optional<Rect>& clip, Nanoseconds now, std::vector<DrawItem>& items) {
    if (view->isHidden()) return;
    const View::Presentation shown = view->presentation(now);
    const double alpha = parentAlpha * shown.alpha;
    if (alpha < 0.01) return;

    const Size size = shown.frame.size;
    const Point centre = shown.frame.center();
    // Own coordinates → the superview's: about the centre, with the bounds
    // origin (a scroll offset) taken off.
    const Transform toRoot = Transform::translation(-(shown.boundsOrigin.x + size.width / 2),
                                                    -(shown.boundsOrigin.y + size.height / 2))
                                 .concat(shown.transform)
                                 .concat(Transform::translation(centre.x, centre.y))
                                 .concat(parentToRoot);

    DrawItem item;
    item.id = reinterpret_cast<std::uintptr_t>(view.get());
    item.width = size.width;
    item.height = size.height;
    item.transform = Transform::translation(shown.boundsOrigin.x, shown.boundsOrigin.y).concat(toRoot);
    item.alpha = alpha;
    item.clip = clip;

    std::uint64_t version = mix(mix(mix(view->changeCount(), size.width), size.height), view->cornerRadius());
    const std::optional<Color> background = shown.backgroundColor;
    if (background && background->alpha > 0) {
        for (double c : {background->red, background->green, background->blue, background->alpha}) version = mix(version, c);
    }
    const Rect bounds{0, 0, size.width, size.height};
    const double radius = view->cornerRadius();
    const bool clipsContent = view->clipsToBounds() && radius > 0;
    std::function<void(cairo_t*)> paintContent;

    if (auto* label = dynamic_cast<Label*>(view.get())) {
        if (!label->text().empty()) {
            paintContent = [text = text_, label, bounds](cairo_t* cr) {
                text->draw(cr, label->text(), label->textStyle(), label->textColor(), bounds);
            };
        }
    } else if (auto* imageView = dynamic_cast<ImageView*>(view.get())) {
        if (auto image = imageView->displayedImage(now)) {
            if (imageView->isAnimating()) sequenceShown_ = true;
            version = mix(version, image->name);
            paintContent = [images = images_, name = image->name, bounds, mode = imageView->contentMode()](cairo_t* cr) {
                if (auto bitmap = images->image(name, deviceScale(cr))) paintImage(cr, *bitmap, bounds, mode);
            };
        }
    } else if (auto* button = dynamic_cast<Button*>(view.get())) {
        if (auto image = button->currentBackgroundImage()) {
            const bool darken = button->isHighlighted() && button->adjustsImageWhenHighlighted();
            version = mix(mix(version, image->name), static_cast<std::uint64_t>(darken));
            paintContent = [images = images_, name = image->name, bounds, darken](cairo_t* cr) {
                auto bitmap = images->image(name, deviceScale(cr));
                if (!bitmap) return;
                paintImage(cr, *bitmap, bounds, ContentMode::ScaleToFill);
                if (darken) {
                    // A held button's image darkens where it is opaque.
                    cairo_push_group(cr);
                    paintImage(cr, *bitmap, bounds, ContentMode::ScaleToFill);
                    cairo_pattern_t* mask = cairo_pop_group(cr);
                    cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
                    cairo_mask(cr, mask);
                    cairo_pattern_destroy(mask);
                }
            };
        }
    }

    const bool hasBackground = background && background->alpha > 0;
    if (hasBackground || paintContent) {
        item.version = version;
        item.paint = [background, hasBackground, bounds, radius, clipsContent, content = std::move(paintContent)](cairo_t* cr) {
            if (hasBackground) {
                roundedRectanglePath(cr, bounds, radius);
                setSourceColor(cr, *background);
                cairo_fill(cr);
            }
            if (!content) return;
            if (clipsContent) {
                roundedRectanglePath(cr, bounds, radius);
                cairo_clip(cr);
            }
            content(cr);
        };
        items.push_back(std::move(item));
    }

    std::optional<Rect> childClip = clip;
    if (view->clipsToBounds()) {
        const Rect box = boundingBox(toRoot, view->bounds());
        childClip = clip ? intersection(*clip, box) : box;
    }
    for (const auto& child : view->subviews()) collectView(child, toRoot, alpha, childClip, now, items);
}

void ViewTreeScene::pointer(const PointerEvent& event) {
    const Point point{event.x, event.y};
    switch (event.phase) {
    case PointerPhase::Down: window_->touchBegan(point); break;
    case PointerPhase::Move: window_->touchMoved(point); break;
    case PointerPhase::Up: window_->touchEnded(point); break;
    case PointerPhase::Cancel: window_->touchCancelled(); break;
    }
}

}  // namespace platform::desktop
