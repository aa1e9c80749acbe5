// AdsTimer through the frame loop, in frames of 0.25 s: the loading text two seconds ahead, the panel
// and the "AdsTime" line at the interval, the count in scaled time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/headless/HeadlessRunner.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Time.h"
#include "game/AdsManager.h"
#include "game/AdsRegistration.h"
#include "game/AdsTimer.h"

namespace {

class AdsTimerTest : public ::testing::Test {
protected:
    AdsTimerTest() {
        RegisterAdsTypes();
        run_.frame_duration = 0.25f;
        run_.SetScene(std::make_unique<engine::Scene>("Level"));
        panel_ = &scene().CreateObject("AdsTimePanel");
        text_ = &scene().CreateObject("AdsLoadingText");
        panel_->SetActive(false);
        text_->SetActive(false);
        timer_ = &scene().CreateObject("Timer").AddComponent<AdsTimer>();
        timer_->AdsTimePanel = panel_;
        timer_->AdsLoadingText = text_;
    }
    ~AdsTimerTest() override { engine::Time::SetScale(1); }
    engine::Scene& scene() { return *run_.scene(); }

    engine::HeadlessRunner run_;
    engine::SceneObject* panel_ = nullptr;
    engine::SceneObject* text_ = nullptr;
    AdsTimer* timer_ = nullptr;
};

TEST_F(AdsTimerTest, TenSecondsAnnouncedAfterEightAndShownAtTenInOneFrame) {
    timer_->AdsTime = 10;
    engine::LogCapture log;
    run_.StepFrames(32);  // 8.0 s: not yet more than 8
    EXPECT_FLOAT_EQ(timer_->Timer, 8.0f);
    EXPECT_FALSE(text_->active_self());
    run_.Step();  // 8.25 s
    EXPECT_TRUE(text_->active_self());
    EXPECT_FALSE(panel_->active_self());
    run_.StepFrames(6);  // 9.75 s
    EXPECT_TRUE(text_->active_self());
    EXPECT_FALSE(panel_->active_self());
    EXPECT_EQ(log.Count("AdsTime"), 0);
    run_.Step();  // 10.0 s: all of it in this one frame
    EXPECT_FALSE(text_->active_self());
    EXPECT_TRUE(panel_->active_self());
    EXPECT_EQ(timer_->Timer, 0.0f);
    EXPECT_EQ(log.Count("AdsTime"), 1);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, engine::LogLevel::Info);
    // The next interval already runs while the panel stays up.
    run_.Step();
    EXPECT_FLOAT_EQ(timer_->Timer, 0.25f);
    EXPECT_TRUE(panel_->active_self());
    EXPECT_FALSE(text_->active_self());
    run_.StepFrames(39);
    EXPECT_EQ(log.Count("AdsTime"), 2);
}

TEST_F(AdsTimerTest, TwoSecondsShowTheLoadingTextFromTheFirstFrameAndAgainAfterEachInterval) {
    timer_->AdsTime = 2;
    engine::LogCapture log;
    run_.Step();
    EXPECT_TRUE(text_->active_self());
    run_.StepFrames(6);  // 1.75 s
    EXPECT_TRUE(text_->active_self());
    EXPECT_FALSE(panel_->active_self());
    run_.Step();  // 2.0 s
    EXPECT_FALSE(text_->active_self());
    EXPECT_TRUE(panel_->active_self());
    EXPECT_EQ(log.Count("AdsTime"), 1);
    run_.Step();
    EXPECT_TRUE(text_->active_self());
}

TEST_F(AdsTimerTest, NothingCountsWhileTheTimeScaleIsZero) {
    timer_->AdsTime = 2;
    timer_->Timer = 1;
    engine::LogCapture log;
    engine::Time::SetScale(0);
    run_.StepFrames(40);
    EXPECT_EQ(timer_->Timer, 1.0f);
    EXPECT_EQ(log.Count("AdsTime"), 0);
    EXPECT_FALSE(panel_->active_self());
    engine::Time::SetScale(1);
    run_.StepFrames(4);
    EXPECT_EQ(log.Count("AdsTime"), 1);
}

// An interval of 0 or less is met in every frame: the panel comes on (again) and the line is logged
// each frame, while the loading text ends every frame off.
TEST_F(AdsTimerTest, AnIntervalOfZeroOrLessShowsThePanelEveryFrame) {
    for (const float interval : {0.0f, -3.0f}) {
        SCOPED_TRACE(interval);
        timer_->AdsTime = interval;
        timer_->ResetAds();
        engine::LogCapture log;
        for (int frame = 1; frame <= 3; ++frame) {
            run_.Step();
            EXPECT_TRUE(panel_->active_self());
            EXPECT_FALSE(text_->active_self());
            EXPECT_EQ(timer_->Timer, 0.0f);
            EXPECT_EQ(log.Count("AdsTime"), frame);
            timer_->ResetAds();
        }
    }
}

TEST_F(AdsTimerTest, ResetAdsSwitchesBothOffRestartsTheCountAndRestoresNormalSpeed) {
    for (const float scale : {0.0f, 1.0f}) {
        panel_->SetActive(true);
        text_->SetActive(true);
        timer_->Timer = 5;
        engine::Time::SetScale(scale);
        timer_->ResetAds();
        EXPECT_FALSE(panel_->active_self());
        EXPECT_FALSE(text_->active_self());
        EXPECT_EQ(timer_->Timer, 0.0f);
        EXPECT_EQ(engine::Time::Scale(), 1.0f);
    }
}

TEST_F(AdsTimerTest, MissingPanelAndTextAreSkipped) {
    timer_->AdsTimePanel = nullptr;
    engine::Destroy(text_);
    timer_->AdsTime = 1;
    engine::LogCapture log;
    run_.StepFrames(4);
    EXPECT_EQ(log.Count("AdsTime"), 1);
    timer_->ResetAds();
    EXPECT_EQ(timer_->Timer, 0.0f);
}

// Two scenes made in code, so that the first of the build can be loaded by its index.
class TwoScenes : public engine::SceneSource {
public:
    const std::vector<std::string>& BuildList() const override { return names_; }
    bool CanLoad(std::string_view name) const override { return name == "Home" || name == "Level"; }
    engine::Expected<std::unique_ptr<engine::Scene>> Load(std::string_view name) override {
        return std::make_unique<engine::Scene>(std::string(name));
    }

private:
    std::vector<std::string> names_{"Home", "Level"};
};

TEST_F(AdsTimerTest, ReturnToHomeLoadsTheFirstSceneOfTheBuild) {
    TwoScenes source;
    timer_->AdsTime = 100;
    run_.runtime().SetSceneSource(&source);
    run_.Step();
    timer_->ReturnToHome();
    run_.Step();
    EXPECT_EQ(scene().name(), "Home");
    run_.runtime().SetSceneSource(nullptr);
}

}  // namespace
