#pragma once

/// An axis-aligned box in world units, stored as its centre and half-size (`extents`): trigger
/// regions, camera limits, the space a group of objects takes up.

#include <ostream>

#include "engine/math/Vector3.h"

namespace engine {

struct Bounds {
    Vector3 center;
    /// Half the size on each axis; expected to be >= 0.
    Vector3 extents;

    /// The box spanning `min` to `max` (corners in either order are fine).
    static Bounds FromMinMax(Vector3 min, Vector3 max) {
        const Vector3 lo = Vector3::Min(min, max);
        const Vector3 hi = Vector3::Max(min, max);
        return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
    }

    Vector3 Min() const { return center - extents; }
    Vector3 Max() const { return center + extents; }
    /// Full size on each axis, twice the extents.
    Vector3 Size() const { return extents * 2.0f; }

    /// True when `point` is inside or on a face of the box.
    bool Contains(Vector3 point) const {
        const Vector3 lo = Min();
        const Vector3 hi = Max();
        return point.x >= lo.x && point.x <= hi.x && point.y >= lo.y && point.y <= hi.y && point.z >= lo.z &&
               point.z <= hi.z;
    }

    /// True when the boxes overlap; touching faces count.
    bool Intersects(const Bounds& other) const {
        const Vector3 lo = Min();
        const Vector3 hi = Max();
        const Vector3 other_lo = other.Min();
        const Vector3 other_hi = other.Max();
        return lo.x <= other_hi.x && hi.x >= other_lo.x && lo.y <= other_hi.y && hi.y >= other_lo.y &&
               lo.z <= other_hi.z && hi.z >= other_lo.z;
    }

    /// The point of the box nearest to `point`; `point` itself when it is inside.
    Vector3 ClosestPoint(Vector3 point) const { return Vector3::Max(Min(), Vector3::Min(point, Max())); }

    /// Squared distance from `point` to the box; 0 inside.
    float SqrDistance(Vector3 point) const { return (ClosestPoint(point) - point).SqrLength(); }

    /// Grows the box, if needed, so that it contains `point`.
    void Encapsulate(Vector3 point) {
        *this = FromMinMax(Vector3::Min(Min(), point), Vector3::Max(Max(), point));
    }
    /// Grows the box, if needed, so that it contains `other`.
    void Encapsulate(const Bounds& other) {
        *this = FromMinMax(Vector3::Min(Min(), other.Min()), Vector3::Max(Max(), other.Max()));
    }

    /// Grows the size on every axis by `amount` (so each face moves out by amount / 2); negative
    /// shrinks.
    void Expand(float amount) { extents += Vector3{amount, amount, amount} * 0.5f; }
    void Expand(Vector3 amount) { extents += amount * 0.5f; }

    friend bool operator==(const Bounds& a, const Bounds& b) = default;
};

/// Prints "Center: (x, y, z), Extents: (x, y, z)".
inline std::ostream& operator<<(std::ostream& os, const Bounds& b) {
    return os << "Center: " << b.center << ", Extents: " << b.extents;
}

}  // namespace engine
