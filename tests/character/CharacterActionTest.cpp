// The walking character's actions (an animation trigger, a timed stand, a callback) and the floor clicks
// that walk her, through the frame loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "character/PlayerControlsMouseDemo.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Time.h"
#include "tests/character/WalkKit.h"

namespace Yarnwick::Demo::testing {
namespace {

using engine::Key;
using engine::Vector3;

// Loads her with a floor, the controls and a camera, and keeps two records to compare against:
// each onTriggerAnim event goes into anims, and the tests' callbacks push into calls. A test
// starts an action, runs the frame loop for a chosen time, then looks at IsAction and the two
// lists.
class ActionTest : public WalkTest {
protected:
    void LoadYard(const std::string& extra = "") {
        LoadWorld(Her() + "," + kFloor + "," + kControls + "," + Camera() +
                  (extra.empty() ? "" : "," + extra));
        ASSERT_NE(her, nullptr);
        // std::to_string prints six decimals, so a Wave of half a second is logged as "Wave
        // 0.500000".
        her->onTriggerAnim.Add(*her, [this](std::string_view anim, float duration) {
            anims.push_back(std::string(anim) + " " + std::to_string(duration));
        });
    }
    void TearDown() override {
        // The time scale is global and one test sets it to 0; left there, actions in a later test
        // of the same process would not run out.
        engine::Time::SetScale(1);
        WalkTest::TearDown();
    }
    /// Frames of 1/64 s for `seconds` of game time.
    void Seconds(float seconds) { run->StepFrames(static_cast<int>(seconds * 64)); }

