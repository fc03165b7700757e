/*
 * Control runs the touch-tracking state machine and sends target–action events through a
 * TargetActions table keyed by single event bits. The touch methods set tracking_, touchInside_
 * and the highlight, call the subclass tracking hooks, then send the event. setEnabled,
 * setSelected and setHighlighted call stateChanged only on a real change. Each method that sends
 * actions first takes a shared_ptr to itself, so the control must be owned by a shared_ptr, and a
 * handler that drops its last owner does not destroy it mid-call.
 */
#include "platform/ui/Control.hpp"

#include "platform/ui/GestureRecognizer.hpp"

namespace platform {

void Control::removeTarget(const std::shared_ptr<const void>& target, const std::string& action,
                           ControlEvents events) {
    // Each registration sits under one event bit, since addTarget adds one per event, so a
    // registration is removed when its bit is in `events`.
    actions_.remove(target, action, [events](std::uint32_t slot) { return (events.bits() & slot) != 0; });
}

std::vector<std::string> Control::actions(const std::shared_ptr<const void>& target, ControlEvent event) const {
    return actions_.actions(target, static_cast<std::uint32_t>(event));
}

void Control::sendActions(ControlEvent event) {
    auto keep = shared_from_this();
    actions_.send(static_cast<std::uint32_t>(event), *this, event);
}

void Control::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    stateChanged();
}

void Control::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    stateChanged();
}

void Control::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    stateChanged();
}

ControlState Control::state() const {
    // Disabled outranks Highlighted, which outranks Selected; e.g. a selected button being held
    // shows Highlighted.
    if (!enabled_) return ControlState::Disabled;
    if (highlighted_) return ControlState::Highlighted;
    if (selected_) return ControlState::Selected;
    return ControlState::Normal;
}

void Control::touchesBegan(const Touch& touch) {
    // A disabled control leaves tracking_ false, so the later moves, ends and cancels of this
    // touch are ignored too.
    if (!enabled_) return;
    auto keep = shared_from_this();
    tracking_ = true;
    touchInside_ = true;
    setHighlighted(true);
    beginTracking(touch);
    sendActions(ControlEvent::TouchDown);
}

void Control::touchesMoved(const Touch& touch) {
    if (!tracking_) return;
    auto keep = shared_from_this();
    const bool inside = pointInside(touch.locationIn(*this));
    continueTracking(touch);
    // Enter and Exit fire only when the finger crosses the bounds, before the Inside or Outside
    // event sent on every move.
    if (inside != touchInside_) {
        touchInside_ = inside;
        setHighlighted(inside);
        sendActions(inside ? ControlEvent::TouchDragEnter : ControlEvent::TouchDragExit);
    }
    sendActions(inside ? ControlEvent::TouchDragInside : ControlEvent::TouchDragOutside);
}

void Control::touchesEnded(const Touch& touch) {
    if (!tracking_) return;
    auto keep = shared_from_this();
    // Inside is measured first; the highlight is cleared before endTracking and the final event,
    // so handlers see the control unhighlighted.
    const bool inside = pointInside(touch.locationIn(*this));
    tracking_ = false;
    touchInside_ = false;
    setHighlighted(false);
    endTracking(touch);
    sendActions(inside ? ControlEvent::TouchUpInside : ControlEvent::TouchUpOutside);
}

void Control::touchesCancelled(const Touch&) {
    // A cancelled touch calls no endTracking hook.
    if (!tracking_) return;
    auto keep = shared_from_this();
    tracking_ = false;
    touchInside_ = false;
    setHighlighted(false);
    sendActions(ControlEvent::TouchCancel);
}

}  // namespace platform
