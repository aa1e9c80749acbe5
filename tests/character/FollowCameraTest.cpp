// The follow camera through the frame loop, turned by the keyboard controls' keys and zoomed by the
// pointer controls' scroll.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "character/PlayerControlsDemo.h"
#include "character/PlayerControlsMouseDemo.h"
#include "character/TheCameraDemo.h"
#include "engine/input/Input.h"
#include "engine/math/Quaternion.h"
#include "engine/render/Camera.h"
#include "tests/character/WalkKit.h"

namespace Yarnwick::Demo::testing {
namespace {

using engine::Key;
using engine::Quaternion;
using engine::Vector3;
using Yarnwick::testing::kManager;

const std::string kTarget = R"({ "name": "Wren", "position": [2, 0, 3] })";
const std::string kBothControls =
    R"({ "name": "Controls", "components": [ { "$type": "PlayerControlsDemo" }, { "$type": "PlayerControlsMouseDemo" } ] })";
// Standing at its offset from the target, looking 20 degrees down.
const std::string kEye =
    R"({ "name": "Eye", "position": [2, 5, -7], "rotation": { "euler": [20, 0, 0] },
         "components": [ { "$type": "Camera" },
                         { "$type": "TheCameraDemo", "follow_target": { "ref": "/Wren" }, "follow_offset": [0, 5, -10] } ] })";
// Has to match follow_offset in kEye. Added to the target at (2, 0, 3) it gives (2, 5, -7), where
// the eye already stands, so a fresh scene starts at rest.
const Vector3 kOffset = {0, 5, -10};

class FollowCameraTest : public CharacterTest {
protected:
    // Can be called several times in one test: every load brings a new camera component, so the
    // pointer is fetched again.
    void LoadCamera(const std::string& objects) {
        Load(objects);
        camera = TheCameraDemo::Get();
        ASSERT_NE(camera, nullptr);
    }
    Vector3 Position() const { return camera->transform().position(); }
    Vector3 TargetPosition() const { return Object("/Wren")->transform().position(); }

    TheCameraDemo* camera = nullptr;
};

void ExpectNear(Vector3 a, Vector3 b, float tolerance = 1e-3f) {
    EXPECT_LT(Vector3::Distance(a, b), tolerance) << a << " vs " << b;
}

TEST_F(FollowCameraTest, HoldingATurnKeyOrbitsNinetyDegreesPerSecondFromTheFrameItGoesDown) {
    const struct {
        Key key;
        float degrees;
    } cases[] = {{Key::Q, 90}, {Key::E, -90}};
    // Each key gets a fresh scene, so the second turn starts from the authored offset and not from
    // the first one's result.
    for (const auto& c : cases) {
        SCOPED_TRACE(engine::KeyName(c.key));
        LoadCamera(kTarget + "," + kBothControls + "," + kEye);
        run->Step();
        run->Press(c.key);
        // 63 frames of 1/64 s turn it 90 * 63 / 64 = 88.6 degrees, one frame short of the full
        // quarter turn. A turn that started a frame late or early would miss this value.
        run->StepFrames(63);
        ExpectNear(camera->rotated_offset, Quaternion::Yaw(c.degrees * 63 / 64) * kOffset);
        run->Step();  // one second of frames, counted from the frame the key went down
        ExpectNear(camera->rotated_offset, Quaternion::Yaw(c.degrees) * kOffset);
        // Without zoom the two offsets are equal to the last bit, hence the exact comparison.
        EXPECT_EQ(camera->current_offset, camera->rotated_offset);
        // The marker turned about the target by as much, keeping the camera's pitch.
        engine::Transform& marker = camera->target_transform.get()->transform();
        ExpectNear(marker.position(), TargetPosition() + camera->current_offset);
        const Vector3 euler = marker.rotation().EulerAngles();
        EXPECT_NEAR(euler.x, 20, 1e-3f);
        // The remainder brings the difference into -180 to 180, so a yaw read as 270 matches the
        // expected -90: 270 + 90 = 360 leaves 0.
        EXPECT_NEAR(std::remainder(euler.y - c.degrees, 360.0f), 0, 1e-3f);

        // Lets go of the key; otherwise the offset would keep turning and the camera would chase a
        // moving marker.
        engine::Input::Reset();
        run->StepFrames(128);  // the camera eases onto the marker
        ExpectNear(Position(), TargetPosition() + camera->current_offset);
        EXPECT_LT(Quaternion::Angle(camera->transform().rotation(), marker.rotation()), 0.01f);
        EXPECT_NEAR(std::remainder(camera->GetRotation().YawOf() - c.degrees, 360.0f), 0, 1e-2f);
    }
}

