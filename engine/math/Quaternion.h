#pragma once

/// A rotation as a unit quaternion (x, y, z, w). The default value is the identity (no rotation).
///
/// Conventions: angles in degrees; y up; left-handed world (forward +z, right +x). A positive yaw
/// about +y turns Forward() towards Right(); a positive rotation about +x tips Forward() down (a
/// camera with Euler x = 60 looks 60 degrees below the horizon); a positive roll about +z turns
/// Up() towards Left().
///
/// `a * b` applies b first, then a. `q * v` rotates the vector v.

#include <cmath>
#include <ostream>

#include "engine/math/Mathf.h"
#include "engine/math/Vector3.h"

namespace engine {

struct Quaternion {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 1;

    static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }

    /// Rotation by `degrees` about `axis` (any length > 0; a zero axis gives the identity).
    static Quaternion AngleAxis(float degrees, Vector3 axis);

    /// Rotation from Euler angles in degrees, applied z (roll) first, then x (pitch), then y (yaw):
    /// Euler(x, y, z) == Yaw(y) * AngleAxis(x, Right()) * AngleAxis(z, Forward()).
    static Quaternion Euler(float x_degrees, float y_degrees, float z_degrees);
    static Quaternion Euler(Vector3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }

    /// The Euler angles (degrees, each in [0, 360)) that Euler() turns back into this rotation.
    /// Pitch comes out in [0, 90] or [270, 360); when looking straight up or down the roll is
    /// reported as 0 and the whole turn goes into the yaw.
    Vector3 EulerAngles() const;

    /// Rotation about the world up axis (0, 1, 0) by `degrees`; positive turns +z towards +x.
    static Quaternion Yaw(float degrees) { return AngleAxis(degrees, Vector3::Up()); }

    /// Heading in degrees, [0, 360), of this rotation's forward projected on the ground plane (0 is
    /// +z, 90 is +x). A rotation looking straight down takes its heading from its up direction,
    /// one looking straight up from its down direction, so a tilted camera keeps its heading.
    float YawOf() const;
    static float YawOf(Quaternion q) { return q.YawOf(); }

    /// Rotation whose Forward() is `forward` and whose Up() leans towards `up`. The identity for a
    /// zero `forward`; when `forward` is parallel to `up` the shortest turn from Forward() is used.
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::Up());

    /// Shortest rotation that turns direction `from` into direction `to` (identity if either is zero).
    static Quaternion FromToRotation(Vector3 from, Vector3 to);

    /// `from` turned towards `to` by at most `max_degrees`; `to` itself when it is within that
    /// angle. A negative `max_degrees` turns away.
    static Quaternion RotateTowards(Quaternion from, Quaternion to, float max_degrees);

    /// Spherical interpolation along the shorter arc at constant angular speed; t clamped to [0, 1].
    static Quaternion Slerp(Quaternion a, Quaternion b, float t) { return SlerpUnclamped(a, b, Clamp01(t)); }
    static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
    /// Component blend along the shorter arc, then normalized: cheaper than Slerp, not constant speed.
    static Quaternion Lerp(Quaternion a, Quaternion b, float t);

    static constexpr float Dot(Quaternion a, Quaternion b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    /// Angle in degrees, [0, 180], of the rotation that takes a to b.
    static float Angle(Quaternion a, Quaternion b);

    /// The opposite rotation (q * q.Inverse() is the identity). A zero quaternion gives the identity.
    Quaternion Inverse() const;
    static Quaternion Inverse(Quaternion q) { return q.Inverse(); }
    /// Scaled to unit length; a (near) zero quaternion gives the identity.
    Quaternion Normalized() const;
    static Quaternion Normalized(Quaternion q) { return q.Normalized(); }

    /// Where this rotation takes the world axes.
    Vector3 Forward() const;
    Vector3 Right() const;
    Vector3 Up() const;

    /// Exact, component by component. Note q and −q are the same rotation but compare unequal here.
    friend constexpr bool operator==(Quaternion a, Quaternion b) = default;
};

/// The same rotation (q and −q included) within `max_degrees`.
inline bool Approximately(Quaternion a, Quaternion b, float max_degrees = 0.01f) {
    return Quaternion::Angle(a, b) <= max_degrees;
}

/// Composition: (a * b) * v == a * (b * v).
constexpr Quaternion operator*(Quaternion a, Quaternion b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

/// `v` rotated by `q` (q assumed unit length).
constexpr Vector3 operator*(Quaternion q, Vector3 v) {
    // v' = v + 2w (u × v) + 2 u × (u × v), with u the vector part: fewer products than q v q⁻¹.
    const Vector3 u{q.x, q.y, q.z};
    const Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * q.w + Vector3::Cross(u, t);
}

inline Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    const Vector3 n = axis.Normalized();
    if (n == Vector3::Zero()) return Identity();
    const double half = static_cast<double>(degrees) * (3.14159265358979323846 / 360.0);
    const float s = static_cast<float>(std::sin(half));
    return {n.x * s, n.y * s, n.z * s, static_cast<float>(std::cos(half))};
}

