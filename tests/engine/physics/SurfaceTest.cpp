/*
 * Checks how the friction and bounciness of two touching colliders decide what a body does, by
 * pushing or dropping bodies on a static floor and reading back speed and height. Character() puts
 * a capsule on the floor, and SpeedAfterASecond() turns friction into one number: near 3 if the
 * body slides freely, under 1 if it is braked. Friction written to a collider reaches the
 * simulation on Refresh(), so fields are set first and refreshed before stepping. The floor lives
 * for a whole test, so cases in a loop set it again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/physics/PhysicsMaterial.h"
#include "tests/engine/physics/PhysicsKit.h"

namespace engine::testing {
namespace {

// A static floor whose top is at y = 0, 40 m wide.
class SurfaceTest : public PhysicsTest {
protected:
    SurfaceTest() {
        SceneObject& floor = Make("Floor", {0, -0.5f, 0});
        floor_ = &Shape<BoxCollider>(floor);
        floor_->size = {40, 1, 40};
        floor_->Refresh();
    }
    /// A dynamic capsule standing on the floor that cannot turn, as a walking character is.
    CapsuleCollider& Character() {
        SceneObject& o = Make("Character", {0, 1, 0});
        o.AddComponent<Rigidbody>().constraints = kFreezeRotation;
        return Shape<CapsuleCollider>(o);
    }
    /// The body's speed along x after being given 3 m/s once and left alone for a second.
    float SpeedAfterASecond(Rigidbody& rb) {
        Frames(10);  // settled on the floor
        rb.SetVelocity({3, 0, 0});
        Frames(50);
        return rb.velocity().x;
    }
    BoxCollider* floor_ = nullptr;
};

TEST_F(SurfaceTest, FrictionOfEitherSurfaceDecidesWhetherAPushedCapsuleKeepsItsSpeed) {
    // Static, so the captureless lambda below can name it and the pointer a collider keeps stays
    // valid to the end of the test.
    static PhysicsMaterial ice;
    ice.friction = 0;
    struct Case {
        const char* name;
        std::function<void(CapsuleCollider&, BoxCollider&)> set;
        bool keeps;
    };
    const Case cases[] = {
        {"default friction on both", [](CapsuleCollider&, BoxCollider&) {}, false},
        {"capsule of friction 0", [](CapsuleCollider& c, BoxCollider&) { c.friction = 0; }, true},
        {"floor of friction 0", [](CapsuleCollider&, BoxCollider& f) { f.friction = 0; }, true},
        {"capsule with a material of friction 0", [](CapsuleCollider& c, BoxCollider&) { c.material = &ice; },
         true},
        {"material wins over the collider's own value",
         [](CapsuleCollider& c, BoxCollider&) {
             c.friction = 0;
             // Static because the collider keeps the address after this lambda returns. The
             // material is left at its own default friction, which has to be above 0 to brake a
             // capsule whose own value is 0.
             static PhysicsMaterial rough;
             c.material = &rough;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the case that set the floor to 0. Left there, it would let the capsule with the
        // rough material slide on and fail its case.
        floor_->friction = 0.6f;
        floor_->Refresh();
        CapsuleCollider& capsule = Character();
        c.set(capsule, *floor_);
        capsule.Refresh();
        floor_->Refresh();
        const float speed = SpeedAfterASecond(*capsule.attached_rigidbody());
        if (c.keeps)
            EXPECT_NEAR(speed, 3.0f, 0.03f);
        else
            EXPECT_LT(speed, 1.0f);
        EXPECT_NEAR(capsule.transform().position().y, 1.0f, 0.05f) << "stays on the floor, upright";
        EXPECT_LT(Quaternion::Angle(capsule.transform().rotation(), Quaternion::Identity()), 0.1f);
        Destroy(&capsule.object());
        Frames(1);
    }
}

TEST_F(SurfaceTest, AChangedFrictionAppliesOnRefresh) {
    CapsuleCollider& capsule = Character();
    Rigidbody& rb = *capsule.attached_rigidbody();
    EXPECT_LT(SpeedAfterASecond(rb), 1.0f);
    capsule.friction = 0;
    // Each call gives the body 3 m/s again, so the three speeds compare friction alone.
    EXPECT_LT(SpeedAfterASecond(rb), 1.0f) << "not before the refresh";
    capsule.Refresh();
    EXPECT_NEAR(SpeedAfterASecond(rb), 3.0f, 0.03f);
}

// A body of several shapes: a contact takes the friction of the shape that touches, whichever of
// the body's shapes comes first.
TEST_F(SurfaceTest, EachShapeOfACompoundBodyRubsWithItsOwnFriction) {
    struct Case {
        const char* name;
        bool foot_first;
        float foot, top;
        bool keeps;
    };
    // A body that used its first shape's friction for any contact would pass the first case and
    // fail the other two: 0.6 from the top would brake a sliding foot, and 0 would let a rough one
    // slide.
    const Case cases[] = {
        {"sliding foot first", true, 0, 0.6f, true},
        {"sliding foot second", false, 0, 0.6f, true},
        {"rough foot second", false, 0.6f, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& body = Make("Cart", {0, 0.5f, 0});
        Rigidbody& rb = body.AddComponent<Rigidbody>();
        rb.constraints = kFreezeRotation;
        auto add = [&](const char* name, float y, float friction) {
            BoxCollider& box = Shape<BoxCollider>(Make(name, {0, y, 0}, &body));
            box.friction = friction;
            box.Refresh();
        };
        if (c.foot_first) add("Foot", 0.5f, c.foot);
        add("Top", 2.5f, c.top);  // clear of the floor
        if (!c.foot_first) add("Foot", 0.5f, c.foot);
        const float speed = SpeedAfterASecond(rb);
        if (c.keeps)
            EXPECT_NEAR(speed, 3.0f, 0.03f);
        else
            EXPECT_LT(speed, 1.0f);
        Destroy(&body);
        Frames(1);
    }
}

// The bouncier surface decides: a ball of bounciness 1 comes back up from a floor of bounciness 0.
TEST_F(SurfaceTest, BouncinessIsTheLargerOfTheTwo) {
    struct Case {
        float ball, floor;
        bool bounces;
    };
    // A bounce at 0.9 keeps 0.81 of the height: a ball of radius 0.5 that drops 2 m rises 1.62 m,
    // to about 2.1. The mean of the two values, 0.45, would give 0.4 m, to about 0.9, under the
    // bound of 1.5.
    const Case cases[] = {{0, 0, false}, {0.9f, 0, true}, {0, 0.9f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ball << ", " << c.floor);
        floor_->bounciness = c.floor;
        floor_->Refresh();
        SceneObject& ball = Make("Ball", {0, 2.5f, 0});
        ball.AddComponent<Rigidbody>();
        SphereCollider& sphere = Shape<SphereCollider>(ball);
        sphere.bounciness = c.ball;
        sphere.Refresh();
        float highest_after_landing = 0;
        bool landed = false;
        for (int i = 0; i < 100; ++i) {
            Frames(1);
            const float y = ball.transform().position().y;
            landed = landed || y < 0.6f;
            // Heights count from the landing on, as the start at 2.5 is already over the 1.5 that
            // marks a bounce.
            if (landed) highest_after_landing = std::max(highest_after_landing, y);
        }
        // A ball that did not come down leaves the height at 0, which would pass as not bouncing.
        ASSERT_TRUE(landed);
        if (c.bounces)
            EXPECT_GT(highest_after_landing, 1.5f);
        else
            EXPECT_LT(highest_after_landing, 0.6f);
        Destroy(&ball);
        Frames(1);
    }
}

}  // namespace
}  // namespace engine::testing