TEST_F(FollowCameraTest, ScrollZoomsBetweenHalfAndDoubleTheOffset) {
    const struct {
        float scroll;
        float zoom;
        float scale;
    } cases[] = {{1, 0.5f, 0.5f}, {-1, -1, 2}};
    // Both pairs fit scale = 1 - zoom: 0.5 gives half the offset, -1 gives double.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scroll);
        LoadCamera(kTarget + "," + kBothControls + "," + kEye);
        for (int i = 0; i < 8; ++i) {
            // A scroll lasts for one frame, so it is fed again in each. Eight are more than enough
            // to run into the clamp.
            run->Scroll({0, c.scroll});
            run->Step();
        }
        EXPECT_FLOAT_EQ(camera->current_zoom, c.zoom);
        // The zoom value is at its clamp at once, but the offset and the camera need time to ease
        // to it. Two seconds without scrolling also show that the zoom does not spring back.
        run->StepFrames(128);
        ExpectNear(camera->current_offset, kOffset * c.scale, 1e-5f);
        ExpectNear(Position(), TargetPosition() + kOffset * c.scale);
        EXPECT_FLOAT_EQ(camera->current_zoom, c.zoom);
    }
}

TEST_F(FollowCameraTest, AScrollHeldAtThePauseKeepsZoomingToTheClampDuringIt) {
    LoadCamera(kManager + "," + kPausingEvent + "," + kTarget + "," + kBothControls + "," + kEye);
    run->Scroll({0, 0.25f});
    run->Step();
    // A scroll of 0.25 adds 0.125 of zoom in a frame, the amount the paused frames are measured by
    // below.
    ASSERT_FLOAT_EQ(camera->current_zoom, 0.125f);
    Event("/Pause")->Trigger();
    // The same amount as before the pause, so the pointer holds 0.25 whichever of the two comes
    // first in the frame.
    run->Scroll({0, 0.25f});
    run->Step();  // the pointer reads this scroll before or after the pause comes
    ASSERT_TRUE(PlayerControlsMouseDemo::Get()->IsPaused());
    // Read here instead of written as a number. The frames after it get no new scroll, so any
    // further zoom comes from the reading the paused pointer still holds.
    const float at_pause = camera->current_zoom;
    run->Step();
    EXPECT_FLOAT_EQ(camera->current_zoom, at_pause + 0.125f);
    // If at_pause was 0.25, the frame above made it 0.375 and these two make it 0.5 and then hold
    // it there, at the clamp.
    run->StepFrames(2);
    // The pausing event ends by itself, so this confirms that the pause covered all the frames
    // counted.
    ASSERT_TRUE(PlayerControlsMouseDemo::Get()->IsPaused());
    EXPECT_FLOAT_EQ(camera->current_zoom, 0.5f);
}

TEST_F(FollowCameraTest, WithNoInputTheCameraConvergesWithoutOvershooting) {
    LoadCamera(kTarget + "," + kBothControls + "," + kEye);
    // Starts below the goal (2, 5, -7) on x and z and above it on y, so the approach is checked
    // from both sides.
    camera->transform().SetPosition({-6, 9, -30});
    const Vector3 goal = TargetPosition() + kOffset;
    Vector3 previous = Position();
    for (int i = 0; i < 256; ++i) {
        run->Step();
        const Vector3 now = Position();
        // Each axis moves only towards the goal and never past it.
        for (int axis = 0; axis < 3; ++axis) {
            // Both values are signed distances from the goal on one axis, before and after the
            // frame.
            const float before = (&previous.x)[axis] - (&goal.x)[axis];
            const float after = (&now.x)[axis] - (&goal.x)[axis];
            // Equality is allowed because the camera may stand still once it has arrived.
            EXPECT_LE(std::fabs(after), std::fabs(before)) << "frame " << i << " axis " << axis;
            // Passing the goal would flip the sign and make the product negative; reaching it
            // exactly gives 0.
            EXPECT_GE(after * before, 0) << "frame " << i << " axis " << axis;
        }
        previous = now;
    }
    ExpectNear(Position(), goal, 1e-4f);
    ExpectNear(camera->GetTargetPos(), TargetPosition(), 1e-4f);
}

TEST_F(FollowCameraTest, TheCameraFollowsAMovingTarget) {
    LoadCamera(kTarget + "," + kBothControls + "," + kEye);
    engine::Transform& wren = Object("/Wren")->transform();
    for (int i = 0; i < 64; ++i) {
        // 0.05 a frame is 3.2 a second, so the target goes from x = 2 to 5.2 during the loop.
        wren.SetPosition(wren.position() + Vector3{0.05f, 0, 0});
        run->Step();
    }
    // The offset has no x part, so the camera's x compares directly with the target's. It may
    // trail by less than 1 while the target moves and closes the gap after it stops.
    EXPECT_GT(Position().x, 2 + 0.05f * 64 - 1.0f);
    run->StepFrames(128);
    ExpectNear(Position(), wren.position() + kOffset);
}

