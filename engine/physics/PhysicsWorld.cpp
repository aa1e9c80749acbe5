/*
 * Mirrors a scene's shapes and bodies in a Bullet world and turns overlaps into enter and exit
 * calls on components. Registration gives a shape or body an entry, Place and RebuildBody build
 * its Bullet object, and an Owner behind the user pointer leads from Bullet's results back to the
 * entry. Step then runs in a fixed order: refresh layers, push transforms in, simulate, pull
 * dynamic poses out, list the touching pairs, compare them with the last step's list and deliver
 * the differences. Ray and sphere queries read the same world through callbacks that apply layer
 * mask and trigger choice.
 */
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/LayerMask.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Time.h"
#include "engine/scene/Transform.h"

namespace engine {

namespace physics {

// The kind is part of a record's key in FindPairs: two shapes whose contact changes kind between
// steps get an exit of the old kind and an enter of the new one.
enum ContactKind : std::uint8_t { kTrigger = 0, kCollision = 1, kTrigger2D = 2 };

// What a Bullet object stands for; its user pointer points here.
struct Owner {
    ShapeEntry* shape = nullptr;  // the one shape of an object of its own; nullptr for a body
    BodyEntry* body = nullptr;    // the body it is part of or attached to
    // Also set for flat shapes, so FindPairs measures them and NearCallback keeps them from the
    // solver. It stays false on a body's own Owner.
    bool trigger = false;
    bool flat = false;
    bool moving = false;   // on a body (or a 2D body): only moving things meet
    bool dynamic = false;  // simulated body
    int layer = 0;
};

// Equality compares the floats exactly, so the smallest change of a transform counts as a move in
// PushPoses.
struct Pose {
    Vector3 position;
    Quaternion rotation;
    friend bool operator==(const Pose&, const Pose&) = default;
};

// Bullet keeps raw pointers to bt_shape and owner, so an entry must not change its address while
// it is placed. That is why shapes_ holds entries by pointer and reorders only the pointers.
struct ShapeEntry {
    PhysicsShape* shape = nullptr;
    Ref<PhysicsShape> ref;
    // Given out in rising order by AddShape. AddPair stores the lower id first, and FindPairs
    // sorts by it.
    std::uint32_t id = 0;
    std::size_t index = 0;  // in PhysicsWorld::shapes_
    std::unique_ptr<btCollisionShape> bt_shape;
    std::unique_ptr<btCollisionObject> own;  // when not a child of a body's compound
    BodyEntry* body = nullptr;               // body whose compound holds it, or that carries it
    Owner owner;
    // The pose last handed to Bullet for an object of its own. PushPoses does nothing while the
    // transform still gives the same pose.
    Pose last;
};

// The Bullet body uses one of three shapes, chosen in RebuildBody: empty without children, the
// child's own shape when a lone child sits at the body's origin, or the compound. All three must
// outlive their use by the body.
struct BodyEntry {
    Rigidbody* rb = nullptr;
    std::size_t index = 0;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> empty;
    std::unique_ptr<btRigidBody> body;
    // ShapeAt uses Bullet's child index as an index into this vector, so a change here must be
    // followed by RebuildBody, which refills the compound in the same order.
    std::vector<ShapeEntry*> children;  // solid shapes, in compound order
    std::vector<ShapeEntry*> attached;  // shapes with objects of their own that ride on it (triggers)
    Owner owner;
    Pose last;
    // Set by Move and cleared by PushPoses. Until then move holds the requested pose and the
    // transform is unchanged.
    bool has_move = false;
    Pose move;
    bool in_world = false;
};

namespace {
btVector3 ToBt(Vector3 v) {
    return {v.x, v.y, v.z};
}
Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion ToBt(Quaternion q) {
    return {q.x, q.y, q.z, q.w};
}
Quaternion FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
btTransform ToBt(const Pose& p) {
    return btTransform(ToBt(p.rotation), ToBt(p.position));
}
Vector3 Scaled(Vector3 a, Vector3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

Pose ObjectPose(const SceneObject& o) {
    return {o.transform().position(), o.transform().rotation()};
}

// Where the shape's own centre is in the world. 2D volumes lie in the plane z = 0 and turn about z only.
Pose ShapePose(const PhysicsShape& s, Vector3 center) {
    // A 3D centre is scaled first and then turned with the object, so an offset follows a scaled
    // parent.
    const Transform& t = s.object().transform();
    const Vector3 scale = t.lossy_scale();
    const Quaternion r = t.rotation();
    if (!s.flat()) return {t.position() + r * Scaled(center, scale), r};
    // The turn about z is read from where the object's x axis points within the xy plane, which
    // drops tilt about the other axes. An object turned 90 degrees about z has x_axis (0, 1, 0)
    // and angle pi/2, so a scaled centre of (2, 0) lands at the position plus (0, 2).
    const Vector3 x_axis = r * Vector3::Right();
    const float angle = std::atan2(x_axis.y, x_axis.x);
    const float c = std::cos(angle), sn = std::sin(angle);
    const Vector3 off = Scaled(center, scale);
    const Vector3 p = t.position();
    const float half = angle * 0.5f;
    return {{p.x + c * off.x - sn * off.y, p.y + sn * off.x + c * off.y, 0},
            {0, 0, std::sin(half), std::cos(half)}};
}

// Relies on the user pointer holding an Owner or nothing. The temporary query object of
// OverlapSphere has none and gives nullptr here.
Owner* OwnerOf(const btCollisionObject* o) {
    return o ? static_cast<Owner*>(o->getUserPointer()) : nullptr;
}

// The shape behind a Bullet object and a compound child index.
ShapeEntry* ShapeAt(const btCollisionObject* o, int index) {
    Owner* owner = OwnerOf(o);
    if (!owner) return nullptr;
    // An object of its own stands for exactly one shape, so the index does not matter.
    if (owner->shape) return owner->shape;
    if (!owner->body || owner->body->children.empty()) return nullptr;
    // A lone child may be used without the compound, and Bullet then reports no child index. The
    // answer is the same either way, so the index is ignored.
    if (owner->body->children.size() == 1) return owner->body->children[0];
    if (index < 0 || static_cast<std::size_t>(index) >= owner->body->children.size()) return nullptr;
    return owner->body->children[static_cast<std::size_t>(index)];
}

// Destruction of an ancestor takes this object with it, so the whole chain of parents is checked
// and not just the object's own flag.
bool Doomed(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent())
        if (p->pending_destroy()) return true;
    return false;
}

bool Usable(PhysicsShape* s) {
    return s && s->IsActiveAndEnabled() && !s->destroying() && !Doomed(s->object());
}

// The layer matrix and the kinds of shape decide which pairs the broad phase keeps; Bullet's own
// filter would drop a kinematic body against a static trigger.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        // Both directions must agree: each side's group has to be in the other side's mask.
        if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0 ||
            (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0)
            return false;
        const Owner* a = OwnerOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
        const Owner* b = OwnerOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
        // An object without an Owner is judged by its layers alone.
        if (!a || !b) return true;
        if (a->flat != b->flat) return false;
        // Two resting things are dropped here, so a static trigger never reports a static collider
        // inside it.
        if (!a->moving && !b->moving) return false;
        // A trigger riding on a body does not pair with that body's solid shapes. Two objects
        // without a body both hold nullptr, which does not count as sharing one.
        return !(a->body && a->body == b->body);
    }
};

// Triggers and 2D volumes are measured by FindPairs; the solver only needs solid pairs with a
// simulated body in them.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    const Owner* a = OwnerOf(static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject));
    const Owner* b = OwnerOf(static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject));
    if (a && b) {
        // Returning early means Bullet makes no manifold, so such a pair gets no push apart and no
        // kCollision record.
        if (a->trigger || b->trigger || a->flat || b->flat) return;
        // Kinematic against kinematic or static has nothing the solver could move, so those pairs
        // give no collision events either.
        if (!a->dynamic && !b->dynamic) return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

void AddPair(std::vector<PairRecord>& out, ShapeEntry* x, ShapeEntry* y, std::uint8_t kind) {
    if (!x || !y || x == y) return;
    // Ordering by id gives a pair one form whichever way Bullet reports it: shapes 7 and 3 are
    // stored as (3, 7). FindPairs depends on this to drop repeats and to match a pair with the
    // step before.
    if (x->id > y->id) std::swap(x, y);
    out.push_back({x->id, y->id, kind, x->ref, y->ref});
}

// Collects the contacts of contactPairTest, the route FindPairs takes when PartsOf cannot list an
// object's parts one level deep. The caller sets kind before each test.
struct TriggerTest : btCollisionWorld::ContactResultCallback {
    std::vector<PairRecord>* out = nullptr;
    std::uint8_t kind = kTrigger;
    bool found = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // A positive distance is a gap between the surfaces; Bullet also reports near points that
        // do not touch yet.
        if (cp.getDistance() > 0) return 0;
        AddPair(*out, ShapeAt(w0->getCollisionObject(), index0), ShapeAt(w1->getCollisionObject(), index1),
                kind);
        return 0;
    }
};

