/*
 * Decides which views keyboard focus can land on and drives focus with Tab, Enter, Space and the
 * arrow keys. canTakeKeyboardFocus checks that a view is pressable, that every ancestor is visible
 * and interactive, and that a hit test at the centre of its shown part reaches it. focusableViews
 * walks the window's tree in reading order to give the Tab order. KeyboardFocus holds weak
 * references to the focused and pressed views and re-checks focusability when reading them. A
 * control press spans keyDown and keyUp: press sends TouchDown, and release sends TouchUpInside,
 * TouchUpOutside or TouchCancel.
 */
#include "platform/ui/KeyboardFocus.hpp"

#include <algorithm>
#include <cmath>

#include "platform/ui/Control.hpp"
#include "platform/ui/GestureRecognizer.hpp"
#include "platform/ui/ScrollView.hpp"
#include "platform/ui/Slider.hpp"
#include "platform/ui/Window.hpp"

namespace platform {

namespace {

/// The view's bounds in root points (the corners' bounding box).
Rect rootRect(const View& view) {
    const Rect b = view.bounds();
    // All four corners are converted, so a rotated or scaled view gets its full bounding box.
    const Point corners[4] = {view.convertToRoot(b.origin), view.convertToRoot({b.maxX(), b.minY()}),
                              view.convertToRoot({b.minX(), b.maxY()}), view.convertToRoot({b.maxX(), b.maxY()})};
    double minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (const Point& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

std::optional<Rect> intersection(const Rect& a, const Rect& b) {
    const double minX = std::max(a.minX(), b.minX()), maxX = std::min(a.maxX(), b.maxX());
    const double minY = std::max(a.minY(), b.minY()), maxY = std::min(a.maxY(), b.maxY());
    // Overlaps thinner than one point count as none: a 0.5-point sliver gives nothing.
    if (maxX - minX < 1 || maxY - minY < 1) return std::nullopt;
    return Rect{minX, minY, maxX - minX, maxY - minY};
}

bool hasTapRecognizer(const View& view) {
    return std::any_of(view.gestureRecognizers().begin(), view.gestureRecognizers().end(), [](const auto& r) {
        // Only enabled tap recognisers count.
        return r->isEnabled() && dynamic_cast<TapGestureRecognizer*>(r.get()) != nullptr;
    });
}

/// What a finger pressing the view could work: an enabled control or a
/// view with a tap recogniser.
bool isPressable(const View& view) {
    // A control is judged by its enabled flag alone; its tap recognisers are not consulted.
    if (const auto* control = dynamic_cast<const Control*>(&view)) return control->isEnabled();
    return hasTapRecognizer(view);
}

/// Whether a touch at the root point lands on the view or inside it.
bool reaches(View& root, const View& view, Point rootPoint) {
    const auto hit = root.hitTest(root.convertFromSuperview(rootPoint));
    // The hit test decides, so a view covered by a sibling at that point is not reached; hitting
    // one of its descendants still counts.
    return hit && (hit.get() == &view || hit->isDescendantOf(view));
}

std::shared_ptr<ScrollView> enclosingScrollView(const View& view) {
    for (auto parent = view.superview(); parent; parent = parent->superview()) {
        // Returns the nearest scroll view ancestor.
        if (auto scroll = std::dynamic_pointer_cast<ScrollView>(parent)) return scroll;
    }
    return nullptr;
}

/// Children in reading order: sorted by vertical centre, then rows (views
/// whose centres lie within half the smaller height of the row's first)
/// sorted left to right. Stable, so overlapping views keep their order.
std::vector<std::shared_ptr<View>> readingOrder(const View& parent) {
    std::vector<std::shared_ptr<View>> children = parent.subviews();
    std::stable_sort(children.begin(), children.end(),
                     [](const auto& a, const auto& b) { return a->frame().midY() < b->frame().midY(); });
    for (std::size_t start = 0; start < children.size();) {
        const Rect first = children[start]->frame();
        std::size_t end = start + 1;
        while (end < children.size()) {
            const Rect next = children[end]->frame();
            // Rows are measured against their first view. Example: first height 40 at midY 100,
            // next height 20 at midY 108 gives 8 < 10, so same row; at midY 112 it is 12 ≥ 10, so
            // a new row.
            if (std::abs(next.midY() - first.midY()) >= std::min(first.height(), next.height()) / 2) break;
            ++end;
        }
        std::stable_sort(children.begin() + static_cast<std::ptrdiff_t>(start),
                         children.begin() + static_cast<std::ptrdiff_t>(end),
                         [](const auto& a, const auto& b) { return a->frame().minX() < b->frame().minX(); });
        start = end;
    }
    return children;
}

}  // namespace

bool canTakeKeyboardFocus(const View& view) {
    if (!isPressable(view)) return false;
    const View* top = &view;
    // Any hidden, nearly transparent or non-interactive ancestor rules the view out.
    for (const View* v = &view; v; v = v->superview().get()) {
        if (v->isHidden() || v->alpha() < 0.01 || !v->isUserInteractionEnabled()) return false;
        top = v;
    }
    // The topmost ancestor serves as the root here; isFocusable separately requires the window's
    // root view.
    auto root = const_cast<View*>(top)->shared_from_this();
    // What of the view shows: its rectangle within every clipping ancestor
    // and the root.
    std::optional<Rect> shown = intersection(rootRect(view), root->bounds());
    for (auto parent = view.superview(); parent && shown; parent = parent->superview()) {
        // Each clipping ancestor or scroll view narrows the shown part, and the loop stops once
        // nothing shows.
        if (parent->clipsToBounds() || std::dynamic_pointer_cast<ScrollView>(parent))
            shown = intersection(*shown, rootRect(*parent));
    }
    // Testing the centre of the shown part excludes views covered there by others.
    if (shown) return reaches(*root, view, shown->center());
    // Scrolled out of sight: reachable by scrolling when its scroll view is.
    const auto scroll = enclosingScrollView(view);
    if (!scroll) return false;
    const auto scrollShown = intersection(rootRect(*scroll), root->bounds());
    // This keeps a scrolled-away view in the Tab order while its scroll view itself can be hit.
    return scrollShown && reaches(*root, *scroll, scrollShown->center());
}

bool pressWithKeyboard(View& view) {
    if (!canTakeKeyboardFocus(view)) return false;
    // Held so the view outlives actions that remove it from the tree.
    auto keep = view.shared_from_this();  // the actions may change the tree
    if (auto* control = dynamic_cast<Control*>(&view)) {
        // Replays a finger's touch down and touch up inside in one call.
        control->setHighlighted(true);
        control->sendActions(ControlEvent::TouchDown);
        control->setHighlighted(false);
        control->sendActions(ControlEvent::TouchUpInside);
        return true;
    }
    // The first enabled tap recogniser is performed, and only that one.
    for (const auto& recognizer : view.gestureRecognizers()) {
        auto tap = std::dynamic_pointer_cast<TapGestureRecognizer>(recognizer);
        if (tap && tap->isEnabled()) {
            tap->perform();
            return true;
        }
    }
    return false;
}

bool KeyboardFocus::isFocusable(const View& view) const {
    const auto& root = window_.rootView();
    // Views outside the window's tree are never focusable.
    if (&view != root.get() && !view.isDescendantOf(*root)) return false;
    return canTakeKeyboardFocus(view);
}

std::vector<std::shared_ptr<View>> KeyboardFocus::focusableViews() const {
    std::vector<std::shared_ptr<View>> result;
    std::function<void(const std::shared_ptr<View>&)> visit = [&](const std::shared_ptr<View>& view) {
        // A pruned view's whole subtree is skipped, but a focusable view's children are still
        // visited.
        if (view->isHidden() || view->alpha() < 0.01 || !view->isUserInteractionEnabled()) return;
        if (isFocusable(*view)) result.push_back(view);
        for (const auto& child : readingOrder(*view)) visit(child);
    };
    visit(window_.rootView());
    return result;
}

std::shared_ptr<View> KeyboardFocus::focused() const {
    auto view = focused_.lock();
    // Re-checked on each read, so a view that has become hidden reports no focus while focused_
    // still holds it.
    return view && isFocusable(*view) ? view : nullptr;
}

bool KeyboardFocus::setFocused(const std::shared_ptr<View>& view) {
    if (!view || !isFocusable(*view)) return false;
    // Focusing the same view again still scrolls to it, but does not count a change or call
    // focusChanged.
    const bool changed = focused_.lock() != view;
    focused_ = view;
    scrollIntoView(*view);
    if (changed) {
        // changes_ counts both focus and ring changes.
        ++changes_;
        view->setNeedsDisplay();
        if (focusChanged) focusChanged(view);
    }
    return true;
}

void KeyboardFocus::moveFocus(bool forward) {
    const auto views = focusableViews();
    if (views.empty()) return;
    const auto current = focused();
    // A current view missing from the list makes the move start from the first or last view.
    auto it = current ? std::find(views.begin(), views.end(), current) : views.end();
    std::size_t index;
    if (it == views.end()) {
        index = forward ? 0 : views.size() - 1;
    } else {
        const auto at = static_cast<std::size_t>(it - views.begin());
        // Wraps around: with 5 views, moving back from index 0 gives 4.
        index = forward ? (at + 1) % views.size() : (at + views.size() - 1) % views.size();
    }
    setFocused(views[index]);
}

void KeyboardFocus::setRingVisible(bool visible) {
    if (visible == ringVisible_) return;
    ringVisible_ = visible;
    ++changes_;
    // Uses focused_ directly, so the view is redrawn even when it is no longer focusable.
    if (auto view = focused_.lock()) view->setNeedsDisplay();
}

void KeyboardFocus::scrollIntoView(const View& view) {
    const auto scroll = enclosingScrollView(view);
    if (!scroll) return;
    // The view's rectangle in the scroll view's content coordinates.
    const Rect inRoot = rootRect(view);
    const Point topLeft = scroll->convertFromRoot(inRoot.origin);
    // What of the scroll view shows: its bounds within the window.
    Rect visible = scroll->bounds();
    const auto& root = window_.rootView();
    // The window's top and bottom in the scroll view's coordinates; min and max below cope with
    // either order.
    const double windowTop = scroll->convertFromRoot({0, root->bounds().minY()}).y;
    const double windowBottom = scroll->convertFromRoot({0, root->bounds().maxY()}).y;
    const double top = std::max(visible.minY(), std::min(windowTop, windowBottom));
    const double bottom = std::min(visible.maxY(), std::max(windowTop, windowBottom));
    // The window's edges trim the visible part only when they still leave some height.
    if (bottom > top) visible = Rect{visible.minX(), top, visible.width(), bottom - top};
    constexpr double margin = 8;
    Point offset = scroll->contentOffset();
    // Example: visible minY 100 and view top 95 give 100 − 87 = 13, so the offset moves up 13 to
    // leave the 8-point margin.
    if (topLeft.y - margin < visible.minY()) {
        offset.y -= visible.minY() - (topLeft.y - margin);
    } else if (topLeft.y + inRoot.height() + margin > visible.maxY()) {
        offset.y += topLeft.y + inRoot.height() + margin - visible.maxY();
    }
    const Point lo = scroll->minimumOffset(), hi = scroll->maximumOffset();
    // The max guards the case where the maximum offset lies below the minimum, as for content
    // shorter than the view.
    offset.y = std::clamp(offset.y, lo.y, std::max(lo.y, hi.y));
    scroll->setContentOffset(offset, false);
}

bool KeyboardFocus::keyDown(const KeyPress& press) {
    // Any key shows the focus ring, including keys this returns false for.
    setRingVisible(true);
    switch (press.key) {
        case Key::Tab:
            // Tab is consumed but ignored while a key holds a press; Shift moves backwards.
            if (!isPressing()) moveFocus(!press.shift);
            return true;
        case Key::Enter:
        case Key::Space: {
            const auto view = focused();
            if (!view) return false;
            // Auto-repeat and a second key while one is held start no new press.
            if (!press.repeat && !isPressing()) {
                pressKey_ = press.key;
                this->press(view);
            }
            return true;
        }
        case Key::Left:
        case Key::Right: {
            const auto slider = std::dynamic_pointer_cast<Slider>(focused());
            if (!slider) return false;
            // Example: a 0 to 1 range gives steps of 0.1. ValueChanged is sent only if the stored
            // value actually moved, so a value held at an end sends nothing.
            const float step = (slider->maximumValue() - slider->minimumValue()) / 10;
            const float before = slider->value();
            slider->setValue(before + (press.key == Key::Right ? step : -step));
            if (slider->value() != before) slider->sendActions(ControlEvent::ValueChanged);
            return true;
        }
        default: return false;
    }
}

void KeyboardFocus::keyUp(const KeyPress& press) {
    // Only the release of the key that started the press ends it.
    if (press.key != pressKey_ || !isPressing()) return;
    release(true);
}

void KeyboardFocus::cancelPress() {
    // Ending a press this way sends TouchCancel.
    if (isPressing()) release(false);
}

void KeyboardFocus::press(const std::shared_ptr<View>& view) {
    if (auto control = std::dynamic_pointer_cast<Control>(view)) {
        // Only controls are remembered as pressed; a tap fires at once and leaves nothing to
        // release.
        pressed_ = view;
        control->setHighlighted(true);
        control->sendActions(ControlEvent::TouchDown);
        return;
    }
    // A tap recogniser's view reacts to the whole tap at once.
    for (const auto& recognizer : view->gestureRecognizers()) {
        auto tap = std::dynamic_pointer_cast<TapGestureRecognizer>(recognizer);
        if (tap && tap->isEnabled()) {
            tap->perform();
            return;
        }
    }
}

void KeyboardFocus::release(bool inside) {
    auto view = pressed_.lock();
    // The press state is cleared before any action runs.
    pressed_.reset();
    pressKey_ = Key::Other;
    auto control = std::dynamic_pointer_cast<Control>(view);
    if (!control) return;
    control->setHighlighted(false);
    // The control may have gone away under the key (a screen changed while
    // it was held): then the press ends outside it.
    if (inside && isFocusable(*control)) {
        control->sendActions(ControlEvent::TouchUpInside);
    } else {
        control->sendActions(inside ? ControlEvent::TouchUpOutside : ControlEvent::TouchCancel);
    }
}

}  // namespace platform
