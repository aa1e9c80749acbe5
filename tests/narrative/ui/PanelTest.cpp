// Fading panels and the UI root, stepped through the frame loop in frames of 1/64 s.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "narrative/ui/TheUI.h"
#include "narrative/ui/UIPanel.h"
#include "tests/narrative/support/FlowFixture.h"

namespace Yarnwick::testing {
namespace {

class PanelTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        run->frame_duration = 1.0f / 64;
    }
    // A panel with a group, whose callbacks switch /Lamp on and off through content bindings.
    void LoadPanel(const std::string& panel_fields = "") {
        Load(R"({ "name": "Lamp", "active": false },
                { "name": "Panel", "components": [ { "$type": "CanvasGroup" },
                  { "$type": "UIPanel" )" +
             panel_fields + R"(,
                    "onShow": [ { "target": { "ref": "/Lamp" }, "method": "SetActive", "arguments": [ true ] } ],
                    "onHide": [ { "target": { "ref": "/Lamp" }, "method": "SetActive", "arguments": [ false ] } ] } ] })");
        panel = Find<UIPanel>("/Panel");
        ASSERT_NE(panel, nullptr);
        panel->onShow.Add(*panel, [this] { calls.push_back("show"); });
        panel->onHide.Add(*panel, [this] { calls.push_back("hide"); });
    }
    bool On() const { return panel->object().active_self(); }
    bool LampOn() const { return Object("/Lamp")->active_self(); }

    UIPanel* panel = nullptr;
    std::vector<std::string> calls;
};

TEST_F(PanelTest, StartsTransparentAndSwitchesItselfOffAtItsFirstUpdate) {
    LoadPanel();
    EXPECT_EQ(panel->GetAlpha(), 0);
    EXPECT_FALSE(panel->IsVisible());
    EXPECT_TRUE(On());
    run->Step();
    EXPECT_FALSE(On());
}

TEST_F(PanelTest, FadesInAtSpeedTwoOverThirtyTwoFramesAndOutAgain) {
    LoadPanel();
    panel->Show(false);  // before its first update: it fades in and is not switched off
    EXPECT_EQ(panel->GetAlpha(), 0);
    for (int frame = 1; frame <= 32; ++frame) {
        run->Step();
        ASSERT_FLOAT_EQ(panel->GetAlpha(), frame / 32.0f) << frame;
    }
    run->Step();
    EXPECT_EQ(panel->GetAlpha(), 1);  // stays at 1
    EXPECT_TRUE(On());

    panel->Hide(false);
    EXPECT_FALSE(panel->IsVisible());
    run->StepFrames(31);
    EXPECT_FLOAT_EQ(panel->GetAlpha(), 1.0f / 32);  // still drawn, though no longer visible
    EXPECT_TRUE(On());
    run->Step();
    EXPECT_EQ(panel->GetAlpha(), 0);
    EXPECT_FALSE(On());
}

TEST_F(PanelTest, InstantHideLeavesTheObjectOnUntilTheNextUpdate) {
    LoadPanel();
    panel->Show(true);
    EXPECT_EQ(panel->GetAlpha(), 1);
    run->Step();
    panel->Hide(true);
    EXPECT_EQ(panel->GetAlpha(), 0);
    EXPECT_TRUE(On());
    run->Step();
    EXPECT_FALSE(On());
}

TEST_F(PanelTest, ShowDuringAFadeOutRisesFromWhereItIs) {
    LoadPanel();
    panel->Show(true);
    run->Step();
    panel->Hide(false);
    run->StepFrames(8);
    EXPECT_FLOAT_EQ(panel->GetAlpha(), 0.75f);
    panel->Show(false);
    EXPECT_FLOAT_EQ(panel->GetAlpha(), 0.75f);
    EXPECT_TRUE(panel->IsVisible());
    run->Step();
    EXPECT_FLOAT_EQ(panel->GetAlpha(), 0.75f + 1.0f / 32);
    EXPECT_EQ(calls, (std::vector<std::string>{"show", "hide", "show"}));
}

