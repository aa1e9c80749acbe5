/*
 * Checks raycasts, sphere overlaps and shape bounds against small worlds built in code, and that
 * shapes enter and leave those worlds with their objects and scenes. The queries are static calls
 * that answer for the running scene, so a test places objects, adds shapes and asks. A shape whose
 * fields are edited after it was added is refreshed before the query, and a moved body is given a
 * frame first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/engine/physics/PhysicsKit.h"

namespace engine::testing {
namespace {

using QueriesTest = PhysicsTest;

// Boxes of 1 m at x = 0 (layer 0), x = 3 (layer 5) and a trigger at x = 6, on a ray along +x.
class RayRow : public PhysicsTest {
protected:
    // Along the x axis the boxes cover -0.5 to 0.5, 2.5 to 3.5 and 5.5 to 6.5; the origins and
    // distances in the tests below are chosen around these faces.
    RayRow() {
        Shape<BoxCollider>(Make("Near", {0, 0, 0}));
        SceneObject& far = Make("Far", {3, 0, 0});
        far.SetLayer(5);
        Shape<BoxCollider>(far);
        Shape<BoxCollider>(Make("Zone", {6, 0, 0}), true);
    }
    // Shoots along +x and turns a miss into "none", so hits and misses compare as plain strings.
    // The hit is read only after Raycast reports success.
    static std::string FirstHit(Vector3 origin, LayerMask mask, bool triggers) {
        RaycastHit hit;
        if (!Physics::Raycast(origin, {1, 0, 0}, 100, hit, mask, triggers)) return "none";
        return hit.collider->object().name();
    }
};

TEST_F(RayRow, RaysSkipShapesHoldingTheirOriginOtherLayersAndTriggersUnlessAsked) {
    struct Case {
        const char* name;
        Vector3 origin;
        LayerMask mask;
        bool triggers;
        const char* expected;
    };
    // An origin at 0.49 is still inside Near, whose face is at 0.5, so Far comes first. One at
    // -0.505 is 5 mm outside, so Near must be hit; an inside test with a wider tolerance would
    // lose it. From x = 1 with layer 0 alone, Near lies behind, Far is masked out and Zone is a
    // trigger, which leaves nothing.
    const Case cases[] = {
        {"from outside", {-5, 0, 0}, LayerMask::Everything(), false, "Near"},
        {"from inside the first box", {0, 0, 0}, LayerMask::Everything(), false, "Far"},
        {"from just inside its face", {0.49f, 0, 0}, LayerMask::Everything(), false, "Far"},
        {"from just outside its face", {-0.505f, 0, 0}, LayerMask::Everything(), false, "Near"},
        {"mask without layer 0", {-5, 0, 0}, LayerMask::Of(5), false, "Far"},
        {"mask without layer 5", {1, 0, 0}, LayerMask::Of(0), false, "none"},
        {"triggers ignored", {4, 0, 0}, LayerMask::Everything(), false, "none"},
        {"triggers asked for", {4, 0, 0}, LayerMask::Everything(), true, "Zone"},
        {"inside the trigger", {6, 0, 0}, LayerMask::Everything(), true, "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstHit(c.origin, c.mask, c.triggers), c.expected) << c.name;
}

TEST_F(RayRow, HitsCarryPointNormalAndDistanceAndRaycastAllSortsThem) {
    RaycastHit hit;
    // The ray starts at x = -5 and meets Near's face at -0.5, so the distance is 4.5; the ray of
    // 4.4 further down stops just short.
    ASSERT_TRUE(Physics::Raycast({-5, 0.2f, 0}, {1, 0, 0}, 100, hit));
    EXPECT_NEAR(hit.point.x, -0.5f, 1e-3f);
    EXPECT_NEAR(hit.point.y, 0.2f, 1e-3f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_FALSE(Physics::Raycast({-5, 0, 0}, {1, 0, 0}, 4.4f));

    std::vector<RaycastHit> all;
    EXPECT_EQ(Physics::RaycastAll({-5, 0, 0}, {1, 0, 0}, 100, all, LayerMask::Everything(), true), 3);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].collider->object().name(), "Near");
    EXPECT_EQ(all[1].collider->object().name(), "Far");
    EXPECT_EQ(all[2].collider->object().name(), "Zone");
}

TEST_F(RayRow, OverlapSphereFindsEachColliderOnce) {
    std::vector<Collider*> found;
    // Radius 1.2 around x = 1.5 reaches from 0.3 to 2.7, into both boxes. Radius 0.9 reaches from
    // 0.6 to 2.4 and fits in the gap between them.
    EXPECT_EQ(Physics::OverlapSphere({1.5f, 0, 0}, 1.2f, found), 2);
    EXPECT_EQ(Physics::OverlapSphere({1.5f, 0, 0}, 0.9f, found), 0);
    EXPECT_EQ(Physics::OverlapSphere({6, 0, 0}, 0.1f, found), 0);
    EXPECT_EQ(Physics::OverlapSphere({6, 0, 0}, 0.1f, found, LayerMask::Everything(), true), 1);
    EXPECT_EQ(Physics::OverlapSphere({1.5f, 0, 0}, 1.2f, found, LayerMask::Of(5)), 1);
    // The same vector served the earlier calls, so a size of 1 also shows that a query replaces
    // old results instead of adding to them.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->object().name(), "Far");
}

// Straight down from above: a trigger region, a pane on layer 2 ("Ignore Raycast"), the floor.
TEST_F(QueriesTest, RaysWithoutAMaskSkipLayerTwoAndTriggersSoRegionsAreNeverGround) {
    SceneObject& region = Make("Region", {0, 3, 0});
    Shape<BoxCollider>(region, true);
    SceneObject& pane = Make("Pane", {0, 2, 0});
    pane.SetLayer(LayerMask::kIgnoreRaycastLayer);
    Shape<BoxCollider>(pane).size = {1, 0.1f, 1};
    // Shape() refreshed the collider before the new size was set, so it has to be refreshed again.
    pane.GetComponent<BoxCollider>()->Refresh();
    Shape<BoxCollider>(Make("Floor", {0, 0, 0}));

    // With use_default set, the overload without a mask is called and the other two arguments are
    // ignored.
    auto first = [](bool use_default, LayerMask mask, bool triggers) -> std::string {
        RaycastHit hit;
        const bool found = use_default ? Physics::Raycast({0, 5, 0}, {0, -1, 0}, 10, hit)
                                       : Physics::Raycast({0, 5, 0}, {0, -1, 0}, 10, hit, mask, triggers);
        return found ? hit.collider->object().name() : "none";
    };
    EXPECT_EQ(first(true, {}, false), "Floor");
    EXPECT_EQ(first(false, Physics::kDefaultRaycastLayers, false), "Floor");
    EXPECT_EQ(first(false, LayerMask::Everything(), false), "Pane");
    EXPECT_EQ(first(false, LayerMask::Of(2), false), "Pane");
    // The default mask leaves out layer 2 but not triggers; the separate flag does that. With it
    // on, Region's top at 3.5 is met before the floor's at 0.5.
    EXPECT_EQ(first(false, Physics::kDefaultRaycastLayers, true), "Region");
    EXPECT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}));

    std::vector<RaycastHit> all;
    EXPECT_EQ(Physics::RaycastAll({0, 5, 0}, {0, -1, 0}, 10, all), 1);
    EXPECT_EQ(Physics::RaycastAll({0, 5, 0}, {0, -1, 0}, 10, all, LayerMask::Everything()), 2);
    EXPECT_EQ(Physics::RaycastAll({0, 5, 0}, {0, -1, 0}, 10, all, LayerMask::Everything(), true), 3);
    // Sphere overlaps are not rays: every layer unless a mask says otherwise.
    std::vector<Collider*> found;
    // The sphere covers y from 1.8 to 2.2 and can touch only the pane, so a count of 1 means layer
    // 2 was searched without being asked for.
    EXPECT_EQ(Physics::OverlapSphere({0, 2, 0}, 0.2f, found), 1);
}

TEST_F(QueriesTest, RaysHitEachShapeOfACompoundBodyWithItsOwnLayer) {
    SceneObject& body = Make("Body", {0, 0, 0});
    Kinematic(body);
    SceneObject& left = Make("Left", {-2, 0, 0}, &body);
    Shape<BoxCollider>(left);
    SceneObject& right = Make("Right", {2, 0, 0}, &body);
    right.SetLayer(4);
    Shape<SphereCollider>(right);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({-2, 5, 0}, {0, -1, 0}, 10, hit));
    EXPECT_EQ(hit.collider->object().name(), "Left");
    // The collider sits on the child, but the hit reports the rigidbody of the parent.
    EXPECT_EQ(hit.rigidbody, body.GetComponent<Rigidbody>());
    ASSERT_TRUE(Physics::Raycast({2, 5, 0}, {0, -1, 0}, 10, hit));
    EXPECT_EQ(hit.collider->object().name(), "Right");
    // Right is on layer 4, and the mask is tested against the shape's own layer, so layer 0 alone
    // misses it.
    EXPECT_FALSE(Physics::Raycast({2, 5, 0}, {0, -1, 0}, 10, LayerMask::Of(0)));
    // The body moves its shapes along.
    body.transform().SetPosition({0, 0, 10});
    // Runs a physics step after the move, so that the rays below meet the shapes at z = 10.
    Frames(1);
    EXPECT_FALSE(Physics::Raycast({-2, 5, 0}, {0, -1, 0}, 10));
    EXPECT_TRUE(Physics::Raycast({-2, 5, 10}, {0, -1, 0}, 10));
}

TEST_F(QueriesTest, BoundsFollowSizeCentreScaleAndPose) {
    SceneObject& o = Make("Box", {1, 2, 3});
    BoxCollider& box = Shape<BoxCollider>(o);
    box.size = {2, 4, 6};
    box.center = {0, 1, 0};
    o.transform().SetLocalScale({2, 1, 1});
    // One refresh covers the new size, centre and scale. The centre's y is 2 + 1 = 3, and the half
    // size in x is 2 * 2 / 2 = 2 because of the scale.
    box.Refresh();
    Bounds b = box.bounds();
    EXPECT_NEAR(b.center.x, 1, 1e-4f);
    EXPECT_NEAR(b.center.y, 3, 1e-4f);
    EXPECT_NEAR(b.center.z, 3, 1e-4f);
    EXPECT_NEAR(b.extents.x, 2, 1e-4f);
    EXPECT_NEAR(b.extents.y, 2, 1e-4f);
    EXPECT_NEAR(b.extents.z, 3, 1e-4f);
    o.transform().SetRotation(Quaternion::Euler(0, 90, 0));
    // No refresh comes after the turn, so bounds() has to follow the current pose by itself. A
    // quarter turn about y swaps the half sizes 2 and 3 of x and z.
    b = box.bounds();
    EXPECT_NEAR(b.extents.x, 3, 1e-3f);
    EXPECT_NEAR(b.extents.z, 2, 1e-3f);

    CapsuleCollider& capsule = Shape<CapsuleCollider>(Make("Capsule", {0, 0, 0}));
    capsule.radius = 0.5f;
    capsule.height = 3;
    capsule.Refresh();
    b = capsule.bounds();
    // The height includes the round ends, so half of 3 is the full reach in y and the radius adds
    // nothing.
    EXPECT_NEAR(b.extents.y, 1.5f, 1e-4f);
    EXPECT_NEAR(b.extents.x, 0.5f, 1e-4f);
}

// The box comes from the shape's own geometry: no physics margin, no least thickness, a capsule's
// box as tight as the capsule, a 2D volume at its object's z with no depth.
TEST_F(QueriesTest, BoundsAreTheShapesOwnGeometry) {
    struct Case {
        const char* name;
        // Adds the shape and sets its fields but does not refresh it; the loop does that once for
        // all cases.
        std::function<PhysicsShape&(SceneObject&)> make;
        Vector3 position, euler, scale;
        Vector3 center, extents;
    };
    // Round shapes stay round under uneven scale by taking the largest factor: the sphere scaled
    // by (1, 3, 1) has 0.5 * 3 = 1.5 on each axis, and the circle scaled by 2 in x has 1 in both x
    // and y.
    const Case cases[] = {
        {"flat box",
         [&](SceneObject& o) -> PhysicsShape& {
             auto& b = o.AddComponent<BoxCollider>();
             b.size = {4, 0, 4};
             return b;
         },
         {0, 3, 0},
         {0, 0, 0},
         {1, 1, 1},
         {0, 3, 0},
         {2, 0, 2}},
        {"sphere, scaled and turned",
         [&](SceneObject& o) -> PhysicsShape& { return o.AddComponent<SphereCollider>(); },
         {1, 0, 0},
         {0, 0, 45},
         {1, 3, 1},
         {1, 0, 0},
         {1.5f, 1.5f, 1.5f}},
        {"capsule at 45 degrees",
         [&](SceneObject& o) -> PhysicsShape& {
             // Half the segment is 1 long and, tilted by 45 degrees, reaches 0.7071 in x and in y;
             // the radius of 0.5 is added to that.
             auto& c = o.AddComponent<CapsuleCollider>();
             c.height = 3;  // a segment of 2 grown by 0.5
             return c;
         },
         {0, 0, 0},
         {0, 0, 45},
         {1, 1, 1},
         {0, 0, 0},
         {0.5f + 0.70710678f, 0.5f + 0.70710678f, 0.5f}},
        {"2D box off its centre, turned about z",
         [&](SceneObject& o) -> PhysicsShape& {
             // A quarter turn about z carries the offset (1, 0) to (0, 1) and swaps the half sizes
             // 1 and 2.
             auto& b = o.AddComponent<BoxCollider2D>();
             b.size = {2, 4};
             b.offset = {1, 0};
             return b;
         },
         {0, 0, 5},
         {0, 0, 90},
         {1, 1, 1},
         {0, 1, 5},
         {2, 1, 0}},
        {"2D circle, scaled",
         [&](SceneObject& o) -> PhysicsShape& { return o.AddComponent<CircleCollider2D>(); },
         {3, 4, -2},
         {0, 0, 0},
         {2, 1, 1},
         {3, 4, -2},
         {1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& o = Make(c.name, c.position);
        o.transform().SetRotation(Quaternion::Euler(c.euler.x, c.euler.y, c.euler.z));
        o.transform().SetLocalScale(c.scale);
        // The object is posed before the shape is added, and the refresh follows the field changes
        // made in make().
        PhysicsShape& shape = c.make(o);
        shape.Refresh();
        const Bounds b = shape.bounds();
        EXPECT_LT(Vector3::Distance(b.center, c.center), 1e-5f) << b;
        EXPECT_LT(Vector3::Distance(b.extents, c.extents), 1e-5f) << b;
    }
}

TEST_F(QueriesTest, ShapesComeAndGoAsTheirObjectsAreEnabledDisabledAndDestroyedMidFrame) {
    SceneObject& box = Make("Box", {0, 0, 0});
    Shape<BoxCollider>(box);
    SceneObject& body = Make("Body", {5, 0, 0});
    Kinematic(body);
    Shape<SphereCollider>(body);
    auto hits_box = [] { return Physics::Raycast({0, 5, 0}, {0, -1, 0}, 10); };
    auto hits_body = [] { return Physics::Raycast({5, 5, 0}, {0, -1, 0}, 10); };
    ASSERT_TRUE(hits_box());
    ASSERT_TRUE(hits_body());
    // The box has no rigidbody, so it counts as a shape but not as a body.
    EXPECT_EQ(world()->body_count(), 1);
    EXPECT_EQ(world()->shape_count(), 2);

    // From inside a frame update: off, then on again, then destroyed.
    std::vector<bool> seen;
    SceneObject& driver = scene().CreateObject("Driver");
    struct Driver : Component {
        std::function<void()> fn;
        void Update() override {
            if (fn) fn();
        }
    };
    driver.AddComponent<Driver>().fn = [&] {
        box.SetActive(false);
        body.GetComponent<Rigidbody>()->SetEnabled(false);
        seen.push_back(hits_box());
        seen.push_back(hits_body());  // the sphere stays, static now
        seen.push_back(world()->body_count() == 0);
        box.SetActive(true);
        seen.push_back(hits_box());
        // Nothing is recorded after this call, since the object goes away only at the end of the
        // frame; the checks after Frames(1) look for that.
        Destroy(&body);
        driver.GetComponent<Driver>()->fn = nullptr;
    };
    Frames(1);
    EXPECT_EQ(seen, (std::vector<bool>{false, true, true, true}));
    EXPECT_FALSE(hits_body());  // destroyed at the end of that frame
    EXPECT_TRUE(hits_box());
    EXPECT_EQ(world()->shape_count(), 1);
    EXPECT_EQ(world()->body_count(), 0);

    // A shape added to a running scene is there at once.
    Shape<SphereCollider>(Make("Late", {9, 0, 0}));
    EXPECT_TRUE(Physics::Raycast({9, 5, 0}, {0, -1, 0}, 10));
}

TEST_F(QueriesTest, SceneChangeDropsTheOldWorld) {
    SceneObject& box = Make("Box", {0, 0, 0});
    Shape<BoxCollider>(box);
    // The scene change takes the box with it, so a Ref is kept, which then tests false; the plain
    // reference must not be used any more.
    Ref<BoxCollider> old = box.GetComponent<BoxCollider>();
    ASSERT_NE(world(), nullptr);
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 10));
    runtime_.SetScene(std::make_unique<Scene>("Next"));
    EXPECT_FALSE(old);
    // A new scene has no physics world until a shape is added to it, and a ray cast in the
    // meantime simply misses.
    EXPECT_EQ(world(), nullptr);
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 10));
    Frames(3);  // no step reaches the old world
    Shape<BoxCollider>(Make("New", {0, 0, 0}));
    ASSERT_NE(world(), nullptr);
    // One shape, not two: the old scene's box has not been carried over.
    EXPECT_EQ(world()->shape_count(), 1);
}

}  // namespace
}  // namespace engine::testing
