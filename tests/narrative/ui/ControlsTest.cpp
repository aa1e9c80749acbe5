// The narrative controls on scripted input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/headless/InputScript.h"
#include "engine/input/Input.h"
#include "narrative/ui/NarrativeControls.h"
#include "tests/narrative/support/FlowFixture.h"

namespace Yarnwick::testing {
namespace {

// The presses of all five events go into one list by name, so a test can check their order across
// events as well as their number. Arrow vectors are kept apart, because their values matter.
class ControlsTest : public FlowTest {
protected:
    void SetUp() override {
        // The base creates the runner that Load puts the scene into, so it has to run first.
        FlowTest::SetUp();
        Load(R"({ "name": "Controls", "components": [ { "$type": "NarrativeControls" } ] })");
        controls = NarrativeControls::Get();
        ASSERT_NE(controls, nullptr);
        controls->onPressTalk.Add(*controls, [this] { presses.push_back("talk"); });
        controls->onPressJournal.Add(*controls, [this] { presses.push_back("journal"); });
        controls->onPressCancel.Add(*controls, [this] { presses.push_back("cancel"); });
        controls->onPressTalkMouse.Add(*controls, [this] { presses.push_back("talk mouse"); });
        controls->onPressCancelMouse.Add(*controls, [this] { presses.push_back("cancel mouse"); });
        controls->onPressArrow.Add(*controls, [this](engine::Vector2 v) { arrows.push_back(v); });
    }

    void Script(const std::string& text) {
        auto script = engine::InputScript::Parse(text);
        // A failed assertion here fails the test but returns only from this helper, and the
        // calling test goes on.
        ASSERT_TRUE(script) << script.message();
        run->SetScript(std::move(script).value());
    }

