// The shipped farm level played through the frame loop with the real content, physics and UI: its
// script walks Wren through every kind of event, the farm-area quest, the talk with Tansy and out by
// the gate into the village; shorter runs look at the mission text and the camera handover, a click
// after it, a checkpoint restart and the ad-time panel.
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ads/MobileAds.h"
#include "ads/ScriptedAds.h"
#include "apps/story/StoryExtensions.h"
#include "character/PlayerCharacterDemo.h"
#include "character/PlayerControlsMouseDemo.h"
#include "character/Registration.h"
#include "character/TheCameraDemo.h"
#include "engine/core/Log.h"
#include "engine/headless/HeadlessRunner.h"
#include "engine/headless/InputScript.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Time.h"
#include "engine/scene/Transform.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Settings.h"
#include "engine/ui/Text.h"
#include "game/Registration.h"
#include "narrative/Registration.h"
#include "narrative/flow/NarrativeEvent.h"
#include "narrative/flow/NarrativeManager.h"
#include "narrative/flow/NarrativeTrace.h"
#include "narrative/state/NarrativeData.h"
#include "narrative/ui/PanelTrace.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Yarnwick::NarrativeEventType;

class FarmTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::DataFolder::SetOverride(data.path());
        Yarnwick::NarrativeData::Unload();
        Yarnwick::RegisterNarrativeTypes();
        Yarnwick::Demo::RegisterCharacterTypes();
        story::RegisterStoryExtensions();
        RegisterGameTypes();
        run.frame_duration = 1.0f / 64;
        attached = run.runtime().onSceneLoaded.Connect([this](engine::Scene& scene) {
            if (Yarnwick::NarrativeManager* m = Yarnwick::NarrativeManager::Get()) trace.Attach(*m);
            Yarnwick::AttachPanelTrace(trace, scene);
        });
        ASSERT_TRUE(run.OpenContent(YW_CONTENT_DIR).ok());
    }
    void TearDown() override {
        ads::SetCurrent(nullptr);
        engine::Input::Reset();
        engine::Time::SetScale(1);
        Yarnwick::NarrativeData::Unload();
        engine::Settings::Close();
        engine::DataFolder::ClearOverride();
    }
    void Script(const std::string& text) {
        auto script = engine::InputScript::Parse(text, "farm");
        ASSERT_TRUE(script.ok()) << script.message();
        run.SetScript(std::move(script).value());
    }
    void ShippedScript() { Script(yw_test::ReadFile(fs::path(YW_CONTENT_DIR) / "scripts" / "farm.input")); }
    engine::SceneObject& Object(const std::string& path) {
        engine::SceneObject* o = run.scene()->Find(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    /// Runs frames until the game time reaches `seconds`.
    void RunUntil(double seconds) {
        while (run.elapsed() + 1e-9 < seconds)
            run.Step();
    }
    /// The trace without its times, which are the level's pacing rather than what is checked.
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (const std::string& l : lines)
            out.push_back(l.substr(l.find(' ') + 1));
        return out;
    }
    engine::Vector3 Her() const { return Yarnwick::Demo::PlayerCharacterDemo::Get()->transform().position(); }

    yw_test::TempFolder data;
    /// Outlives the runner, whose scene's ads belong to it.
    ads::ScriptedAds sdk;
    engine::LogCapture log;
    std::vector<std::string> lines;
    Yarnwick::NarrativeTrace trace{[this](const std::string& line) { lines.push_back(line); }};
    engine::HeadlessRunner run;
    engine::Connection attached;
};