TEST_F(PanelTest, ASpeedBelowAHundredthMakesEveryShowAndHideInstant) {
    struct Case {
        float speed;
        float alpha_after_show;
    };
    for (const Case c : {Case{0.009f, 1}, Case{0, 1}, Case{0.01f, 0}}) {
        SCOPED_TRACE(c.speed);
        LoadPanel(R"(, "display_speed": )" + std::to_string(c.speed));
        panel->Show(false);
        EXPECT_FLOAT_EQ(panel->GetAlpha(), c.alpha_after_show);
        run->Step();
        panel->Hide(false);
        if (c.alpha_after_show == 1) {
            EXPECT_EQ(panel->GetAlpha(), 0);
        }
        EXPECT_TRUE(On());
        run->Step();
        EXPECT_FALSE(On());
    }
}

// Every Show and Hide raises its callback, bound in content and added in code, even when nothing
// changes; SetVisible only acts (and raises) when the panel heads the other way.
TEST_F(PanelTest, CallbacksFireOnEveryCallAndSetVisibleOnlyOnAChange) {
    LoadPanel();
    panel->Show(false);
    EXPECT_TRUE(LampOn());
    panel->Show(false);
    panel->SetVisible(true);  // already visible: nothing
    panel->Hide(false);
    EXPECT_FALSE(LampOn());
    panel->Hide(true);
    panel->SetVisible(false);  // already hidden: nothing
    EXPECT_EQ(calls, (std::vector<std::string>{"show", "show", "hide", "hide"}));
    calls.clear();
    panel->SetVisible(true);
    EXPECT_EQ(panel->GetAlpha(), 0);  // it always fades
    panel->SetVisible(false);
    panel->Toggle(false);
    panel->Toggle(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"show", "hide", "show", "hide"}));
    EXPECT_EQ(panel->GetAlpha(), 0);
}

// Without a group the panel keeps its opacity itself: it shows, fades and switches off as usual.
TEST_F(PanelTest, APanelWithoutAGroupStillFadesAndSwitchesOff) {
    Load(R"({ "name": "Bare", "components": [ { "$type": "UIPanel" } ] })");
    panel = Find<UIPanel>("/Bare");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->canvas_group.get(), nullptr);
    panel->Show(false);
    run->StepFrames(16);
    EXPECT_FLOAT_EQ(panel->GetAlpha(), 0.5f);
    panel->Hide(true);
    EXPECT_EQ(panel->GetAlpha(), 0);
    run->Step();
    EXPECT_FALSE(On());
}

TEST_F(PanelTest, TheUIIsTheLastRootAndItsCanvasTakesTheMainCamera) {
    Load(R"({ "name": "Camera", "tag": "MainCamera", "components": [ { "$type": "Camera" } ] },
            { "name": "UI", "components": [ { "$type": "RectTransform" },
              { "$type": "Canvas", "render_mode": "ScreenSpaceCamera" }, { "$type": "TheUI" } ] },
            { "name": "UI2", "components": [ { "$type": "RectTransform" }, { "$type": "Canvas" },
              { "$type": "TheUI" } ] })");
    TheUI* second = Find<TheUI>("/UI2");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(TheUI::Get(), second);
    TheUI* first = Find<TheUI>("/UI");
    EXPECT_EQ(first->canvas.get(), Find<engine::Canvas>("/UI"));
    EXPECT_EQ(first->rect.get(), Find<engine::RectTransform>("/UI"));
    EXPECT_EQ(first->canvas->render_camera.get(), nullptr);
    run->Step();
    EXPECT_EQ(first->canvas->render_camera.get(), Find<engine::Camera>("/Camera"));
    EXPECT_EQ(first->canvas->camera(), Find<engine::Camera>("/Camera"));

    Load(kManager);  // the old root is gone with its scene
    EXPECT_EQ(TheUI::Get(), nullptr);
}

}  // namespace
}  // namespace Yarnwick::testing
