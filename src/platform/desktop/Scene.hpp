#pragma once
// What a window or an offscreen picture shows: a scene hands the compositor
// its draw items for an instant, says whether it is moving, and receives
// the pointer and the window's life events.

#include <vector>

#include "platform/Clock.hpp"
#include "platform/desktop/Compositor.hpp"
#include "platform/ui/KeyboardFocus.hpp"
#include "platform/ui/WindowEvent.hpp"

namespace platform::desktop {

enum class PointerPhase { Down, Move, Up, Cancel };

/// A mouse event in root points.
struct PointerEvent {
    PointerPhase phase = PointerPhase::Down;
    double x = 0, y = 0;
    Nanoseconds time{0};
};

/// A key going down (again, when `press.repeat`: held down) or up.
struct KeyEvent {
    KeyPress press;
    bool down = true;
};

/// A wheel or touchpad turn at a point (root points): steps as SDL's
/// precise values give them, up and left positive, fractions from touchpads.
struct WheelEvent {
    double x = 0, y = 0;
    double stepsX = 0, stepsY = 0;
};

/// The keys that scroll the scroll view under the pointer (or in front).
enum class ScrollKey { PageUp, PageDown, Home, End };

/// What happened to the window (see platform/ui/WindowEvent.hpp);
/// `Closing` is the last event a scene gets.
using platform::WindowEvent;

/// The colours a scene of views paints of its own; the views carry theirs.
/// The program gives them: the platform knows none of the game's.
struct SceneColors {
    /// Behind the views.
    Color background = Color::blackColor();
    /// The keyboard's focus ring, and the ring around a control that asks
    /// for the other one (a control in the ring's own colour).
    Color focusRing = Color::whiteColor();
    Color focusRingOnAccent = Color::blackColor();
};

class Scene {
public:
    virtual ~Scene() = default;
    /// The items of the frame at `now` (monotonic time of the run loop's
    /// clock), back to front.
    virtual void collect(std::vector<DrawItem>& items, Nanoseconds now) = 0;
    /// What shows where no item is drawn.
    virtual Color background() const { return Color::blackColor(); }
    /// True while something on screen moves by itself: the window then
    /// draws at the frame rate instead of waiting for events.
    virtual bool isAnimating(Nanoseconds now) const = 0;
    /// True when something changed since the last `collect`.
    virtual bool needsRedraw() const = 0;
    virtual void pointer(const PointerEvent&) {}
    virtual void key(const KeyEvent&) {}
    virtual void wheel(const WheelEvent&) {}
    /// `pointerInside`: the pointer is over the window at (x, y).
    virtual void scrollKey(ScrollKey, bool /*pointerInside*/, double /*x*/, double /*y*/) {}
    virtual void windowEvent(WindowEvent) {}
};

}  // namespace platform::desktop
