// The walking character's ground and front rays in real physics worlds.
#include <gtest/gtest.h>

#include <string>

#include "engine/math/Vector3.h"
#include "engine/physics/Collider.h"
#include "engine/scene/SceneObject.h"
#include "tests/character/WalkKit.h"

namespace Yarnwick::Demo::testing {
namespace {

using engine::Vector3;

using ProbeTest = WalkTest;

// Places boxes just inside and just outside the reach of her ground and front rays and checks what
// she reports. A test builds a small world as JSON, runs one step, which casts the rays and keeps
// the results, then reads IsGrounded or IsFronted; DetectGrounded and DetectFronted give an answer
// without a step. No controls or keys are involved, so she moves only by falling.
TEST_F(ProbeTest, GroundUnderTheCapsuleWithinReach) {
    struct Case {
        const char* what;
        std::string world;
        bool grounded;
    };
    // The posts are 0.9 tall around y = -0.5, so their tops are at -0.05, within the reach of 0.1,
    // and only 0.04 wide, so that a single ray can meet them. The last one stands about 0.495 from
    // the centre line, under the capsule but between the rays, and is missed. ground_layer is a
    // bit mask: 8 is 1 << 3, while layer 4 has bit 16, and 8 & 16 is 0.
    const Case cases[] = {
        {"resting on a floor", Her() + "," + kFloor, true},
        {"0.09 above a floor", Her("[0, 0.09, 0]") + "," + kFloor, true},
        {"0.11 above a floor, reach 0.1", Her("[0, 0.11, 0]") + "," + kFloor, false},
        {"0.3 above, reach raised to 0.5", Her("[0, 0.3, 0]", R"("ground_detect_dist": 0.5)") + "," + kFloor,
         true},
        {"a region's trigger underfoot",
         Her() + R"(, { "name": "Zone", "position": [0, -0.5, 0], "components": [
             { "$type": "Region", "region_id": "yard" },
             { "$type": "BoxCollider", "is_trigger": true, "size": [4, 1, 4] } ] })",
         false},
        {"a floor on layer 4, ground only layer 3",
         Her("[0, 0, 0]", R"("ground_layer": 8)") + "," +
             Box("Floor", "[0, -0.5, 0]", "[60, 1, 60]", R"("layer": 4,)"),
         false},
        {"a floor on layer 2 (skipped by default rays), ground every layer",
         Her() + "," + Box("Floor", "[0, -0.5, 0]", "[60, 1, 60]", R"("layer": 2,)"), true},
        // Each side ray alone: a thin post under one of the four points at the capsule's radius.
        {"a post under the left point", Her() + "," + Box("Post", "[-0.5, -0.5, 0]", "[0.04, 0.9, 0.04]"),
         true},
        {"a post under the right point", Her() + "," + Box("Post", "[0.5, -0.5, 0]", "[0.04, 0.9, 0.04]"),
         true},
        {"a post under the forward point", Her() + "," + Box("Post", "[0, -0.5, 0.5]", "[0.04, 0.9, 0.04]"),
         true},
        {"a post under the back point", Her() + "," + Box("Post", "[0, -0.5, -0.5]", "[0.04, 0.9, 0.04]"),
         true},
        {"a post between two points", Her() + "," + Box("Post", "[0.35, -0.5, 0.35]", "[0.04, 0.9, 0.04]"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadWorld(c.world);
        ASSERT_NE(her, nullptr);
        // Exactly one step: the fall it starts, 3.2 × 0.02 = 0.064, brings the 0.11 case down to
        // about 0.046, where a second step would find the floor within reach.
        Steps(1);
        EXPECT_EQ(her->IsGrounded(), c.grounded);
        // Not grounded: the fall speed joins the desired velocity, blended by 8 × 0.02.
        EXPECT_NEAR(her->GetMove().y, c.grounded ? 0.0f : -20 * 0.16f, 1e-5f);
    }
}

TEST_F(ProbeTest, HerCapsuleMayBeOnAChild) {
    // The rays start from the child's position plus the capsule's centre; an inactive child is not hers.
    LoadWorld(R"({ "name": "Her", "position": [0, 0.5, 0], "components": [
        { "$type": "Rigidbody", "use_gravity": false, "constraints": 112 }, { "$type": "PlayerCharacterDemo" } ],
        "children": [
          { "name": "Off", "active": false, "components": [ { "$type": "CapsuleCollider", "radius": 3 } ] },
          { "name": "Shape", "position": [0, -0.5, 0], "components": [
            { "$type": "CapsuleCollider", "friction": 0, "radius": 0.5, "height": 2, "center": [0, 1, 0] } ] } ] })"
              "," +
              kFloor);
    ASSERT_NE(her, nullptr);
    ASSERT_NE(her->collide.get(), nullptr);
    // The outer object stands at y = 0.5 and the child 0.5 lower, so the capsule's foot is at 0.
    // Rays measured from the outer object would start 0.5 too high and miss the floor, so being
    // grounded below proves that the child's position is used.
    EXPECT_EQ(her->collide->object().name(), "Shape");
    Steps(1);
    EXPECT_TRUE(her->IsGrounded());
}

