#pragma once
// Controls with target–action (TargetAction.hpp). A target registers an
// action (a name and a handler) for a set of events; when an event happens
// the control calls the handlers of that event in the order they were
// added. The target is held weakly and its actions go with it. Registering
// the same target and action for an event twice keeps one registration, so
// it is delivered once.
//
// Touch tracking: finger down inside → TouchDown (highlighted); moving out
// of or back into the bounds → TouchDragExit / TouchDragEnter, then
// TouchDragOutside / TouchDragInside on every move; finger up →
// TouchUpInside or TouchUpOutside; a cancelled touch → TouchCancel. A
// disabled control tracks nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Origin.hpp"
#include "platform/ui/TargetAction.hpp"
#include "platform/ui/View.hpp"

namespace platform {

enum class ControlEvent : std::uint32_t {
    TouchDown = 1u << 0,
    TouchDownRepeat = 1u << 1,
    TouchDragInside = 1u << 2,
    TouchDragOutside = 1u << 3,
    TouchDragEnter = 1u << 4,
    TouchDragExit = 1u << 5,
    TouchUpInside = 1u << 6,
    TouchUpOutside = 1u << 7,
    TouchCancel = 1u << 8,
    ValueChanged = 1u << 12,
};

/// A set of control events.
class ControlEvents {
public:
    constexpr ControlEvents() = default;
    constexpr ControlEvents(ControlEvent event) : bits_(static_cast<std::uint32_t>(event)) {}
    static constexpr ControlEvents allTouchEvents() { return ControlEvents(0x1FF); }
    static constexpr ControlEvents all() { return ControlEvents(0xFFFFFFFF); }
    constexpr std::uint32_t bits() const { return bits_; }
    constexpr bool contains(ControlEvent event) const { return (bits_ & static_cast<std::uint32_t>(event)) != 0; }
    constexpr ControlEvents operator|(ControlEvents other) const { return ControlEvents(bits_ | other.bits_); }
    constexpr bool operator==(const ControlEvents&) const = default;

private:
    constexpr explicit ControlEvents(std::uint32_t bits) : bits_(bits) {}
    std::uint32_t bits_ = 0;
};

constexpr ControlEvents operator|(ControlEvent a, ControlEvent b) { return ControlEvents(a) | ControlEvents(b); }

enum class ControlState { Normal, Highlighted, Disabled, Selected };

class Control : public View {
public:
    Control() = default;
    explicit Control(Rect frame) : View(frame) {}

    /// Calls `handler` as `action` of `target` for every event in `events`,
    /// as long as the target lives; an existing registration of the same
    /// target and action for an event stays and the new one is ignored
    /// there. The handler takes (Target&), (Target&, Control& sender) or
    /// (Target&, Control& sender, ControlEvent).
    template <class Target, class Handler>
    void addTarget(const std::shared_ptr<Target>& target, const std::string& action, ControlEvents events,
                   Handler handler, Origin origin = {}) {
        for (const ControlEvent event : kAllEvents) {
            if (events.contains(event)) actions_.add(target, action, static_cast<std::uint32_t>(event), handler, origin);
        }
    }
    /// Removes the target's registrations of `action` (all its actions when
    /// `action` is empty) for the events.
    void removeTarget(const std::shared_ptr<const void>& target, const std::string& action = {},
                      ControlEvents events = ControlEvents::all());
    /// The action names of a live target registered for an event, in order.
    std::vector<std::string> actions(const std::shared_ptr<const void>& target, ControlEvent event) const;
    /// Calls the handlers of the event as if it had happened.
    void sendActions(ControlEvent event);

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }
    /// The state that decides the look: disabled, highlighted, selected or normal.
    ControlState state() const;

    void touchesBegan(const Touch& touch) override;
    void touchesMoved(const Touch& touch) override;
    void touchesEnded(const Touch& touch) override;
    void touchesCancelled(const Touch& touch) override;

protected:
    /// Hooks for subclasses that follow the finger (a slider).
    virtual void beginTracking(const Touch&) {}
    virtual void continueTracking(const Touch&) {}
    virtual void endTracking(const Touch&) {}
    virtual void stateChanged() { setNeedsDisplay(); }

private:
    static constexpr ControlEvent kAllEvents[] = {
        ControlEvent::TouchDown,        ControlEvent::TouchDownRepeat, ControlEvent::TouchDragInside,
        ControlEvent::TouchDragOutside, ControlEvent::TouchDragEnter,  ControlEvent::TouchDragExit,
        ControlEvent::TouchUpInside,    ControlEvent::TouchUpOutside,  ControlEvent::TouchCancel,
        ControlEvent::ValueChanged,
    };
    TargetActions<Control, ControlEvent> actions_{"a control"};
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
};

}  // namespace platform
