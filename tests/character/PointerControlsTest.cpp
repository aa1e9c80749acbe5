// The pointer controls against a real physics floor and a real UI, through the frame loop.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "character/PlayerControlsMouseDemo.h"
#include "engine/input/Input.h"
#include "engine/math/Quaternion.h"
#include "engine/render/Camera.h"
#include "tests/character/WalkKit.h"

namespace Yarnwick::Demo::testing {
namespace {

using engine::Vector2;
using engine::Vector3;
using Yarnwick::testing::kManager;

// A camera 10 above the plane y = 0, looking 45 degrees down at a 4 × 4 floor block on layer 9 whose top
// is at y = 1: the middle of the screen sees the block, the top of the screen sees past it.
const std::string kEye =
    R"({ "name": "Eye", "tag": "MainCamera", "position": [0, 10, -10], "rotation": { "euler": [45, 0, 0] },
         "components": [ { "$type": "Camera" } ] })";
// The floor block covers x and z from -2 to 2. Only it is on layer 9; the wall is on layer 0.
const std::string kFloorBlock =
    R"({ "name": "Floor", "layer": 9, "position": [0, 0.5, 0],
         "components": [ { "$type": "BoxCollider", "size": [4, 1, 4] } ] },
       { "name": "Wall", "layer": 0, "position": [0, 3, -4],
         "components": [ { "$type": "BoxCollider", "size": [4, 1, 1] } ] })";
const std::string kPointer =
    R"({ "name": "Pointer", "components": [ { "$type": "PlayerControlsMouseDemo" } ] })";
// A button over the middle of the screen.
const std::string kUi =
    R"({ "name": "Canvas", "components": [ { "$type": "RectTransform" }, { "$type": "Canvas" } ],
         "children": [ { "name": "OK", "components": [
           { "$type": "RectTransform", "size_delta": [200, 100] }, { "$type": "Image" }, { "$type": "Button" } ] } ] })";
// Kept apart from kUi so that a test can load the button without it.
const std::string kEventSystem = R"({ "name": "EventSystem", "components": [ { "$type": "EventSystem" } ] })";

// The screen is 1280 by 720 with y growing upwards, so the top edge is at y = 720.
constexpr Vector2 kMiddle = {640, 360};
constexpr Vector2 kTop = {640, 720};

class PointerControlsTest : public CharacterTest {
protected:
    // Each load makes a new pointer component, so the handlers are added again. They all append to
    // one list, which keeps the order of the events. The list is not cleared here: a test that
    // loads more than once does that itself.
    void LoadPointer(const std::string& objects) {
        Load(objects);
        pointer = PlayerControlsMouseDemo::Get();
        ASSERT_NE(pointer, nullptr);
        pointer->onClick.Add(*pointer, [this](Vector3 p) { calls.push_back({"click", p}); });
        pointer->onClickFloor.Add(*pointer, [this](Vector3 p) { calls.push_back({"floor", p}); });
        pointer->onRightClick.Add(*pointer, [this](Vector3 p) { calls.push_back({"right", p}); });
    }
    // Looked up on each call, so it stays right after another load.
    engine::Transform& Eye() { return Object("/Eye")->transform(); }

    struct Call {
        std::string what;
        Vector3 at;
    };
    PlayerControlsMouseDemo* pointer = nullptr;
    std::vector<Call> calls;
};

void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_LT(Vector3::Distance(a, b), 1e-3f) << a << " vs " << b;
}

TEST_F(PointerControlsTest, ClickOnTheFloorLayerRaisesClickThenFloorClickWithTheHitPoint) {
    LoadPointer(kEye + "," + kFloorBlock + "," + kPointer + "," + kEventSystem);
    run->Click(0, kMiddle);
    run->Step();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].what, "click");
    EXPECT_EQ(calls[1].what, "floor");
    // The middle ray leaves the camera along (0, −1, 1)/√2 and meets the block's top at y = 1 (the
    // wall in front, on another layer, is looked through).
    ExpectNear(calls[0].at, {0, 1, -1});
    // From (0, 10, -10) the ray drops 9 to reach y = 1 and goes as far forward, so z = -10 + 9 =
    // -1.
    ExpectNear(calls[1].at, {0, 1, -1});
    ExpectNear(pointer->GetPointingPos(), {0, 1, -1});

    calls.clear();
    run->Click(1, kMiddle);
    run->Step();
    // The right button raises a single event, with no floor event beside it.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].what, "right");
}

