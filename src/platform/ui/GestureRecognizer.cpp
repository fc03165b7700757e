/*
 * Runs the recogniser state machine. touchBegan puts a recogniser back to Possible and records the
 * touch, and later moves and ends update the recorded touch. The swipe and tap subclasses decide
 * between recognize and fail inside those callbacks. recognize sets Recognized and then sends the
 * action to the registered targets. The subclasses' move and end handling acts only while the
 * state is Possible, so a failed tap is not revived by later touches until touchBegan or reset.
 */
#include "platform/ui/GestureRecognizer.hpp"

#include <cmath>

#include "platform/ui/View.hpp"

namespace platform {

Point Touch::locationIn(const View& view) const { return view.convertFromRoot(locationInRoot); }

// Uses the last touch recorded, so after recognition this is where the finger was last seen.
Point GestureRecognizer::locationIn(const View& view) const { return last_.locationIn(view); }

void GestureRecognizer::touchBegan(const Touch& touch) {
    state_ = GestureState::Possible;
    last_ = touch;
}

void GestureRecognizer::removeTarget(const std::shared_ptr<const void>& target, const std::string& action) {
    // The predicate accepts every slot, so nothing but the target and the action narrows the
    // removal.
    targets_.remove(target, action, [](TargetActions<GestureRecognizer>::Slot) { return true; });
}

void GestureRecognizer::recognize() {
    // The state is set before sending, so a handler that reads state() already sees Recognized.
    state_ = GestureState::Recognized;
    targets_.send(0, *this);
}

void SwipeGestureRecognizer::check(const Touch& touch) {
    if (state() != GestureState::Possible) return;
    // Measured from where the finger went down, so the swipe is judged on total travel, not the
    // last step.
    const double dx = touch.locationInRoot.x - touch.startInRoot.x;
    const double dy = touch.locationInRoot.y - touch.startInRoot.y;
    double along = 0, across = 0;
    switch (direction_) {
        case SwipeDirection::Right: along = dx; across = dy; break;
        case SwipeDirection::Left: along = -dx; across = dy; break;
        case SwipeDirection::Down: along = dy; across = dx; break;
        case SwipeDirection::Up: along = -dy; across = dx; break;
    }
    // Example for Right: dx 60 and dy 30 give along 60 ≥ 50 and |30| < 60, so it is recognised; dx
    // 60 and dy −70 stays Possible.
    if (along >= kMinimumDistance && std::fabs(across) < along) recognize();
}

void SwipeGestureRecognizer::touchMoved(const Touch& touch) {
    GestureRecognizer::touchMoved(touch);
    check(touch);
}

void SwipeGestureRecognizer::touchEnded(const Touch& touch) {
    GestureRecognizer::touchEnded(touch);
    check(touch);
    // A touch that lifts short of the distance or too slanted ends as Failed rather than staying
    // Possible.
    if (state() == GestureState::Possible) fail();
}

namespace {
bool withinSlop(const Touch& touch) {
    // The distance is straight-line, and exactly kSlop still counts: a move of (6, 8) is 10 points
    // and stays within.
    return std::hypot(touch.locationInRoot.x - touch.startInRoot.x, touch.locationInRoot.y - touch.startInRoot.y) <=
           TapGestureRecognizer::kSlop;
}
}  // namespace

void TapGestureRecognizer::touchMoved(const Touch& touch) {
    GestureRecognizer::touchMoved(touch);
    // Failing here is final for the touch, because touchEnded returns when the state is no longer
    // Possible.
    if (!withinSlop(touch)) fail();
}

void TapGestureRecognizer::touchEnded(const Touch& touch) {
    GestureRecognizer::touchEnded(touch);
    if (state() != GestureState::Possible) return;
    if (withinSlop(touch)) recognize();
    else fail();
}

}  // namespace platform
