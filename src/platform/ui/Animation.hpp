#pragma once
// Animation records. Inside View::animate the changed properties take their
// new (model) values at once and each change leaves a record: from and to
// values, start, duration and curve or spring. The desktop window
// interpolates the records at every frame (View::presentation); the
// completion of an animation runs on the main run loop when its time is
// up, with finished = false when a later animation of the same property
// (or a plain change of it) took its place first.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/Clock.hpp"
#include "platform/ui/Geometry.hpp"

namespace platform {

enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

struct SpringParameters {
    double dampingRatio = 1;     // 1: no overshoot; towards 0: ever more bounce
    double initialVelocity = 0;  // in units of the whole change per second
};

enum class AnimatedProperty { Alpha, Frame, BoundsOrigin, Transform, BackgroundColor };

using AnimatedValue = std::variant<double, Rect, Point, Transform, Color>;

/// The shared end of the records made by one animation call.
struct AnimationGroup {
    std::function<void(bool finished)> completion;
    std::size_t liveRecords = 0;
    bool cancelled = false;
    bool done = false;
};

struct AnimationRecord {
    AnimatedProperty property;
    AnimatedValue from;
    AnimatedValue to;
    Nanoseconds start{0};  // the delay included
    Nanoseconds duration{0};
    AnimationCurve curve = AnimationCurve::EaseInOut;
    std::optional<SpringParameters> spring;
    /// Kept alive by the run loop until the animation's end, so a record
    /// never keeps a completion (and what it holds) alive.
    std::weak_ptr<AnimationGroup> group;

    Nanoseconds end() const { return start + duration; }
    /// The eased progress at `now`: 0 before the start, 1 at and after the
    /// end; a spring may overshoot in between.
    double progress(Nanoseconds now) const;
    AnimatedValue valueAt(Nanoseconds now) const;
};

/// A keyframe animation of one key path that leaves the model untouched:
/// "position.x", "position.y" (offsets of the centre when additive, else
/// positions), "opacity", "transform.rotation.z" and "transform.scale".
/// Values are evenly spaced in time unless key times (0 to 1) are given.
struct KeyframeAnimation {
    std::string keyPath;
    std::vector<double> values;
    std::vector<double> keyTimes;
    double duration = 0;
    bool additive = false;
    /// 0 plays once; a negative count repeats for ever.
    double repeatCount = 0;
    Nanoseconds start{0};  // set when added to a view

    /// The value at `now`, or nothing outside the animation's time.
    std::optional<double> valueAt(Nanoseconds now) const;
    Nanoseconds end() const;
};

/// Linear interpolation of two animated values of the same kind.
AnimatedValue interpolate(const AnimatedValue& from, const AnimatedValue& to, double t);

}  // namespace platform
