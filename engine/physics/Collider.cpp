#include "engine/physics/Collider.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsMaterial.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WorldEntries.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace engine {

namespace {
// Bullet needs a little volume; a zero size would divide by zero in its margins.
constexpr float kMinExtent = 1e-3f;

float Positive(float v) {
    return std::max(std::fabs(v), kMinExtent);
}
float Largest(Vector3 s) {
    return std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
}
// How thick the 2D volumes are: they all lie in z = 0, so any thickness meets.
constexpr float kFlatHalfDepth = 0.5f;

Vector3 Abs(Vector3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}
// Half the size on the world axes of a box of half size `half` turned by `r`.
Vector3 TurnedBox(Vector3 half, Quaternion r) {
    return Abs(r * Vector3{half.x, 0, 0}) + Abs(r * Vector3{0, half.y, 0}) + Abs(r * Vector3{0, 0, half.z});
}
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
    const Transform& t = object().transform();
    const physics::Pose pose = physics::ShapePose(*this, LocalCenter());
    Vector3 center = pose.position;
    // 2D volumes meet in the plane z = 0, but the zone they mark is where their object stands.
    if (flat()) center.z = t.position().z;
    return {center, Extents(t.lossy_scale(), pose.rotation)};
}

Rigidbody* Collider::attached_rigidbody() const {
    // Starts at the collider's own object; a disabled body is passed over and the climb goes on.
    for (const SceneObject* o = &object(); o; o = o->parent())
        if (Rigidbody* rb = o->GetComponent<Rigidbody>(); rb && rb->IsActiveAndEnabled()) return rb;
    return nullptr;
}

float Collider::SurfaceFriction() const {
    return material ? material->friction : friction;
}

float Collider::SurfaceBounciness() const {
    return material ? material->bounciness : bounciness;
}

btCollisionShape* BoxCollider::MakeShape(Vector3 scale) const {
    // Bullet takes half extents, hence the 0.5.
    return new btBoxShape(btVector3(Positive(size.x * scale.x) * 0.5f, Positive(size.y * scale.y) * 0.5f,
                                    Positive(size.z * scale.z) * 0.5f));
}

Vector3 BoxCollider::Extents(Vector3 scale, Quaternion rotation) const {
    return TurnedBox(Abs(Vector3::Scale(size, scale)) * 0.5f, rotation);
}

btCollisionShape* SphereCollider::MakeShape(Vector3 scale) const {
    return new btSphereShape(Positive(radius * Largest(scale)));
}

Vector3 SphereCollider::Extents(Vector3 scale, Quaternion) const {
    const float r = std::fabs(radius) * Largest(scale);
    return {r, r, r};
}

btCollisionShape* CapsuleCollider::MakeShape(Vector3 scale) const {
    const float r = Positive(radius * std::max(std::fabs(scale.x), std::fabs(scale.z)));
    // Radius 0.5 and height 2 at scale 1 leave a straight part of 1; at y scale 0.25 the whole is
    // 0.5, shorter than the caps, so a sphere remains.
    const float whole = std::fabs(height * scale.y);
    // Bullet's height is the straight part between the caps.
    return new btCapsuleShape(r, std::max(whole - 2 * r, 0.0f));
}

// A segment along the object's y grown by the radius, so that a turned capsule's box stays tight.
Vector3 CapsuleCollider::Extents(Vector3 scale, Quaternion rotation) const {
    const float r = std::fabs(radius) * std::max(std::fabs(scale.x), std::fabs(scale.z));
    const float half_segment = std::max(std::fabs(height * scale.y) * 0.5f - r, 0.0f);
    return Abs(rotation * Vector3{0, half_segment, 0}) + Vector3{r, r, r};
}

btCollisionShape* BoxCollider2D::MakeShape(Vector3 scale) const {
    return new btBoxShape(
        btVector3(Positive(size.x * scale.x) * 0.5f, Positive(size.y * scale.y) * 0.5f, kFlatHalfDepth));
}

Vector3 BoxCollider2D::Extents(Vector3 scale, Quaternion rotation) const {
    return TurnedBox({std::fabs(size.x * scale.x) * 0.5f, std::fabs(size.y * scale.y) * 0.5f, 0}, rotation);
}

btCollisionShape* CircleCollider2D::MakeShape(Vector3 scale) const {
    const float r = Positive(radius * std::max(std::fabs(scale.x), std::fabs(scale.y)));
    return new btCylinderShapeZ(btVector3(r, r, kFlatHalfDepth));
}

Vector3 CircleCollider2D::Extents(Vector3 scale, Quaternion) const {
    const float r = std::fabs(radius) * std::max(std::fabs(scale.x), std::fabs(scale.y));
    return {r, r, 0};
}

}  // namespace engine
