/*
 * Turns a Window's view tree into a flat list of DrawItems and passes pointer, key, wheel,
 * scroll-key and window events back to that window. `collect` walks down from the root view with
 * `collectView`, which carries each view's transform to the root, its accumulated alpha and its
 * ancestors' clip box, and emits one item for each view that paints something. A non-root subtree
 * whose descendants neither animate nor leave its bounds is flattened into one item, painted
 * through a tree of PaintNodes. Each item's version is hashed from what its painting depends on.
 * `needsRedraw` compares View's global tree change count with the one recorded by the last
 * `collect`. The focus ring is appended after all views.
 */
#include "platform/desktop/ViewTreeScene.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "platform/desktop/Paint.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/ImageView.hpp"
#include "platform/ui/Label.hpp"
#include "platform/ui/Slider.hpp"

namespace platform::desktop {

namespace {

// Folds one value into a running hash; values are fed in sequence, so the same values in another
// order give a different hash in general.
std::uint64_t mix(std::uint64_t hash, std::uint64_t value) {
    hash ^= value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
    return hash;
}
// Hashes the bit pattern of the double, so 0.0 and -0.0 mix differently.
std::uint64_t mix(std::uint64_t hash, double value) { return mix(hash, std::bit_cast<std::uint64_t>(value)); }
std::uint64_t mix(std::uint64_t hash, const std::string& text) { return mix(hash, std::hash<std::string>{}(text)); }

// The pixel density cairo draws at (its user space is in points).
double deviceScale(cairo_t* cr) {
    // The length, in device pixels, of one point along x: at a scale of 2 the vector (1,0) becomes
    // (2,0), giving 2. A rotation does not change this length.
    double x = 1, y = 0;
    cairo_user_to_device_distance(cr, &x, &y);
    return std::hypot(x, y);
}

// The axis-aligned box around the four transformed corners: a 10 by 10 rectangle rotated by 45°
// gives a box about 14.14 wide.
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

// Rectangles that do not overlap give a width or height of 0 rather than a negative one.
Rect intersection(Rect a, Rect b) {
    const double minX = std::max(a.minX(), b.minX()), minY = std::max(a.minY(), b.minY());
    const double maxX = std::min(a.maxX(), b.maxX()), maxY = std::min(a.maxY(), b.maxY());
    return {minX, minY, std::max(0.0, maxX - minX), std::max(0.0, maxY - minY)};
}

// A track part: its image stretched over the rectangle, or a plain rounded
// bar in the fallback colour when the image is missing.
void paintTrack(cairo_t* cr, const ImageStore& images, const std::optional<Image>& image, Rect rect, Color fallback) {
    if (rect.width() <= 0) return;
    if (image) {
        if (auto bitmap = images.image(image->name, deviceScale(cr))) {
            // A bar image keeps its own height, centred on the rectangle: with a rectangle 30 high
            // and a bitmap 8 high, the bar spans `midY` - 4 to `midY` + 4.
            const double height = std::min(bitmap->height, rect.height());
            paintImage(cr, *bitmap, {rect.minX(), rect.midY() - height / 2, rect.width(), height}, ContentMode::ScaleToFill);
            return;
        }
    }
    // The fallback bar is 4 points high with a radius of 2, so its ends are fully round.
    const Rect bar{rect.minX(), rect.midY() - 2, rect.width(), 4};
    roundedRectanglePath(cr, bar, 2);
    setSourceColor(cr, fallback);
    cairo_fill(cr);
}

std::optional<Size> imageSize(const ImageStore& images, const std::optional<Image>& image) {
    if (!image) return std::nullopt;
    return images.sizeOfImage(image->name);
}

// Own coordinates → the superview's: about the centre, with the bounds
// origin (a scroll offset) taken off.
Transform toSuperview(const View::Presentation& shown) {
    // Moves the bounds centre to the origin, applies the view's own transform, then moves to the
    // frame centre. For a frame {10, 20, 100, 50} with bounds origin (0, 30) and an identity
    // transform, the point (0, 30) goes to (-50, -25) and then to (10, 20), the frame's origin.
    const Size size = shown.frame.size;
    const Point centre = shown.frame.center();
    return Transform::translation(-(shown.boundsOrigin.x + size.width / 2), -(shown.boundsOrigin.y + size.height / 2))
        .concat(shown.transform)
        .concat(Transform::translation(centre.x, centre.y));
}

void applyTransform(cairo_t* cr, const Transform& t) {
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(cr, &matrix);
}

// A view of a flattened subtree: its painting, in the coordinates of its
// superview's bounds.
struct PaintNode {
    // Maps this node's bounds coordinates to the bounds coordinates of its parent node.
    Transform toSuperview;
    Point boundsOrigin;
    Rect bounds;
    double alpha = 1;
    bool clips = false;
    std::function<void(cairo_t*)> paint;
    std::vector<PaintNode> children;
};

void paintNode(cairo_t* cr, const PaintNode& node) {
    cairo_save(cr);
    applyTransform(cr, node.toSuperview);
    // An alpha within 0.001 of 1 counts as opaque and skips the group. Otherwise the node and its
    // children are composited together first, so overlapping children fade as one instead of
    // showing through each other.
    const bool translucent = node.alpha < 0.999;
    if (translucent) cairo_push_group(cr);
    // The clip is in the node's own bounds coordinates and is set after its transform, so it cuts
    // both its painting and its children.
    if (node.clips) {
        cairo_rectangle(cr, node.bounds.minX(), node.bounds.minY(), node.bounds.width(), node.bounds.height());
        cairo_clip(cr);
    }
    if (node.paint) {
        cairo_save(cr);
        // Paint functions draw from (0,0) to the view's size; translating by the bounds origin
        // puts that area on the view's visible bounds.
        cairo_translate(cr, node.boundsOrigin.x, node.boundsOrigin.y);
        node.paint(cr);
        cairo_restore(cr);
    }
    for (const PaintNode& child : node.children) paintNode(cr, child);
    if (translucent) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, node.alpha);
    }
    cairo_restore(cr);
}

