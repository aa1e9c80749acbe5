#include "engine/physics/PairTests.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <cmath>

namespace engine::physics {

CoreShape CoreOf(const Part& p) {
    CoreShape c;
    switch (p.shape->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE: {
            const auto* sphere = static_cast<const btSphereShape*>(p.shape);
            c.kind = Core::kSegment;
            c.a = c.b = p.world.getOrigin();
            c.margin = sphere->getMargin();
            break;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* capsule = static_cast<const btCapsuleShape*>(p.shape);
            btVector3 axis(0, 0, 0);
            axis[capsule->getUpAxis()] = capsule->getHalfHeight();
            c.kind = Core::kSegment;
            c.a = p.world(axis);
            c.b = p.world(-axis);
            c.margin = capsule->getMargin();
            break;
        }
        case BOX_SHAPE_PROXYTYPE: {
            const auto* box = static_cast<const btBoxShape*>(p.shape);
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

namespace {
btScalar Clamp01(btScalar v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// Squared distance between segments p0-p1 and q0-q1 (either may be a point).
btScalar SegmentSegment2(const btVector3& p0, const btVector3& p1, const btVector3& q0, const btVector3& q1) {
    const btVector3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    const btScalar a = d1.length2(), e = d2.length2(), f = d2.dot(r);
    constexpr btScalar kTiny = btScalar(1e-12);
    btScalar s = 0, t = 0;
    if (a <= kTiny && e <= kTiny) return r.length2();
    if (a <= kTiny) {
        t = Clamp01(f / e);
    } else {
        const btScalar c = d1.dot(r);
        if (e <= kTiny) {
            s = Clamp01(-c / a);
        } else {
            const btScalar b = d1.dot(d2);
            const btScalar denom = a * e - b * b;
            s = denom > kTiny * a * e ? Clamp01((b * f - c * e) / denom) : 0;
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
    btScalar ts[8];
    int n = 0;
    ts[n++] = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < btScalar(1e-12)) continue;
        for (const btScalar face : {half[i], -half[i]}) {
            const btScalar t = (face - p0[i]) / d[i];
            if (t > 0 && t < 1) ts[n++] = t;
        }
    }
    ts[n++] = 1;
    for (int k = 1; k < n; ++k)
        for (int j = k; j > 0 && ts[j - 1] > ts[j]; --j)
            std::swap(ts[j - 1], ts[j]);
    btScalar best = PointBox2(p0, half);
    for (int k = 0; k + 1 < n; ++k) {
        const btScalar t0 = ts[k], t1 = ts[k + 1];
        const btVector3 mid = p0 + d * ((t0 + t1) * btScalar(0.5));
        // On this piece each axis is either inside its slab or beyond one fixed face.
        btScalar qa = 0, qb = 0;
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(mid[i]) <= half[i]) continue;
            const btScalar e = p0[i] - (mid[i] > 0 ? half[i] : -half[i]);
            qa += d[i] * d[i];
            qb += d[i] * e;
        }
        const btScalar t = qa > 0 ? std::clamp(-qb / qa, t0, t1) : t0;
        best = std::min({best, PointBox2(p0 + d * t, half), PointBox2(p0 + d * t1, half)});
    }
    return best;
}
}  // namespace

// 1: the parts overlap, 0: they do not, -1: no closed form for this pair.
int CoresOverlap(const CoreShape& x, const CoreShape& y) {
    if (x.kind == Core::kOther || y.kind == Core::kOther) return -1;
    if (x.kind == Core::kBox && y.kind == Core::kBox) return -1;
    const btScalar reach = x.margin + y.margin;
    btScalar d2 = 0;
    if (x.kind == Core::kSegment && y.kind == Core::kSegment) {
        d2 = SegmentSegment2(x.a, x.b, y.a, y.b);
    } else {
        const CoreShape& seg = x.kind == Core::kSegment ? x : y;
        const CoreShape& box = x.kind == Core::kBox ? x : y;
        const btVector3 p0 = (seg.a - box.center) * box.basis;  // into the box's frame
        const btVector3 p1 = (seg.b - box.center) * box.basis;
        d2 = SegmentBox2(p0, p1 - p0, box.half);
    }
    return d2 <= reach * reach ? 1 : 0;
}

// The convex parts of an object in the world (children of a compound, one level deep).
int PartsOf(const btCollisionObject& o, Part* out, int capacity, bool& nested) {
    const btCollisionShape* shape = o.getCollisionShape();
    if (shape->getShapeType() == EMPTY_SHAPE_PROXYTYPE) return 0;
    if (!shape->isCompound()) {
        out[0] = {shape, o.getWorldTransform(), -1};
        return 1;
    }
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    const int n = compound->getNumChildShapes();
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

namespace {
// Whether Bullet finds two parts touching, as contactPairTest would for them.
struct PartResult : btManifoldResult {
    PartResult(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b)
        : btManifoldResult(a, b) {}
    bool hit = false;
    void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override {
        if (depth <= 0) hit = true;
    }
};
}  // namespace

bool BulletOverlap(btCollisionDispatcher& dispatcher, const btDispatcherInfo& info,
                   const btCollisionObject& a, const Part& pa, const btCollisionObject& b, const Part& pb) {
    btCollisionObjectWrapper wa(nullptr, pa.shape, &a, pa.world, -1, pa.index);
    btCollisionObjectWrapper wb(nullptr, pb.shape, &b, pb.world, -1, pb.index);
    btCollisionAlgorithm* algorithm =
        dispatcher.findAlgorithm(&wa, &wb, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
    if (!algorithm) return false;
    PartResult result(&wa, &wb);
    algorithm->processCollision(&wa, &wb, info, &result);
    algorithm->~btCollisionAlgorithm();
    dispatcher.freeCollisionAlgorithm(algorithm);
    return result.hit;
}

}  // namespace engine::physics
