#pragma once

/// A 3D vector of floats: world positions (world units, 1 unit is about 1 metre), directions,
/// velocities (units per second) and Euler angles (degrees).
///
/// Axes: y is up. The world is left-handed: forward is +z, right is +x, so a positive turn about +y
/// takes +z towards +x, and Cross(Right(), Up()) is Forward().

#include <cmath>
#include <ostream>

#include "engine/math/Mathf.h"

namespace engine {

struct Vector3 {
    float x = 0;
    float y = 0;
    float z = 0;

    static constexpr Vector3 Zero() { return {0, 0, 0}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
    static constexpr Vector3 Up() { return {0, 1, 0}; }
    static constexpr Vector3 Down() { return {0, -1, 0}; }
    static constexpr Vector3 Left() { return {-1, 0, 0}; }
    static constexpr Vector3 Right() { return {1, 0, 0}; }
    static constexpr Vector3 Forward() { return {0, 0, 1}; }
    static constexpr Vector3 Back() { return {0, 0, -1}; }

    /// x² + y² + z²; cheaper than Length() when only comparing.
    constexpr float SqrLength() const { return x * x + y * y + z * z; }
    float Length() const { return std::sqrt(SqrLength()); }
    /// Length of (x, 0, z): ground speed of a velocity, distance on the ground plane.
    float HorizontalLength() const { return std::sqrt(x * x + z * z); }

    /// This vector divided by its length, or the zero vector when the length is kEpsilon (0.00001)
    /// or less, so a direction of a near-zero input is "no direction" rather than noise.
    Vector3 Normalized() const {
        const float length = Length();
        if (length > kEpsilon) return {x / length, y / length, z / length};
        return Zero();
    }
    /// Normalizes in place, with the same zero rule as Normalized().
    void Normalize() { *this = Normalized(); }

    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    /// Component-wise product (a.x·b.x, a.y·b.y, a.z·b.z).
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    /// Component-wise minimum and maximum.
    static constexpr Vector3 Min(Vector3 a, Vector3 b) {
        return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
    }
    static constexpr Vector3 Max(Vector3 a, Vector3 b) {
        return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
    }
    static float Distance(Vector3 a, Vector3 b) { return Vector3{a.x - b.x, a.y - b.y, a.z - b.z}.Length(); }

    /// a + (b − a)·t, t extrapolating freely.
    static constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    /// From a (t = 0) to b (t = 1), t clamped to [0, 1].
    static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }

    /// `current` moved in a straight line towards `target` by at most `max_distance` (world units
    /// per call: speed × frame duration). Lands on `target` exactly.
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float max_distance) {
        const Vector3 diff{target.x - current.x, target.y - current.y, target.z - current.z};
        const float sqr = diff.SqrLength();
        if (sqr == 0.0f || (max_distance >= 0.0f && sqr <= max_distance * max_distance)) return target;
        const float scale = max_distance / std::sqrt(sqr);
        return {current.x + diff.x * scale, current.y + diff.y * scale, current.z + diff.z * scale};
    }

    /// `v` with its component along `normal` removed (normal need not be unit length). A zero normal
    /// leaves `v` unchanged.
    static Vector3 ProjectOnPlane(Vector3 v, Vector3 normal) {
        const float sqr = normal.SqrLength();
        if (sqr < 1e-30f) return v;
        const float k = Dot(v, normal) / sqr;
        return {v.x - normal.x * k, v.y - normal.y * k, v.z - normal.z * k};
    }

