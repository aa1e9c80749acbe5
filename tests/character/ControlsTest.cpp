// The keyboard and gamepad controls on scripted input, through the frame loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "character/PlayerControlsDemo.h"
#include "tests/character/CharacterKit.h"

namespace Yarnwick::Demo::testing {
namespace {

using engine::Key;
using engine::Vector2;
using Yarnwick::testing::kManager;

// Feeds keys and gamepad hooks to the controls and reads back the move, the camera turn and the
// action press. The controls sample input in their frame update, so a change shows only after
// run->Step(), and the getters return the last sample. Keys and pad are added up, and the move is
// then cut to length 1. A pause reaches the controls through the manager's onPauseGameplay event,
// which they can join only on their first frame, and silences all three readings until the
// unpause.
const std::string kControls =
    R"({ "name": "Controls", "components": [ { "$type": "PlayerControlsDemo" } ] })";

class KeyControlsTest : public CharacterTest {
protected:
    // Extra is JSON for objects placed after the controls in the scene, several of them joined by
    // commas.
    void LoadControls(const std::string& extra = "") {
        Load(extra.empty() ? kControls : kControls + "," + extra);
        controls = PlayerControlsDemo::Get();
        ASSERT_NE(controls, nullptr);
    }
    // The reset lets go of whatever the case before held, and the single frame lets the controls
    // read the new set. An empty list therefore tests that released keys read zero.
    void HoldOnly(const std::vector<Key>& keys) {
        engine::Input::Reset();
        for (Key k : keys)
            run->Press(k);
        run->Step();
    }

