#pragma once
// What the physics world keeps for each shape and body, and the conversions its files share.
// Only the files of engine/physics include this.
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Collider.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace engine {

class Rigidbody;

namespace physics {

enum ContactKind : std::uint8_t { kTrigger = 0, kCollision = 1, kTrigger2D = 2 };

// What a Bullet object stands for; its user pointer points here.
struct Owner {
    ShapeEntry* shape = nullptr;  // the one shape of an object of its own; nullptr for a body
    BodyEntry* body = nullptr;    // the body it is part of or attached to
    bool trigger = false;
    bool flat = false;
    bool moving = false;   // on a body (or a 2D body): only moving things meet
    bool dynamic = false;  // simulated body
    int layer = 0;
};

struct Pose {
    Vector3 position;
    Quaternion rotation;
    friend bool operator==(const Pose&, const Pose&) = default;
};

struct ShapeEntry {
    PhysicsShape* shape = nullptr;
    Ref<PhysicsShape> ref;
    std::uint32_t id = 0;
    std::size_t index = 0;  // in PhysicsWorld::shapes_
    std::unique_ptr<btCollisionShape> bt_shape;
    std::unique_ptr<btCollisionObject> own;  // when not a child of a body's compound
    BodyEntry* body = nullptr;               // body whose compound holds it, or that carries it
    Owner owner;
    Pose last;
    std::uint64_t last_version = 0;  // of the transform when `last` was taken (0: take it again)
    // The surface of a solid 3D shape, as it was when the shape was placed.
    float friction = 0.6f;
    float bounciness = 0.0f;
};

struct BodyEntry {
    Rigidbody* rb = nullptr;
    std::size_t index = 0;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> empty;
    std::unique_ptr<btRigidBody> body;
    std::vector<ShapeEntry*> children;  // solid shapes, in compound order
    std::vector<ShapeEntry*> attached;  // shapes with objects of their own that ride on it (triggers)
    Owner owner;
    Pose last;
    std::uint64_t last_version = 0;  // of the transform when `last` was taken (0: take it again)
    bool has_move = false;
    Pose move;
    Pose pulled;  // the body's pose when it and its transform last agreed (pushed or pulled)
    bool in_world = false;
};

inline btVector3 ToBt(Vector3 v) {
    return {v.x, v.y, v.z};
}
inline Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(Quaternion q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quaternion FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
inline btTransform ToBt(const Pose& p) {
    return btTransform(ToBt(p.rotation), ToBt(p.position));
}
inline Vector3 Scaled(Vector3 a, Vector3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

inline Pose ObjectPose(const SceneObject& o) {
    return {o.transform().position(), o.transform().rotation()};
}

// Where the shape's own centre is in the world. 2D volumes lie in the plane z = 0 and turn about z only.
inline Pose ShapePose(const PhysicsShape& s, Vector3 center) {
    const Transform& t = s.object().transform();
    const Vector3 scale = t.lossy_scale();
    const Quaternion r = t.rotation();
    if (!s.flat()) return {t.position() + r * Scaled(center, scale), r};
    const Vector3 x_axis = r * Vector3::Right();
    const float angle = std::atan2(x_axis.y, x_axis.x);
    const float c = std::cos(angle), sn = std::sin(angle);
    const Vector3 off = Scaled(center, scale);
    const Vector3 p = t.position();
    const float half = angle * 0.5f;
    return {{p.x + c * off.x - sn * off.y, p.y + sn * off.x + c * off.y, 0},
            {0, 0, std::sin(half), std::cos(half)}};
}

/// Bullet keeps one friction and restitution per collision object; a body of several shapes carries
/// CF_CUSTOM_MATERIAL_CALLBACK so that each contact takes the surface of the shape it touches.
inline void SetSurface(btCollisionObject& o, const ShapeEntry& e) {
    o.setFriction(e.friction);
    o.setRestitution(e.bounciness);
}

inline Owner* OwnerOf(const btCollisionObject* o) {
    return o ? static_cast<Owner*>(o->getUserPointer()) : nullptr;
}

// The shape behind a Bullet object and a compound child index.
inline ShapeEntry* ShapeAt(const btCollisionObject* o, int index) {
    Owner* owner = OwnerOf(o);
    if (!owner) return nullptr;
    if (owner->shape) return owner->shape;
    if (!owner->body || owner->body->children.empty()) return nullptr;
    if (owner->body->children.size() == 1) return owner->body->children[0];
    if (index < 0 || static_cast<std::size_t>(index) >= owner->body->children.size()) return nullptr;
    return owner->body->children[static_cast<std::size_t>(index)];
}

}  // namespace physics
}  // namespace engine