// ---- overlap of two convex parts without a penetration depth
//
// Bullet's spheres and capsules are a point or a segment grown by their margin (the radius), and its
// boxes an inner box grown by the margin (rounded edges and corners). Two such parts overlap exactly
// when their cores are no farther apart than the two margins together: that is the question GJK/EPA
// answers in contactPairTest (distance <= 0), asked here in closed form. Other shapes go to Bullet.

// A part of an object: its own shape, or one child of its compound.
struct Part {
    const btCollisionShape* shape = nullptr;
    btTransform world;
    // The child's place in the compound, or -1 for an object's own shape. It is handed to ShapeAt
    // unchanged.
    int index = -1;
};

enum class Core : std::uint8_t { kSegment, kBox, kOther };

// Only the fields of the given kind are filled: a and b for a segment; center, basis and half for
// a box. With kOther the fields must not be read.
struct CoreShape {
    Core kind = Core::kOther;
    btVector3 a, b;       // segment ends in the world (a point when equal)
    btVector3 center;     // box centre
    btMatrix3x3 basis;    // box axes
    btVector3 half;       // inner box half extents
    btScalar margin = 0;  // radius the core is grown by
};

CoreShape CoreOf(const Part& p) {
    CoreShape c;
    switch (p.shape->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE: {
            const auto* sphere = static_cast<const btSphereShape*>(p.shape);
            c.kind = Core::kSegment;
            // Equal ends make the segment a point, so spheres and capsules share the same distance
            // code.
            c.a = c.b = p.world.getOrigin();
            c.margin = sphere->getMargin();
            break;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* capsule = static_cast<const btCapsuleShape*>(p.shape);
            btVector3 axis(0, 0, 0);
            // The half height runs from the centre to the centre of an end cap. A capsule along y
            // with half height 1 and radius 0.5 gets the core (0, 1, 0) to (0, -1, 0) in its own
            // frame and margin 0.5.
            axis[capsule->getUpAxis()] = capsule->getHalfHeight();
            c.kind = Core::kSegment;
            c.a = p.world(axis);
            c.b = p.world(-axis);
            c.margin = capsule->getMargin();
            break;
        }
        case BOX_SHAPE_PROXYTYPE: {
            const auto* box = static_cast<const btBoxShape*>(p.shape);
            // A box with half extents 0.5 and a margin of 0.04 has a core of 0.46 on each axis. If
            // an extent comes out negative, kind stays kOther and BulletOverlap decides the pair.
            c.half = box->getHalfExtentsWithoutMargin();
            // A box thinner than its margin has a core Bullet treats its own way.
            if (c.half.x() < 0 || c.half.y() < 0 || c.half.z() < 0) break;
            c.kind = Core::kBox;
            c.center = p.world.getOrigin();
            c.basis = p.world.getBasis();
            c.margin = box->getMargin();
            break;
        }
        default:
            break;
    }
    return c;
}

btScalar Clamp01(btScalar v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// Squared distance between segments p0-p1 and q0-q1 (either may be a point).
btScalar SegmentSegment2(const btVector3& p0, const btVector3& p1, const btVector3& q0, const btVector3& q1) {
    // Finds s on the first segment and t on the second. For (0,0,0)-(2,0,0) against
    // (3,1,0)-(3,4,0) the free s is 1.5, clamped to 1; t is then -1/3, so it becomes 0 and s is
    // solved again and clamped to 1. The nearest points are (2,0,0) and (3,1,0), squared distance
    // 2.
    const btVector3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    const btScalar a = d1.length2(), e = d2.length2(), f = d2.dot(r);
    constexpr btScalar kTiny = btScalar(1e-12);
    btScalar s = 0, t = 0;
    // Two points have to be handled first, because the later branches divide by a or e.
    if (a <= kTiny && e <= kTiny) return r.length2();
    if (a <= kTiny) {
        t = Clamp01(f / e);
    } else {
        const btScalar c = d1.dot(r);
        if (e <= kTiny) {
            s = Clamp01(-c / a);
        } else {
            const btScalar b = d1.dot(d2);
            // Zero when the segments are parallel. The test below is relative to a * e so that it
            // does not depend on the segments' lengths; in the parallel case s = 0 serves as a
            // start, since t is fitted to it afterwards.
            const btScalar denom = a * e - b * b;
            s = denom > kTiny * a * e ? Clamp01((b * f - c * e) / denom) : 0;
            // The best t for the chosen s. If it falls outside the segment it is pinned to that
            // end, and s must be computed again for the pinned point, or the distance would come
            // out too large.
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = Clamp01(-c / a);
            } else if (t > 1) {
                t = 1;
                s = Clamp01((b - c) / a);
            }
        }
    }
    return ((p0 + d1 * s) - (q0 + d2 * t)).length2();
}

