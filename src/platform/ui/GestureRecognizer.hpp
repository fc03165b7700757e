#pragma once
// Touches and gesture recognisers. The window sends each touch to the view
// under the finger and to the recognisers of that view and its ancestors.
// A recogniser that recognises its gesture calls its targets' actions
// (TargetAction.hpp) and, when it cancels touches in the view (the
// default), the view's touch ends as cancelled. A tap never takes a touch from a control: the control's own
// events win.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.hpp"
#include "platform/Origin.hpp"
#include "platform/ui/Geometry.hpp"
#include "platform/ui/TargetAction.hpp"

namespace platform {

class View;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

struct Touch {
    Point locationInRoot;
    Point startInRoot;  // where the finger went down
    TouchPhase phase = TouchPhase::Began;
    Nanoseconds timestamp{0};

    /// The location in the coordinates of `view`.
    Point locationIn(const View& view) const;
};

enum class GestureState { Possible, Recognized, Failed };

class GestureRecognizer {
public:
    GestureRecognizer() = default;
    virtual ~GestureRecognizer() = default;

    /// Calls `handler` as `action` of `target` when the gesture is
    /// recognised, as long as the target lives; the same target and action
    /// twice stays one registration. The handler takes (Target&) or
    /// (Target&, GestureRecognizer&).
    template <class Target, class Handler>
    void addTarget(const std::shared_ptr<Target>& target, const std::string& action, Handler handler,
                   Origin origin = {}) {
        targets_.add(target, action, 0, std::move(handler), origin);
    }
    /// Removes the target's `action` (all its actions when empty).
    void removeTarget(const std::shared_ptr<const void>& target, const std::string& action = {});

    std::shared_ptr<View> view() const { return view_.lock(); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool cancelsTouchesInView() const { return cancelsTouches_; }
    void setCancelsTouchesInView(bool cancels) { cancelsTouches_ = cancels; }
    GestureState state() const { return state_; }
    /// Where the recognised gesture took place, in `view`'s coordinates.
    Point locationIn(const View& view) const;
    /// Taps leave a touch that began on a control to the control.
    virtual bool yieldsToControls() const { return false; }
    /// A continuous recogniser (a pan) goes on receiving the touch after it
    /// has recognised its gesture.
    virtual bool isContinuous() const { return false; }

    // The window's side.
    virtual void touchBegan(const Touch& touch);
    virtual void touchMoved(const Touch& touch) { last_ = touch; }
    virtual void touchEnded(const Touch& touch) { last_ = touch; }
    void touchCancelled() { state_ = GestureState::Failed; }
    void reset() { state_ = GestureState::Possible; }

protected:
    /// Marks the gesture recognised and calls the targets' actions.
    void recognize();
    void fail() { state_ = GestureState::Failed; }
    const Touch& lastTouch() const { return last_; }

private:
    friend class View;
    std::weak_ptr<View> view_;
    TargetActions<GestureRecognizer> targets_{"a gesture recogniser"};
    bool enabled_ = true;
    bool cancelsTouches_ = true;
    GestureState state_ = GestureState::Possible;
    Touch last_;
};

enum class SwipeDirection { Right, Left, Up, Down };

/// Recognises a finger that moves at least 50 points in its direction,
/// mostly straight (the other axis moves less).
class SwipeGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double kMinimumDistance = 50;
    explicit SwipeGestureRecognizer(SwipeDirection direction) : direction_(direction) {}
    SwipeDirection direction() const { return direction_; }
    void setDirection(SwipeDirection direction) { direction_ = direction; }
    void touchMoved(const Touch& touch) override;
    void touchEnded(const Touch& touch) override;

private:
    void check(const Touch& touch);
    SwipeDirection direction_;
};

/// Recognises a finger lifted within 10 points of where it went down.
class TapGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double kSlop = 10;
    bool yieldsToControls() const override { return true; }
    /// A tap without a finger (the keyboard's Enter on the view).
    void perform() { recognize(); }
    void touchMoved(const Touch& touch) override;
    void touchEnded(const Touch& touch) override;
};

}  // namespace platform
