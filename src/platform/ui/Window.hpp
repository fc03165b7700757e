#pragma once
// The window: the root of the view tree (375 × 812 points unless told
// otherwise) and the one way touches enter it. Tests and the desktop
// window both inject touches here: a touch goes to the view the hit test
// finds and to the gesture recognisers of that view and its ancestors.
// Touches that hit no view do nothing.
//
// For drawing: treeChangeCount() grows whenever any view changes, and
// hasRunningAnimations() tells whether the next frame needs interpolation;
// otherwise the window can sleep.

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/GestureRecognizer.hpp"
#include "platform/ui/KeyboardFocus.hpp"
#include "platform/ui/ScrollView.hpp"
#include "platform/ui/View.hpp"
#include "platform/ui/ViewController.hpp"

namespace platform {

class Window {
public:
    static constexpr Size kPhoneSize{375, 812};

    explicit Window(Size size = kPhoneSize);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    const std::shared_ptr<View>& rootView() const { return root_; }
    Size size() const { return root_->bounds().size; }

    /// Puts the controller's view into the root view (filling it) and lets
    /// it appear; the previous root controller disappears.
    void setRootViewController(std::shared_ptr<ViewController> controller);
    const std::shared_ptr<ViewController>& rootViewController() const { return rootController_; }

    /// The insets of the screen's unsafe edges (none on the desktop).
    EdgeInsets safeAreaInsets() const { return safeArea_; }
    void setSafeAreaInsets(EdgeInsets insets) { safeArea_ = insets; }

    void touchBegan(Point point);
    void touchMoved(Point point);
    void touchEnded(Point point);
    void touchCancelled();
    bool isTouching() const { return touching_; }

    /// Down and up at one point.
    void tap(Point point);
    /// Down at `from`, `steps` moves along the line to `to`, up at `to`.
    void drag(Point from, Point to, int steps = 5);

    /// The keyboard: Tab, Enter and Space go to the focus model; every other
    /// key (and Enter or Space with nothing focused) to the topmost
    /// controller that takes it, the presented ones before the root.
    /// Returns whether anything took the key.
    bool keyDown(const KeyPress& press);
    void keyUp(const KeyPress& press);
    KeyboardFocus& keyboardFocus() { return keyboard_; }
    const KeyboardFocus& keyboardFocus() const { return keyboard_; }

    // --- Scrolling without the finger ------------------------------------------
    /// The scroll view a wheel at `point` turns: the innermost one around
    /// the view a touch there would hit that can scroll along the axis
    /// (vertical unless `horizontal`).
    std::shared_ptr<ScrollView> scrollViewAt(Point point, bool horizontal = false) const;
    /// The scroll view the scrolling keys move: the one around the keyboard's
    /// focus, else the one under the pointer, else the frontmost visible one
    /// that can scroll.
    std::shared_ptr<ScrollView> scrollViewForKeys(std::optional<Point> pointer) const;
    /// A wheel or touchpad turn at `point` (see ScrollView::scrollByWheel);
    /// returns whether something moved.
    bool scrollWheel(Point point, double stepsX, double stepsY);
    enum class ScrollKey { PageUp, PageDown, Home, End };
    bool scrollKey(ScrollKey key, std::optional<Point> pointer);

    /// Lays out the whole tree where layouts are pending.
    void layoutIfNeeded() { root_->layoutIfNeeded(); }
    std::uint64_t treeChangeCount() const { return View::treeChangeCount(); }
    bool hasRunningAnimations() const;

private:
    void deliver(TouchPhase phase, Point point);
    std::shared_ptr<View> root_;
    std::shared_ptr<ViewController> rootController_;
    EdgeInsets safeArea_;
    bool touching_ = false;
    Point start_;
    std::shared_ptr<View> target_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    bool targetCancelled_ = false;
    KeyboardFocus keyboard_{*this};
};

}  // namespace platform