// Adds up the squared overshoot on each axis and gives 0 inside the box. The point (3, 0, -2)
// against half extents 1 overshoots by 2, 0 and 1, which gives 5.
btScalar PointBox2(const btVector3& p, const btVector3& half) {
    btScalar d2 = 0;
    for (int i = 0; i < 3; ++i) {
        const btScalar v = std::fabs(p[i]) - half[i];
        if (v > 0) d2 += v * v;
    }
    return d2;
}

// Squared distance between the segment p0 + t d (t in [0, 1]) and the box |x_i| <= half_i, all in the
// box's frame. The distance is convex in t and quadratic between the t where the segment crosses a
// face plane, so the least value of each piece gives the answer exactly.
btScalar SegmentBox2(const btVector3& p0, const btVector3& d, const btVector3& half) {
    // Room for the two ends and at most six crossings, two faces on each of three axes.
    btScalar ts[8];
    int n = 0;
    ts[n++] = 0;
    for (int i = 0; i < 3; ++i) {
        // An axis the segment hardly moves along has no crossing worth splitting at, and dividing
        // by it would blow up.
        if (std::fabs(d[i]) < btScalar(1e-12)) continue;
        for (const btScalar face : {half[i], -half[i]}) {
            const btScalar t = (face - p0[i]) / d[i];
            if (t > 0 && t < 1) ts[n++] = t;
        }
    }
    ts[n++] = 1;
    // Insertion sort, enough for at most eight values; the pieces below need them in rising order.
    for (int k = 1; k < n; ++k)
        for (int j = k; j > 0 && ts[j - 1] > ts[j]; --j)
            std::swap(ts[j - 1], ts[j]);
    btScalar best = PointBox2(p0, half);
    for (int k = 0; k + 1 < n; ++k) {
        const btScalar t0 = ts[k], t1 = ts[k + 1];
        // No face plane is crossed inside a piece, so its midpoint tells for the whole piece which
        // axes lie outside the box and on which side.
        const btVector3 mid = p0 + d * ((t0 + t1) * btScalar(0.5));
        // On this piece each axis is either inside its slab or beyond one fixed face.
        btScalar qa = 0, qb = 0;
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(mid[i]) <= half[i]) continue;
            // On an outside axis the overshoot is e + d t. Setting the derivative of the summed
            // squares to zero gives t = -qb / qa. With half extents 1, p0 (3, 1, 0) and d (-2, 2,
            // 0), the piece has qa = 8 and qb = -4, so t = 0.5 and the point (2, 2, 0) has squared
            // distance 2, less than the 4 at either end.
            const btScalar e = p0[i] - (mid[i] > 0 ? half[i] : -half[i]);
            qa += d[i] * d[i];
            qb += d[i] * e;
        }
        // With qa at 0 the distance does not change along the piece, so its start is as good as
        // another point. The clamp keeps t where the choice of faces holds.
        const btScalar t = qa > 0 ? std::clamp(-qb / qa, t0, t1) : t0;
        best = std::min({best, PointBox2(p0 + d * t, half), PointBox2(p0 + d * t1, half)});
    }
    return best;
}

// 1: the parts overlap, 0: they do not, -1: no closed form for this pair.
int CoresOverlap(const CoreShape& x, const CoreShape& y) {
    // Box against box has no closed form here, so it gets -1 like the unknown kinds and FindPairs
    // asks Bullet.
    if (x.kind == Core::kOther || y.kind == Core::kOther) return -1;
    if (x.kind == Core::kBox && y.kind == Core::kBox) return -1;
    const btScalar reach = x.margin + y.margin;
    btScalar d2 = 0;
    if (x.kind == Core::kSegment && y.kind == Core::kSegment) {
        d2 = SegmentSegment2(x.a, x.b, y.a, y.b);
    } else {
        const CoreShape& seg = x.kind == Core::kSegment ? x : y;
        const CoreShape& box = x.kind == Core::kBox ? x : y;
        // A vector times a matrix applies the transpose in Bullet, which undoes a rotation. This
        // needs a basis without scale, as a pose built from position and rotation gives.
        const btVector3 p0 = (seg.a - box.center) * box.basis;  // into the box's frame
        const btVector3 p1 = (seg.b - box.center) * box.basis;
        d2 = SegmentBox2(p0, p1 - p0, box.half);
    }
    // Comparing squares avoids the root, and equality counts as touching: two spheres of radius
    // 0.5 with centres 1 apart give 1 <= 1.
    return d2 <= reach * reach ? 1 : 0;
}

// The convex parts of an object in the world (children of a compound, one level deep).
int PartsOf(const btCollisionObject& o, Part* out, int capacity, bool& nested) {
    // Writes at most capacity parts. nested is only ever set to true here, never cleared, so the
    // caller starts it at false and can share it between both objects of a pair.
    const btCollisionShape* shape = o.getCollisionShape();
    // A body without solid shapes has no parts, so it cannot enter a trigger by itself.
    if (shape->getShapeType() == EMPTY_SHAPE_PROXYTYPE) return 0;
    if (!shape->isCompound()) {
        out[0] = {shape, o.getWorldTransform(), -1};
        return 1;
    }
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    const int n = compound->getNumChildShapes();
    // Too many children is reported through nested as well, since the answer for the caller is the
    // same: leave the pair to contactPairTest.
    if (n > capacity) {
        nested = true;
        return 0;
    }
    for (int i = 0; i < n; ++i) {
        out[i] = {compound->getChildShape(i), o.getWorldTransform() * compound->getChildTransform(i), i};
        if (out[i].shape->isCompound()) nested = true;
    }
    return n;
}

// Whether Bullet finds two parts touching, as contactPairTest would for them.
struct PartResult : btManifoldResult {
    PartResult(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b)
        : btManifoldResult(a, b) {}
    bool hit = false;
    // Replaces the step that would store the point in a manifold, so the test leaves no contact
    // behind and only notes the result. depth is a signed distance, negative when the parts sink
    // into each other.
    void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override {
        if (depth <= 0) hit = true;
    }
};