    NarrativeControls* controls = nullptr;
    std::vector<std::string> presses;
    std::vector<engine::Vector2> arrows;
};

TEST_F(ControlsTest, HeldTalkKeyFiresOnceAndJournalComesBeforeCancel) {
    Script(
        "at 0 press Space\n"
        "at 1 release Space\n"
        "at 1.5 press J\n"
        "at 1.5 press Backspace\n"
        "at 2 mouse down 0\n"
        "at 2 mouse down 1\n");
    // At 0.25 seconds a frame this is five frames. Space stays down over several of them, yet
    // "talk" is recorded once.
    run->RunFor(1.25);
    EXPECT_EQ(presses, std::vector<std::string>{"talk"});
    presses.clear();
    // Runs on to 2.75 seconds, past the keys at 1.5 and the mouse buttons at 2. J and Backspace go
    // down at the same time, so their order in the list comes from the controls and not from the
    // script. The mouse buttons are never released, and each still fires once.
    run->RunFor(1.5);
    EXPECT_EQ(presses, (std::vector<std::string>{"journal", "cancel", "talk mouse", "cancel mouse"}));
}

TEST_F(ControlsTest, UnboundKeyAndSwitchedOffInputsAreNotRead) {
    controls->talk_key = engine::Key::None;
    controls->mouse_controls = false;
    // Tapping None itself shows that an unbound control does not match the None key. Space is
    // tapped too, because it is the talk key until the line above unbinds it.
    run->Tap(engine::Key::None);
    run->Tap(engine::Key::Space);
    run->Click(0, {10, 10});
    run->Step();
    EXPECT_TRUE(presses.empty());
}

TEST_F(ControlsTest, ATalkListenerSwitchingTheKeyboardOffStopsTheRestOfTheFrame) {
    controls->gamepad_linked = true;
    int pad_reads = 0;
    // Would report a press if it were asked, and counts each time it is, so a count of 0 proves
    // that the gamepad was not read at all.
    controls->gamepad_talk = [&] { return ++pad_reads > 0; };
    // The fixture's own listener stays connected, so "talk" is still recorded in the frame in
    // which this one switches the keyboard off.
    controls->onPressTalk.Add(*controls, [this] { controls->keyboard_controls = false; });
    run->Tap(engine::Key::Space);
    run->Tap(engine::Key::J);
    run->Tap(engine::Key::Backspace);
    run->Press(engine::Key::D);
    // All four keys are down for this one frame. Without the switch, J, Backspace and D would add
    // a journal press, a cancel press and an arrow.
    run->Step();
    EXPECT_EQ(presses, std::vector<std::string>{"talk"});
    EXPECT_TRUE(arrows.empty());
    EXPECT_EQ(pad_reads, 0);
}

TEST_F(ControlsTest, ArrowLatchNeitherFiresNorReleasesAtExactlyHalf) {
    controls->gamepad_linked = true;
    engine::Vector2 pad;
    // Reads the local variable by reference, so each row set below is what the controls see in the
    // next frame.
    controls->gamepad_menu = [&] { return pad; };
    struct Step {
        engine::Vector2 pad;
        int arrows_after;
        bool latched_after;
    };
    // Rows run in order on the same controls, and the arrow count is a running total. The latch
    // depends on the length of the vector: {0.3, 0.4} has length 0.5, from 0.09 + 0.16 = 0.25. A
    // push fires only while unlatched, so {0, 0.9} adds nothing, and {-1, 0} fires again because
    // {0.1, 0} released the latch before it.
    const std::vector<Step> steps = {
        {{0.5f, 0}, 0, false},                           // exactly half does not fire
        {{0.6f, 0}, 1, true},                            // a push
        {{0, 0.9f}, 1, true},                            // still held, another direction
        {{0.3f, 0.4f}, 1, true},                         // exactly half does not release
        {{0.6f, 0}, 1, true},    {{0.1f, 0}, 1, false},  // released
        {{-1, 0}, 2, true},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        pad = steps[i].pad;
        run->Step();
        EXPECT_EQ(static_cast<int>(arrows.size()), steps[i].arrows_after);
        EXPECT_EQ(controls->ui_moved, steps[i].latched_after);
    }
    // Only the two pushes that fired were recorded, each with the stick's value in that frame.
    EXPECT_FLOAT_EQ(arrows[0].x, 0.6f);
    EXPECT_FLOAT_EQ(arrows[1].x, -1);
    EXPECT_FLOAT_EQ(controls->GetUIMove().x, -1);
}

TEST_F(ControlsTest, ArrowKeysSumWithoutNormalising) {
    run->Press(engine::Key::W);
    run->Press(engine::Key::UpArrow);
    run->Press(engine::Key::D);
    // W and the up arrow each add 1 to y and D adds 1 to x, giving {1, 2}. A normalised vector
    // would have length 1 instead. Three keys in one frame still make a single arrow event.
    run->Step();
    const engine::Vector2 v = controls->GetArrowControl();
    EXPECT_FLOAT_EQ(v.x, 1);
    EXPECT_FLOAT_EQ(v.y, 2);
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_FLOAT_EQ(arrows[0].y, 2);
}

TEST_F(ControlsTest, GamepadPressesComeAfterTheKeysAndOnlyWhenLinked) {
    // Reports a press whenever it is asked, so the first frame below shows that an unlinked
    // gamepad adds neither a press nor an update.
    controls->gamepad_journal = [] { return true; };
    int updates = 0;
    controls->gamepad_update.Add(*controls, [&] { ++updates; });
    run->Tap(engine::Key::Space);
    run->Step();
    EXPECT_EQ(presses, std::vector<std::string>{"talk"});
    EXPECT_EQ(updates, 0);
    controls->gamepad_linked = true;
    run->Tap(engine::Key::Backspace);
    run->Step();
    // The list still holds "talk" from the first frame. Among the keys, journal comes before
    // cancel; here it comes after, because the gamepad's presses follow those of the whole
    // keyboard.
    EXPECT_EQ(presses, (std::vector<std::string>{"talk", "cancel", "journal"}));
    EXPECT_EQ(updates, 1);
}

// Keys are authored by name; "None" is never tested.
TEST_F(FlowTest, ControlsTakeTheirKeysFromTheSceneFile) {
    Load(R"({ "name": "Controls", "components": [ { "$type": "NarrativeControls", "talk_key": "E",
                                                    "journal_key": "None", "cancel_key": "X" } ] })");
    NarrativeControls* controls = NarrativeControls::Get();
    ASSERT_NE(controls, nullptr);
    std::vector<std::string> presses;
    controls->onPressTalk.Add(*controls, [&] { presses.push_back("talk"); });
    controls->onPressJournal.Add(*controls, [&] { presses.push_back("journal"); });
    controls->onPressCancel.Add(*controls, [&] { presses.push_back("cancel"); });
    // One key a frame, so each press can be told apart. Space and J no longer do anything once the
    // scene names other keys, None does not trigger the journal bound to it, and E and X give the
    // two entries expected.
    for (engine::Key k :
         {engine::Key::Space, engine::Key::J, engine::Key::None, engine::Key::E, engine::Key::X}) {
        run->Tap(k);
        run->Step();
    }
    EXPECT_EQ(presses, (std::vector<std::string>{"talk", "cancel"}));
}

}  // namespace
}  // namespace Yarnwick::testing
