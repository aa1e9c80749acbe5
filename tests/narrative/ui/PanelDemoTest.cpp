// The shipped panel demo: the UI root template placed in a scene, played headless by its script, and
// its dialogue panel laid out legibly on a large and a small screen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/headless/HeadlessRunner.h"
#include "engine/headless/InputScript.h"
#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "narrative/flow/NarrativeManager.h"
#include "narrative/flow/NarrativeTrace.h"
#include "narrative/ui/DialoguePanel.h"
#include "narrative/ui/PanelTrace.h"
#include "narrative/ui/TheUI.h"
#include "tests/narrative/support/FlowFixture.h"
#include "tests/narrative/ui/ShippedUiKit.h"
#include "tests/support/ReadFile.h"

namespace Yarnwick::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Runs the shipped content rather than the fixture's JSON, so a change to the demo scene, its
// script or the UI template can fail these tests.
class PanelDemoTest : public ShippedUiTest {
protected:
    void SetUp() override {
        ShippedUiTest::SetUp();
        // Set up before Play loads a scene, as the expected trace begins with the panel's very
        // first hide.
        TraceEveryScene();
    }
    // Without the script no key is pressed, so the opening question stays up for as long as the
    // test runs.
    void Play(bool with_script) {
        if (with_script) {
            const fs::path file = fs::path(YW_CONTENT_DIR) / "scripts" / "panel_demo.input";
            auto script = engine::InputScript::Parse(yw_test::ReadFile(file), "panel_demo.input");
            ASSERT_TRUE(script) << script.message();
            // The script is handed over before the scene loads, so it is in place from the first
            // frame.
            run->SetScript(std::move(script).value());
        }
        ASSERT_TRUE(run->LoadScene("PanelDemo"));
    }
};

// Cuts each line after its first space, so "1.25 panelHide /UI/Dialogue" becomes "panelHide
// /UI/Dialogue". A line with no space stays whole, because npos + 1 wraps to 0.
std::vector<std::string> WithoutTimes(std::vector<std::string> lines) {
    for (std::string& l : lines)
        l = l.substr(l.find(' ') + 1);
    return lines;
}

TEST_F(PanelDemoTest, TheScriptPicksTheFirstChoiceAndItsEventPlaysOut) {
    Play(true);
    ASSERT_NE(TheUI::Get(), nullptr);
    // Long enough for both messages and the fade after the last hide; a longer script or text
    // needs more time here.
    run->RunFor(10.5);
    // The trace puts message text in quotes, hence the escaped ones at both ends.
    const std::string ask =
        "\"Evening, Wren. The lamp has been dark since Tuesday and the boats are due at dusk. Will you help "
        "me "
        "light it?\"";
    const std::string thanks = "\"Bless you. Mind the third step: it creaks.\"";
    // ElementsAre checks order and count, so one extra trace line fails the test. No panelHide
    // stands between the two events: the answer comes soon enough after the question ends to keep
    // the panel up.
    EXPECT_THAT(
        WithoutTimes(Take()),
        ElementsAre(
            "panelHide /UI/Dialogue", "onEventStart /Events/Greeting", "onDialogueMessageStart keeper " + ask,
            "panelChoices /UI/Dialogue 0:\"I'll climb up and light it now.\" 1:\"What happened to "
            "it?\" 2:\"Who brings the oil?\" 3:\"Not tonight, I'm afraid.\" highlighted 0",
            // The keeper's portrait greets once; his next line keeps it at rest.
            "panelShow /UI/Dialogue", "panelPortrait /UI/Dialogue Greet", "panelPortrait /UI/Dialogue Idle",
            "panelText /UI/Dialogue \"Lighthouse Keeper\" " + ask, "onDialogueMessageEnd keeper " + ask,
            "onChoiceSelected 0", "onEventEnd /Events/Greeting", "onEventStart /Events/LightIt",
            "onDialogueMessageStart keeper " + thanks, "panelShow /UI/Dialogue",
            "panelText /UI/Dialogue \"Lighthouse Keeper\" " + thanks, "onDialogueMessageEnd keeper " + thanks,
            "onEventEnd /Events/LightIt", "panelHide /UI/Dialogue"));
    // The hide is traced before the fade is over, so the object's own state is checked as well.
    EXPECT_FALSE(Object("/UI/Dialogue")->active_self());
}

// Every part of the panel lies on the screen and inside the panel, no two parts overlap, and every
// label's text fits its box, at 1280 × 720 and at 640 × 360.
TEST_F(PanelDemoTest, ThePanelWithItsQuestionAndChoicesFitsLargeAndSmallScreens) {
    // Both sizes are 16:9, the second half as wide and half as high as the first.
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{640, 360}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        // Set before the load, so that the scene is laid out for this size from its first frame;
        // each turn loads the scene afresh.
        engine::Input::SetScreenSize(w, h);
        Play(false);
        run->RunFor(6.0);  // typed out, choices up
        DialoguePanel* panel = Find<DialoguePanel>("/UI/Dialogue");
        // Guards the 6 seconds above: if the text were still being typed, the checks below would
        // look at an unfinished panel.
        ASSERT_TRUE(panel->IsTextAnimCompleted());
        const engine::Rect screen{0, 0, static_cast<float>(w), static_cast<float>(h)};
        const engine::Rect& box = RectOf("/UI/Dialogue");
        EXPECT_TRUE(Inside(box, screen));
        std::vector<std::string> parts = {"/UI/Dialogue/Portrait", "/UI/Dialogue/TitleBox",
                                          "/UI/Dialogue/Text"};
        // Four buttons, one for each choice of the demo's question.
        for (int i = 0; i < 4; ++i)
            parts.push_back("/UI/Dialogue/Choice" + std::to_string(i));
        for (std::size_t i = 0; i < parts.size(); ++i) {
            SCOPED_TRACE(parts[i]);
            // An inactive part could still have a fitting rectangle, so being shown is checked on
            // its own.
            EXPECT_TRUE(Object(parts[i])->active_self());
            EXPECT_TRUE(Inside(RectOf(parts[i]), box));
            // Starting at i + 1 compares each pair once: 7 parts give 21 pairs.
            for (std::size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_TRUE(Apart(RectOf(parts[i]), RectOf(parts[j]))) << parts[j];
        }
        // The arrow is kept out of the parts because it moves with the selection. No key has been
        // pressed, so it stands beside the first choice, the one button it is compared with.
        EXPECT_TRUE(Apart(RectOf("/UI/Dialogue/Arrow"), RectOf("/UI/Dialogue/Choice0")));
        EXPECT_TRUE(Inside(RectOf("/UI/Dialogue/Arrow"), box));
        std::vector<std::string> labels = {"/UI/Dialogue/Text", "/UI/Dialogue/TitleBox/Title"};
        for (int i = 0; i < 4; ++i)
            labels.push_back("/UI/Dialogue/Choice" + std::to_string(i) + "/Label");
        // The six labels are the message, the title and one for each choice.
        for (const std::string& path : labels) {
            SCOPED_TRACE(path);
            ExpectReadable(*Find<engine::Text>(path), w);
        }
    }
}

}  // namespace
}  // namespace Yarnwick::testing