bool BulletOverlap(btCollisionDispatcher& dispatcher, const btDispatcherInfo& info,
                   const btCollisionObject& a, const Part& pa, const btCollisionObject& b, const Part& pb) {
    // The wrappers carry the part's own shape and world transform, so one child of a compound is
    // tested alone while the object behind it stays known.
    btCollisionObjectWrapper wa(nullptr, pa.shape, &a, pa.world, -1, pa.index);
    btCollisionObjectWrapper wb(nullptr, pb.shape, &b, pb.world, -1, pb.index);
    // No manifold is passed, so the dispatcher is asked for a closest point algorithm, which works
    // without one.
    btCollisionAlgorithm* algorithm =
        dispatcher.findAlgorithm(&wa, &wb, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
    if (!algorithm) return false;
    PartResult result(&wa, &wb);
    algorithm->processCollision(&wa, &wb, info, &result);
    // The algorithm was built in memory the dispatcher manages. Its destructor has to be called by
    // hand before that memory is handed back; a plain delete would not match the allocation.
    algorithm->~btCollisionAlgorithm();
    dispatcher.freeCollisionAlgorithm(algorithm);
    return result.hit;
}

// Queries see 3D shapes only. The flat test must come before the callbacks cast the shape to
// Collider, because a flat shape is not one.
bool PassesQuery(const ShapeEntry* e, LayerMask mask, bool triggers) {
    if (!e || !e->shape || e->shape->flat()) return false;
    if (e->shape->is_trigger && !triggers) return false;
    return mask.Contains(e->shape->object().layer());
}

struct RayCallback : btCollisionWorld::RayResultCallback {
    LayerMask mask;
    bool triggers = false;
    bool closest_only = false;
    btVector3 from, to;
    std::vector<RaycastHit>* hits = nullptr;
    RaycastHit best;
    int count = 0;

    // A first filter for whole objects, before the costly ray test. An object with one shape can
    // be settled here.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const Owner* o = OwnerOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!o || o->flat) return false;
        if (o->shape) return PassesQuery(o->shape, mask, triggers);
        return true;  // a body: its shapes are checked one by one
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
        // For a compound Bullet passes the child index in m_triangleIndex; a plain shape may have
        // no shape info at all.
        const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ShapeEntry* e = ShapeAt(r.m_collisionObject, index);
        // Returning the fraction unchanged makes the hit count for nothing: the ray goes on and
        // can still find a shape behind this one.
        if (!PassesQuery(e, mask, triggers)) return m_closestHitFraction;
        RaycastHit h;
        h.collider = static_cast<Collider*>(e->shape);
        h.rigidbody = e->body ? e->body->rb : nullptr;
        // Bullet gives the normal in the object's frame for some tests, and it then has to be
        // turned into the world.
        const btVector3 n = normal_in_world
                                ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        h.normal = FromBt(n.normalized());
        h.point = FromBt(from.lerp(to, r.m_hitFraction));
        // The fraction runs from 0 at from to 1 at to, so 0.25 on a ray of length 40 is a distance
        // of 10.
        h.distance = r.m_hitFraction * (to - from).length();
        ++count;
        if (hits) hits->push_back(h);
        if (count == 1 || h.distance < best.distance) best = h;
        m_collisionObject = r.m_collisionObject;
        // A smaller fraction lets Bullet skip what lies farther away. When all hits are wanted it
        // must stay as it is, or later hits behind this one would be lost.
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
        if (cp.getDistance() > 0) return 0;
        // The query may come as either side of the contact, so the shape found is taken from the
        // side that is not the query.
        const bool first_is_query = w0->getCollisionObject() == query;
        ShapeEntry* e = first_is_query ? ShapeAt(w1->getCollisionObject(), index1)
                                       : ShapeAt(w0->getCollisionObject(), index0);
        if (!PassesQuery(e, mask, triggers)) return 0;
        auto* c = static_cast<Collider*>(e->shape);
        // One collider can give several contact points, so it is added once. The search also
        // covers what was in out before the query.
        if (std::find(out->begin(), out->end(), c) == out->end()) out->push_back(c);
        return 0;
    }
};

// Unity-style drag (a share of the speed lost per second, growing with speed) in Bullet's damping,
// which keeps (1 - d) of the speed per second.
btScalar DampingOf(float drag) {
    // Drag keeps 1 / (1 + drag * dt) of the speed in a step, and there are 1 / dt steps in a
    // second. Drag 1 with dt 0.02 keeps 0.980 per step and about 0.37 over 50 steps, so Bullet
    // gets a damping of about 0.63. The result depends on the step duration and is worked out
    // again only when RebuildBody runs.
    if (drag <= 0) return 0;
    const double dt = std::max(1e-4, static_cast<double>(Time::StepDuration()));
    const double kept_per_second = std::pow(1.0 / (1.0 + drag * dt), 1.0 / dt);
    return static_cast<btScalar>(std::clamp(1.0 - kept_per_second, 0.0, 1.0));
}
}  // namespace
}  // namespace physics

using namespace physics;

