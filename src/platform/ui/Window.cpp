/*
 * Holds the root view and turns injected touches, keys, wheel turns and scrolling keys into calls
 * on the tree. touchBegan hit-tests once and fixes the target and its ancestors' gesture
 * recognisers; deliver then gives each phase to the recognisers before the target, and a
 * recognised gesture may cancel the target's touch. Keys go to the keyboard focus model, then down
 * the chain of presented controllers. Scrolling helpers pick a scroll view by hit test, focus or
 * front-to-back order.
 */
#include "platform/ui/Window.hpp"

#include <algorithm>

#include "platform/RunLoop.hpp"
#include "platform/ui/Control.hpp"

namespace platform {

Window::Window(Size size) : root_(View::make<View>(Rect{0, 0, size.width, size.height})) {}

Window::~Window() = default;

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    // Setting the same controller again does nothing, so it does not disappear and reappear.
    if (controller == rootController_) return;
    if (auto old = rootController_) {
        old->beginAppearanceTransition(false, false);
        old->view()->removeFromSuperview();
        old->endAppearanceTransition(false, false);
    }
    rootController_ = std::move(controller);
    if (!rootController_) return;
    const auto& view = rootController_->view();
    view->setFrame(root_->bounds());
    // Will-appear runs before the view joins the tree, did-appear after.
    rootController_->beginAppearanceTransition(true, false);
    root_->addSubview(view);
    rootController_->endAppearanceTransition(true, false);
}

namespace {
// Depth first; stops at the first view with animations.
bool anyAnimations(const View& view) {
    if (view.hasAnimations()) return true;
    return std::any_of(view.subviews().begin(), view.subviews().end(),
                       [](const auto& child) { return anyAnimations(*child); });
}
}  // namespace

bool Window::hasRunningAnimations() const { return anyAnimations(*root_); }

void Window::touchBegan(Point point) {
    // A touch still in progress gets a Cancelled before the new Began.
    if (touching_) touchCancelled();
    keyboard_.setRingVisible(false);
    touching_ = true;
    start_ = point;
    targetCancelled_ = false;
    // The window point is mapped into the root view's own coordinates before hit-testing.
    target_ = root_->hitTest(root_->convertFromSuperview(point));
    recognizers_.clear();
    // Recognisers are collected innermost first, so in deliver the target's own ones get the first
    // chance to recognise; a hidden view's are skipped, but the walk goes on to its superview.
    for (auto view = target_; view; view = view->superview()) {
        if (view->isHidden()) continue;
        for (const auto& r : view->gestureRecognizers()) {
            if (!r->isEnabled()) continue;
            // Recognisers that yield to controls are left out entirely when the touched view is a
            // Control.
            if (r->yieldsToControls() && dynamic_cast<Control*>(target_.get())) continue;
            r->reset();
            recognizers_.push_back(r);
        }
    }
    deliver(TouchPhase::Began, point);
}

void Window::touchMoved(Point point) {
    if (touching_) deliver(TouchPhase::Moved, point);
}

void Window::touchEnded(Point point) {
    if (!touching_) return;
    deliver(TouchPhase::Ended, point);
    touching_ = false;
    target_.reset();
    recognizers_.clear();
}

void Window::touchCancelled() {
    if (!touching_) return;
    // The cancellation carries the start point as its location, as no current point is kept.
    Touch touch{start_, start_, TouchPhase::Cancelled, RunLoop::mainNow()};
    for (const auto& r : recognizers_) r->touchCancelled();
    if (target_ && !targetCancelled_) target_->touchesCancelled(touch);
    touching_ = false;
    target_.reset();
    recognizers_.clear();
}

void Window::deliver(TouchPhase phase, Point point) {
    const Touch touch{point, start_, phase, RunLoop::mainNow()};
    auto target = target_;  // handlers may change the tree; keep what we touch
    auto recognizers = recognizers_;
    // Taken before this phase; once any recogniser has recognised, no Possible one is forwarded
    // any more.
    bool recognised = std::any_of(recognizers.begin(), recognizers.end(),
                                  [](const auto& r) { return r->state() == GestureState::Recognized; });
    auto forward = [&](GestureRecognizer& r) {
        switch (phase) {
            case TouchPhase::Began: r.touchBegan(touch); break;
            case TouchPhase::Moved: r.touchMoved(touch); break;
            case TouchPhase::Ended: r.touchEnded(touch); break;
            case TouchPhase::Cancelled: r.touchCancelled(); break;
        }
    };
    for (const auto& r : recognizers) {
        // Continuous recognisers keep receiving the phases after recognising; discrete ones
        // receive nothing more.
        if (r->state() == GestureState::Recognized) {
            if (r->isContinuous()) forward(*r);
            continue;
        }
        // Within a phase, only the first Possible recogniser that reaches Recognized wins; later
        // ones are skipped, then cancelled below.
        if (recognised || r->state() != GestureState::Possible) continue;
        forward(*r);
        if (r->state() == GestureState::Recognized) {
            recognised = true;
            // The target gets a single Cancelled at the current point, and targetCancelled_ keeps
            // every later phase away from it.
            if (r->cancelsTouchesInView() && target && !targetCancelled_) {
                targetCancelled_ = true;
                target->touchesCancelled({point, start_, TouchPhase::Cancelled, touch.timestamp});
            }
        }
    }
    if (recognised) {
        for (const auto& r : recognizers) {
            if (r->state() == GestureState::Possible) r->touchCancelled();
        }
    }
    if (!target || targetCancelled_) return;
    switch (phase) {
        case TouchPhase::Began: target->touchesBegan(touch); break;
        case TouchPhase::Moved: target->touchesMoved(touch); break;
        case TouchPhase::Ended: target->touchesEnded(touch); break;
        case TouchPhase::Cancelled: target->touchesCancelled(touch); break;
    }
}