class PointerWalkTest : public WalkTest {};

TEST_F(PointerWalkTest, AClickOnFloorLayerGroundWalksHerToTheHitPoint) {
    // A platform on layer 9 whose top is at y = 1: the middle ray meets it at (0, 1, −1), not the plane.
    LoadWorld(Her("[3, 1, -1]") + "," + Box("Platform", "[0, 0.5, 0]", "[20, 1, 20]", R"("layer": 9,)") +
              "," + kEye + "," + kPointer);
    ASSERT_NE(her, nullptr);
    run->Step();
    run->Click(0, kMiddle);
    run->Step();
    ASSERT_TRUE(her->auto_move);
    // On the plane y = 0 the same ray would have given (0, 0, 0), so this tells the platform's hit
    // from the plane's.
    ExpectNear(her->auto_move_target, {0, 1, -1});
    // She has 3 units to go from x = 3, and must get there and end the move by herself within this
    // time.
    run->RunFor(2);
    EXPECT_FALSE(her->auto_move);
    EXPECT_LT(Vector3::Distance(Position(), {0, 1, -1}), PlayerCharacterDemo::kArriveDistance) << Position();
}

TEST_F(PointerControlsTest, ClickOnAUiButtonRaisesNothingAndHoldsNothing) {
    LoadPointer(kEye + "," + kFloorBlock + "," + kPointer + "," + kUi + "," + kEventSystem);
    run->Pointer(kMiddle);
    run->Step();  // the UI's first layout
    // Makes sure the pointer is over the button before anything is pressed; otherwise the empty
    // list below would prove nothing.
    ASSERT_TRUE(pointer->IsMouseOverUI());
    run->MouseDown(0);
    run->MouseDown(1);
    run->Step();
    EXPECT_TRUE(calls.empty());
    // The buttons are physically down here; a hold does not count while the pointer is over the
    // UI.
    EXPECT_FALSE(pointer->IsMouseHold());
    EXPECT_FALSE(pointer->IsMouseHoldRight());

    // Off the button the held buttons count, though they went down over it.
    run->Pointer({100, 100});
    run->Step();
    // A press that began over the UI is not raised late as a click once the pointer leaves it,
    // although its hold starts to count.
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(pointer->IsMouseHold());
    EXPECT_TRUE(pointer->IsMouseHoldRight());
}

TEST_F(PointerControlsTest, WithoutAUiEventSystemNothingIsOverTheUi) {
    LoadPointer(kEye + "," + kFloorBlock + "," + kPointer + "," + kUi);
    run->Pointer(kMiddle);
    run->Step();
    // The button is drawn at the same place, but without an event system the click below goes
    // through to the floor.
    EXPECT_FALSE(pointer->IsMouseOverUI());
    run->Click(0, kMiddle);
    run->Step();
    ASSERT_EQ(calls.size(), 2u);
    ExpectNear(calls[0].at, {0, 1, -1});
}

TEST_F(PointerControlsTest, PastTheFloorTheRayLandsOnThePlaneYZero) {
    LoadPointer(kEye + "," + kFloorBlock + "," + kPointer);
    run->Click(0, kTop);
    run->Step();
    ASSERT_EQ(calls.size(), 2u);
    // The top edge is 30 degrees above the middle: 15 degrees below the horizon.
    const float below = 15 * 3.14159265f / 180;
    // From a height of 10 the ray travels 10 / tan 15° = 37.32 forward, which puts z at about
    // 27.32.
    const Vector3 expected = {0, 0, -10 + 10 / std::tan(below)};
    EXPECT_NEAR(calls[0].at.y, 0, 1e-4f);
    // Looser than the check on y: at so flat an angle a tiny error in direction moves the landing
    // point a long way.
    EXPECT_NEAR(calls[0].at.z, expected.z, 1e-2f);
}