// The Bullet world takes these parts as raw pointers and does not own them, so each must live
// until world_ is gone.
PhysicsWorld::PhysicsWorld(Scene& scene)
    : scene_(scene),
      config_(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher_(std::make_unique<btCollisionDispatcher>(config_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
      filter_(std::make_unique<PairFilter>()),
      world_(std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                       config_.get())) {
    world_->setGravity(btVector3(0, -9.81f, 0));
    world_->getPairCache()->setOverlapFilterCallback(filter_.get());
    dispatcher_->setNearCallback(&NearCallback);
    matrix_version_ = Layers::version();
    shapes_.reserve(64);
    bodies_.reserve(64);
    runtime_ = Runtime::Get();
    // Without a runtime no hook is added, and time passes in this world only when Step is called
    // directly.
    if (runtime_) {
        // A scene's hook runs only while that scene is the running one.
        hook_ = runtime_->AddStepHook(scene_, [this](float dt) { Step(dt); });
    }
}

PhysicsWorld::~PhysicsWorld() {
    // The hook belongs to the runtime seen at construction, so it is removed only if that one is
    // still current.
    if (runtime_ && Runtime::Get() == runtime_) runtime_->RemoveStepHook(hook_);
    for (auto& e : shapes_) {
        // The world holds raw pointers, so objects leave it before their entries are freed.
        // Clearing entry_ lets a component that outlives this world call RemoveShape or RemoveBody
        // later without effect.
        if (e->own) world_->removeCollisionObject(e->own.get());
        e->shape->entry_ = nullptr;
    }
    for (auto& b : bodies_) {
        if (b->in_world) world_->removeRigidBody(b->body.get());
        b->rb->entry_ = nullptr;
    }
}

PhysicsWorld* PhysicsWorld::Of(const Scene* scene) {
    // Gives nullptr for a null scene, for a scene without a service and for one whose service is
    // of another type.
    return scene ? dynamic_cast<PhysicsWorld*>(scene->service()) : nullptr;
}

PhysicsWorld& PhysicsWorld::Ensure(Scene& scene) {
    if (PhysicsWorld* w = Of(&scene)) return *w;
    auto world = std::make_unique<PhysicsWorld>(scene);
    // The reference is taken before the scene receives ownership; the object itself does not move.
    PhysicsWorld& ref = *world;
    scene.SetService(std::move(world));
    return ref;
}

Vector3 PhysicsWorld::gravity() const {
    return FromBt(world_->getGravity());
}

void PhysicsWorld::SetGravity(Vector3 g) {
    world_->setGravity(ToBt(g));
    // Bullet keeps a gravity on each body, so the new value is also set there. Bodies that do not
    // use gravity keep the zero set by RebuildBody.
    for (auto& b : bodies_)
        if (b->rb->use_gravity) b->body->setGravity(ToBt(g));
}

void PhysicsWorld::AddToWorld(btCollisionObject& o, int layer, bool rigid) {
    // The layer's own mask becomes the group and its row of the matrix becomes the filter mask.
    // Bullet keeps both from the moment of adding, so a later layer change needs a removal and a
    // new call, as SyncFilters does.
    const int group = static_cast<int>(LayerMask::Of(layer).value);
    const int mask = static_cast<int>(Layers::CollisionMask(layer));
    if (rigid)
        world_->addRigidBody(static_cast<btRigidBody*>(&o), group, mask);
    else
        world_->addCollisionObject(&o, group, mask);
}

BodyEntry* PhysicsWorld::FindBody(const SceneObject& object) const {
    // The nearest registered body wins, starting with the object itself. A Rigidbody without an
    // entry is passed over, so the search goes on to one further up.
    for (const SceneObject* o = &object; o; o = o->parent()) {
        if (Rigidbody* rb = o->GetComponent<Rigidbody>(); rb && rb->entry_) return rb->entry_;
    }
    return nullptr;
}

// ---- shapes

void PhysicsWorld::AddShape(PhysicsShape& shape) {
    if (shape.entry_) return;
    auto e = std::make_unique<ShapeEntry>();
    e->shape = &shape;
    e->ref = &shape;
    // A shape that is removed and added again gets a new id, so it shares no record with its
    // earlier life and enters its contacts anew.
    e->id = ++next_id_;
    e->index = shapes_.size();
    shape.entry_ = e.get();
    ShapeEntry& ref = *e;
    shapes_.push_back(std::move(e));
    Place(ref);
}

void PhysicsWorld::RemoveShape(PhysicsShape& shape) {
    ShapeEntry* e = shape.entry_;
    if (!e) return;
    // Must come first, while the entry and its Bullet shape still exist for the world and the body
    // that point at them.
    Unplace(*e);
    shape.entry_ = nullptr;
    // Contacts of a shape that left end without an exit call.
    std::erase_if(previous_, [id = e->id](const PairRecord& p) { return p.a == id || p.b == id; });
    // The last entry takes over the freed slot, so removal costs the same however many there are.
    // With five entries and i = 1, entry 4 moves to slot 1 and its index becomes 1. The entry is
    // freed by pop_back, and the order of shapes_ is not kept.
    const std::size_t i = e->index;
    std::swap(shapes_[i], shapes_.back());
    shapes_[i]->index = i;
    shapes_.pop_back();
}

// Gives an unplaced entry its Bullet form. A solid 3D shape under a body becomes a child of that
// body; triggers, flat shapes and shapes without a body get a collision object of their own. An
// entry that is already placed must go through Unplace first.
void PhysicsWorld::Place(ShapeEntry& e) {
    PhysicsShape& s = *e.shape;
    const Vector3 scale = s.object().transform().lossy_scale();
    // The scale is built into the shape, so a later change of scale shows in its size only once
    // Place runs again.
    e.bt_shape.reset(s.MakeShape(scale));
    e.owner = Owner{};
    e.owner.flat = s.flat();
    e.owner.trigger = s.is_trigger || s.flat();
    e.owner.layer = s.object().layer();
    // A flat shape is never tied to a 3D body, even when one sits above it.
    BodyEntry* body = s.flat() ? nullptr : FindBody(s.object());
    e.body = body;
    if (body && !s.is_trigger) {
        // The body's object now stands for this shape, so no own object is made and owner.shape
        // stays nullptr.
        body->children.push_back(&e);
        RebuildBody(*body);
        return;
    }
    e.owner.shape = &e;
    e.owner.body = body;
    if (s.flat()) {
        // An active 2D body on the object or an ancestor makes the volume a moving one. This is
        // looked up here and kept until the next Place.
        for (const SceneObject* o = &s.object(); o && !e.owner.moving; o = o->parent())
            if (auto* rb2 = o->GetComponent<Rigidbody2D>(); rb2 && rb2->IsActiveAndEnabled())
                e.owner.moving = true;
    } else {
        e.owner.moving = body != nullptr;
    }
    if (body) body->attached.push_back(&e);
    e.own = std::make_unique<btCollisionObject>();
    e.own->setCollisionShape(e.bt_shape.get());
    e.own->setUserPointer(&e.owner);
    // Triggers and flat volumes take no part in contact response; a solid shape without a body is
    // an ordinary static obstacle.
    int flags = btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (!s.is_trigger && !s.flat()) flags = 0;
    flags |= e.owner.moving ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    e.own->setCollisionFlags(flags);
    if (e.owner.moving) e.own->setActivationState(DISABLE_DEACTIVATION);
    // Recording the pose along with the transform keeps the next PushPoses from treating the new
    // object as moved.
    e.last = ShapePose(s, s.LocalCenter());
    e.own->setWorldTransform(ToBt(e.last));
    AddToWorld(*e.own, e.owner.layer, false);
}

void PhysicsWorld::Unplace(ShapeEntry& e) {
    if (e.own) {
        world_->removeCollisionObject(e.own.get());
        e.own.reset();
    }
    if (BodyEntry* b = e.body) {
        std::erase(b->attached, &e);
        // Only a solid child changes the body's shape and mass. A trigger that merely rides on it
        // needs no rebuild.
        if (std::find(b->children.begin(), b->children.end(), &e) != b->children.end()) {
            std::erase(b->children, &e);
            RebuildBody(*b);
        }
    }
    e.body = nullptr;
    // Freed last: until RebuildBody has emptied the compound and chosen a new shape, the body
    // still points at this one.
    e.bt_shape.reset();
}

// Run after the body above these shapes has changed. Each registered shape is taken down and
// placed again, and Place looks up its body afresh.
void PhysicsWorld::Rehome(SceneObject& root) {
    std::vector<PhysicsShape*> shapes;
    root.GetComponentsInChildren<PhysicsShape>(shapes, false);
    for (PhysicsShape* s : shapes) {
        if (!s->entry_) continue;
        Unplace(*s->entry_);
        Place(*s->entry_);
    }
}

// ---- bodies

void PhysicsWorld::AddBody(Rigidbody& rb) {
    if (rb.entry_) return;
    auto b = std::make_unique<BodyEntry>();
    b->rb = &rb;
    b->index = bodies_.size();
    b->compound = std::make_unique<btCompoundShape>(false, 0);
    b->empty = std::make_unique<btEmptyShape>();
    // Mass and shape are placeholders to construct the body with; RebuildBody sets the real ones.
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, b->empty.get());
    b->body = std::make_unique<btRigidBody>(info);
    b->body->setUserPointer(&b->owner);
    b->owner.body = b.get();
    b->owner.moving = true;
    b->last = ObjectPose(rb.object());
    b->body->setWorldTransform(ToBt(b->last));
    // Bullet derives a kinematic body's velocity from the difference between these two transforms.
    // Starting them equal avoids a burst of speed from the origin to the first pose.
    b->body->setInterpolationWorldTransform(b->body->getWorldTransform());
    // Has to be set before Rehome, since FindBody skips a body without an entry.
    rb.entry_ = b.get();
    BodyEntry& ref = *b;
    bodies_.push_back(std::move(b));
    RebuildBody(ref);
    b = nullptr;
    // These fields hold the velocity while there is no entry. RemoveBody saves into them, so a
    // body taken out and put back goes on at the same speed.
    ref.body->setLinearVelocity(ToBt(rb.velocity_));
    ref.body->setAngularVelocity(ToBt(rb.angular_velocity_));
    // Shapes already in the world below this object now belong to it.
    Rehome(rb.object());
}

void PhysicsWorld::RemoveBody(Rigidbody& rb) {
    BodyEntry* b = rb.entry_;
    if (!b) return;
    rb.velocity_ = FromBt(b->body->getLinearVelocity());
    rb.angular_velocity_ = FromBt(b->body->getAngularVelocity());
    if (b->in_world) world_->removeRigidBody(b->body.get());
    b->in_world = false;
    if (b->owner.dynamic) --dynamic_count_;
    b->owner.dynamic = false;
    // A copy, because both lists are cleared below while the shapes still have to be placed again.
    std::vector<ShapeEntry*> riders = b->children;
    riders.insert(riders.end(), b->attached.begin(), b->attached.end());
    for (ShapeEntry* e : riders) {
        if (e->own) world_->removeCollisionObject(e->own.get());
        e->own.reset();
        e->body = nullptr;
    }
    b->children.clear();
    b->attached.clear();
    // From here on FindBody passes over this body, so the later Place calls look further up or
    // make the shapes static. The swap and pop then free the entry and its Bullet body, and only
    // after that does Place replace the shapes it pointed at.
    rb.entry_ = nullptr;
    const std::size_t i = b->index;
    std::swap(bodies_[i], bodies_.back());
    bodies_[i]->index = i;
    bodies_.pop_back();
    // They stay in the world: static now, or part of a body further up.
    for (ShapeEntry* e : riders)
        Place(*e);
}

void PhysicsWorld::RefreshBody(Rigidbody& rb) {
    if (rb.entry_) RebuildBody(*rb.entry_);
}

void PhysicsWorld::RebuildBody(BodyEntry& b) {
    // Shape, mass, layer and the kinematic flag affect how Bullet files a body, so it is taken
    // out, changed and added again. Calling this repeatedly is harmless to the lists, since
    // children are read and not altered.
    if (b.in_world) world_->removeRigidBody(b.body.get());
    b.in_world = false;
    Rigidbody& rb = *b.rb;
    while (b.compound->getNumChildShapes() > 0)
        b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
    // Children are stored relative to the body. With the body at (10, 0, 0) turned 90 degrees
    // about z and a child at (10, 2, 0), the difference (0, 2, 0) turned back gives the local
    // position (2, 0, 0).
    const Pose body_pose = ObjectPose(rb.object());
    const Quaternion inverse = body_pose.rotation.Inverse();
    bool single_at_origin = false;
    for (ShapeEntry* e : b.children) {
        const Pose p = ShapePose(*e->shape, e->shape->LocalCenter());
        const Pose local{inverse * (p.position - body_pose.position), inverse * p.rotation};
        // A lone child with no offset and no turn can stand for the body directly, which spares
        // the compound. ShapeAt handles both forms.
        if (b.children.size() == 1 && (local.position - Vector3::Zero()).SqrLength() < 1e-12f &&
            Quaternion::Angle(local.rotation, Quaternion::Identity()) < 1e-3f)
            single_at_origin = true;
        b.compound->addChildShape(ToBt(local), e->bt_shape.get());
    }
    b.compound->recalculateLocalAabb();
    btCollisionShape* shape = b.children.empty() ? static_cast<btCollisionShape*>(b.empty.get())
                              : single_at_origin ? b.children[0]->bt_shape.get()
                                                 : b.compound.get();
    b.body->setCollisionShape(shape);

    const bool dynamic = !rb.is_kinematic;
    // Counts only a change of state, so rebuilding a body that stays dynamic does not count it
    // twice. Step reads the counter to decide whether poses have to be pulled.
    if (b.owner.dynamic != dynamic) dynamic_count_ += dynamic ? 1 : -1;
    b.owner.dynamic = dynamic;
    b.owner.layer = rb.object().layer();
    int flags = b.body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT);
    if (!dynamic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    b.body->setCollisionFlags(flags);
    if (dynamic) {
        // Bullet takes mass 0 as immovable, so a dynamic body keeps at least this much.
        const btScalar mass = std::max(rb.mass, 1e-4f);
        btVector3 inertia(0, 0, 0);
        // An empty shape has no volume to compute inertia from, so it is a fixed share of the
        // mass: mass 5 gives 2 on each axis. A zero inertia would stop the body from turning.
        if (b.children.empty())
            inertia = btVector3(1, 1, 1) * mass * 0.4f;
        else
            shape->calculateLocalInertia(mass, inertia);
        b.body->setMassProps(mass, inertia);
    } else {
        b.body->setMassProps(0, btVector3(0, 0, 0));
    }
    b.body->updateInertiaTensor();
    b.body->setDamping(DampingOf(rb.drag), DampingOf(rb.angular_drag));
    // A factor of 0 blocks motion on its axis and 1 leaves it free; with only kFreezePositionY set
    // the linear factor is (1, 0, 1).
    const int c = rb.constraints;
    b.body->setLinearFactor(
        btVector3(c & kFreezePositionX ? 0 : 1, c & kFreezePositionY ? 0 : 1, c & kFreezePositionZ ? 0 : 1));
    b.body->setAngularFactor(
        btVector3(c & kFreezeRotationX ? 0 : 1, c & kFreezeRotationY ? 0 : 1, c & kFreezeRotationZ ? 0 : 1));
    // The body never falls asleep, so changes to velocity, gravity or neighbours need no wake
    // call.
    b.body->setActivationState(DISABLE_DEACTIVATION);
    AddToWorld(*b.body, b.owner.layer, true);
    b.in_world = true;
    // The world sets its gravity on a body as it is added.
    int bflags = b.body->getFlags();
    // This must stay after AddToWorld. The flag also keeps a later change of the world's gravity
    // from reaching a body that does not use it.
    if (rb.use_gravity) {
        b.body->setFlags(bflags & ~BT_DISABLE_WORLD_GRAVITY);
        b.body->setGravity(world_->getGravity());
    } else {
        b.body->setFlags(bflags | BT_DISABLE_WORLD_GRAVITY);
        b.body->setGravity(btVector3(0, 0, 0));
    }
}

Vector3 PhysicsWorld::Velocity(const Rigidbody& rb, bool angular) const {
    // Without an entry the values saved on the component are the answer, such as those RemoveBody
    // stored.
    if (!rb.entry_) return angular ? rb.angular_velocity_ : rb.velocity_;
    return FromBt(angular ? rb.entry_->body->getAngularVelocity() : rb.entry_->body->getLinearVelocity());
}

void PhysicsWorld::SetVelocity(Rigidbody& rb, Vector3 v, bool angular) {
    if (!rb.entry_) return;
    if (angular)
        rb.entry_->body->setAngularVelocity(ToBt(v));
    else
        rb.entry_->body->setLinearVelocity(ToBt(v));
}

void PhysicsWorld::Move(Rigidbody& rb, const Vector3* position, const Quaternion* rotation) {
    BodyEntry* b = rb.entry_;
    if (!b) return;
    // The first request since the last push starts from the current pose, and later ones add to
    // it. Moving only the position and then only the rotation keeps both, and for the same part
    // the last call wins.
    if (!b->has_move) b->move = ObjectPose(rb.object());
    b->has_move = true;
    if (position) b->move.position = *position;
    if (rotation) b->move.rotation = *rotation;
}

void PhysicsWorld::ShapeBounds(const PhysicsShape& s, Vector3& min, Vector3& max) {
    std::unique_ptr<btCollisionShape> temporary;
    // A registered shape lends its Bullet shape; otherwise one is made for this call and freed on
    // return. The bounds use the transform as it is now, not the pose of the last step.
    const btCollisionShape* shape = s.entry_ ? s.entry_->bt_shape.get() : nullptr;
    if (!shape) {
        temporary.reset(s.MakeShape(s.object().transform().lossy_scale()));
        shape = temporary.get();
    }
    btVector3 lo, hi;
    shape->getAabb(ToBt(ShapePose(s, s.LocalCenter())), lo, hi);
    min = FromBt(lo);
    max = FromBt(hi);
}

// ---- the step

void PhysicsWorld::SyncFilters() {
    const bool matrix_changed = matrix_version_ != Layers::version();
    matrix_version_ = Layers::version();
    // A body is filed under the layer of its own object, whatever the layers of its child shapes.
    for (auto& b : bodies_) {
        if (matrix_changed || b->owner.layer != b->rb->object().layer()) RebuildBody(*b);
    }
    for (auto& e : shapes_) {
        // Children of a body have no object to file; the loop above covers them.
        if (!e->own) continue;
        const int layer = e->shape->object().layer();
        if (!matrix_changed && layer == e->owner.layer) continue;
        e->owner.layer = layer;
        world_->removeCollisionObject(e->own.get());
        AddToWorld(*e->own, layer, false);
    }
}

void PhysicsWorld::PushPoses() {
    for (auto& bp : bodies_) {
        BodyEntry& b = *bp;
        Transform& t = b.rb->transform();
        if (b.has_move) {
            // Cleared as it is applied, so the second PushPoses within a step does not repeat the
            // move.
            b.has_move = false;
            t.SetPosition(b.move.position);
            t.SetRotation(b.move.rotation);
        }
        const Pose now = ObjectPose(b.rb->object());
        // A pose written by PullPoses is already in last, so a simulated body is not taken for one
        // moved by hand.
        if (now == b.last) continue;
        b.last = now;
        b.body->setWorldTransform(ToBt(now));
        // A kinematic body sweeps from where it was, so that Bullet gives it the velocity that
        // pushes; a dynamic body moved by hand is placed there.
        if (b.owner.dynamic) b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
    }
    // Comes after the bodies, so a trigger below a body that has just been moved reads its new
    // place.
    for (auto& ep : shapes_) {
        ShapeEntry& e = *ep;
        if (!e.own) continue;
        const Pose now = ShapePose(*e.shape, e.shape->LocalCenter());
        if (now == e.last) continue;
        e.last = now;
        e.own->setWorldTransform(ToBt(now));
        // The broad phase works on stored boxes; without this a moved trigger would be looked for
        // where it was.
        world_->updateSingleAabb(e.own.get());
    }
}

void PhysicsWorld::PullPoses() {
    for (auto& bp : bodies_) {
        BodyEntry& b = *bp;
        // A kinematic body follows its transform, so there is nothing to read back.
        if (!b.owner.dynamic) continue;
        const btTransform& w = b.body->getWorldTransform();
        Transform& t = b.rb->transform();
        t.SetPosition(FromBt(w.getOrigin()));
        t.SetRotation(FromBt(w.getRotation()));
        // Read back from the transform instead of copied from Bullet. Storing may round the
        // values, and an exact comparison in PushPoses would then see a move that nobody made.
        b.last = ObjectPose(b.rb->object());
    }
}

void PhysicsWorld::FindPairs() {
    // Gathers touching pairs from two sources: pairs with a trigger are measured here, and solid
    // ones are read from the solver's manifolds. The sorted list is then compared with the
    // previous step's.
    current_.clear();
    TriggerTest test;
    test.out = &current_;
    btBroadphasePairArray& pairs = world_->getPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        auto* a = static_cast<btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
        const Owner* oa = OwnerOf(a);
        const Owner* ob = OwnerOf(b);
        if (!oa || !ob || !(oa->trigger || ob->trigger)) continue;
        // PairFilter never pairs a flat shape with a 3D one, so one side tells the kind for both.
        const std::uint8_t kind = oa->flat ? kTrigger2D : kTrigger;
        constexpr int kMaxParts = 16;
        Part pa[kMaxParts], pb[kMaxParts];
        bool nested = false;
        const int na = PartsOf(*a, pa, kMaxParts, nested);
        const int nb = PartsOf(*b, pb, kMaxParts, nested);
        if (nested) {
            test.kind = kind;
            world_->contactPairTest(a, b, test);
            continue;
        }
        CoreShape cb[kMaxParts];
        for (int j = 0; j < nb; ++j)
            cb[j] = CoreOf(pb[j]);
        for (int k = 0; k < na; ++k) {
            const CoreShape ca = CoreOf(pa[k]);
            for (int j = 0; j < nb; ++j) {
                // Tries the closed form first; -1 sends the pair of parts to Bullet.
                int overlap = CoresOverlap(ca, cb[j]);
                if (overlap < 0)
                    overlap = BulletOverlap(*dispatcher_, world_->getDispatchInfo(), *a, pa[k], *b, pb[j]);
                if (overlap) AddPair(current_, ShapeAt(a, pa[k].index), ShapeAt(b, pb[j].index), kind);
            }
        }
    }
    for (int i = 0; i < dispatcher_->getNumManifolds(); ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const Owner* oa = OwnerOf(m->getBody0());
        const Owner* ob = OwnerOf(m->getBody1());
        if (!oa || !ob || !(oa->dynamic || ob->dynamic)) continue;
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            // A gap of up to 0.01 still counts as contact, so a resting body held slightly above
            // the ground does not keep leaving and entering.
            if (pt.getDistance() > 0.01f) continue;
            AddPair(current_, ShapeAt(m->getBody0(), pt.m_index0), ShapeAt(m->getBody1(), pt.m_index1),
                    kCollision);
        }
    }
    auto order = [](const PairRecord& x, const PairRecord& y) {
        if (x.a != y.a) return x.a < y.a;
        if (x.b != y.b) return x.b < y.b;
        return x.kind < y.kind;
    };
    auto same = [](const PairRecord& x, const PairRecord& y) {
        return x.a == y.a && x.b == y.b && x.kind == y.kind;
    };
    // Several contact points or parts can give the same record, and sorting brings them side by
    // side for unique to drop.
    std::sort(current_.begin(), current_.end(), order);
    current_.erase(std::unique(current_.begin(), current_.end(), same), current_.end());
    // previous_ is sorted: both lists are walked once.
    events_.clear();
    // With previous (1,2), (3,4) and current (1,2), (2,5), the first pair is in both and gives
    // nothing, then (2,5) gives an enter and (3,4) an exit. A contact that lasts stays silent.
    std::size_t i = 0, j = 0;
    while (i < previous_.size() || j < current_.size()) {
        if (j == current_.size() || (i < previous_.size() && order(previous_[i], current_[j]))) {
            events_.push_back({previous_[i++], false});
        } else if (i == previous_.size() || order(current_[j], previous_[i])) {
            events_.push_back({current_[j++], true});
        } else {
            ++i;
            ++j;
        }
    }
    // The list just built becomes the one to compare with next time. It is already sorted, and the
    // erasing in RemoveShape keeps that order.
    previous_.swap(current_);
}