TEST_F(FarmTest, ThePlaythroughFiresEveryTriggerKindAndCarriesTheStoryIntoTheVillage) {
    ShippedScript();
    ASSERT_TRUE(run.LoadScene("Farm").ok());
    // Each event is of the kind it stands for here, so that the run below shows every kind firing.
    const std::vector<std::pair<std::string, NarrativeEventType>> kinds = {
        {"/Events/Arrival", NarrativeEventType::AtStart},
        {"/Events/Welcome", NarrativeEventType::AfterEvent},
        {"/Events/Crows", NarrativeEventType::Interval},
        {"/Events/Hello", NarrativeEventType::NearActor},
        {"/Events/IntoBarn", NarrativeEventType::EnterRegion},
        {"/Events/EggA", NarrativeEventType::Manual},
        {"/Events/OutOfBarn", NarrativeEventType::LeaveRegion},
        {"/Events/Basket", NarrativeEventType::AutoTrigger},
        {"/Events/TalkTansy", NarrativeEventType::InteractActor},
        {"/Events/Errand", NarrativeEventType::Manual}};
    for (const auto& [path, kind] : kinds) {
        const auto* event = Object(path).GetComponent<Yarnwick::NarrativeEvent>();
        ASSERT_NE(event, nullptr) << path;
        EXPECT_EQ(event->trigger_type, kind) << path;
    }
    RunUntil(34);
    ASSERT_EQ(run.scene()->name(), "Village");
    const std::vector<std::string> got = Lines();
    // In order: the arrival, the welcome after it (which starts the eggs), the lane starting the
    // farm-area quest, Bram as she nears him, the barn's way in, the eggs started by their regions
    // (the first two while she talks), the barn's way out, the basket once all three are counted,
    // the farmyard completing the farm-area quest, Tansy's talk with its choices and the errand its
    // first choice names; then the village reads the custom values set in the farm, and its journal
    // lists the farm's quests.
    const std::vector<std::string> story = {
        "onEventStart /Events/Arrival",
        "onEventEnd /Events/Arrival",
        "onEventStart /Events/Welcome",
        "onQuestStart eggs",
        "onDialogueMessageStart tansy \"Wren! Bring me three eggs from the barn, would you?\"",
        "onEventStart /Events/Crows",
        "onDialogueMessageStart bram \"Crows on the fence again! 0 eggs yet?\"",
        "onQuestStart farm",
        "onEventStart /Events/Hello",
        "onEventStart /Events/IntoBarn",
        "onEventStart /Events/EggA",
        "onEventStart /Events/EggB",
        "onEventStart /Events/OutOfBarn",
        "onEventStart /Events/EggC",
        "onEventStart /Events/Basket",
        "onDialogueMessageStart player \"All three, 0.25 kilos of eggs. Back to Tansy.\"",
        "onQuestComplete farm",
        "onEventStart /Events/TalkTansy",
        "onQuestComplete eggs",
        "panelChoices /UI/Dialogue 0:\"Of course.\" 1:\"Not today.\" highlighted 0",
        "panelText /UI/Dialogue \"Farmer Tansy\" \"Lovely, Wren. Will you take them to the mill?\"",
        "onChoiceSelected 0",
        "onEventStart /Events/Errand",
        "onQuestStart delivery",
        "onDialogueMessageStart tansy \"Tell the miller the mill wheel is mended.\"",
        "onEventEnd /Events/Errand",
        "journal /UI/Journal filter=Active: \"Eggs for the mill\" [active]",
        "onEventStart /Events/Arrive",
        "onDialogueMessageStart player \"3 eggs for the mill, and news: the mill wheel is mended.\"",
        "onEventStart /Events/Deliver",
        "onQuestComplete delivery",
        "journal /UI/Journal filter=None: \"Go to farm area\" [completed]; \"Three eggs\" [completed]; "
        "\"Eggs for the mill\" [completed]"};
    auto at = got.begin();
    for (const std::string& expected : story) {
        at = std::find(at, got.end(), expected);
        ASSERT_NE(at, got.end()) << expected << " (in order) in " << ::testing::PrintToString(got);
    }
    // The basket's line plays once, however long she stays with three eggs.
    EXPECT_EQ(std::count(got.begin(), got.end(), "onEventStart /Events/Basket"), 1);
    EXPECT_THAT(got, ::testing::Not(::testing::Contains(::testing::HasSubstr("Only 0 so far"))));
    EXPECT_FALSE(log.Contains("warning"));
}

