#pragma once
// Whether two convex parts of trigger pairs overlap, without a penetration depth.
//
//
// Bullet's spheres and capsules are a point or a segment grown by their margin (the radius), and its
// boxes an inner box grown by the margin (rounded edges and corners). Two such parts overlap exactly
// when their cores are no farther apart than the two margins together: that is the question GJK/EPA
// answers in contactPairTest (distance <= 0), asked here in closed form. Other shapes go to Bullet.
#include <btBulletDynamicsCommon.h>

#include <cstdint>

namespace engine::physics {

// A part of an object: its own shape, or one child of its compound.
struct Part {
    const btCollisionShape* shape = nullptr;
    btTransform world;
    int index = -1;
};

enum class Core : std::uint8_t { kSegment, kBox, kOther };

struct CoreShape {
    Core kind = Core::kOther;
    btVector3 a, b;       // segment ends in the world (a point when equal)
    btVector3 center;     // box centre
    btMatrix3x3 basis;    // box axes
    btVector3 half;       // inner box half extents
    btScalar margin = 0;  // radius the core is grown by
};

CoreShape CoreOf(const Part& p);
// 1: the parts overlap, 0: they do not, -1: no closed form for this pair.
int CoresOverlap(const CoreShape& x, const CoreShape& y);
// The convex parts of an object in the world (children of a compound, one level deep).
int PartsOf(const btCollisionObject& o, Part* out, int capacity, bool& nested);
// Whether Bullet finds two parts touching, as contactPairTest would for them.
bool BulletOverlap(btCollisionDispatcher& dispatcher, const btDispatcherInfo& info,
                   const btCollisionObject& a, const Part& pa, const btCollisionObject& b, const Part& pb);

}  // namespace engine::physics