namespace {
// The kind decides the cast, so it has to match the shapes: kTrigger and kCollision come from 3D
// pairs, and the default branch handles kTrigger2D.
void CallHook(Component& c, std::uint8_t kind, bool enter, PhysicsShape& other) {
    switch (kind) {
        case kTrigger:
            enter ? c.OnTriggerEnter(static_cast<Collider&>(other))
                  : c.OnTriggerExit(static_cast<Collider&>(other));
            break;
        case kCollision:
            enter ? c.OnCollisionEnter(static_cast<Collider&>(other))
                  : c.OnCollisionExit(static_cast<Collider&>(other));
            break;
        default:
            enter ? c.OnTriggerEnter2D(static_cast<Collider2D&>(other))
                  : c.OnTriggerExit2D(static_cast<Collider2D&>(other));
            break;
    }
}

// Each call is made only while both shapes are still usable: an earlier call may have switched one
// off or destroyed its object.
void DeliverTo(const Ref<PhysicsShape>& self, const Ref<PhysicsShape>& other, std::uint8_t kind, bool enter) {
    if (!Usable(self.get()) || !Usable(other.get())) return;
    // Held through a Ref and tested on each turn, because a hook may destroy the object whose
    // components are being walked.
    Ref<SceneObject> object = &self->object();
    // The size is read again each time, since a hook may add or remove components during the loop.
    for (std::size_t i = 0; object && i < object->components().size(); ++i) {
        if (!Usable(self.get()) || !Usable(other.get())) return;
        Component& c = *object->components()[i];
        if (!c.enabled() || c.destroying() || !c.alive()) continue;
        CallHook(c, kind, enter, *other.get());
    }
}
}  // namespace

