/*
 * Runs a small menu scene, written out as JSON and loaded back through the headless runner, to
 * check that UI built from content lays out, takes clicks and reports failed ones. The fixture
 * writes the scene file, each test opens it in a runner of its own, and input then comes either
 * from a parsed script or straight through Input. Handlers connected in code count the clicks, and
 * the runner's script fault tells whether a scripted click could be carried out.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/headless/HeadlessRunner.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/TempFolder.h"

namespace engine::testing {
namespace {

// A canvas with a panel holding a button whose bound click switches /Flag off, and a cover over a
// second button.
constexpr const char* kScene = R"({
  "scene": "Menu",
  "objects": [
    { "name": "Flag" },
    { "name": "EventSystem", "components": [ { "$type": "EventSystem" } ] },
    { "name": "Canvas",
      "components": [ { "$type": "RectTransform" },
                      { "$type": "Canvas", "reference_resolution": [640, 360], "match": 1, "sort_order": 2 } ],
      "children": [
        { "name": "Panel",
          "components": [ { "$type": "RectTransform", "anchor_min": [0, 0], "anchor_max": [1, 1],
                            "size_delta": [0, 0] },
                          { "$type": "CanvasGroup", "alpha": 0.5 } ],
          "children": [
            { "name": "Button",
              "components": [ { "$type": "RectTransform", "anchor_min": [0, 0], "anchor_max": [0, 0],
                                "pivot": [0, 0], "anchored_position": [10, 10], "size_delta": [40, 20] },
                              { "$type": "Image", "color": [1, 0, 0, 1] },
                              { "$type": "Button",
                                "onClick": [ { "target": { "ref": "/Flag" }, "method": "SetActive",
                                               "arguments": [ false ] } ] } ] },
            { "name": "Hidden", "active": false,
              "components": [ { "$type": "RectTransform" }, { "$type": "Image" }, { "$type": "Button" } ] },
            { "name": "Under",
              "components": [ { "$type": "RectTransform", "anchored_position": [100, 0] },
                              { "$type": "Image" }, { "$type": "Button" } ] },
            { "name": "Cover",
              "components": [ { "$type": "RectTransform", "anchored_position": [100, 0], "size_delta": [200, 200] },
                              { "$type": "Image", "raycast_target": true } ] } ] } ] } ]
})";

class UiContent : public ::testing::Test {
protected:
    // The folder member is already built when this body runs, and the temporary stream closes at
    // the end of the statement, so the file is complete before a test loads it.
    UiContent() { std::ofstream(folder_.path() / "Menu.json") << kScene; }
    /// A runner on the scene as loaded, before its first frame.
    void Open(HeadlessRunner& run) {
        // The event system keeps static state, which would otherwise carry over from an earlier
        // runner, even within one test that opens several.
        EventSystem::Reset();
        Status st = run.LoadSceneFile(folder_.path() / "Menu.json");
        EXPECT_TRUE(st) << st.message();
    }
    // The path must name an object that has a Button, as both lookups are dereferenced unchecked.
    Button& ButtonAt(HeadlessRunner& run, const char* path) {
        return *run.scene()->Find(path)->GetComponent<Button>();
    }

    yw_test::TempFolder folder_{"yw-ui"};
};

TEST_F(UiContent, ClickByPathRunsBindingsBeforeCodeAndACoveredButtonStaysSilent) {
    HeadlessRunner run_;
    Open(run_);
    auto script =
        InputScript::Parse("at 0.05 click /Canvas/Panel/Button\nat 0.1 click /Canvas/Panel/Under\n");
    ASSERT_TRUE(script) << script.message();
    run_.SetScript(std::move(script).value());
    SceneObject* flag = run_.scene()->Find("/Flag");
    bool flag_off_when_code_ran = false;
    int clicks = 0;
    auto c = ButtonAt(run_, "/Canvas/Panel/Button").onClick.Connect([&] {
        ++clicks;
        // Reads the flag while the click is still being handled: it is off here only if the
        // binding from the scene file has already run.
        flag_off_when_code_ran = !flag->active_self();
    });
    int under = 0;
    auto c2 = ButtonAt(run_, "/Canvas/Panel/Under").onClick.Connect([&] { ++under; });
    // Long enough to take in both clicks, at 0.05 and 0.1 seconds.
    run_.RunFor(0.2);
    // A true status means that no fault occurred, so a click that lands on the cover is not an
    // error of the script.
    EXPECT_TRUE(run_.script_fault()) << run_.script_fault().message();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(flag_off_when_code_ran);
    EXPECT_EQ(under, 0) << "the cover takes the click";
    // 1280 × 720 over a 640 × 360 reference: two pixels a unit.
    const Rect r = run_.scene()->Find("/Canvas/Panel/Button")->GetComponent<RectTransform>()->screen_rect();
    // The button's left edge at 10 units becomes 20 pixels, and its width of 40 units becomes 80.
    EXPECT_FLOAT_EQ(r.x, 20);
    EXPECT_FLOAT_EQ(r.width, 80);
    // The button has no CanvasGroup of its own; the 0.5 comes from the panel above it.
    EXPECT_FLOAT_EQ(CanvasGroup::AlphaOf(ButtonAt(run_, "/Canvas/Panel/Button").object()), 0.5f);
}

TEST_F(UiContent, ClickOnAnElementThatCannotBeClickedStopsTheRunWithItsLine) {
    struct Case {
        const char* script;
        const char* says;
    };
    const Case cases[] = {
        {"at 0 pointer 1 1\nat 0.05 click /Canvas/Panel/Hidden\n",
         "script: line 2: click: /Canvas/Panel/Hidden is inactive"},
        {"# before the first layout\nat 0 click /Canvas/Panel/Button\n",
         "script: line 2: click: /Canvas/Panel/Button has no layout yet"},
        {"at 0.05 click /Canvas/Nothing\n", "script: line 1: click: no object /Canvas/Nothing"},
        {"at 0.05 click /Flag\n", "script: line 1: click: /Flag is not a UI element"},
        {"# the event system switched off\nat 0.05 click /Canvas/Panel/Button\n",
         "script: line 2: click: the scene has no event system"},
    };
    for (const Case& k : cases) {
        // A new runner for each case, since a fault ends the run and one case changes the scene.
        HeadlessRunner run_;
        Open(run_);
        // The words in the script's own comment choose this setup, so rewording that comment would
        // leave the event system on.
        if (std::string_view(k.script).find("switched off") != std::string_view::npos)
            run_.scene()->Find("/EventSystem")->SetActive(false);
        // The second argument is the name that starts each expected message.
        auto script = InputScript::Parse(k.script, "script");
        ASSERT_TRUE(script) << script.message();
        run_.SetScript(std::move(script).value());
        run_.RunFor(0.2);
        ASSERT_FALSE(run_.script_fault()) << k.script;
        EXPECT_EQ(run_.script_fault().message(), k.says);
        EXPECT_LT(run_.frames(), 6) << "the run stops at the fault";
    }
}

// Without an event system the pointer reaches no element: no hover, no click, not over the UI;
// layout and the raycast query go on.
TEST_F(UiContent, WithoutAnEventSystemThePointerReachesNoElement) {
    HeadlessRunner run_;
    Open(run_);
    run_.scene()->Find("/EventSystem")->SetActive(false);
    int clicks = 0;
    Button& button = ButtonAt(run_, "/Canvas/Panel/Button");
    auto c = button.onClick.Connect([&] { ++clicks; });
    // The button needs a layout before its screen rectangle can be read for the pointer position.
    run_.StepFrames(2);
    const Vector2 centre = button.object().GetComponent<RectTransform>()->screen_rect().center();
    Input::SetPointer(centre);
    // Press and release both fall between two frames, so the single step below has to see a whole
    // click.
    Input::SetMouseButton(0, true);
    Input::SetMouseButton(0, false);
    run_.StepFrames(1);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button.hovered());
    EXPECT_FALSE(EventSystem::IsPointerOverUI());
    // The raycast still hits something at this point, so the missing click is not down to a badly
    // placed pointer.
    EXPECT_FALSE(EventSystem::Raycast(*run_.scene(), centre).empty());
    // Switched on again, the same press and release clicks.
    run_.scene()->Find("/EventSystem")->SetActive(true);
    // The pointer has stayed at the button's centre, so only the mouse button is sent again.
    Input::SetMouseButton(0, true);
    Input::SetMouseButton(0, false);
    run_.StepFrames(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(EventSystem::IsPointerOverUI());
}

}  // namespace
}  // namespace engine::testing