    // Belongs to the loaded world and not to the test; LoadControls sets it anew.
    PlayerControlsDemo* controls = nullptr;
};

TEST_F(KeyControlsTest, HeldKeysGiveAMoveVectorNoLongerThanOne) {
    LoadControls();
    struct Case {
        const char* what;
        std::vector<Key> keys;
        Vector2 move;
    };
    // Keys are summed before the cut, so opposites give 0. S, Down and D make (1, -2) with length
    // 2.236, hence 1 / 2.236 = 0.447 and -2 / 2.236 = -0.894.
    const Case cases[] = {
        {"W and D: diagonal, cut to length 1", {Key::W, Key::D}, {0.70710677f, 0.70710677f}},
        {"W and Up: a letter and its arrow add up, then cut", {Key::W, Key::UpArrow}, {0, 1}},
        {"W and S cancel", {Key::W, Key::S}, {0, 0}},
        {"A and Right cancel", {Key::A, Key::RightArrow}, {0, 0}},
        {"Left alone", {Key::LeftArrow}, {-1, 0}},
        {"S, Down and D", {Key::S, Key::DownArrow, Key::D}, {0.4472136f, -0.8944272f}},
        {"nothing", {}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HoldOnly(c.keys);
        EXPECT_NEAR(controls->GetMove().x, c.move.x, 1e-6f);
        EXPECT_NEAR(controls->GetMove().y, c.move.y, 1e-6f);
        EXPECT_EQ(controls->IsMoving(), c.move.Length() > 0.1f);
    }
}

TEST_F(KeyControlsTest, TurnKeysAndActionKeys) {
    LoadControls();
    HoldOnly({Key::Q});
    EXPECT_EQ(controls->GetRotateCam(), -1);
    HoldOnly({Key::E});
    EXPECT_EQ(controls->GetRotateCam(), 1);
    HoldOnly({Key::Q, Key::E});
    EXPECT_EQ(controls->GetRotateCam(), 0);

    // An action key counts only in the frame it goes down, whichever of the two it is.
    engine::Input::Reset();
    run->Press(Key::Return);
    run->Step();
    EXPECT_TRUE(controls->IsPressAction());
    // Return is still held in this frame, so without a new press it must read false. It is also
    // still held when Space goes down below, and Space counts all the same.
    run->Step();
    EXPECT_FALSE(controls->IsPressAction());
    run->Tap(Key::Space);
    run->Step();
    EXPECT_TRUE(controls->IsPressAction());
}

TEST_F(KeyControlsTest, GamepadHooksAddToTheKeys) {
    LoadControls();
    Vector2 stick;
    Vector2 camera_stick;
    bool button = false;
    int button_reads = 0;
    // The hooks capture the locals by reference, so assigning to stick, camera_stick or button
    // changes what the next frame reads. button_reads counts how often the button was asked.
    controls->gamepad_move = [&] { return stick; };
    controls->gamepad_camera = [&] { return camera_stick; };
    controls->gamepad_action = [&] {
        ++button_reads;
        return button;
    };

    stick = {2, 0};
    run->Step();
    EXPECT_EQ(controls->GetMove(), Vector2(0, 0)) << "hooks are read only once the pad is linked";
    EXPECT_EQ(button_reads, 0);

    controls->gamepad_linked = true;
    struct Case {
        const char* what;
        Vector2 stick;
        Vector2 move;
    };
    // Only lengths above 1 are changed, so 0.3 is not stretched. 0.000005 lies under the limit of
    // 0.00001 and becomes zero; the tolerance of 1e-6 is fine enough to tell the two apart.
    const Case cases[] = {
        {"a stick beyond 1 is cut", {2, 0}, {1, 0}},
        {"a short deflection passes unchanged", {0.3f, 0}, {0.3f, 0}},
        {"a stick below 1e-5 reads zero", {0.000005f, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stick = c.stick;
        run->Step();
        EXPECT_NEAR(controls->GetMove().x, c.move.x, 1e-6f);
        EXPECT_NEAR(controls->GetMove().y, c.move.y, 1e-6f);
    }

    // W and the stick make (0.5, 1) with length 1.118, cut to (0.447, 0.894). The camera turn is
    // E's 1 plus the stick's x of 0.25 and is not cut; the stick's y of 0.75 has no part in it.
    stick = {0.5f, 0};
    camera_stick = {0.25f, 0.75f};
    run->Press(Key::W);
    run->Press(Key::E);
    button = true;
    run->Step();
    EXPECT_NEAR(controls->GetMove().x, 0.4472136f, 1e-6f);
    EXPECT_NEAR(controls->GetMove().y, 0.8944272f, 1e-6f);
    EXPECT_FLOAT_EQ(controls->GetRotateCam(), 1.25f);
    EXPECT_TRUE(controls->IsPressAction());

    // A key that already set the press leaves the button unasked.
    const int reads = button_reads;
    button = false;
    run->Tap(Key::Space);
    run->Step();
    EXPECT_TRUE(controls->IsPressAction());
    EXPECT_EQ(button_reads, reads);
}

TEST_F(KeyControlsTest, LinkedGamepadWithoutHooksReadsCentredAndReleased) {
    LoadControls();
    // With no hook set the keys must work as if no pad were linked, and each hook is optional by
    // itself.
    controls->gamepad_linked = true;
    run->Press(Key::D);
    run->Step();
    EXPECT_EQ(controls->GetMove(), Vector2(1, 0));
    EXPECT_EQ(controls->GetRotateCam(), 0);
    EXPECT_FALSE(controls->IsPressAction());

    // One hook present, the others missing.
    controls->gamepad_action = [] { return true; };
    run->Step();
    EXPECT_EQ(controls->GetMove(), Vector2(1, 0));
    EXPECT_TRUE(controls->IsPressAction());
}

TEST_F(KeyControlsTest, PausingEventSilencesTheControlsFromTheirNextUpdateUntilTheUnpause) {
    LoadControls(kManager + "," + kPausingEvent);
    controls->gamepad_linked = true;
    controls->gamepad_move = [] { return Vector2(0, 0.5f); };
    controls->gamepad_action = [] { return true; };
    run->Press(Key::D);
    run->Press(Key::Q);
    run->Step();
    ASSERT_FALSE(controls->IsPaused());
    ASSERT_GT(controls->GetMove().Length(), 0.5f);

    Event("/Pause")->Trigger();
    run->Step();  // the manager pauses in this frame, before or after the controls' update
    EXPECT_TRUE(manager->is_paused);
    EXPECT_TRUE(controls->IsPaused());
    // The pause frame may still have read input, so silence is checked one frame later. The action
    // hook returns true throughout, which shows that the pad is silenced along with the keys.
    run->Tap(Key::Space);
    run->Step();
    EXPECT_EQ(controls->GetMove(), Vector2(0, 0));
    EXPECT_EQ(controls->GetRotateCam(), 0);
    EXPECT_FALSE(controls->IsPressAction());

    // The event ends on the frame after it started; the unpause comes more than 0.1 s after that.
    int frames = 0;
    // The cap of 64 frames, 1 s, turns a missing unpause into a failure instead of an endless
    // loop. 0.1 s is 6.4 frames, so fewer than 6 would mean that the unpause came too early.
    while (controls->IsPaused() && frames < 64) {
        EXPECT_EQ(controls->GetMove(), Vector2(0, 0));
        run->Step();
        ++frames;
    }
    EXPECT_FALSE(controls->IsPaused());
    EXPECT_GE(frames, 6);
    run->Step();  // the controls' first update after the unpause reads the keys again
    // D and the stick make (1, 0.5) with length 1.118, so x is 0.894. D and Q were held through
    // the pause and count again without a new press.
    EXPECT_NEAR(controls->GetMove().x, 0.8944272f, 1e-6f);
    EXPECT_EQ(controls->GetRotateCam(), -1);
}

TEST_F(KeyControlsTest, ControlsThatFoundNoManagerOnTheirFirstFrameAreNeverPaused) {
    LoadControls();
    // This is the frame in which the controls look for a manager, so it has to run before one is
    // created.
    run->Step();
    // A manager that comes later finds nobody listening, so it has nothing to pause.
    engine::SceneObject& later = run->scene()->CreateObject("Narrative");
    later.AddComponent<NarrativeManager>();
    ASSERT_EQ(NarrativeManager::Get(), later.GetComponent<NarrativeManager>());
    EXPECT_FALSE(NarrativeManager::Get()->onPauseGameplay.HasListeners());
    run->Press(Key::W);
    run->Step();
    EXPECT_FALSE(controls->IsPaused());
    EXPECT_EQ(controls->GetMove(), Vector2(0, 1));
}

TEST_F(KeyControlsTest, InstanceIsTheLastCreatedAndReadsNoneOnceDestroyed) {
    LoadControls();
    engine::SceneObject& second = run->scene()->CreateObject("Second");
    auto& other = second.AddComponent<PlayerControlsDemo>();
    EXPECT_EQ(PlayerControlsDemo::Get(), &other);
    // The first controls are still in the scene, yet Get does not fall back to them and reads
    // null. The reference other must not be used from here on.
    run->scene()->Destroy(second);
    run->Step();
    EXPECT_EQ(PlayerControlsDemo::Get(), nullptr);
}

}  // namespace
}  // namespace Yarnwick::Demo::testing