TEST_F(FollowCameraTest, MarkerAndHeadings) {
    LoadCamera(kTarget + "," + kBothControls + "," + kEye);
    // None of the loaded JSON has this object: the camera component makes it on load, before any
    // frame has run.
    engine::SceneObject* marker = run->scene()->Find("/CameraTarget");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(&marker->transform(), camera->target_transform.get());
    ExpectNear(marker->transform().position(), {2, 5, -7});

    engine::Transform& eye = camera->transform();
    eye.SetRotation(Quaternion::Euler(20, -30, 0));
    const Quaternion heading = camera->GetRotation();
    const Quaternion yaw330 = Quaternion::Yaw(330);
    // Compared part by part because the sign matters: yaws of -30 and 330 are the same rotation,
    // but their quaternions have opposite signs. The heading drops the pitch of 20 and takes its
    // yaw from the 0 to 360 range.
    EXPECT_FLOAT_EQ(heading.x, yaw330.x);
    EXPECT_FLOAT_EQ(heading.y, yaw330.y);
    EXPECT_FLOAT_EQ(heading.z, yaw330.z);
    EXPECT_FLOAT_EQ(heading.w, yaw330.w);

    eye.SetRotation(Quaternion::Euler(60, 90, 0));
    // The look is 60 degrees down, yet the front is level and of length 1: pitch neither tilts nor
    // shortens it.
    ExpectNear(camera->GetFacingFront(), {1, 0, 0}, 1e-5f);
    ExpectNear(camera->GetFacingRight(), {0, 0, -1}, 1e-5f);
    ExpectNear(camera->GetFacingRotation() * Vector3::Forward(), {1, 0, 0}, 1e-5f);
    ExpectNear(camera->GetTargetPosOffsetFace(2), camera->GetTargetPos() + Vector3{2, 0, 0}, 1e-5f);
    eye.SetRotation(Quaternion::Euler(90, 0, 0));
    // Looking straight down leaves no level direction, and the result is then exactly zero.
    EXPECT_EQ(camera->GetFacingFront(), Vector3());

    camera->MoveToTarget({10, 0, 10});
    // Takes effect at once, with no frame run: (10, 0, 10) plus the offset (0, 5, -10).
    EXPECT_EQ(Position(), Vector3(10, 5, 0));
}

class FollowHerTest : public WalkTest {};

TEST_F(FollowHerTest, WithNoAuthoredTargetTheCameraFollowsTheCharacter) {
    LoadWorld(Her("[2, 0, 3]") + "," + kFloor + "," + kBothControls + "," +
              R"({ "name": "Eye", "position": [0, 5, -10],
                   "components": [ { "$type": "Camera" }, { "$type": "TheCameraDemo", "follow_offset": [0, 5, -10] } ] })");
    ASSERT_NE(her, nullptr);
    TheCameraDemo* camera = TheCameraDemo::Get();
    run->Step();
    // Checked only after a frame has run; the scene's JSON gives the camera no target.
    EXPECT_EQ(camera->follow_target.get(), &her->object());
    // She walks right; the camera comes to stand at her offset.
    run->Press(Key::D);
    run->RunFor(1);
    run->Release(Key::D);
    // She has to come to rest before the camera can settle at her offset.
    run->RunFor(3);
    EXPECT_GT(Position().x, 4);
    ExpectNear(camera->transform().position(), Position() + Vector3{0, 5, -10}, 1e-2f);
}

TEST_F(FollowCameraTest, GetCameraFallsBackOnTheMainCamera) {
    Load(R"({ "name": "Main", "tag": "MainCamera", "components": [ { "$type": "Camera" } ] })");
    // With no follow camera in the scene, GetCamera has only the tagged main camera to return.
    ASSERT_EQ(TheCameraDemo::Get(), nullptr);
    ASSERT_NE(engine::Camera::main(), nullptr);
    EXPECT_EQ(TheCameraDemo::GetCamera(), engine::Camera::main());

    LoadCamera(R"({ "name": "Main", "tag": "MainCamera", "components": [ { "$type": "Camera" } ] },)" +
               kTarget + "," + kEye);
    // Now both exist, and the follow camera's own Camera wins over the tagged one.
    EXPECT_NE(TheCameraDemo::GetCamera(), engine::Camera::main());
    EXPECT_EQ(TheCameraDemo::GetCamera(), Object("/Eye")->GetComponent<engine::Camera>());
}

TEST_F(FollowCameraTest, WithoutControlsOrTargetTheCameraStaysWhereItIs) {
    LoadCamera(R"({ "name": "Eye", "position": [1, 2, 3],
                    "components": [ { "$type": "Camera" }, { "$type": "TheCameraDemo", "follow_offset": [0, 5, -10] } ] })");
    run->Press(Key::Q);
    run->Scroll({0, 1});
    run->StepFrames(8);
    // Exact, because nothing may move it: no target to ease to, and no controls to pass on the key
    // or the scroll.
    EXPECT_EQ(Position(), Vector3(1, 2, 3));
    EXPECT_EQ(camera->current_zoom, 0);
    EXPECT_EQ(camera->rotated_offset, kOffset);
}

}  // namespace
}  // namespace Yarnwick::Demo::testing