// True when no view below `view` moves by itself and all of them lie within
// `area` (in `view`'s coordinates).
bool holdsStillInside(const View& view, const Transform& toArea, Rect area, Nanoseconds now) {
    for (const auto& child : view.subviews()) {
        // The same thresholds as in `build` in `flattenedSubtree`, so the check and the flattened
        // tree cover the same views.
        if (child->isHidden() || child->alpha() < 0.01) continue;
        // A running animation or an animating image sequence changes the picture each frame, so
        // the subtree is not flattened into one still item.
        if (child->hasAnimations()) return false;
        if (auto* imageView = dynamic_cast<const ImageView*>(child.get()); imageView && imageView->isAnimating())
            return false;
        const View::Presentation shown = child->presentation(now);
        const Transform childToArea = toSuperview(shown).concat(toArea);
        const Rect box = boundingBox(childToArea, child->bounds());
        // Half a point of tolerance, so an edge that rounding pushes just past the area still
        // counts as inside.
        constexpr double slack = 0.5;
        if (box.minX() < area.minX() - slack || box.minY() < area.minY() - slack || box.maxX() > area.maxX() + slack ||
            box.maxY() > area.maxY() + slack)
            return false;
        // Grandchildren are tested in the same area coordinates, through `childToArea`.
        if (!holdsStillInside(*child, childToArea, area, now)) return false;
    }
    return true;
}

}  // namespace

namespace {

// Paints the part `source` of the image (in its points) into `target`.
// The clip is not antialiased: slices that meet at a fraction of a pixel
// then share out that pixel's column instead of both half-covering it,
// which would leave a seam of the background showing through.
void paintSlice(cairo_t* cr, const Bitmap& image, Rect source, Rect target) {
    // An empty source or target paints nothing; this also keeps the scale below from dividing by
    // zero.
    if (source.width() <= 0 || source.height() <= 0 || target.width() <= 0 || target.height() <= 0) return;
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(cr, target.minX(), target.minY(), target.width(), target.height());
    cairo_clip(cr);
    cairo_translate(cr, target.minX(), target.minY());
    cairo_scale(cr, target.width() / source.width(), target.height() / source.height());
    cairo_set_source_surface(cr, image.surface, -source.minX(), -source.minY());
    // At the image's outer edges the filter reads repeated edge pixels instead of transparency, so
    // the slices' outer borders stay opaque.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
}

}  // namespace

