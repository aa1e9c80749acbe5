// The game shell's trace lines where the playthrough does not reach: a save that fails says why, and
// the ad-time panel, which an AdsTime of 0 switches on in every frame, is traced when it goes up and
// when it is dismissed, not at every frame it stays up.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/content/ContentFiles.h"
#include "engine/core/Log.h"
#include "engine/headless/HeadlessRunner.h"
#include "engine/scene/Scene.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Settings.h"
#include "game/AdsTimer.h"
#include "game/GameTrace.h"
#include "game/Registration.h"
#include "game/StorySaver.h"
#include "narrative/Registration.h"
#include "narrative/flow/NarrativeTrace.h"
#include "narrative/state/NarrativeData.h"
#include "tests/support/TempFolder.h"

namespace {

class GameTraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::DataFolder::SetOverride(data.path());
        Yarnwick::NarrativeData::Unload();
        Yarnwick::RegisterNarrativeTypes();
        RegisterGameTypes();
        run.frame_duration = 1.0f / 64;
    }
    void TearDown() override {
        run.SetScene(nullptr);
        Yarnwick::NarrativeData::Unload();
        engine::Settings::Close();
        engine::DataFolder::ClearOverride();
    }
    void Play(const char* json) {
        auto scene = engine::LoadSceneText(json, "test");
        ASSERT_TRUE(scene) << scene.message();
        run.SetScene(std::move(scene).value());
        AttachGameTrace(trace, *run.scene());
    }
    /// The lines since the last call, without their times.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        for (const std::string& l : lines)
            out.push_back(l.substr(l.find(' ') + 1));
        lines.clear();
        return out;
    }

    yw_test::TempFolder data;
    engine::LogCapture log;
    std::vector<std::string> lines;
    Yarnwick::NarrativeTrace trace{[this](const std::string& line) { lines.push_back(line); }};
    engine::HeadlessRunner run;
};

TEST_F(GameTraceTest, ASaveThatFailsIsTracedWithItsMomentAndWhy) {
    Play(
        R"({"scene": "Bare", "objects": [ { "name": "Saver", "components": [ { "$type": "StorySaver" } ] } ]})");
    run.StepFrames(1);
    StorySaver* saver = StorySaver::instance.get();
    ASSERT_NE(saver, nullptr);
    EXPECT_FALSE(saver->Save());
    run.runtime().Quit();
    const std::string why = "failed: there is no story record to save (no NarrativeManager)";
    EXPECT_EQ(Take(), (std::vector<std::string>{"storySave call \"player\" " + why,
                                                "storySave quit \"player\" " + why}));
}

TEST_F(GameTraceTest, TheAdTimePanelIsTracedWhenItGoesUpAndWhenItIsDismissedOnly) {
    Play(R"({"scene": "Ads", "objects": [
        { "name": "Panel", "active": false },
        { "name": "Timer", "components": [ { "$type": "AdsTimer", "AdsTimePanel": { "ref": "/Panel" } } ] } ]})");
    run.StepFrames(3);  // met in every frame: up once, and it stays up
    EXPECT_EQ(Take(), std::vector<std::string>{"adsPanel /Panel shown"});
    AdsTimer* timer = run.scene()->FindFirst<AdsTimer>();
    ASSERT_NE(timer, nullptr);
    timer->ResetAds();
    timer->ResetAds();  // already down: nothing to trace
    EXPECT_EQ(Take(), std::vector<std::string>{"adsPanel /Panel gone"});
    run.StepFrames(1);
    EXPECT_EQ(Take(), std::vector<std::string>{"adsPanel /Panel shown"});
}

}  // namespace