void PhysicsWorld::Deliver() {
    // With the check in Step, this keeps a hook from starting a second delivery over the same
    // list.
    if (delivering_) return;
    delivering_ = true;
    // Hooks may enable shapes (RemoveShape edits previous_) but never step again, so events_ stays.
    for (std::size_t i = 0; i < events_.size(); ++i) {
        const Event ev = events_[i];
        // Both sides hear of the event, the shape with the lower id first. If that call makes
        // either shape unusable, the second one is not made.
        DeliverTo(ev.pair.shape_a, ev.pair.shape_b, ev.pair.kind, ev.enter);
        DeliverTo(ev.pair.shape_b, ev.pair.shape_a, ev.pair.kind, ev.enter);
    }
    events_.clear();
    delivering_ = false;
}

void PhysicsWorld::Step(float dt) {
    if (delivering_) return;
    const auto step_start = std::chrono::steady_clock::now();
    SyncFilters();
    PushPoses();
    const auto start = std::chrono::steady_clock::now();
    // With 0 substeps Bullet advances once by exactly dt, without splitting or interpolating, so
    // one call here is one physics step.
    world_->stepSimulation(dt, 0);
    simulation_seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Without dynamic bodies the simulation moves no transform, so the pairs found during it still
    // hold.
    if (dynamic_count_ > 0) {
        PullPoses();
        // Shapes riding on dynamic bodies follow them before the pairs are measured.
        PushPoses();
        // The riding shapes have new boxes, so the pair list has to be brought up to date before
        // FindPairs reads it.
        world_->computeOverlappingPairs();
    }
    FindPairs();
    Deliver();
    step_seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - step_start).count();
}