TEST_F(PointerControlsTest, ARayThatMissesThePlaneKeepsTheLastFloorPointAndClicksStillFire) {
    struct Case {
        const char* what;
        Vector3 eye;
        engine::Quaternion rotation;
    };
    // A level ray has no single meeting point with the plane at any height, not even when the eye
    // lies in it.
    const Case cases[] = {
        {"pointing up", {0, 10, -10}, engine::Quaternion::Euler(-20, 0, 0)},
        {"level with the plane, above it", {0, 10, -10}, engine::Quaternion::Identity()},
        {"level with the plane, below it", {0, -1, -10}, engine::Quaternion::Identity()},
        {"level with the plane, in it", {0, 0, -10}, engine::Quaternion::Identity()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        // No floor block here, so the first reading comes from the plane: the middle ray drops 10
        // while going 10 forward and lands on the origin.
        LoadPointer(kEye + "," + kPointer);
        run->Pointer(kMiddle);
        run->Step();
        const Vector3 before = pointer->GetPointingPos();
        ExpectNear(before, {0, 0, 0});
        // The camera turns away only after a good reading, so there is a known point to be kept.
        Eye().SetPositionAndRotation(c.eye, c.rotation);
        run->Click(0, kMiddle);
        run->Step();
        EXPECT_EQ(pointer->GetPointingPos(), before);
        // The clicks are still raised, and they carry the point kept from the frame before.
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].at, before);
        EXPECT_EQ(calls[1].at, before);
    }
}

TEST_F(PointerControlsTest, WithoutACameraTheFloorPointStaysAndClicksStillFire) {
    LoadPointer(kPointer);
    ASSERT_EQ(engine::Camera::main(), nullptr);
    run->Click(0, kMiddle);
    run->Step();
    ASSERT_EQ(calls.size(), 2u);
    // No ray has ever set the floor point, so it still has its starting value of zero.
    EXPECT_EQ(calls[0].at, Vector3());
}

TEST_F(PointerControlsTest, APointerOutsideTheWindowIsClampedToItsEdgeForTheRay) {
    LoadPointer(kEye + "," + kFloorBlock + "," + kPointer);
    // The last case is outside on both axes, so each is clamped by itself and the result is a
    // corner.
    const struct {
        Vector2 outside;
        Vector2 edge;
    } cases[] = {{{-500, 360}, {0, 360}}, {{640, 5000}, kTop}, {{2000, -40}, {1280, 0}}};
    for (const auto& c : cases) {
        run->Pointer(c.edge);
        run->Step();
        // The edge is read first, and the point outside must then give exactly the same floor
        // point.
        const Vector3 at_edge = pointer->GetPointingPos();
        run->Pointer(c.outside);
        run->Step();
        EXPECT_EQ(pointer->GetPointingPos(), at_edge) << c.outside.x << ", " << c.outside.y;
    }
    // The screen position is not clamped.
    EXPECT_FLOAT_EQ(pointer->GetScreenPos().x, 2000.0f / 1280);
    EXPECT_FLOAT_EQ(pointer->GetScreenPos().y, -40.0f / 720);
}

TEST_F(PointerControlsTest, UsingMouseLastsOneSecondAfterTheLastMovementOrHold) {
    LoadPointer(kEye + "," + kPointer);
    run->Step();
    EXPECT_FALSE(pointer->IsUsingMouse());
    run->Pointer({300, 200});
    run->Step();  // the frame the pointer moved
    EXPECT_TRUE(pointer->IsUsingMouse());
    EXPECT_EQ(pointer->last_pos, Vector3(300, 200, 0));
    // The frame of the movement counts as the first of the 64 in a second. After 62 more one is
    // left, and the next frame ends it.
    run->StepFrames(62);
    EXPECT_TRUE(pointer->IsUsingMouse());
    run->Step();
    EXPECT_FALSE(pointer->IsUsingMouse());

    // A move of 0.01 or less is no movement (300.01 is a little more in floats); a held button is use.
    run->Pointer({300.005f, 200.005f});
    run->Step();
    EXPECT_FALSE(pointer->IsUsingMouse());
    run->MouseDown(0);
    // 100 frames are more than a second and a half without movement, so only the held button can
    // keep this true.
    run->StepFrames(100);
    EXPECT_TRUE(pointer->IsUsingMouse());
    run->MouseUp(0);
    // The last frame with the button down counts as the first of the second, so 63 more complete
    // it.
    run->StepFrames(63);
    EXPECT_FALSE(pointer->IsUsingMouse());
}

