#pragma once
#include <ostream>

#include "engine/math/Vector2.h"

namespace engine {

/// An axis-aligned rectangle: its bottom-left corner (x, y) and its size. A camera's viewport is one
/// in normalized screen coordinates, where the whole screen is (0, 0, 1, 1).
struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    constexpr float x_max() const { return x + width; }
    constexpr float y_max() const { return y + height; }
    constexpr Vector2 position() const { return {x, y}; }
    constexpr Vector2 size() const { return {width, height}; }
    constexpr Vector2 center() const { return {x + width / 2, y + height / 2}; }
    /// Inside or on the left and bottom edges: (x, y) <= p < (x_max, y_max).
    constexpr bool Contains(Vector2 p) const {
        return p.x >= x && p.x < x_max() && p.y >= y && p.y < y_max();
    }

    friend constexpr bool operator==(const Rect& a, const Rect& b) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "Rect(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ')';
}

}  // namespace engine