// ---- queries

int PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, float max_distance, std::vector<RaycastHit>* all,
                          RaycastHit* closest, LayerMask mask, bool hit_triggers) const {
    // The comparison is written so that a NaN distance is refused too, along with zero and
    // negative ones.
    if (direction.SqrLength() < 1e-12f || !(max_distance > 0)) return 0;
    const float length = std::min(max_distance, Physics::kInfinity);
    RayCallback cb;
    cb.mask = mask;
    cb.triggers = hit_triggers;
    // Without a list to fill, only the nearest hit matters and the ray may be shortened as hits
    // come in.
    cb.closest_only = all == nullptr;
    cb.from = ToBt(origin);
    cb.to = ToBt(origin + direction.Normalized() * length);
    cb.hits = all;
    // Has Bullet use its GJK convex cast for rays against convex shapes in place of its default
    // method.
    cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    world_->rayTest(cb.from, cb.to, cb);
    // Bullet reports hits in the order its broad phase meets the objects, which says nothing about
    // distance.
    if (all)
        std::sort(all->begin(), all->end(),
                  [](const RaycastHit& x, const RaycastHit& y) { return x.distance < y.distance; });
    // On a miss closest is left untouched, so the caller has to go by the returned count.
    if (closest && cb.count > 0) *closest = cb.best;
    return cb.count;
}

int PhysicsWorld::OverlapSphere(Vector3 center, float radius, std::vector<Collider*>& out, LayerMask mask,
                                bool hit_triggers) const {
    // A zero or negative radius becomes a tiny sphere, which makes the call a test of a point.
    btSphereShape sphere(std::max(radius, 1e-4f));
    // Lives on the stack and is never added to the world; contactTest only compares it with what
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
    return static_cast<int>(out.size());
}

}  // namespace engine