bool Window::keyDown(const KeyPress& press) {
    if (keyboard_.keyDown(press)) return true;
    // The chain of presented controllers, topmost first.
    std::vector<std::shared_ptr<ViewController>> chain;
    // Walks from the root through the presented controllers, inserting each at the front, so root
    // presenting A presenting B gives B, A, root.
    for (auto controller = rootController_; controller; controller = controller->presentedViewController())
        chain.insert(chain.begin(), controller);
    for (const auto& controller : chain) {
        if (controller->keyCommand(press)) return true;
    }
    return false;
}

void Window::keyUp(const KeyPress& press) { keyboard_.keyUp(press); }

void Window::tap(Point point) {
    touchBegan(point);
    touchEnded(point);
}

void Window::drag(Point from, Point to, int steps) {
    touchBegan(from);
    // Steps below 1 become 1. For example, (0,0) to (100,0) in 5 steps moves to x = 20, 40, 60, 80
    // and 100, then ends at (100,0).
    steps = std::max(steps, 1);
    for (int i = 1; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        touchMoved({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    touchEnded(to);
}

// --- Scrolling without the finger ------------------------------------------------

namespace {

// Uses the same 0.01 alpha threshold as hitTest.
bool showing(const View& view) { return !view.isHidden() && view.alpha() >= 0.01; }

bool scrolls(const ScrollView& scroll, bool horizontal) {
    return scroll.isScrollEnabled() && (horizontal ? scroll.canScrollHorizontally() : scroll.canScrollVertically());
}

/// The innermost scroll view around `view` (itself included) that scrolls along the axis.
std::shared_ptr<ScrollView> scrollingAround(std::shared_ptr<View> view, bool horizontal) {
    for (; view; view = view->superview()) {
        if (auto scroll = std::dynamic_pointer_cast<ScrollView>(view); scroll && scrolls(*scroll, horizontal)) return scroll;
    }
    return nullptr;
}

// Visits in preorder in subview order and overwrites found, so the last match wins: the frontmost
// in drawing order. Hidden or transparent subtrees are skipped, and only vertical scrolling
// counts.
void frontmostScrolling(const std::shared_ptr<View>& view, std::shared_ptr<ScrollView>& found) {
    if (!showing(*view)) return;
    if (auto scroll = std::dynamic_pointer_cast<ScrollView>(view); scroll && scrolls(*scroll, false)) found = scroll;
    for (const auto& child : view->subviews()) frontmostScrolling(child, found);
}

}  // namespace

std::shared_ptr<ScrollView> Window::scrollViewAt(Point point, bool horizontal) const {
    // When nothing is hit, the null view yields no scroll view.
    return scrollingAround(root_->hitTest(point), horizontal);
}

std::shared_ptr<ScrollView> Window::scrollViewForKeys(std::optional<Point> pointer) const {
    // The keyboard's focus wins: the keys scroll what the player is reading with them.
    if (const auto focused = keyboard_.focused()) {
        // The search starts at the focused view's superview, so the focused view itself is not
        // taken even when it scrolls.
        if (auto scroll = scrollingAround(focused->superview(), false)) return scroll;
    }
    if (pointer) {
        if (auto scroll = scrollViewAt(*pointer)) return scroll;
    }
    std::shared_ptr<ScrollView> found;
    frontmostScrolling(root_, found);
    return found;
}

bool Window::scrollWheel(Point point, double stepsX, double stepsY) {
    bool moved = false;
    // Each axis picks its own scroll view; the horizontal call is made even after a vertical move,
    // and either move makes the result true.
    if (stepsY != 0) {
        if (auto scroll = scrollViewAt(point)) moved = scroll->scrollByWheel(0, stepsY);
    }
    if (stepsX != 0) {
        if (auto scroll = scrollViewAt(point, true)) moved = scroll->scrollByWheel(stepsX, 0) || moved;
    }
    return moved;
}

bool Window::scrollKey(ScrollKey key, std::optional<Point> pointer) {
    const auto scroll = scrollViewForKeys(pointer);
    if (!scroll) return false;
    switch (key) {
        case ScrollKey::PageUp: return scroll->scrollByPage(-1);
        case ScrollKey::PageDown: return scroll->scrollByPage(1);
        case ScrollKey::Home: return scroll->scrollToTop();
        case ScrollKey::End: return scroll->scrollToBottom();
    }
    // Reached only for a key value outside the four listed.
    return false;
}

}  // namespace platform