    /// Unsigned angle between two directions in degrees, 0 .. 180. 0 if either is (nearly) zero.
    static float Angle(Vector3 a, Vector3 b) {
        if (a.SqrLength() * b.SqrLength() < 1e-30f) return 0.0f;
        // atan2(|a × b|, a · b) in doubles: acos of the cosine loses most digits near 0 and 180.
        const double cx = double{a.y} * b.z - double{a.z} * b.y;
        const double cy = double{a.z} * b.x - double{a.x} * b.z;
        const double cz = double{a.x} * b.y - double{a.y} * b.x;
        const double dot = double{a.x} * b.x + double{a.y} * b.y + double{a.z} * b.z;
        return static_cast<float>(std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), dot) *
                                  (180.0 / 3.14159265358979323846));
    }

    /// Angle from `a` to `b` in degrees, −180 .. 180, positive when turning a to b is a positive
    /// rotation about `axis` (with axis Up(): positive from Forward() towards Right()).
    static float SignedAngle(Vector3 a, Vector3 b, Vector3 axis) {
        return Angle(a, b) * Sign(Dot(axis, Cross(a, b)));
    }

    /// `v` shortened to `max_length` if it is longer; unchanged otherwise.
    static Vector3 ClampLength(Vector3 v, float max_length) {
        if (v.SqrLength() > max_length * max_length) {
            const float scale = max_length / v.Length();
            return {v.x * scale, v.y * scale, v.z * scale};
        }
        return v;
    }

    /// Critically damped follow of a position, as the scalar SmoothDamp in Mathf.h: `velocity` is the
    /// state kept between calls (units per second), `smooth_time` about the seconds to arrive (clamped
    /// to >= 0.0001), `delta_time` the frame duration, `max_speed` an optional speed limit (the
    /// distance considered per call is limited to max_speed × smooth_time). Never passes the target:
    /// a step that would cross it ends on the target with `velocity` zero.
    static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smooth_time,
                              float delta_time, float max_speed = kInfinity);

    constexpr Vector3& operator+=(Vector3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr Vector3& operator-=(Vector3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr Vector3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr Vector3& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }

    /// Exact, component by component; use Distance() for tolerant comparisons.
    friend constexpr bool operator==(Vector3 a, Vector3 b) = default;
};

constexpr Vector3 operator+(Vector3 a, Vector3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr Vector3 operator-(Vector3 a, Vector3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr Vector3 operator-(Vector3 v) {
    return {-v.x, -v.y, -v.z};
}
constexpr Vector3 operator*(Vector3 v, float s) {
    return {v.x * s, v.y * s, v.z * s};
}
constexpr Vector3 operator*(float s, Vector3 v) {
    return {v.x * s, v.y * s, v.z * s};
}
constexpr Vector3 operator/(Vector3 v, float s) {
    return {v.x / s, v.y / s, v.z / s};
}

inline Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smooth_time,
                                   float delta_time, float max_speed) {
    smooth_time = std::fmax(0.0001f, smooth_time);
    const float omega = 2.0f / smooth_time;
    const float step = omega * delta_time;
    // A cubic fit of exp(−x) that is accurate on the range frame steps use and cheap to evaluate.
    const float decay = 1.0f / (1.0f + step + 0.48f * step * step + 0.235f * step * step * step);

    const Vector3 goal = target;
    const float max_change = std::fmax(0.0f, max_speed) * smooth_time;
    const Vector3 change = ClampLength(current - target, max_change);
    const Vector3 limited_target = current - change;

    const Vector3 temp = (velocity + change * omega) * delta_time;
    velocity = (velocity - temp * omega) * decay;
    Vector3 output = limited_target + (change + temp) * decay;

    // Past the goal means beyond the plane through it facing the way we came; starting on the goal
    // counts as passing too, since any motion away from it would be an overshoot.
    const Vector3 to_goal = goal - current;
    if (to_goal == Zero() || Dot(to_goal, output - goal) >= 0.0f) {
        output = goal;
        velocity = Zero();
    }
    return output;
}

/// Free spellings of the static helpers, for call sites that read better without the type name.
constexpr float Dot(Vector3 a, Vector3 b) {
    return Vector3::Dot(a, b);
}
constexpr Vector3 Cross(Vector3 a, Vector3 b) {
    return Vector3::Cross(a, b);
}
inline float Distance(Vector3 a, Vector3 b) {
    return Vector3::Distance(a, b);
}
constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) {
    return Vector3::Lerp(a, b, t);
}
constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
    return Vector3::LerpUnclamped(a, b, t);
}
inline Vector3 MoveTowards(Vector3 current, Vector3 target, float max_distance) {
    return Vector3::MoveTowards(current, target, max_distance);
}
inline float Angle(Vector3 a, Vector3 b) {
    return Vector3::Angle(a, b);
}
inline Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smooth_time,
                          float delta_time, float max_speed = kInfinity) {
    return Vector3::SmoothDamp(current, target, velocity, smooth_time, delta_time, max_speed);
}

/// Prints "(x, y, z)".
inline std::ostream& operator<<(std::ostream& os, Vector3 v) {
    return os << '(' << v.x << ", " << v.y << ", " << v.z << ')';
}

}  // namespace engine
