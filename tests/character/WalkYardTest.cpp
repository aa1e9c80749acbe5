// The shipped yard played through the frame loop: she falls into the hole and walks out of it up its
// ramp, climbs the ramp to the platform and leaves by the gate, with the shipped controls and camera.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "apps/demo/DemoComponents.h"
#include "apps/story/StoryExtensions.h"
#include "character/PlayerCharacterAnimDemo.h"
#include "character/TheCameraDemo.h"
#include "engine/animation/Animator.h"
#include "engine/content/Resources.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "tests/character/WalkKit.h"

namespace Yarnwick::Demo::testing {
namespace {

using engine::Vector3;

class WalkYardTest : public WalkTest {
protected:
    void SetUp() override {
        WalkTest::SetUp();
        demo::RegisterDemoTypes();
        story::RegisterStoryExtensions();
        ASSERT_TRUE(run->OpenContent(YW_CONTENT_DIR).ok());
        ASSERT_TRUE(run->LoadScene("WalkYard").ok());
        her = PlayerCharacterDemo::Get();
        ASSERT_NE(her, nullptr);
        run->StepFrames(2);
    }
    void TearDown() override {
        engine::Resources::SetRoot(std::filesystem::path(YW_TEST_FIXTURES) / "Resources");
        WalkTest::TearDown();
    }
    /// Walks her to `target` by a move-to-point; false when it did not end within `seconds`.
    bool WalkTo(Vector3 target, float seconds = 8) {
        her->MoveTo(target);
        for (int i = 0; i < static_cast<int>(seconds * 64); ++i) {
            run->Step();
            if (!her->auto_move) return true;
        }
        return false;
    }

    engine::LogCapture log;
};

TEST_F(WalkYardTest, SheFallsIntoTheHoleAndWalksOutUpItsRamp) {
    EXPECT_TRUE(her->IsGrounded());
    ASSERT_TRUE(WalkTo({-6.5f, 0, -3.5f}));
    EXPECT_NEAR(Position().y, 0, 0.02f);
    her->MoveTo({-6.5f, -1, -2.4f});
    bool fell = false;
    for (int i = 0; i < 128; ++i) {
        run->Step();
        fell = fell || !her->IsGrounded();
    }
    EXPECT_TRUE(fell);
    EXPECT_NEAR(Position().y, -1, 0.03f);
    EXPECT_TRUE(her->IsGrounded());
    ASSERT_TRUE(WalkTo({-6.5f, 0, 3}));
    EXPECT_NEAR(Position().y, 0, 0.03f);
    EXPECT_NEAR(Position().z, 3, 0.35f);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(WalkYardTest, SheClimbsToThePlatformAndLeavesByTheGate) {
    ASSERT_TRUE(WalkTo({6.5f, 0, -1.5f}));
    ASSERT_TRUE(WalkTo({6.5f, 1.2f, 4}));
    EXPECT_NEAR(Position().y, 1.2f, 0.03f);
    // The camera follows her; the animator walks with her and stands once she has slowed down. Held
    // weakly: it goes with the yard.
    run->StepFrames(64);
    ASSERT_NE(TheCameraDemo::Get(), nullptr);
    EXPECT_LT(Vector3::Distance(TheCameraDemo::Get()->GetTargetPos(), Position()), 0.1f);
    engine::Ref<engine::Animator> animator = PlayerCharacterAnimDemo::Get()->animator;
    ASSERT_TRUE(animator);
    EXPECT_FALSE(animator->GetBool("Move"));
    her->MoveTo({8.5f, 1.2f, 5.5f});
    bool walked = false;
    for (int i = 0; i < 256 && run->scene()->name() == "WalkYard"; ++i) {
        run->Step();
        walked = walked || (animator && animator->GetBool("Move"));
    }
    EXPECT_TRUE(walked);
    EXPECT_EQ(run->scene()->name(), "Story");
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace Yarnwick::Demo::testing