TEST_F(PointerControlsTest, ScrollAndPointerMovementAreThisFramesOnly) {
    LoadPointer(kEye + "," + kPointer);
    run->Pointer({100, 100});
    run->Step();
    run->Scroll({0.5f, 2});
    run->Pointer({130, 80});
    run->Step();
    EXPECT_FLOAT_EQ(pointer->GetMouseScroll(), 2);
    // From (100, 100) to (130, 80) is 30 right and 20 down, times the axis sensitivity.
    EXPECT_FLOAT_EQ(pointer->GetMouseDelta().x, 30 * engine::Input::kMouseAxisSensitivity);
    EXPECT_FLOAT_EQ(pointer->GetMouseDelta().y, -20 * engine::Input::kMouseAxisSensitivity);
    // A frame without new input must bring both back to zero, not repeat the last values.
    run->Step();
    EXPECT_EQ(pointer->GetMouseScroll(), 0);
    EXPECT_EQ(pointer->GetMouseDelta(), Vector2(0, 0));
}

TEST_F(PointerControlsTest, ATapIsAClickAndAHeldFingerAHold) {
    LoadPointer(kEye + "," + kFloorBlock + "," + kPointer + "," + kEventSystem);
    run->TouchTap(0, kMiddle);
    run->Step();
    ASSERT_EQ(calls.size(), 2u);
    ExpectNear(calls[1].at, {0, 1, -1});
    calls.clear();
    run->Step();
    // A finger id other than 0, so the reading does not hang on the first finger.
    run->TouchDown(3, kMiddle);
    run->Step();
    // Putting the finger down raises the click and the floor click at once, without waiting for it
    // to lift.
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_TRUE(pointer->IsMouseHold());
    run->TouchUp(3, kMiddle);
    run->Step();
    run->Step();
    EXPECT_FALSE(pointer->IsMouseHold());
}

TEST_F(PointerControlsTest, WhilePausedClicksRaiseNothingAndEveryReadingKeepsItsValue) {
    LoadPointer(kManager + "," + kPausingEvent + "," + kEye + "," + kFloorBlock + "," + kPointer);
    run->Pointer(kMiddle);
    run->MouseDown(0);
    run->Scroll({0, 1.5f});
    run->Step();
    calls.clear();
    ASSERT_FLOAT_EQ(pointer->GetMouseScroll(), 1.5f);
    Event("/Pause")->Trigger();
    run->Step();  // the pause comes in this frame, before or after the pointer's update
    ASSERT_TRUE(pointer->IsPaused());
    // Drops whatever the pausing frame may still have raised, so the list holds only what comes
    // during the pause.
    calls.clear();
    // Taken after the pausing frame, since the pointer may have updated once more before the pause
    // reached it.
    const float scroll = pointer->GetMouseScroll();
    const Vector3 floor = pointer->GetPointingPos();
    // Button, position and clicks all change during the pause, so each reading that stays the same
    // is a kept one.
    run->MouseUp(0);
    run->Pointer({10, 700});
    run->Step();
    run->Click(0, {20, 20});
    run->Click(1, {20, 20});
    run->StepFrames(3);
    EXPECT_TRUE(pointer->IsPaused());
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(pointer->GetMouseScroll(), scroll);
    EXPECT_EQ(pointer->GetPointingPos(), floor);
    // Still true although the button was released above: the reading stands as it was when the
    // pause came.
    EXPECT_TRUE(pointer->IsMouseHold());
    EXPECT_EQ(pointer->last_pos, Vector3(640, 360, 0));

    // The pausing event runs out by itself within these frames.
    run->StepFrames(10);
    ASSERT_FALSE(pointer->IsPaused());
    // Gives the pointer one full frame after the pause, in which it reads the real input again.
    run->Step();
    EXPECT_EQ(pointer->GetMouseScroll(), 0);
    EXPECT_FALSE(pointer->IsMouseHold());
}

}  // namespace
}  // namespace Yarnwick::Demo::testing