void paintImage(cairo_t* cr, const Bitmap& image, Rect rect, ContentMode mode) {
    // A degenerate image or rectangle paints nothing, which also avoids dividing by zero in the
    // aspect ratios.
    if (image.width <= 0 || image.height <= 0 || rect.width() <= 0 || rect.height() <= 0) return;
    const double imageAspect = image.width / image.height, rectAspect = rect.width() / rect.height();
    // Within 1% of the image's aspect ratio, ScaleToFill simply scales the whole image. An image
    // of 60×20 (aspect 3) in a rectangle of 200×40 (aspect 5) gives a ratio of 0.6 and is sliced
    // instead.
    if (mode == ContentMode::ScaleToFill && std::abs(imageAspect / rectAspect - 1) > 0.01) {
        // Stretched out of its proportions: the ends keep their shape (a
        // button's rounded corners, a bar's rounded ends) and only the
        // middle stretches, along the longer side.
        if (image.width >= image.height) {
            // The cap is half the image height, scaled by the vertical scale and limited to half
            // the rectangle's width so the two caps never overlap. For 60×20 into 200×40: the cap
            // is 10, the scaled cap is min(20, 100) = 20; image columns 0–10 fill 20 points, 10–50
            // fill 160, and 50–60 fill the last 20.
            const double cap = image.height / 2, scaledCap = std::min(cap * rect.height() / image.height, rect.width() / 2);
            paintSlice(cr, image, {0, 0, cap, image.height}, {rect.minX(), rect.minY(), scaledCap, rect.height()});
            paintSlice(cr, image, {cap, 0, image.width - 2 * cap, image.height},
                       {rect.minX() + scaledCap, rect.minY(), rect.width() - 2 * scaledCap, rect.height()});
            paintSlice(cr, image, {image.width - cap, 0, cap, image.height},
                       {rect.maxX() - scaledCap, rect.minY(), scaledCap, rect.height()});
        } else {
            // The same three slices along the height for an image taller than it is wide, with the
            // cap limited to half the rectangle's height.
            const double cap = image.width / 2, scaledCap = std::min(cap * rect.width() / image.width, rect.height() / 2);
            paintSlice(cr, image, {0, 0, image.width, cap}, {rect.minX(), rect.minY(), rect.width(), scaledCap});
            paintSlice(cr, image, {0, cap, image.width, image.height - 2 * cap},
                       {rect.minX(), rect.minY() + scaledCap, rect.width(), rect.height() - 2 * scaledCap});
            paintSlice(cr, image, {0, image.height - cap, image.width, cap},
                       {rect.minX(), rect.maxY() - scaledCap, rect.width(), scaledCap});
        }
        return;
    }
    // Any mode other than the three scaling ones draws the image at its natural size, centred
    // unless the next switch moves it to one edge.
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
    // Top, Bottom, Left and Right move one axis only; the other stays centred.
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
    // The clip cuts off what ScaleAspectFill, or an image drawn unscaled, lets spill out of the
    // rectangle.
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

void ViewTreeScene::setColors(const SceneColors& colors) {
    colors_ = colors;
    // Colours change the painting without changing any view, so the next `needsRedraw` must report
    // true.
    drawnOnce_ = false;
}

// `sequenceShown_` is set during the last `collect` when an animating image view was painted, so
// frames keep coming while a sequence plays.
bool ViewTreeScene::isAnimating(Nanoseconds) const { return window_->hasRunningAnimations() || sequenceShown_; }

// The tree change count belongs to View as a whole, so a change to any view asks for a new
// `collect`.
bool ViewTreeScene::needsRedraw() const { return !drawnOnce_ || View::treeChangeCount() != drawnChangeCount_; }

void ViewTreeScene::collect(std::vector<DrawItem>& items, Nanoseconds now) {
    // The change count is recorded before the walk. `sequenceShown_` is reset so that only views
    // painted in this walk can set it again.
    drawnOnce_ = true;
    drawnChangeCount_ = View::treeChangeCount();
    sequenceShown_ = false;
    collectView(window_->rootView(), Transform::identity(), 1.0, std::nullopt, now, items);
    // The ring is appended after every view's items.
    collectFocusRing(items, now);
}

void ViewTreeScene::collectFocusRing(std::vector<DrawItem>& items, Nanoseconds now) {
    const auto& keyboard = window_->keyboardFocus();
    if (!keyboard.isRingVisible()) return;
    const auto view = keyboard.focused();
    if (!view) return;
    // Where the view is drawn at this instant: its presentation up to the root.
    Transform toRoot = Transform::identity();
    double alpha = 1;
    // Climbs to the root, composing each level's mapping after the one below, so `toRoot` takes
    // the focused view's bounds coordinates to the root; the alphas multiply along the way.
    for (auto v = view; v; v = v->superview()) {
        const auto shown = v->presentation(now);
        toRoot = toRoot.concat(toSuperview(shown));
        alpha *= shown.alpha;
    }
    // A control that is practically invisible gets no ring.
    if (alpha < 0.01) return;
    const auto shown = view->presentation(now);
    // The ring: 2 points wide, 3 points outside the control, following its
    // corner radius; in the other ring colour on a control of the ring's own.
    constexpr double gap = 3, width = 2, outset = gap + width;
    // The ring item reaches `outset` = 5 points beyond each side of the control.
    const Size size = shown.frame.size;
    const auto& shape = view->focusRingShape();
    double radius = shape.cornerRadius.value_or(view->cornerRadius());
    bool onRed = shape.onRed;
    // A button with a background image and no explicit ring radius is treated as rounded by at
    // least 12 points.
    if (const auto* button = dynamic_cast<const Button*>(view.get()); button && !shape.cornerRadius) {
        if (const auto image = button->backgroundImage(ControlState::Normal)) {
            radius = std::max(radius, 12.0);  // the buttons' rounding
            // A button showing that image counts as a control in the ring's own colour, so the
            // other ring colour is used.
            onRed = onRed || image->name == "interfaceButton";
        }
    }
    // The radius is at most half of the shorter side: a 30×20 control allows at most 10.
    radius = std::min(radius, std::min(size.width, size.height) / 2);
    const Color colour = onRed ? colors_.focusRingOnAccent : colors_.focusRing;
    DrawItem ring;
    // The id comes from the keyboard focus object, so the ring keeps one identity while focus
    // moves from view to view.
    ring.id = reinterpret_cast<std::uintptr_t>(&keyboard);
    ring.width = size.width + 2 * outset;
    ring.height = size.height + 2 * outset;
    // The item's origin sits 5 points above and to the left of the view's bounds origin, then
    // follows the view to the root.
    ring.transform = Transform::translation(shown.boundsOrigin.x - outset, shown.boundsOrigin.y - outset).concat(toRoot);
    // Size, radius, colour kind and colour all enter the version, so changing any of them gives a
    // new version.
    ring.version = mix(mix(mix(mix(std::uint64_t{7}, ring.width), ring.height), radius), onRed ? 1.0 : 0.0);
    for (double c : {colour.red, colour.green, colour.blue, colour.alpha}) ring.version = mix(ring.version, c);
    // The stroke is centred on its path, so the path is inset by half the line width to keep the
    // line inside the item. Its radius follows the control's corner at the middle of the stroke: a
    // control radius of 12 becomes 12 + 3 + 1 = 16.
    ring.paint = [bounds = Rect{width / 2, width / 2, ring.width - width, ring.height - width},
                  radius = radius + gap + width / 2, colour, width](cairo_t* cr) {
        roundedRectanglePath(cr, bounds, radius);
        setSourceColor(cr, colour);
        cairo_set_line_width(cr, width);
        cairo_stroke(cr);
    };
    items.push_back(std::move(ring));
}

ViewTreeScene::Content ViewTreeScene::contentOf(const std::shared_ptr<View>& view, const View::Presentation& shown,
                                               Nanoseconds now) {
    const Size size = shown.frame.size;
    // The version starts from the view's own change count, size and corner radius.
    std::uint64_t version = mix(mix(mix(view->changeCount(), size.width), size.height), view->cornerRadius());
    const std::optional<Color> background = shown.backgroundColor;
    // A fully transparent background is neither hashed nor painted, the same test as
    // `hasBackground` below.
    if (background && background->alpha > 0) {
        for (double c : {background->red, background->green, background->blue, background->alpha}) version = mix(version, c);
    }
    const Rect bounds{0, 0, size.width, size.height};
    const double radius = view->cornerRadius();
    // Content is clipped here only to rounded corners; clipping to the plain bounds is done for
    // children through `childClip` in `collectView` and `clips` in PaintNode.
    const bool clipsContent = view->clipsToBounds() && radius > 0;
    std::function<void(cairo_t*)> paintContent;

    if (auto* label = dynamic_cast<Label*>(view.get())) {
        if (!label->text().empty()) {
            // The text, style and colour are read from the label when the painting runs, not when
            // it is collected.
            paintContent = [text = text_, label, bounds](cairo_t* cr) {
                text->draw(cr, label->text(), label->textStyle(), label->textColor(), bounds);
            };
        }
    } else if (auto* imageView = dynamic_cast<ImageView*>(view.get())) {
        if (auto image = imageView->displayedImage(now)) {
            // An animating image view keeps `isAnimating` true, so the next frame of its sequence
            // gets collected.
            if (imageView->isAnimating()) sequenceShown_ = true;
            // The displayed image's name enters the version, so each new frame of a sequence is a
            // new version.
            version = mix(version, image->name);
            paintContent = [images = images_, name = image->name, bounds, mode = imageView->contentMode()](cairo_t* cr) {
                if (auto bitmap = images->image(name, deviceScale(cr))) paintImage(cr, *bitmap, bounds, mode);
            };
        }
    } else if (auto* button = dynamic_cast<Button*>(view.get())) {
        if (auto image = button->currentBackgroundImage()) {
            // The image darkens only while the button is held and is set to adjust its image when
            // highlighted.
            const bool darken = button->isHighlighted() && button->adjustsImageWhenHighlighted();
            version = mix(mix(version, image->name), static_cast<std::uint64_t>(darken));
            paintContent = [images = images_, name = image->name, bounds, darken](cairo_t* cr) {
                auto bitmap = images->image(name, deviceScale(cr));
                if (!bitmap) return;
                paintImage(cr, *bitmap, bounds, ContentMode::ScaleToFill);
                if (darken) {
                    // A held button's image darkens where it is opaque.
                    cairo_push_group(cr);
                    // The image is painted again into a group to serve as a mask: black at 30%
                    // lands only where the image is opaque, and its transparent parts stay
                    // untouched.
                    paintImage(cr, *bitmap, bounds, ContentMode::ScaleToFill);
                    cairo_pattern_t* mask = cairo_pop_group(cr);
                    cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
                    cairo_mask(cr, mask);
                    cairo_pattern_destroy(mask);
                }
            };
        }
    } else if (auto* slider = dynamic_cast<Slider*>(view.get())) {
        const ControlState state = slider->isHighlighted() ? ControlState::Highlighted : ControlState::Normal;
        const auto minimumTrack = slider->minimumTrackImage(state), maximumTrack = slider->maximumTrackImage(state);
        const auto thumb = slider->thumbImage(state);
        const double range = slider->maximumValue() - slider->minimumValue();
        // The value as a fraction of the range, clamped to 0–1: with a minimum of 0, a maximum of
        // 10 and a value of 2.5, it is 0.25. An empty or inverted range gives 0.
        const double fraction = range > 0 ? std::clamp((slider->value() - slider->minimumValue()) / range, 0.0, 1.0) : 0;
        version = mix(version, fraction);
        // A missing image mixes in an empty string, so each of the three slots still takes its
        // place in the hash.
        for (const auto& image : {minimumTrack, maximumTrack, thumb}) version = mix(version, image ? image->name : "");
        paintContent = [images = images_, minimumTrack, maximumTrack, thumb, fraction, bounds,
                        minimumTint = slider->minimumTrackTintColor(),
                        maximumTint = slider->maximumTrackTintColor()](cairo_t* cr) {
            // Without a thumb image, or when its size is unknown, the thumb is taken as 28×28.
            const Size thumbSize = imageSize(*images, thumb).value_or(Size{28, 28});
            // The thumb centre runs from half a thumb width in from the left to half a thumb width
            // in from the right. For a width of 200, a thumb 28 wide and a fraction of 0.25, the
            // centre is 14 + 0.25 × 172 = 57.
            const double centre = thumbSize.width / 2 + fraction * std::max(0.0, bounds.width() - thumbSize.width);
            // The maximum track covers the part right of the thumb centre and the minimum track
            // the part left of it; the thumb is drawn over both.
            paintTrack(cr, *images, maximumTrack, {centre, 0, bounds.width() - centre, bounds.height()}, maximumTint);
            paintTrack(cr, *images, minimumTrack, {0, 0, centre, bounds.height()}, minimumTint);
            const Rect knob{centre - thumbSize.width / 2, bounds.midY() - thumbSize.height / 2, thumbSize.width,
                            thumbSize.height};
            auto bitmap = thumb ? images->image(thumb->name, deviceScale(cr)) : nullptr;
            if (bitmap) {
                paintImage(cr, *bitmap, knob, ContentMode::ScaleToFill);
            } else {
                // Without a thumb bitmap, a white disc stands in for the knob.
                cairo_arc(cr, knob.midX(), knob.midY(), knob.width() / 2, 0, 2 * std::numbers::pi);
                setSourceColor(cr, Color::whiteColor());
                cairo_fill(cr);
            }
        };
    } else if (auto* progress = dynamic_cast<ProgressView*>(view.get())) {
        const auto track = progress->trackImage(), fill = progress->progressImage();
        // The progress is clamped to 0–1, so the fill never runs outside the track.
        const double fraction = std::clamp(static_cast<double>(progress->progress()), 0.0, 1.0);
        version = mix(version, fraction);
        for (const auto& image : {track, fill}) version = mix(version, image ? image->name : "");
        paintContent = [images = images_, track, fill, fraction, bounds, trackTint = progress->trackTintColor(),
                        fillTint = progress->progressTintColor()](cairo_t* cr) {
            paintTrack(cr, *images, track, bounds, trackTint);
            // The fill covers the track's left part in proportion: at a progress of 0.4 on a track
            // 100 wide, the fill is 40 wide.
            paintTrack(cr, *images, fill, {0, 0, bounds.width() * fraction, bounds.height()}, fillTint);
        };
    }

    const bool hasBackground = background && background->alpha > 0;
    // With nothing to paint there is no paint function, and `collectView` then emits no item for
    // this view.
    if (!hasBackground && !paintContent) return {version, nullptr};
    // The background is filled with the rounded shape even when content is not clipped to it.
    return {version, [background, hasBackground, bounds, radius, clipsContent, content = std::move(paintContent)](cairo_t* cr) {
                if (hasBackground) {
                    roundedRectanglePath(cr, bounds, radius);
                    setSourceColor(cr, *background);
                    cairo_fill(cr);
                }
                if (!content) return;
                cairo_save(cr);
                if (clipsContent) {
                    roundedRectanglePath(cr, bounds, radius);
                    cairo_clip(cr);
                }
                content(cr);
                cairo_restore(cr);
            }};
}

std::optional<ViewTreeScene::Content> ViewTreeScene::flattenedSubtree(const std::shared_ptr<View>& view,
                                                                      const View::Presentation& shown,
                                                                      Nanoseconds now) {
    // The root stays split: a change anywhere would repaint the whole screen.
    if (view->subviews().empty() || !view->superview()) return std::nullopt;
    // Only a subtree that holds still and stays inside its bounds can become one item; otherwise
    // its moving or overflowing children need items of their own.
    if (!holdsStillInside(*view, Transform::identity(), view->bounds(), now)) return std::nullopt;

    std::uint64_t version = 0;
    // Builds the PaintNodes depth first. Each node's content version, change count and number of
    // children go into `version`, so adding, removing or reordering children changes the group's
    // version.
    std::function<PaintNode(const std::shared_ptr<View>&, const View::Presentation&)> build =
        [&](const std::shared_ptr<View>& v, const View::Presentation& p) {
            Content content = contentOf(v, p, now);
            version = mix(mix(version, content.version), v->changeCount());
            // The values follow the order of PaintNode's fields.
            PaintNode node{toSuperview(p), p.boundsOrigin, v->bounds(), p.alpha, v->clipsToBounds(), std::move(content.paint), {}};
            for (const auto& child : v->subviews()) {
                if (child->isHidden() || child->alpha() < 0.01) continue;
                node.children.push_back(build(child, child->presentation(now)));
            }
            version = mix(version, static_cast<std::uint64_t>(node.children.size()));
            return node;
        };
    // The tree is built once per `collect` and shared as const by every copy of the paint
    // function.
    auto root = std::make_shared<const PaintNode>(build(view, shown));

    return Content{version, [root](cairo_t* cr) {
                       // The item's own alpha and transform are the compositor's.
                       PaintNode top = *root;
                       // The item's transform puts (0,0) at the bounds origin, so the top node
                       // only shifts its bounds coordinates by minus that origin.
                       top.toSuperview = Transform::translation(-root->boundsOrigin.x, -root->boundsOrigin.y);
                       top.alpha = 1;
                       paintNode(cr, top);
                   }};
}

void ViewTreeScene::collectView(const std::shared_ptr<View>& view, const Transform& parentToRoot, double parentAlpha,
                                const std::optional<Rect>& clip, Nanoseconds now, std::vector<DrawItem>& items) {
    // A hidden view skips its whole subtree, and so does an accumulated alpha below 0.01.
    if (view->isHidden()) return;
    const View::Presentation shown = view->presentation(now);
    const double alpha = parentAlpha * shown.alpha;
    if (alpha < 0.01) return;

    const Size size = shown.frame.size;
    // `toRoot` maps this view's bounds coordinates to the root view's coordinates.
    const Transform toRoot = toSuperview(shown).concat(parentToRoot);

    DrawItem item;
    item.id = reinterpret_cast<std::uintptr_t>(view.get());
    item.width = size.width;
    item.height = size.height;
    // The item's (0,0) is the bounds origin, matching paint functions that draw from (0,0) to the
    // view's size.
    item.transform = Transform::translation(shown.boundsOrigin.x, shown.boundsOrigin.y).concat(toRoot);
    item.alpha = alpha;
    // The item gets only its ancestors' clip, in root coordinates; the view's own clipping applies
    // to its children.
    item.clip = clip;

    // A flattened subtree paints its children inside this one item, so the walk does not go
    // further down.
    if (auto group = flattenedSubtree(view, shown, now)) {
        item.version = group->version;
        item.paint = std::move(group->paint);
        items.push_back(std::move(item));
        return;
    }
    Content content = contentOf(view, shown, now);
    // A view with nothing to paint adds no item of its own, but its children are still walked.
    if (content.paint) {
        item.version = content.version;
        item.paint = std::move(content.paint);
        items.push_back(std::move(item));
    }

    std::optional<Rect> childClip = clip;
    if (view->clipsToBounds()) {
        // The clip is the root-space box around the bounds, so a rotated view clips its children
        // to a box larger than itself. It is narrowed by any clip coming from above.
        const Rect box = boundingBox(toRoot, view->bounds());
        childClip = clip ? intersection(*clip, box) : box;
    }
    // Children receive the accumulated alpha and the narrowed clip, and each checks its own hidden
    // state.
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

void ViewTreeScene::key(const KeyEvent& event) {
    if (event.down) {
        window_->keyDown(event.press);
    } else {
        window_->keyUp(event.press);
    }
}

void ViewTreeScene::wheel(const WheelEvent& event) {
    window_->scrollWheel({event.x, event.y}, event.stepsX, event.stepsY);
}

void ViewTreeScene::scrollKey(ScrollKey key, bool pointerInside, double x, double y) {
    // The initial value is replaced by the switch, which covers all four keys.
    Window::ScrollKey k = Window::ScrollKey::PageDown;
    switch (key) {
        case ScrollKey::PageUp: k = Window::ScrollKey::PageUp; break;
        case ScrollKey::PageDown: k = Window::ScrollKey::PageDown; break;
        case ScrollKey::Home: k = Window::ScrollKey::Home; break;
        case ScrollKey::End: k = Window::ScrollKey::End; break;
    }
    // The pointer position goes along only when the pointer is inside the window.
    window_->scrollKey(k, pointerInside ? std::optional<Point>(Point{x, y}) : std::nullopt);
}

void ViewTreeScene::windowEvent(WindowEvent event) {
    // A key held while the window loses the keyboard never comes up here.
    switch (event) {
    case WindowEvent::FocusLost:
    case WindowEvent::Hidden:
    case WindowEvent::Minimised:
    // `cancelPress` drops a key press in progress, so a key held when the window went away does
    // not stay pressed.
    case WindowEvent::Closing: window_->keyboardFocus().cancelPress(); break;
    case WindowEvent::Shown:
    case WindowEvent::Restored:
    case WindowEvent::FocusGained: break;
    }
}

}  // namespace platform::desktop
