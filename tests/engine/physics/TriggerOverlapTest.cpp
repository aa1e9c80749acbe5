// Trigger overlap is measured without Bullet's penetration solver for the common shapes: these tests hold
// the world's answer to what Bullet's own contactPairTest says for the same two shapes, boundary included.
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>

#include "tests/engine/physics/PhysicsKit.h"

namespace engine::testing {
namespace {

// Selects the shape in both BulletShape and Add, so a new kind needs a case in each of them.
enum class Kind { kBox, kSphere, kCapsule };

// One description feeds both sides of the comparison: BulletShape builds the reference from it and
// Add sets up the engine's collider. The center is an offset in the object's own space and turns
// with the object.
struct ShapeSpec {
    Kind kind;
    Vector3 size;  // box: size; sphere: x = radius; capsule: x = radius, y = whole height
    Vector3 center;
};

// The same shape as the collider builds for an unscaled object.
std::unique_ptr<btCollisionShape> BulletShape(const ShapeSpec& s) {
    switch (s.kind) {
        case Kind::kBox:
            // btBoxShape takes half extents, while size holds whole edge lengths.
            return std::make_unique<btBoxShape>(btVector3(s.size.x, s.size.y, s.size.z) * 0.5f);
        case Kind::kSphere:
            return std::make_unique<btSphereShape>(s.size.x);
        case Kind::kCapsule:
            // btCapsuleShape takes the distance between the cap centres, not the whole height. A
            // radius of 0.3 and a height of 1.8 give 1.8 - 0.6 = 1.2.
            return std::make_unique<btCapsuleShape>(s.size.x, s.size.y - 2 * s.size.x);
    }
    return nullptr;
}

// Keeps the smallest distance among the reported contact points, negative when the shapes
// penetrate. If Bullet reports no point, the distance stays infinite and the pair counts as apart.
struct Closest : btCollisionWorld::ContactResultCallback {
    btScalar distance = std::numeric_limits<btScalar>::infinity();
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        distance = std::min(distance, cp.getDistance());
        return 0;
    }
};

// Bullet's signed distance between the two shapes (margins included), or infinity when they are far apart.
float BulletDistance(const ShapeSpec& sa, Vector3 pa, Quaternion ra, const ShapeSpec& sb, Vector3 pb,
                     Quaternion rb) {
    // Each call sets up a world of its own, and contactPairTest takes the two objects directly, so
    // they are never added to it. The configuration is declared before the dispatcher and the
    // world that use it, and therefore outlives them.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);
    auto shape_a = BulletShape(sa), shape_b = BulletShape(sb);
    auto place = [](btCollisionObject& o, btCollisionShape* shape, const ShapeSpec& s, Vector3 p,
                    Quaternion r) {
        // Bullet's shapes are centred on their own origin, so the rotated offset goes into the
        // object's position instead.
        const Vector3 c = p + r * s.center;
        o.setCollisionShape(shape);
        o.setWorldTransform(btTransform(btQuaternion(r.x, r.y, r.z, r.w), btVector3(c.x, c.y, c.z)));
    };
    btCollisionObject a, b;
    place(a, shape_a.get(), sa, pa, ra);
    place(b, shape_b.get(), sb, pb, rb);
    Closest closest;
    // Pairs up to 5 cm apart are still reported with a positive distance. That lets the caller
    // tell a near miss from a touch and leave out poses too close to call.
    closest.m_closestDistanceThreshold = 0.05f;
    world.contactPairTest(&a, &b, closest);
    return closest.distance;
}

class TriggerOverlapTest : public PhysicsTest {
protected:
    void Add(SceneObject& o, const ShapeSpec& s, bool trigger) {
        Collider* c = nullptr;
        switch (s.kind) {
            case Kind::kBox:
                c = &Shape<BoxCollider>(o, trigger);
                static_cast<BoxCollider*>(c)->size = s.size;
                break;
            case Kind::kSphere:
                c = &Shape<SphereCollider>(o, trigger);
                static_cast<SphereCollider*>(c)->radius = s.size.x;
                break;
            case Kind::kCapsule: {
                auto& capsule = Shape<CapsuleCollider>(o, trigger);
                capsule.radius = s.size.x;
                capsule.height = s.size.y;
                c = &capsule;
                break;
            }
        }
        // Shape has already added the collider with its default measures, so Refresh has to come
        // after the fields and the center are written.
        c->center = s.center;
        c->Refresh();
    }
};

// Four normally distributed numbers scaled to length 1 give rotations spread evenly over all
// directions, which random Euler angles would not.
Quaternion RandomRotation(std::mt19937& rng) {
    std::normal_distribution<float> n(0, 1);
    Quaternion q{n(rng), n(rng), n(rng), n(rng)};
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

TEST_F(TriggerOverlapTest, OverlapAgreesWithBulletsPairTestAtRandomPoses) {
    struct Case {
        const char* name;
        ShapeSpec mover;
        ShapeSpec zone;
    };
    const Case cases[] = {
        {"capsule in box", {Kind::kCapsule, {0.3f, 1.8f, 0}, {}}, {Kind::kBox, {2, 1, 3}, {}}},
        {"sphere in box", {Kind::kSphere, {0.4f, 0, 0}, {}}, {Kind::kBox, {1, 2, 1.5f}, {}}},
        {"offset capsule in box",
         {Kind::kCapsule, {0.25f, 1.2f, 0}, {0.4f, 0.1f, 0}},
         {Kind::kBox, {2, 2, 2}, {}}},
        {"capsule in sphere", {Kind::kCapsule, {0.3f, 1.5f, 0}, {}}, {Kind::kSphere, {1, 0, 0}, {}}},
        {"capsule in capsule", {Kind::kCapsule, {0.3f, 1.5f, 0}, {}}, {Kind::kCapsule, {0.5f, 3, 0}, {}}},
        {"sphere in sphere", {Kind::kSphere, {0.3f, 0, 0}, {}}, {Kind::kSphere, {0.7f, 0, 0}, {}}},
        // Thinner than the default margin: Bullet shrinks the margin.
        {"capsule in thin box", {Kind::kCapsule, {0.2f, 1, 0}, {}}, {Kind::kBox, {2, 0.05f, 2}, {}}},
        {"box in box", {Kind::kBox, {0.5f, 1, 0.7f}, {}}, {Kind::kBox, {2, 1, 1}, {}}},
    };
    // The fixed seed repeats the same sequence with a given standard library, so the pose number
    // in a failure message can be found again.
    std::mt19937 rng(1234);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& zone = Make("Zone", {0, 0, 0});
        zone.transform().SetRotation(RandomRotation(rng));
        Add(zone, c.zone, true);
        SceneObject& mover = Make("Mover", {0, 0, 0});
        // A kinematic body stays where the test puts it, without falling or being pushed, so both
        // sides measure the same pose.
        Kinematic(mover);
        Add(mover, c.mover, false);
        std::uniform_real_distribution<float> u(-2.5f, 2.5f);
        int overlapping = 0, apart = 0;
        for (int i = 0; i < 300; ++i) {
            const Vector3 p{u(rng), u(rng), u(rng)};
            const Quaternion r = RandomRotation(rng);
            mover.transform().SetPosition(p);
            mover.transform().SetRotation(r);
            // The frame lets the world take up the new pose and measure it before contact_count is
            // read.
            Frames(1);
            const float d = BulletDistance(c.mover, p, r, c.zone, zone.transform().position(),
                                           zone.transform().rotation());
            // An infinite distance passes this check and is counted as apart.
            if (std::fabs(d) < 1e-3f) continue;  // on the boundary within the solver's tolerance
            const bool expected = d <= 0;
            (expected ? overlapping : apart) += 1;
            // Zone and mover are the sole pair in the scene, so the count is either 1 or 0.
            ASSERT_EQ(world()->contact_count(), expected ? 1 : 0) << "pose " << i << " distance " << d;
        }
        // The poses cover both answers.
        EXPECT_GT(overlapping, 10);
        EXPECT_GT(apart, 10);
        scene().Destroy(zone);
        scene().Destroy(mover);
        // Destroyed objects leave during this frame. Otherwise the next case would start with the
        // old pair still in the world and its contact count would be wrong.
        Frames(1);
    }
}

// A box's edges and corners are rounded by its margin: a capsule end just outside the rounded corner
// but inside the sharp one does not touch, as in Bullet.
TEST_F(TriggerOverlapTest, CapsuleGrazingABoxCornerFollowsTheRoundedCorner) {
    const ShapeSpec box{Kind::kBox, {2, 2, 2}, {}};
    const ShapeSpec capsule{Kind::kCapsule, {0.25f, 1.5f, 0}, {}};
    SceneObject& zone = Make("Zone", {0, 0, 0});
    Add(zone, box, true);
    SceneObject& mover = Make("Mover", {0, 0, 0});
    Kinematic(mover);
    Add(mover, capsule, false);
    // The margin is read from a box with the same half extents as the zone, so the geometry below
    // follows whatever Bullet uses.
    const float margin = btBoxShape(btVector3(1, 1, 1)).getMargin();
    const Vector3 diagonal = Vector3{1, 1, 1}.Normalized();
    // Capsule along the diagonal, its lower cap's centre beyond the inner box's corner.
    const Quaternion along = Quaternion::FromToRotation(Vector3::Up(), diagonal);
    const Vector3 inner_corner = Vector3::One() * (1 - margin);
    // Half the height less the radius is the distance from the capsule's centre to a cap's centre,
    // here 0.5.
    const float cap_to_center = 0.75f - 0.25f;
    // The gap is measured from the rounded corner to the cap's surface. The sharp corner lies a
    // further margin * (sqrt(3) - 1) out, about 0.029 for a margin of 0.04, so both positive gaps
    // are still inside it and would touch a box with sharp corners.
    for (const float gap : {-0.005f, 0.005f, 0.02f}) {
        SCOPED_TRACE(gap);
        const Vector3 cap = inner_corner + diagonal * (margin + 0.25f + gap);
        const Vector3 p = cap + diagonal * cap_to_center;
        mover.transform().SetPosition(p);
        mover.transform().SetRotation(along);
        Frames(1);
        const bool expected = BulletDistance(capsule, p, along, box, {}, Quaternion::Identity()) <= 0;
        // This checks the reference against the geometry first, so a wrong setup is not mistaken
        // for agreement between the two sides.
        EXPECT_EQ(expected, gap < 0);
        EXPECT_EQ(world()->contact_count(), expected ? 1 : 0);
    }
}

}  // namespace
}  // namespace engine::testing
