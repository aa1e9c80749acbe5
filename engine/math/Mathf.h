#pragma once

/// Scalar helpers shared by the vector, rotation and colour types.
///
/// World conventions used throughout engine/math: y is up, angles are in degrees, times are float
/// seconds. Every function here is total: none throws, none asserts.

#include <cmath>
#include <limits>
#include <type_traits>

namespace engine {

/// Pi as a float.
inline constexpr float kPi = 3.14159265358979323846f;
/// Multiply degrees by this to get radians.
inline constexpr float kDeg2Rad = kPi / 180.0f;
/// Multiply radians by this to get degrees.
inline constexpr float kRad2Deg = 180.0f / kPi;
/// A vector whose length is this or less normalizes to zero.
inline constexpr float kEpsilon = 0.00001f;
/// Positive infinity, the "no limit" value of the max_speed parameters.
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// `v` limited to [lo, hi]. Works for any mix of arithmetic types (Clamp(x, 0, 1) with a float x is
/// a float); the result has their common type. Expects lo <= hi.
template <typename T, typename L, typename H>
    requires std::is_arithmetic_v<T> && std::is_arithmetic_v<L> && std::is_arithmetic_v<H>
constexpr std::common_type_t<T, L, H> Clamp(T v, L lo, H hi) {
    using R = std::common_type_t<T, L, H>;
    const R value = static_cast<R>(v);
    if (value < static_cast<R>(lo)) return static_cast<R>(lo);
    if (value > static_cast<R>(hi)) return static_cast<R>(hi);
    return value;
}

/// `v` limited to [0, 1].
constexpr float Clamp01(float v) {
    return Clamp(v, 0.0f, 1.0f);
}

/// a + (b − a)·t with t extrapolating freely (t = 2 gives twice the step from a to b).
constexpr float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}

/// a + (b − a)·t with t clamped to [0, 1]: never leaves the range between a and b.
constexpr float Lerp(float a, float b, float t) {
    return LerpUnclamped(a, b, Clamp01(t));
}

/// `current` moved towards `target` by at most `max_delta` (units per call; pass speed × frame
/// duration). Reaches `target` exactly and stays there. A negative `max_delta` moves away.
constexpr float MoveTowards(float current, float target, float max_delta) {
    const float diff = target - current;
    if ((diff >= 0 ? diff : -diff) <= max_delta) return target;
    return current + (diff >= 0 ? max_delta : -max_delta);
}

/// True when a and b differ by less than one part in a million of the larger of them, or by less
/// than 0.000001 absolutely (so values near zero compare sensibly).
inline bool Approximately(float a, float b) {
    const float scale = std::fmax(std::fabs(a), std::fabs(b));
    return std::fabs(b - a) < std::fmax(1e-6f * scale, 1e-6f);
}

/// 1 for f >= 0 (including +0 and −0), −1 otherwise.
constexpr float Sign(float f) {
    return f >= 0.0f ? 1.0f : -1.0f;
}

/// t wrapped into [0, length]: Repeat(370, 360) is 10, Repeat(−10, 360) is 350. `length` > 0.
inline float Repeat(float t, float length) {
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

/// The shortest signed turn in degrees from angle `a` to angle `b`, in (−180, 180]:
/// DeltaAngle(350, 10) is 20, DeltaAngle(10, 350) is −20.
inline float DeltaAngle(float a, float b) {
    float delta = Repeat(b - a, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

/// Critically damped follow of `current` towards `target`, the usual way to ease a camera or a
/// value without springiness.
///
/// - `velocity`: the state kept between calls (units per second); start at 0 and pass the same
///   variable every frame. Reset it to 0 to forget the motion.
/// - `smooth_time`: roughly the seconds to reach the target (usual 0.05 – 1); clamped to >= 0.0001.
/// - `delta_time`: the frame duration in seconds. 0 leaves the value where it is.
/// - `max_speed`: upper bound on the speed (units per second); no limit by default. The distance
///   considered per call is limited to max_speed × smooth_time.
///
/// Approaches without oscillating and never passes the target: when a step would carry the value
/// past it, the result is the target exactly and `velocity` becomes 0.
inline float SmoothDamp(float current, float target, float& velocity, float smooth_time, float delta_time,
                        float max_speed = kInfinity) {
    smooth_time = std::fmax(0.0001f, smooth_time);
    const float omega = 2.0f / smooth_time;
    const float step = omega * delta_time;
    // A cubic fit of exp(−x) that is accurate on the range frame steps use and cheap to evaluate.
    const float decay = 1.0f / (1.0f + step + 0.48f * step * step + 0.235f * step * step * step);

    const float goal = target;
    const float max_change = std::fmax(0.0f, max_speed) * smooth_time;
    const float change = Clamp(current - target, -max_change, max_change);
    const float limited_target = current - change;

    const float temp = (velocity + omega * change) * delta_time;
    velocity = (velocity - omega * temp) * decay;
    float output = limited_target + (change + temp) * decay;

    // Starting at the goal counts as passing it too: any motion away from it would be an overshoot.
    const bool passed = current < goal ? output >= goal : (current > goal ? output <= goal : true);
    if (passed) {
        output = goal;
        velocity = 0.0f;
    }
    return output;
}

}  // namespace engine