TEST_F(ProbeTest, NoRayReportsHerOwnCapsule) {
    // In an empty world every ray can only meet her own capsule: the centre rays start inside it and
    // the four side rays start exactly on its surface.
    struct Case {
        const char* what;
        std::string capsule;
        std::string more;
    };
    // In the last row the height is exactly twice the radius, 1 = 2 × 0.5, so the capsule has no
    // straight part left and is a sphere.
    const Case cases[] = {
        {"centre at half height", R"("radius": 0.5, "height": 2, "center": [0, 1, 0])", ""},
        {"slim, centred on the object", R"("radius": 0.25, "height": 1.8, "center": [0, 0, 0])", ""},
        {"scaled by 2", R"("radius": 0.4, "height": 1.6, "center": [0, 0.8, 0])", R"("scale": [2, 2, 2],)"},
        {"turned 45 degrees", R"("radius": 0.5, "height": 2, "center": [0, 1, 0])",
         R"("rotation": { "euler": [0, 45, 0] },)"},
        {"a ball: height no more than twice the radius",
         R"("radius": 0.5, "height": 1, "center": [0, 0.5, 0])", ""},
    };
    const Vector3 directions[] = {Vector3::Forward(), Vector3::Right(), Vector3::Back(), Vector3::Left(),
                                  Vector3{1, 0, 1}.Normalized()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadWorld(Her("[3, 2, -1]", "", c.capsule, c.more));
        ASSERT_NE(her, nullptr);
        for (const Vector3 d : directions) {
            // Facing changes at once, so all five directions can be tried from the same spot,
            // without a step that would start her falling in this world with no floor.
            her->FaceTorward(Position() + d * 5);
            EXPECT_FALSE(her->DetectGrounded());
            EXPECT_FALSE(her->DetectFronted());
        }
        Steps(1);
        EXPECT_FALSE(her->IsGrounded());
        EXPECT_FALSE(her->IsFronted());
    }
}

TEST_F(ProbeTest, AWallWithinReachInFront) {
    // The front rays reach the radius + 0.5 from the capsule's centre line: 1.0 here.
    struct Case {
        const char* what;
        std::string wall;
        bool fronted;
    };
    // The boxes are 1 deep, so a centre at 1.4 puts the near face at 0.9 and one at 1.6 puts it at
    // 1.1, either side of the reach. The kerb ends at y = 0.2 and the beam starts at 1.8, so a ray
    // at the capsule's centre, y = 1, passes between those heights and only a lower or higher ray
    // can report them. She faces +z, which is why the wall at -1.4 does not count.
    const Case cases[] = {
        {"a wall 0.9 ahead", Box("Wall", "[0, 1, 1.4]", "[4, 4, 1]"), true},
        {"a wall 1.1 ahead", Box("Wall", "[0, 1, 1.6]", "[4, 4, 1]"), false},
        {"a kerb below the centre, in reach of the low ray", Box("Kerb", "[0, 0.1, 1.4]", "[4, 0.2, 1]"),
         true},
        {"a beam above the centre, in reach of the high ray", Box("Beam", "[0, 1.9, 1.4]", "[4, 0.2, 1]"),
         true},
        {"a wall behind her", Box("Wall", "[0, 1, -1.4]", "[4, 4, 1]"), false},
        {"a trigger ahead", R"({ "name": "Zone", "position": [0, 1, 1.4], "components": [
             { "$type": "BoxCollider", "is_trigger": true, "size": [4, 4, 1] } ] })",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadWorld(Her() + "," + kFloor + "," + c.wall);
        ASSERT_NE(her, nullptr);
        Steps(1);
        EXPECT_EQ(her->IsFronted(), c.fronted);
    }
}

}  // namespace
}  // namespace Yarnwick::Demo::testing
