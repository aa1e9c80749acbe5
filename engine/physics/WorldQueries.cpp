// The world's queries: rays and sphere overlaps against the 3D shapes.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/WorldEntries.h"
#include "engine/scene/LayerMask.h"

namespace engine {

namespace physics {
namespace {
// Layer and trigger settings are read from the live component, not from the copies taken when the
// shape was placed. 2D shapes never pass, which is what makes the casts to Collider valid.
bool PassesQuery(const ShapeEntry* e, LayerMask mask, bool triggers) {
    if (!e || !e->shape || e->shape->flat()) return false;
    if (e->shape->is_trigger && !triggers) return false;
    return mask.Contains(e->shape->object().layer());
}

// Filters twice: needsCollision drops whole objects early, and addSingleResult checks the shape
// actually hit, as shapes in one body may differ in layer.
struct RayCallback : btCollisionWorld::RayResultCallback {
    LayerMask mask;
    bool triggers = false;
    bool closest_only = false;
    btVector3 from, to;
    std::vector<RaycastHit>* hits = nullptr;
    RaycastHit best;
    int count = 0;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const Owner* o = OwnerOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!o || o->flat) return false;
        if (o->shape) return PassesQuery(o->shape, mask, triggers);
        return true;  // a body: its shapes are checked one by one
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
        // For a compound Bullet reports the child index in m_triangleIndex. Without shape info the
        // index is -1, which ShapeAt accepts for objects with a single shape.
        const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ShapeEntry* e = ShapeAt(r.m_collisionObject, index);
        // Returning the fraction unchanged leaves the ray at its length, so a rejected shape does
        // not hide what lies behind it.
        if (!PassesQuery(e, mask, triggers)) return m_closestHitFraction;
        RaycastHit h;
        h.collider = static_cast<Collider*>(e->shape);
        h.rigidbody = e->body ? e->body->rb : nullptr;
        const btVector3 n = normal_in_world
                                ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        h.normal = FromBt(n.normalized());
        h.point = FromBt(from.lerp(to, r.m_hitFraction));
        // The fraction runs from 0 to 1 along the ray: 0.25 of a ray of length 40 is a distance of
        // 10.
        h.distance = r.m_hitFraction * (to - from).length();
        ++count;
        if (hits) hits->push_back(h);
        if (count == 1 || h.distance < best.distance) best = h;
        m_collisionObject = r.m_collisionObject;
        // Shortening the ray lets Bullet skip anything farther away. When all hits are wanted it
        // stays at full length.
        if (closest_only) m_closestHitFraction = r.m_hitFraction;
        return m_closestHitFraction;
    }
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* query = nullptr;
    LayerMask mask;
    bool triggers = false;
    std::vector<Collider*>* out = nullptr;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const Owner* o = OwnerOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!o || o->flat) return false;
        return o->shape ? PassesQuery(o->shape, mask, triggers) : true;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet also reports points that are close but still apart; a positive distance means no
        // touch.
        if (cp.getDistance() > 0) return 0;
        // Bullet may pass the query sphere as either of the two objects.
        const bool first_is_query = w0->getCollisionObject() == query;
        ShapeEntry* e = first_is_query ? ShapeAt(w1->getCollisionObject(), index1)
                                       : ShapeAt(w0->getCollisionObject(), index0);
        if (!PassesQuery(e, mask, triggers)) return 0;
        auto* c = static_cast<Collider*>(e->shape);
        // One collider can yield several contact points but is listed once.
        if (std::find(out->begin(), out->end(), c) == out->end()) out->push_back(c);
        return 0;
    }
};
}  // namespace
}  // namespace physics

using namespace physics;

int PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, float max_distance, std::vector<RaycastHit>* all,
                          RaycastHit* closest, LayerMask mask, bool hit_triggers) const {
    // The negated comparison also turns away a NaN distance.
    if (direction.SqrLength() < 1e-12f || !(max_distance > 0)) return 0;
    const float length = std::min(max_distance, Physics::kInfinity);
    RayCallback cb;
    cb.mask = mask;
    cb.triggers = hit_triggers;
    cb.closest_only = all == nullptr;
    cb.from = ToBt(origin);
    cb.to = ToBt(origin + direction.Normalized() * length);
    cb.hits = all;
    cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    world_->rayTest(cb.from, cb.to, cb);
    // Bullet reports hits in no particular order. The vector is not cleared first, so hits already
    // in it are sorted along with the new ones.
    if (all)
        std::sort(all->begin(), all->end(),
                  [](const RaycastHit& x, const RaycastHit& y) { return x.distance < y.distance; });
    if (closest && cb.count > 0) *closest = cb.best;
    // When only the closest hit is wanted, this tells whether something was hit, not how many
    // shapes lie on the ray, because the ray shrinks as hits are found.
    return cb.count;
}

int PhysicsWorld::OverlapSphere(Vector3 center, float radius, std::vector<Collider*>& out, LayerMask mask,
                                bool hit_triggers) const {
    btSphereShape sphere(std::max(radius, 1e-4f));
    // A temporary object that is never added to the world; contactTest only compares it with what
    // is there.
    btCollisionObject query;
    query.setCollisionShape(&sphere);
    query.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    OverlapCallback cb;
    cb.query = &query;
    cb.mask = mask;
    cb.triggers = hit_triggers;
    cb.out = &out;
    world_->contactTest(&query, cb);
    // Counts the whole vector, including colliders the caller left in it.
    return static_cast<int>(out.size());
}

}  // namespace engine
