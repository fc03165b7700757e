#include "platform/ui/Control.hpp"

#include <algorithm>

#include "platform/ui/GestureRecognizer.hpp"

namespace platform {

namespace {
constexpr ControlEvent kEvents[] = {
    ControlEvent::TouchDown,      ControlEvent::TouchDownRepeat, ControlEvent::TouchDragInside,
    ControlEvent::TouchDragOutside, ControlEvent::TouchDragEnter, ControlEvent::TouchDragExit,
    ControlEvent::TouchUpInside,  ControlEvent::TouchUpOutside,  ControlEvent::TouchCancel,
    ControlEvent::ValueChanged,
};
}  // namespace

void Control::addTarget(const void* target, std::string action, ControlEvents events, Action handler) {
    for (const ControlEvent event : kEvents) {
        if (!events.contains(event)) continue;
        const bool known = std::any_of(registrations_.begin(), registrations_.end(), [&](const Registration& r) {
            return r.target == target && r.action == action && r.event == event;
        });
        if (!known) registrations_.push_back({target, action, event, handler});
    }
}

void Control::removeTarget(const void* target, const std::string& action, ControlEvents events) {
    std::erase_if(registrations_, [&](const Registration& r) {
        return r.target == target && (action.empty() || r.action == action) && events.contains(r.event);
    });
}

std::vector<std::string> Control::actions(const void* target, ControlEvent event) const {
    std::vector<std::string> names;
    for (const auto& r : registrations_) {
        if (r.target == target && r.event == event) names.push_back(r.action);
    }
    return names;
}

void Control::sendActions(ControlEvent event) {
    auto keep = shared_from_this();
    std::vector<Action> handlers;
    for (const auto& r : registrations_) {
        if (r.event == event && r.handler) handlers.push_back(r.handler);
    }
    for (const auto& handler : handlers) handler(*this, event);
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
    if (!enabled_) return ControlState::Disabled;
    if (highlighted_) return ControlState::Highlighted;
    if (selected_) return ControlState::Selected;
    return ControlState::Normal;
}

void Control::touchesBegan(const Touch& touch) {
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
    const bool inside = pointInside(touch.locationIn(*this));
    tracking_ = false;
    touchInside_ = false;
    setHighlighted(false);
    endTracking(touch);
    sendActions(inside ? ControlEvent::TouchUpInside : ControlEvent::TouchUpOutside);
}

void Control::touchesCancelled(const Touch&) {
    if (!tracking_) return;
    auto keep = shared_from_this();
    tracking_ = false;
    touchInside_ = false;
    setHighlighted(false);
    sendActions(ControlEvent::TouchCancel);
}

}  // namespace platform