inline Quaternion Quaternion::Euler(float x_degrees, float y_degrees, float z_degrees) {
    return AngleAxis(y_degrees, Vector3::Up()) * AngleAxis(x_degrees, Vector3::Right()) *
           AngleAxis(z_degrees, Vector3::Forward());
}

namespace math_detail {
inline float WrapDegrees(double degrees) {
    double wrapped = std::fmod(degrees, 360.0);
    if (wrapped < 0) wrapped += 360.0;
    float result = static_cast<float>(wrapped);
    // fmod of a tiny negative angle plus 360 can round up to exactly 360.
    if (result >= 360.0f) result = 0.0f;
    return result;
}
}  // namespace math_detail

inline Vector3 Quaternion::EulerAngles() const {
    // Rotation matrix of R = Ry·Rx·Rz: m12 = −sin(pitch); (m02, m22) ∝ (sin, cos)(yaw) and
    // (m10, m11) ∝ (sin, cos)(roll), both scaled by cos(pitch). Doubles keep the near-vertical case
    // from drowning in rounding.
    const double n = std::sqrt(double{x} * x + double{y} * y + double{z} * z + double{w} * w);
    if (n == 0) return Vector3::Zero();
    const double qx = x / n, qy = y / n, qz = z / n, qw = w / n;
    const double m00 = 1 - 2 * (qy * qy + qz * qz);
    const double m01 = 2 * (qx * qy - qw * qz);
    const double m02 = 2 * (qx * qz + qw * qy);
    const double m10 = 2 * (qx * qy + qw * qz);
    const double m11 = 1 - 2 * (qx * qx + qz * qz);
    const double m12 = 2 * (qy * qz - qw * qx);
    const double m22 = 1 - 2 * (qx * qx + qy * qy);
    constexpr double kToDegrees = 180.0 / 3.14159265358979323846;

    const double cos_pitch = std::sqrt(m10 * m10 + m11 * m11);
    const double pitch = std::atan2(-m12, cos_pitch);
    double yaw = 0;
    double roll = 0;
    if (cos_pitch > 1e-6) {
        yaw = std::atan2(m02, m22);
        roll = std::atan2(m10, m11);
    } else if (m12 < 0) {
        // Looking straight down: only yaw − roll is defined (m01 = sin, m00 = cos of it).
        yaw = std::atan2(m01, m00);
    } else {
        // Looking straight up: only yaw + roll is defined.
        yaw = std::atan2(-m01, m00);
    }
    return {math_detail::WrapDegrees(pitch * kToDegrees), math_detail::WrapDegrees(yaw * kToDegrees),
            math_detail::WrapDegrees(roll * kToDegrees)};
}

inline Vector3 Quaternion::Forward() const {
    return *this * Vector3::Forward();
}
inline Vector3 Quaternion::Right() const {
    return *this * Vector3::Right();
}
inline Vector3 Quaternion::Up() const {
    return *this * Vector3::Up();
}

inline float Quaternion::YawOf() const {
    Vector3 heading = Forward();
    if (heading.HorizontalLength() <= kEpsilon) heading = heading.y < 0 ? Up() : -Up();
    if (heading.HorizontalLength() <= kEpsilon) return 0.0f;
    constexpr double kToDegrees = 180.0 / 3.14159265358979323846;
    return math_detail::WrapDegrees(std::atan2(double{heading.x}, double{heading.z}) * kToDegrees);
}

inline Quaternion Quaternion::Inverse() const {
    const float sqr = x * x + y * y + z * z + w * w;
    if (sqr == 0.0f) return Identity();
    return {-x / sqr, -y / sqr, -z / sqr, w / sqr};
}

inline Quaternion Quaternion::Normalized() const {
    const float length = std::sqrt(x * x + y * y + z * z + w * w);
    if (length <= kEpsilon) return Identity();
    return {x / length, y / length, z / length, w / length};
}

inline float Quaternion::Angle(Quaternion a, Quaternion b) {
    // The relative rotation r = conj(a)·b has angle 2·atan2(|r.xyz|, |r.w|). Unlike acos of the dot
    // product this stays accurate for tiny angles and does not care about the inputs' lengths.
    const double ax = a.x, ay = a.y, az = a.z, aw = a.w;
    const double bx = b.x, by = b.y, bz = b.z, bw = b.w;
    const double rx = aw * bx - ax * bw - ay * bz + az * by;
    const double ry = aw * by - ay * bw - az * bx + ax * bz;
    const double rz = aw * bz - az * bw - ax * by + ay * bx;
    const double rw = aw * bw + ax * bx + ay * by + az * bz;
    const double vector_length = std::sqrt(rx * rx + ry * ry + rz * rz);
    constexpr double kToDegrees = 180.0 / 3.14159265358979323846;
    return static_cast<float>(2.0 * std::atan2(vector_length, std::fabs(rw)) * kToDegrees);
}