TEST_F(FarmTest, TheMissionTextAndTheCarRigTakeOverAtFourSecondsAndClicksFollowTheRig) {
    ASSERT_TRUE(run.LoadScene("Farm").ok());
    const std::string kMission = "/HUD/Mission";
    RunUntil(4 - 1.0 / 64);
    EXPECT_EQ(Object(kMission).GetComponent<engine::Text>()->text(), "");
    EXPECT_TRUE(Object("/Camera").active_self());
    EXPECT_FALSE(Object("/CarCam").active_self());
    EXPECT_EQ(Yarnwick::Demo::TheCameraDemo::Get(),
              Object("/Camera").GetComponent<Yarnwick::Demo::TheCameraDemo>());
    RunUntil(4 + 1.0 / 64);
    EXPECT_EQ(Object(kMission).GetComponent<engine::Text>()->text(), "Mission1:Go to farm area");
    EXPECT_FALSE(Object("/Camera").active_self());
    EXPECT_TRUE(Object("/CarCam").active_self());
    // The rig is a follow camera of its own: waking, it becomes the one she walks by and the pointer
    // casts from, so a click lands under the pointer in the view the player sees.
    auto* rig = Object("/CarCam").GetComponent<Yarnwick::Demo::TheCameraDemo>();
    EXPECT_EQ(Yarnwick::Demo::TheCameraDemo::Get(), rig);
    run.StepFrames(64);
    const engine::Vector3 pixel{900, 200, 0};
    const engine::Ray seen = Object("/CarCam").GetComponent<engine::Camera>()->ScreenPointToRay(pixel);
    const engine::Ray old = Object("/Camera").GetComponent<engine::Camera>()->ScreenPointToRay(pixel);
    ASSERT_LT(seen.direction.y, 0);
    const engine::Vector3 expected = seen.GetPoint(-seen.origin.y / seen.direction.y);
    const engine::Vector3 elsewhere = old.GetPoint(-old.origin.y / old.direction.y);
    ASSERT_GT(engine::Vector3::Distance(expected, elsewhere), 1.0f);
    Script("at 5.5 click 0 900 200");
    RunUntil(5.5 + 2.0 / 64);
    const engine::Vector3 landed = Yarnwick::Demo::PlayerControlsMouseDemo::Get()->floor_pos;
    EXPECT_LT(engine::Vector3::Distance(landed, expected), 0.05f) << landed.x << " " << landed.z;
    EXPECT_TRUE(Yarnwick::Demo::PlayerCharacterDemo::Get()->auto_move);
}

TEST_F(FarmTest, RRestartsAtTheCheckpointSheReached) {
    Script("at 0.5 press D\nat 3.5 release D\nat 4.5 tap R\n");
    ASSERT_TRUE(run.LoadScene("Farm").ok());
    RunUntil(4.5 - 1.0 / 64);
    EXPECT_TRUE(log.Contains("Checkpoint Is now Active"));
    const float before = Her().x;
    EXPECT_GT(before, -9.0f);
    RunUntil(4.5 + 2.0 / 64);
    EXPECT_NEAR(Her().x, -10, 0.05f);
    EXPECT_NEAR(Her().z, 0, 0.05f);
    // Q forgets the checkpoints and, with the level's turn keys moved off it, leaves the view alone.
    const float heading = Yarnwick::Demo::TheCameraDemo::Get()->GetRotation().EulerAngles().y;
    log.Clear();
    Script("at 5.0 press Q\nat 5.5 release Q\n");
    RunUntil(6);
    EXPECT_EQ(log.Count("Checkpoint Is now Inactive"), 2);
    EXPECT_NEAR(Yarnwick::Demo::TheCameraDemo::Get()->GetRotation().EulerAngles().y, heading, 0.01f);
}

TEST_F(FarmTest, TheAdsShowAnInterstitialOnTheButtonAndTheAdTimePanelAtItsInterval) {
    ads::SetCurrent(&sdk);
    Script("at 2 click /HUD/ShowAd");
    ASSERT_TRUE(run.LoadScene("Farm").ok());
    RunUntil(2 + 2.0 / 64);
    const ads::ScriptedAdRecord* shown = sdk.LastOf(ads::AdFormat::Interstitial);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->shows, 1);
    EXPECT_EQ(sdk.made().front().ad_unit_id, "farm-interstitial");
    RunUntil(18 + 2.0 / 64);
    EXPECT_TRUE(Object("/AdsOverlay/AdsLoadingText").active_self());
    EXPECT_FALSE(Object("/AdsOverlay/AdsTimePanel").active_self());
    EXPECT_EQ(log.Count("AdsTime"), 0);
    RunUntil(20 + 1.0 / 64);
    EXPECT_TRUE(Object("/AdsOverlay/AdsTimePanel").active_self());
    EXPECT_FALSE(Object("/AdsOverlay/AdsLoadingText").active_self());
    EXPECT_EQ(log.Count("AdsTime"), 1);
    engine::Time::SetScale(0.5f);
    Script("at 21 click /AdsOverlay/AdsTimePanel/Continue");
    RunUntil(21 + 2.0 / 64);
    EXPECT_FALSE(Object("/AdsOverlay/AdsTimePanel").active_self());
    EXPECT_EQ(engine::Time::Scale(), 1.0f);
}

}  // namespace
