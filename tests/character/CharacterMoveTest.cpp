// The walking character on the keyboard and on move-to-point, through the frame loop in real worlds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "character/PlayerControlsDemo.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Rigidbody.h"
#include "tests/character/WalkKit.h"

namespace Yarnwick::Demo::testing {
namespace {

using engine::Key;
using engine::Quaternion;
using engine::Vector3;

// Drives the walker step by step and checks velocity, facing and position against figures that can
// be worked out by hand. A typical test loads a yard with her, a floor, the controls and a camera,
// sets keys, a gamepad hook or a target, then advances time: run->Step() is one frame of 1/64 s,
// while Steps(n) counts steps of 0.02 s, so a frame may hold none. A step blends her velocity by
// 0.16 towards the wanted one, a factor behind many of the numbers here. Input outlives a world,
// so tests that press keys in several worlds reset it in between.
class MoveTest : public WalkTest {
protected:
    // Extra is JSON for further scene objects and may hold several joined by commas, as in the
    // ramp test; the comma before it is added here. The return type must stay void, because
    // ASSERT_NE returns without a value.
    void LoadYard(float camera_yaw = 0, const std::string& extra = "") {
        LoadWorld(Her() + "," + kFloor + "," + kControls + "," + Camera(camera_yaw) +
                  (extra.empty() ? "" : "," + extra));
        ASSERT_NE(her, nullptr);
    }
    static float HorizontalSpeed(Vector3 v) { return v.HorizontalLength(); }
};

TEST_F(MoveTest, WithNoInputTheSpeedShrinksBy084AStep) {
    LoadYard();
    Steps(1);
    // No key is held, so the wanted velocity is zero and a step keeps 1 - 8 × 0.02 = 0.84 of the
    // old one: a length of 4.472 becomes 3.757, then 3.156. Neighbouring steps are compared, so
    // the start value does not matter as long as it is not zero.
    her->move = {4, 0, -2};
    float previous = her->GetMove().HorizontalLength();
    for (int i = 0; i < 10; ++i) {
        Steps(1);
        const float now = her->GetMove().HorizontalLength();
        EXPECT_NEAR(now / previous, 0.84f, 1e-5f) << "step " << i;
        previous = now;
    }
    EXPECT_EQ(her->GetMove().y, 0);
}

TEST_F(MoveTest, ForwardKeyWalksWhereTheCameraLooks) {
    struct Case {
        const char* what;
        float yaw;
        std::vector<Key> keys;
        Vector3 direction;
    };
    // The keys' vector is turned by the camera's yaw: at 90 degrees forward (+z) becomes right
    // (+x), and right becomes back (-z).
    const Case cases[] = {
        {"W, camera not turned", 0, {Key::W}, Vector3::Forward()},
        {"W, camera turned 90 degrees", 90, {Key::W}, Vector3::Right()},
        {"D, camera turned 90 degrees", 90, {Key::D}, Vector3::Back()},
        {"S, camera turned 180 degrees", 180, {Key::S}, Vector3::Forward()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Input::Reset();
        LoadYard(c.yaw);
        for (Key k : c.keys)
            run->Press(k);
        // Steps run before the frame updates: a step in the frame the key went down read no key.
        run->Step();
        EXPECT_EQ(her->GetMove(), Vector3::Zero());
        Steps(1);
        const Vector3 m = her->GetMove();
        EXPECT_NEAR(m.x, c.direction.x * 4 * 0.16f, 1e-5f);
        EXPECT_NEAR(m.z, c.direction.z * 4 * 0.16f, 1e-5f);
        // The first step gave 4 × 0.16 = 0.64. After 60 more the speed lacks only 4 × 0.84^61,
        // about 0.0001. They cover at most 60 × 0.02 × 4 = 4.8 units, less about 0.35 lost while
        // speeding up, so 3.5 along the expected direction leaves room.
        const Vector3 start = Position();
        Steps(60);
        const Vector3 walked = Position() - start;
        EXPECT_NEAR(HorizontalSpeed(her->GetMove()), 4, 1e-3f);
        EXPECT_GT(Vector3::Dot(walked, c.direction), 3.5f);
        EXPECT_NEAR(her->GetFacing().x, c.direction.x, 1e-5f);
        EXPECT_NEAR(her->GetFacing().z, c.direction.z, 1e-5f);
    }
}

TEST_F(MoveTest, DiagonalIsNoFasterThanStraight) {
    // Two keys give a vector of length 1.414, which the controls cut to 1; uncut, the diagonal
    // would settle at 5.66 instead of 4. After 80 steps what is left of the blend is far below the
    // tolerances.
    auto walk = [&](std::vector<Key> keys) {
        engine::Input::Reset();
        LoadYard();
        for (Key k : keys)
            run->Press(k);
        Steps(80);
        return her->GetMove().HorizontalLength();
    };
    const float straight = walk({Key::W});
    const float diagonal = walk({Key::W, Key::D});
    EXPECT_NEAR(straight, 4, 1e-3f);
    EXPECT_LE(diagonal, straight + 1e-5f);
    EXPECT_NEAR(diagonal, straight, 1e-3f);
}

TEST_F(MoveTest, TurnsAtMostRotateSpeedTimesTheStep) {
    LoadYard();
    Steps(1);
    // GetFacing changes at once on this call, while the transform follows at a limited rate: 180
    // degrees a second × 0.02 s = 3.6 a step. The largest turn is checked from both sides, since
    // an upper bound alone would also pass if she did not turn.
    her->FaceTorward(Position() + Vector3{0, 0, -5});
    Quaternion previous = her->transform().rotation();
    float largest = 0;
    for (int i = 0; i < 60; ++i) {
        Steps(1);
        const Quaternion now = her->transform().rotation();
        largest = std::fmax(largest, Quaternion::Angle(previous, now));
        previous = now;
    }
    EXPECT_LE(largest, 3.6f + 1e-3f);
    EXPECT_GT(largest, 3.6f - 1e-3f);
    // Half a turn at 3.6 degrees a step is done within 50 steps and then holds.
    EXPECT_NEAR(Quaternion::Angle(previous, Quaternion::LookRotation(Vector3::Back())), 0, 0.05f);
}

TEST_F(MoveTest, FacingHoldsAtOrBelowAQuarterOfTheTopSpeed) {
    LoadYard();
    Steps(1);
    her->move_accel = 0;  // the velocity stays exactly as set
    struct Case {
        const char* what;
        Vector3 move;
        Vector3 facing;
    };
    // The limit is 4 / 4 = 1.0 and only a speed above it turns her; 0.6 and 0.8 together also make
    // 1.0. The order of the rows matters: facing carries over, so the last row expects the Right
    // that the row before it left.
    const Case cases[] = {
        {"1.0: unchanged", {1.0f, 0, 0}, Vector3::Forward()},
        {"0.6 and 0.8: unchanged", {0.6f, 0, 0.8f}, Vector3::Forward()},
        {"1.01: turned", {1.01f, 0, 0}, Vector3::Right()},
        {"a fall alone does not turn her", {0, -30, 0}, Vector3::Right()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        her->move = c.move;
        EXPECT_EQ(her->IsMoving(), c.move.HorizontalLength() > 1.0f);
        Steps(1);
        EXPECT_NEAR(her->GetFacing().x, c.facing.x, 1e-6f);
        EXPECT_NEAR(her->GetFacing().z, c.facing.z, 1e-6f);
    }
}

TEST_F(MoveTest, RampWalkedUpAndDown) {
    // A 15 degree ramp rising towards +x from the floor to about 1.5 units.
    LoadYard(0, Box("Ramp", "[4.4, 0.7, 0]", "[6, 0.2, 4]", R"("rotation": { "euler": [0, 0, 15] },)") + "," +
                    Box("Top", "[10, 1.45, 0]", "[6, 0.2, 4]"));
    // The surface of Top lies at 1.45 + 0.1 = 1.55 and runs from x = 7 to 13. In 150 steps, which
    // is 3 s, she covers at most 12 units, so she ends on it and not past its far edge.
    run->Press(Key::D);
    float highest = 0;
    for (int i = 0; i < 150; ++i) {
        Steps(1);
        highest = std::fmax(highest, Position().y);
    }
    EXPECT_GT(Position().x, 8);
    EXPECT_NEAR(Position().y, 1.55f, 0.05f);
    EXPECT_TRUE(her->IsGrounded());
    EXPECT_LT(highest, 1.7f);  // walked up, not thrown
    // D has to go up before A goes down, since opposite keys cancel and she would come to a stand.
    run->Release(Key::D);
    run->Press(Key::A);
    for (int i = 0; i < 200; ++i)
        Steps(1);
    EXPECT_LT(Position().x, 0);
    EXPECT_NEAR(Position().y, 0, 0.05f);
    EXPECT_TRUE(her->IsGrounded());
}

TEST_F(MoveTest, MoveToPointTakesOverOnlyAfterItsFirstStep) {
    LoadYard();
    // A gamepad stick pushed 0.1 to the right: it drives her, and is too light to cancel a move.
    PlayerControlsDemo* controls = PlayerControlsDemo::Get();
    ASSERT_NE(controls, nullptr);
    // The hooks are read only while gamepad_linked is set. A deflection of 0.1 asks for 4 × 0.1 =
    // 0.4 units a second, which 40 steps reach to within 0.0004.
    controls->gamepad_linked = true;
    controls->gamepad_move = [] { return engine::Vector2{0.1f, 0}; };
    Steps(40);
    EXPECT_NEAR(her->GetMove().x, 0.4f, 1e-3f);
    const Vector3 keyboard = her->GetMove();
    her->MoveTo(Position() + Vector3{0, 0, 5});
    Steps(1);
    // The timer is exactly 0.02, not above it: this step's desired velocity was still the stick's.
    EXPECT_EQ(her->auto_move_timer, 0.02f);
    EXPECT_NEAR(her->GetMove().x, keyboard.x + (0.4f - keyboard.x) * 0.16f, 1e-5f);
    EXPECT_NEAR(her->GetMove().z, 0, 1e-5f);
    EXPECT_TRUE(her->auto_move);
    const Vector3 before = her->GetMove();
    // The target was set straight ahead of a spot from which she has since drifted to the right,
    // so the wanted x is now slightly below zero. That is why x gets an upper bound here and not
    // an exact value.
    Steps(1);
    // Now towards the point (+z) at full speed, the stick no longer counted.
    EXPECT_LT(her->GetMove().x, before.x * 0.84f + 1e-5f);
    EXPECT_NEAR(her->GetMove().z, 4 * 0.16f, 1e-3f);
    controls->gamepad_move = {};  // left alone, the stick would walk her on after she arrives
    Steps(200);
    EXPECT_FALSE(her->auto_move);
    EXPECT_LT(Vector3::Distance(Position(), her->auto_move_target), 0.35f);
}

TEST_F(MoveTest, MoveToPointEnds) {
    struct Case {
        const char* what;
        Vector3 offset;
    };
    // Both offsets are 0.3 long, the second because 0.04 + 0.04 + 0.01 = 0.09, so height counts in
    // the distance. A single frame ends the move, before she has walked any way worth measuring.
    const Case cases[] = {
        {"0.3 away: at the next frame update", {0.3f, 0, 0}},
        {"0.3 away diagonally downwards", {0.2f, -0.2f, 0.1f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadYard();
        Steps(1);
        const Vector3 start = Position();
        her->MoveTo(start + c.offset);
        run->Step();
        EXPECT_FALSE(her->auto_move);
        EXPECT_LT(Vector3::Distance(Position(), start), 0.01f);
    }
}

TEST_F(MoveTest, MoveToPointOutOfReachEndsByTheBlockedRule) {
    struct Case {
        const char* what;
        std::string extra;
        Vector3 offset;
    };
    // Each target stays more than 0.35 away however she walks: the first two by their height of
    // 0.5, the third because the wall's near face at x = 1.8 stops a capsule of radius 0.5 at
    // about 1.3, well short of 5.
    const Case cases[] = {
        {"0.5 straight above", "", {0, 0.5f, 0}},
        {"0.5 above, 1 along", "", {1, 0.5f, 0}},
        {"behind a wall", Box("Wall", "[2, 1, 0]", "[0.4, 4, 6]"), {5, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadYard(0, c.extra);
        Steps(1);
        const Vector3 target = Position() + c.offset;
        her->MoveTo(target);
        // Stays -1 if the move does not end within 400 steps, 8 s, and the ASSERT_GT after the
        // loop then fails.
        int ended_at = -1;
        for (int i = 1; i <= 400 && ended_at < 0; ++i) {
            Steps(1);
            if (!her->auto_move) ended_at = i;
        }
        ASSERT_GT(ended_at, 0);
        // 50 steps make the timer 1.0 (give or take a rounding): it ends only after more than that.
        EXPECT_GE(ended_at, 50);
        EXPECT_GT(her->auto_move_timer, 1.0f);
        EXPECT_LT(her->move_average.Length(), 0.02f);
        EXPECT_GT(Vector3::Distance(Position(), target), 0.35f);
    }
}

TEST_F(MoveTest, KeysCancelAMoveToPointInTheStepThatReadsThem) {
    LoadYard();
    Steps(1);
    // The target differs from her position in z alone, so any sideways velocity below must come
    // from the A key.
    her->MoveTo(Position() + Vector3{0, 0, 5});
    run->Press(Key::A);
    run->Step();  // the controls read the key after this frame's step, if it had one
    EXPECT_TRUE(her->auto_move);
    Steps(1);
    EXPECT_FALSE(her->auto_move);
    // The cancelling step still had the move-to-point's velocity; the keys drive the next one.
    EXPECT_EQ(her->GetMove().x, 0);
    Steps(1);
    EXPECT_LT(her->GetMove().x, 0);
}

TEST_F(MoveTest, StopMoveHaltsAtOnce) {
    LoadYard();
    her->MoveTo(Position() + Vector3{5, 0, 0});
    // 30 steps cover at most 2.4 of the 5 units, so the move is still under way when StopMove is
    // called. The checks cover the move-to-point, her own velocity and the body's, each of which
    // could carry her on.
    Steps(30);
    ASSERT_TRUE(her->IsMoving());
    her->StopMove();
    EXPECT_FALSE(her->auto_move);
    EXPECT_EQ(her->GetMove(), Vector3::Zero());
    EXPECT_EQ(her->rigid->velocity(), Vector3::Zero());
    const Vector3 here = Position();
    Steps(20);
    EXPECT_LT(Vector3::Distance(Position(), here), 1e-4f);
}

TEST_F(MoveTest, FaceTorwardIgnoresPointsStraightAboveOrBelow) {
    LoadYard();
    Steps(1);
    struct Case {
        const char* what;
        Vector3 offset;
        Vector3 facing;
    };
    // Only the horizontal part of the offset counts. At 0.01 it is too short to give a direction
    // and the facing stays; at 0.02 it is enough and is stretched to length 1. No step runs in
    // between, so a call takes effect at once, and the first two rows rely on the Forward she
    // starts with.
    const Case cases[] = {
        {"straight above", {0, 3, 0}, Vector3::Forward()},
        {"0.01 aside and below", {0.01f, -2, 0}, Vector3::Forward()},
        {"0.02 aside", {-0.02f, 5, 0}, Vector3::Left()},
        {"behind", {0, 0, -3}, Vector3::Back()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        her->FaceTorward(Position() + c.offset);
        EXPECT_NEAR(her->GetFacing().x, c.facing.x, 1e-6f);
        EXPECT_NEAR(her->GetFacing().z, c.facing.z, 1e-6f);
    }
}

TEST_F(MoveTest, MissingNeighboursLeaveHerStanding) {
    struct Case {
        const char* what;
        std::string world;
    };
    const Case cases[] = {
        {"no controls, no camera", Her() + "," + kFloor},
        {"controls, no camera", Her() + "," + kFloor + "," + kControls},
        {"a camera, no controls", Her() + "," + kFloor + "," + Camera()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Input::Reset();
        LoadWorld(c.world);
        ASSERT_NE(her, nullptr);
        run->Press(Key::W);
        const Vector3 start = Position();
        Steps(30);
        EXPECT_EQ(her->GetMove(), Vector3::Zero());
        EXPECT_LT(Vector3::Distance(Position(), start), 1e-4f);
        // A move-to-point needs neither (a key held would cancel it).
        run->Release(Key::W);
        // The controls read the release in a frame update, which comes after that frame's step, so
        // only a later step sees no key. A MoveTo given before that could still be cancelled by W.
        Steps(2);
        her->MoveTo(start + Vector3{3, 0, 0});
        Steps(150);
        EXPECT_FALSE(her->auto_move);
        EXPECT_NEAR(Position().x, start.x + 3, 0.35f);
    }
}

TEST_F(MoveTest, WithoutBodyOrCapsuleSheStaysPut) {
    const std::string no_body = R"({ "name": "Her", "components": [
        { "$type": "CapsuleCollider", "radius": 0.5, "height": 2, "center": [0, 1, 0] },
        { "$type": "PlayerCharacterDemo" } ] })";
    // With no collider nothing would hold the body on the floor, so the engine's gravity is
    // switched off and the position can be compared exactly.
    const std::string no_capsule = R"({ "name": "Her", "components": [
        { "$type": "Rigidbody", "use_gravity": false }, { "$type": "PlayerCharacterDemo" } ] })";
    for (const std::string& world : {no_body, no_capsule}) {
        engine::Input::Reset();
        LoadWorld(world + "," + kFloor + "," + kControls + "," + Camera());
        ASSERT_NE(her, nullptr);
        run->Press(Key::W);
        // Moving, stopping and starting an action must all leave no trace. In the first world the
        // capsule and the floor are in place, yet IsGrounded stays false: a missing body alone is
        // enough for that.
        her->MoveTo({3, 0, 0});
        Steps(20);
        her->StopMove();
        her->TriggerAction("Wave", {0, 0, 1}, 0.1f, {});
        Steps(20);
        EXPECT_EQ(Position(), Vector3::Zero());
        EXPECT_FALSE(her->IsGrounded());
        EXPECT_FALSE(her->IsAction());
    }
}

}  // namespace
}  // namespace Yarnwick::Demo::testing