inline Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    const Quaternion na = a.Normalized();
    Quaternion nb = b.Normalized();
    double dot = Dot(na, nb);
    // q and −q are the same rotation; flipping one keeps us on the shorter arc.
    if (dot < 0) {
        nb = {-nb.x, -nb.y, -nb.z, -nb.w};
        dot = -dot;
    }
    double wa = 1.0 - t;
    double wb = t;
    // Very close rotations: sin(theta) vanishes, and a straight blend is indistinguishable anyway.
    if (dot < 0.9995) {
        const double theta = std::acos(dot);
        const double s = std::sin(theta);
        wa = std::sin((1.0 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    return Quaternion{static_cast<float>(wa * na.x + wb * nb.x), static_cast<float>(wa * na.y + wb * nb.y),
                      static_cast<float>(wa * na.z + wb * nb.z), static_cast<float>(wa * na.w + wb * nb.w)}
        .Normalized();
}

inline Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
    t = Clamp01(t);
    const float sign = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
    const float u = 1.0f - t;
    return Quaternion{u * a.x + t * sign * b.x, u * a.y + t * sign * b.y, u * a.z + t * sign * b.z,
                      u * a.w + t * sign * b.w}
        .Normalized();
}

inline Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float max_degrees) {
    const float angle = Angle(from, to);
    if (angle == 0.0f || angle <= max_degrees) return to;
    return SlerpUnclamped(from, to, max_degrees / angle);
}

namespace math_detail {
// Rotation with the given orthonormal basis as the images of right, up and forward.
inline Quaternion FromBasis(Vector3 r, Vector3 u, Vector3 f) {
    // Columns of the rotation matrix are r, u, f.
    const double m00 = r.x, m10 = r.y, m20 = r.z;
    const double m01 = u.x, m11 = u.y, m21 = u.z;
    const double m02 = f.x, m12 = f.y, m22 = f.z;
    const double trace = m00 + m11 + m22;
    double qx, qy, qz, qw;
    // Divide by the largest of the four candidates to stay away from cancellation.
    if (trace > 0) {
        const double s = std::sqrt(trace + 1.0) * 2.0;
        qw = 0.25 * s;
        qx = (m21 - m12) / s;
        qy = (m02 - m20) / s;
        qz = (m10 - m01) / s;
    } else if (m00 > m11 && m00 > m22) {
        const double s = std::sqrt(1.0 + m00 - m11 - m22) * 2.0;
        qw = (m21 - m12) / s;
        qx = 0.25 * s;
        qy = (m01 + m10) / s;
        qz = (m02 + m20) / s;
    } else if (m11 > m22) {
        const double s = std::sqrt(1.0 + m11 - m00 - m22) * 2.0;
        qw = (m02 - m20) / s;
        qx = (m01 + m10) / s;
        qy = 0.25 * s;
        qz = (m12 + m21) / s;
    } else {
        const double s = std::sqrt(1.0 + m22 - m00 - m11) * 2.0;
        qw = (m10 - m01) / s;
        qx = (m02 + m20) / s;
        qy = (m12 + m21) / s;
        qz = 0.25 * s;
    }
    return Quaternion{static_cast<float>(qx), static_cast<float>(qy), static_cast<float>(qz),
                      static_cast<float>(qw)}
        .Normalized();
}
}  // namespace math_detail

inline Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    const Vector3 a = from.Normalized();
    const Vector3 b = to.Normalized();
    if (a == Vector3::Zero() || b == Vector3::Zero()) return Identity();
    const float dot = Vector3::Dot(a, b);
    if (dot >= 1.0f - 1e-7f) return Identity();
    if (dot <= -1.0f + 1e-6f) {
        // Opposite directions: any axis at right angles works; prefer one that keeps "up" meaningful.
        Vector3 axis = Vector3::Cross(a, Vector3::Right());
        if (axis.SqrLength() < 1e-6f) axis = Vector3::Cross(a, Vector3::Up());
        return AngleAxis(180.0f, axis);
    }
    const Vector3 axis = Vector3::Cross(a, b);
    return Quaternion{axis.x, axis.y, axis.z, 1.0f + dot}.Normalized();
}

inline Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    const Vector3 f = forward.Normalized();
    if (f == Vector3::Zero()) return Identity();
    const Vector3 r = Vector3::Cross(up, f).Normalized();
    if (r == Vector3::Zero()) return FromToRotation(Vector3::Forward(), f);
    const Vector3 u = Vector3::Cross(f, r);
    return math_detail::FromBasis(r, u, f);
}

/// Prints "(x, y, z, w)".
inline std::ostream& operator<<(std::ostream& os, Quaternion q) {
    return os << '(' << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ')';
}

}  // namespace engine
