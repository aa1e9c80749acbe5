#pragma once
#include <ostream>

#include "engine/math/Vector3.h"

namespace engine {

/// A half-line: where it starts and which way it goes. The direction is kept as given; rays made by
/// the engine (a camera's screen rays) carry a unit direction, so that GetPoint(d) lies d away.
struct Ray {
    Vector3 origin;
    Vector3 direction = Vector3::Forward();

    constexpr Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

inline std::ostream& operator<<(std::ostream& os, const Ray& r) {
    return os << "Ray(" << r.origin << " -> " << r.direction << ')';
}

}  // namespace engine
