/*
 * Turns animation records into values at a given time. AnimationRecord::progress maps the time to
 * a fraction through an easing curve or a damped spring. valueAt passes that fraction to
 * interpolate, which blends each kind in the AnimatedValue variant field by field and splits
 * transforms into scale, rotation and translation. KeyframeAnimation::valueAt walks its own list
 * of values instead, piecewise-linearly, repeating over its duration.
 */
#include "platform/ui/Animation.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {

// Quadratic curves; at t = 0.25, EaseIn gives 0.0625, EaseOut 0.4375 and EaseInOut 0.125. The
// final return covers a value outside the enumerators.
double ease(AnimationCurve curve, double t) {
    switch (curve) {
        case AnimationCurve::Linear: return t;
        case AnimationCurve::EaseIn: return t * t;
        case AnimationCurve::EaseOut: return t * (2 - t);
        case AnimationCurve::EaseInOut: return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    }
    return t;
}

// A damped spring from 0 to 1 whose motion dies out by the end of the
// duration (to within a thousandth), as the spring animations of views do.
double springProgress(const SpringParameters& spring, double t, double duration) {
    // The lower bound keeps zeta above zero for the division below. The upper bound means
    // overdamped springs are treated as critically damped.
    const double zeta = std::clamp(spring.dampingRatio, 0.001, 1.0);
    // The envelope e^(-zeta·omega·t) equals e^(-decay·t); e.g. a 0.5 s duration gives decay ≈ 13.8
    // per second.
    const double decay = std::log(1000.0) / std::max(duration, 1e-6);  // e^(-decay·T) = 0.001
    const double omega = decay / zeta;
    const double time = t * duration;
    const double v0 = spring.initialVelocity;  // displacement starts at -1, velocity in changes per second
    // Near critical damping the formula x = (-1 + (v0 - omega)·t)·e^(-omega·t) is used, which
    // avoids omegaD tending to zero in the division below.
    if (zeta >= 0.999) {
        return 1 + (-1 + (v0 - omega) * time) * std::exp(-omega * time);
    }
    const double omegaD = omega * std::sqrt(1 - zeta * zeta);
    const double a = -1.0;
    // b makes the starting velocity v0: x'(0) = -zeta·omega·a + omegaD·b.
    const double b = (v0 + zeta * omega * a) / omegaD;
    const double x = std::exp(-zeta * omega * time) * (a * std::cos(omegaD * time) + b * std::sin(omegaD * time));
    return 1 + x;
}

}  // namespace

double AnimationRecord::progress(Nanoseconds now) const {
    // Before the start 0; at or after the end, or with no duration, exactly 1, so the spring's
    // last thousandth snaps to the target.
    if (now <= start) return 0;
    if (now >= end() || duration.count() <= 0) return 1;
    const double t = std::chrono::duration<double>(now - start) / std::chrono::duration<double>(duration);
    if (spring) return springProgress(*spring, t, std::chrono::duration<double>(duration).count());
    return ease(curve, t);
}

AnimatedValue AnimationRecord::valueAt(Nanoseconds now) const { return interpolate(from, to, progress(now)); }

AnimatedValue interpolate(const AnimatedValue& from, const AnimatedValue& to, double t) {
    auto mix = [t](double a, double b) { return a + (b - a) * t; };
    // Values of different kinds cannot blend: `from` holds until t reaches 1, and a spring
    // overshooting past 1 shows `to`.
    if (from.index() != to.index()) return t < 1 ? from : to;
    return std::visit(
        [&](const auto& a) -> AnimatedValue {
            using T = std::decay_t<decltype(a)>;
            // The index check above means `to` holds the same alternative as `a`.
            const T& b = std::get<T>(to);
            if constexpr (std::is_same_v<T, double>) {
                return mix(a, b);
            } else if constexpr (std::is_same_v<T, Rect>) {
                return Rect(mix(a.minX(), b.minX()), mix(a.minY(), b.minY()), mix(a.width(), b.width()), mix(a.height(), b.height()));
            } else if constexpr (std::is_same_v<T, Point>) {
                return Point{mix(a.x, b.x), mix(a.y, b.y)};
            } else if constexpr (std::is_same_v<T, Color>) {
                return Color{mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue), mix(a.alpha, b.alpha)};
            } else {
                // Rotation and scale interpolate separately, so a quarter turn
                // turns instead of shrinking through the diagonal.
                // The shorter way round: a quarter turn on from 135° passes
                // 180°, not 0°.
                const double from = a.rotationAngle();
                // remainder brings the difference into [-π, π]; e.g. from 350° to 10° the
                // difference -340° becomes +20°.
                const double angle = from + std::remainder(b.rotationAngle() - from, 2 * std::numbers::pi) * t;
                Transform m = Transform::scale(mix(a.scaleX(), b.scaleX()), mix(a.scaleY(), b.scaleY()))
                                  .concat(Transform::rotation(angle));
                // Translation blends linearly, apart from scale and rotation.
                m.tx = mix(a.tx, b.tx);
                m.ty = mix(a.ty, b.ty);
                return m;
            }
        },
        from);
}

Nanoseconds KeyframeAnimation::end() const {
    // A negative count never ends.
    if (repeatCount < 0) return Nanoseconds::max();
    // A count of 0 still plays one pass, and a fractional count plays that many durations; e.g.
    // 2.5 with a 2 s duration ends 5 s after the start.
    const double total = duration * std::max(1.0, repeatCount);
    return saturatingAdd(start, durationFromSeconds(total));
}

std::optional<double> KeyframeAnimation::valueAt(Nanoseconds now) const {
    if (values.empty() || now < start || now >= end() || duration <= 0) return std::nullopt;
    const double elapsed = std::chrono::duration<double>(now - start).count();
    // The fraction within the current repetition; e.g. duration 2 and elapsed 5 give 0.5.
    const double t = std::fmod(elapsed, duration) / duration;
    if (values.size() == 1) return values.front();
    const std::size_t n = values.size();
    auto timeOf = [&](std::size_t i) {
        // Key times count only when there is one per value; otherwise three values sit at 0, 0.5
        // and 1.
        return keyTimes.size() == n ? keyTimes[i] : static_cast<double>(i) / static_cast<double>(n - 1);
    };
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double t0 = timeOf(i), t1 = timeOf(i + 1);
        // The first segment whose end reaches t. A zero-length segment jumps straight to its later
        // value.
        if (t <= t1) {
            const double local = t1 > t0 ? (t - t0) / (t1 - t0) : 1;
            return values[i] + (values[i + 1] - values[i]) * std::clamp(local, 0.0, 1.0);
        }
    }
    // A t past the last key time holds the last value.
    return values.back();
}

}  // namespace platform