    std::vector<std::string> anims;
    std::vector<std::string> calls;
};

TEST_F(ActionTest, AnActionTriggersItsAnimationStandsStillAndThenCallsBack) {
    LoadYard();
    run->Press(Key::W);
    Steps(60);
    ASSERT_TRUE(her->IsMoving());
    // She has been walking along z, so the target is built from where she is now; that keeps the
    // direction purely along x and her facing exactly Right.
    her->TriggerAction("Wave", Position() + Vector3{5, 0, 0}, 0.5f, [this] { calls.push_back("done"); });
    EXPECT_EQ(anims, std::vector<std::string>{"Wave 0.500000"});
    EXPECT_TRUE(her->IsAction());
    EXPECT_EQ(her->GetFacing(), Vector3::Right());
    // Still held, W no longer drives her: she slows down by the blending and keeps the action's facing.
    Seconds(0.25f);
    EXPECT_LT(her->GetMove().HorizontalLength(), 0.6f);  // 4 × 0.84^12 after 12 steps is 0.49
    EXPECT_EQ(her->GetFacing(), Vector3::Right());
    EXPECT_TRUE(calls.empty());
    // 16 frames have passed; these 17 make 33, one past the 32 that fill half a second, so the
    // action must be over.
    Seconds(0.25f + 1.0f / 64);
    EXPECT_FALSE(her->IsAction());
    EXPECT_EQ(calls, std::vector<std::string>{"done"});
    Steps(60);
    // W was never released, so she is back at 4 along z without a new press.
    EXPECT_NEAR(her->GetMove().z, 4, 1e-3f);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(ActionTest, AnActionAskedForWhileOneRunsIsDropped) {
    LoadYard();
    her->TriggerAction("Wave", {0, 0, 5}, 0.5f, [this] { calls.push_back("first"); });
    Seconds(0.25f);
    // Dropped whole, not queued: no event, no turn to the right, no callback. The second that
    // follows would have room for the 0.25 s left of Wave and the 0.1 s of Bow if Bow were
    // waiting.
    her->TriggerAction("Bow", {5, 0, 0}, 0.1f, [this] { calls.push_back("second"); });
    EXPECT_EQ(anims, std::vector<std::string>{"Wave 0.500000"});
    EXPECT_EQ(her->GetFacing(), Vector3::Forward());
    Seconds(1);
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
}

TEST_F(ActionTest, ACallbackMayStartTheNextAction) {
    LoadYard();
    her->TriggerAction("Wave", {0, 0, 5}, 0.25f, [this] {
        calls.push_back("first");
        her->TriggerAction("Bow", {5, 0, 0}, 0.25f, [this] { calls.push_back("second"); });
        // Holds only if the finished action is cleared before its callback runs; otherwise this
        // nested call would count as asked for during an action and be dropped.
        EXPECT_TRUE(her->IsAction());
    });
    Seconds(0.25f + 1.0f / 64);
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
    EXPECT_TRUE(her->IsAction());
    Seconds(0.25f + 1.0f / 64);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(her->IsAction());
    EXPECT_EQ(anims, (std::vector<std::string>{"Wave 0.250000", "Bow 0.250000"}));
}

TEST_F(ActionTest, AtTimeScaleZeroAnActionNeverEnds) {
    LoadYard();
    her->TriggerAction("Wave", {0, 0, 5}, 0.1f, [this] { calls.push_back("done"); });
    engine::Time::SetScale(0);
    // 320 frames pass but no scaled time does, and the action's timer runs on scaled time.
    Seconds(5);
    EXPECT_TRUE(her->IsAction());
    EXPECT_TRUE(calls.empty());
    engine::Time::SetScale(1);
    Seconds(0.25f);
    EXPECT_FALSE(her->IsAction());
    EXPECT_EQ(calls, std::vector<std::string>{"done"});
}

TEST_F(ActionTest, SwitchedOffMidActionSheWalksAgainOnceBack) {
    struct Case {
        const char* what;
        bool whole_object;
    };
    for (const Case c : {Case{"her object switched off", true}, Case{"her controller switched off", false}}) {
        SCOPED_TRACE(c.what);
        anims.clear();
        calls.clear();
        // Each round ends with W still held, so the input is reset before the next world loads.
        engine::Input::Reset();
        LoadYard();
        her->TriggerAction("Wave", {0, 0, 5}, 0.25f, [this] { calls.push_back("done"); });
        Seconds(0.125f);
        if (c.whole_object)
            her->object().SetActive(false);
        else
            her->SetEnabled(false);
        // No frame has run since the switch, so switching off must itself end the action rather
        // than leave that to a later update.
        EXPECT_FALSE(her->IsAction());
        Seconds(0.5f);
        if (c.whole_object)
            her->object().SetActive(true);
        else
            her->SetEnabled(true);
        Seconds(0.5f);
        // The action that was cut short never calls back; a new one may start.
        EXPECT_TRUE(calls.empty());
        EXPECT_FALSE(her->IsAction());
        run->Press(Key::W);
        Steps(60);
        EXPECT_NEAR(her->GetMove().z, 4, 1e-3f);
        her->TriggerAction("Bow", {0, 0, 5}, 0.25f, [this] { calls.push_back("again"); });
        Seconds(0.5f);
        EXPECT_EQ(calls, std::vector<std::string>{"again"});
    }
}

TEST_F(ActionTest, AListenerThatSwitchesHerOffLeavesNoActionBehind) {
    LoadYard();
    bool switch_off = true;
    // Added after the recording listener from LoadYard. It switches her off while TriggerAction is
    // still raising the event, so the call must not leave an action running once it returns. The
    // flag is captured by reference, which lets the later Bow through.
    her->onTriggerAnim.Add(*her, [&](std::string_view, float) {
        if (switch_off) her->object().SetActive(false);
    });
    her->TriggerAction("Wave", {0, 0, 5}, 0.25f, [this] { calls.push_back("done"); });
    EXPECT_FALSE(her->IsAction());
    her->object().SetActive(true);
    switch_off = false;
    Seconds(0.5f);
    EXPECT_TRUE(calls.empty());
    her->TriggerAction("Bow", {0, 0, 5}, 0.25f, [this] { calls.push_back("again"); });
    EXPECT_TRUE(her->IsAction());
    Seconds(0.5f);
    EXPECT_EQ(calls, std::vector<std::string>{"again"});
}

TEST_F(ActionTest, TriggerAnimRaisesOnlyWhenAsked) {
    LoadYard();
    her->TriggerAnim("Jump", 0);
    her->TriggerAction("", {0, 0, 5}, 0.1f, {});
    // An empty name still raises the event, so the second entry is just the separating space and
    // the duration. The empty callback must also be accepted when the action ends.
    EXPECT_EQ(anims, (std::vector<std::string>{"Jump 0.000000", " 0.100000"}));
    Seconds(0.25f);
    EXPECT_FALSE(her->IsAction());
}

TEST_F(ActionTest, AFloorClickWalksHerThere) {
    // A camera looking 45 degrees down at the floor, no follow camera: the pointer in the middle of the
    // screen meets the plane y = 0 at the origin, 3 from her.
    LoadWorld(
        Her("[3, 0, 0]") + "," + kFloor + "," +
        R"({ "name": "Eye", "tag": "MainCamera", "position": [0, 10, -10], "rotation": { "euler": [45, 0, 0] },
                  "components": [ { "$type": "Camera" } ] },
                { "name": "Pointer", "components": [ { "$type": "PlayerControlsMouseDemo" } ] })");
    ASSERT_NE(her, nullptr);
    run->Step();
    run->Click(0, {640, 360});
    run->Step();
    PlayerControlsMouseDemo* pointer = PlayerControlsMouseDemo::Get();
    ASSERT_NE(pointer, nullptr);
    EXPECT_TRUE(her->auto_move);
    // From 10 up and 10 back, a ray 45 degrees down reaches the floor at the origin. She is still
    // 3 away after one step, so the walk is under way.
    EXPECT_EQ(her->auto_move_target, pointer->GetPointingPos());
    // A right click does not walk her.
    her->StopMove();
    // StopMove has cleared auto_move, so a true value after this click could only come from the
    // click itself.
    run->Click(1, {640, 100});
    run->Step();
    EXPECT_FALSE(her->auto_move);
}

}  // namespace
}  // namespace Yarnwick::Demo::testing
