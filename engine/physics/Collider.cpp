/*
 * Links colliders to the scene's physics world and builds their Bullet shapes from authored sizes
 * and the object's scale. Enabling a component adds it to the world, disabling removes it, and
 * Refresh does both in turn so changed values take effect.
 */
#include "engine/physics/Collider.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/SceneObject.h"

namespace engine {

namespace {
// Bullet needs a little volume; a zero size would divide by zero in its margins.
constexpr float kMinExtent = 1e-3f;

// Drops the sign, so a mirrored object keeps its size: size 2 at scale -1.5 gives 3, while 0 gives
// 0.001.
float Positive(float v) {
    return std::max(std::fabs(v), kMinExtent);
}
float Largest(Vector3 s) {
    return std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
}
// How thick the 2D volumes are: they all lie in z = 0, so any thickness meets.
constexpr float kFlatHalfDepth = 0.5f;
}  // namespace

void PhysicsShape::OnEnable() {
    if (Scene* s = scene()) PhysicsWorld::Ensure(*s).AddShape(*this);
}

void PhysicsShape::OnDisable() {
    // Unlike Ensure on enabling, Of can give null; there is then nothing to remove.
    if (PhysicsWorld* w = PhysicsWorld::Of(scene())) w->RemoveShape(*this);
}

void PhysicsShape::Refresh() {
    if (!entry_) return;
    PhysicsWorld* w = PhysicsWorld::Of(scene());
    if (!w) return;
    w->RemoveShape(*this);
    w->AddShape(*this);
}

Bounds PhysicsShape::bounds() const {
    Vector3 lo, hi;
    PhysicsWorld::ShapeBounds(*this, lo, hi);
    return Bounds::FromMinMax(lo, hi);
}

Rigidbody* Collider::attached_rigidbody() const {
    // Starts at the collider's own object; a disabled body is passed over and the climb goes on.
    for (const SceneObject* o = &object(); o; o = o->parent())
        if (Rigidbody* rb = o->GetComponent<Rigidbody>(); rb && rb->IsActiveAndEnabled()) return rb;
    return nullptr;
}

btCollisionShape* BoxCollider::MakeShape(Vector3 scale) const {
    // Bullet takes half extents, hence the 0.5.
    return new btBoxShape(btVector3(Positive(size.x * scale.x) * 0.5f, Positive(size.y * scale.y) * 0.5f,
                                    Positive(size.z * scale.z) * 0.5f));
}

btCollisionShape* SphereCollider::MakeShape(Vector3 scale) const {
    return new btSphereShape(Positive(radius * Largest(scale)));
}

btCollisionShape* CapsuleCollider::MakeShape(Vector3 scale) const {
    const float r = Positive(radius * std::max(std::fabs(scale.x), std::fabs(scale.z)));
    // Radius 0.5 and height 2 at scale 1 leave a straight part of 1; at y scale 0.25 the whole is
    // 0.5, shorter than the caps, so a sphere remains.
    const float whole = std::fabs(height * scale.y);
    // Bullet's height is the straight part between the caps.
    return new btCapsuleShape(r, std::max(whole - 2 * r, 0.0f));
}

btCollisionShape* BoxCollider2D::MakeShape(Vector3 scale) const {
    return new btBoxShape(
        btVector3(Positive(size.x * scale.x) * 0.5f, Positive(size.y * scale.y) * 0.5f, kFlatHalfDepth));
}

btCollisionShape* CircleCollider2D::MakeShape(Vector3 scale) const {
    const float r = Positive(radius * std::max(std::fabs(scale.x), std::fabs(scale.y)));
    return new btCylinderShapeZ(btVector3(r, r, kFlatHalfDepth));
}

}  // namespace engine
