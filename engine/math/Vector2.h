#pragma once

/// A 2D vector of floats: screen and pointer positions (pixels), 2D physics positions (world
/// units), stick and scroll input (usually −1 .. 1).

#include <cmath>
#include <ostream>

#include "engine/math/Mathf.h"

namespace engine {

struct Vector2 {
    float x = 0;
    float y = 0;

    static constexpr Vector2 Zero() { return {0, 0}; }
    static constexpr Vector2 One() { return {1, 1}; }

    /// x·x + y·y; cheaper than Length() when only comparing.
    constexpr float SqrLength() const { return x * x + y * y; }
    float Length() const { return std::sqrt(SqrLength()); }

    /// This vector divided by its length, or zero when the length is kEpsilon (0.00001) or less.
    Vector2 Normalized() const {
        const float length = Length();
        if (length > kEpsilon) return {x / length, y / length};
        return Zero();
    }

    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return Vector2{a.x - b.x, a.y - b.y}.Length(); }
    /// From a (t = 0) to b (t = 1), t clamped to [0, 1].
    static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) {
        t = Clamp01(t);
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }

    constexpr Vector2& operator+=(Vector2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vector2& operator-=(Vector2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr Vector2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr Vector2& operator/=(float s) {
        x /= s;
        y /= s;
        return *this;
    }

    /// Exact, component by component; use Distance() for tolerant comparisons.
    friend constexpr bool operator==(Vector2 a, Vector2 b) = default;
};

constexpr Vector2 operator+(Vector2 a, Vector2 b) {
    return {a.x + b.x, a.y + b.y};
}
constexpr Vector2 operator-(Vector2 a, Vector2 b) {
    return {a.x - b.x, a.y - b.y};
}
constexpr Vector2 operator-(Vector2 v) {
    return {-v.x, -v.y};
}
constexpr Vector2 operator*(Vector2 v, float s) {
    return {v.x * s, v.y * s};
}
constexpr Vector2 operator*(float s, Vector2 v) {
    return {v.x * s, v.y * s};
}
constexpr Vector2 operator/(Vector2 v, float s) {
    return {v.x / s, v.y / s};
}

/// Free spellings of the static helpers, for call sites that read better without the type name.
constexpr float Dot(Vector2 a, Vector2 b) {
    return Vector2::Dot(a, b);
}
inline float Distance(Vector2 a, Vector2 b) {
    return Vector2::Distance(a, b);
}
constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) {
    return Vector2::Lerp(a, b, t);
}

/// Prints "(x, y)".
inline std::ostream& operator<<(std::ostream& os, Vector2 v) {
    return os << '(' << v.x << ", " << v.y << ')';
}

}  // namespace engine
