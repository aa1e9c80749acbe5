// The exit zone with the character's real capsule walking into its trigger volume, in a build of two
// scenes read from files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "character/ExitZoneDemo.h"
#include "engine/content/Resources.h"
#include "engine/core/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Time.h"
#include "tests/character/WalkKit.h"

namespace Yarnwick::Demo::testing {
namespace {

using engine::Vector3;

// A zone 2 wide around (5, 1, 0); she starts at `her_at`.
std::string Yard(const std::string& scene, const std::string& her_at, const std::string& extra = "") {
    // The comma before `extra` is written only when there is an extra object, so the JSON array
    // never ends in a comma. The zone's box spans x 4 to 6, y 0 to 2 and z -1 to 1: a capsule of
    // radius 0.5 standing at x = 0 is clear of it, one at x = 5 is inside.
    return R"({ "scene": "Yard", "objects": [ )" + Her(her_at) + "," + kFloor + R"(,
        { "name": "Exit", "position": [5, 1, 0], "components": [
            { "$type": "BoxCollider", "is_trigger": true, "size": [2, 2, 2] },
            { "$type": "ExitZoneDemo", "scene": ")" +
           scene + R"(" } ] } )" + (extra.empty() ? "" : "," + extra) + " ] }";
}

class ExitZoneTest : public WalkTest {
protected:
    // The Resources root is shared by the whole process, so it goes back to the fixtures before
    // the next test.
    void TearDown() override {
        engine::Resources::SetRoot(std::filesystem::path(YW_TEST_FIXTURES) / "Resources");
        WalkTest::TearDown();
    }
    void OpenYard(const std::string& yard) {
        const std::filesystem::path content = root_.path() / "content";
        std::filesystem::create_directories(content / "Scenes");
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete on disk before OpenContent reads them.
        std::ofstream(content / "build.json") << R"({"scenes": ["Yard", "Next"]})";
        std::ofstream(content / "Scenes/Yard.json") << yard;
        std::ofstream(content / "Scenes/Next.json") << R"({"scene": "Next", "objects": []})";
        ASSERT_TRUE(run->OpenContent(content));
        ASSERT_TRUE(run->LoadScene("Yard"));
        // Connected after the yard has loaded, so `loads` counts only loads that follow it: 0
        // means she never left.
        loaded_ = run->runtime().onSceneLoaded.Connect([this](engine::Scene&) { ++loads; });
        // This path does not go through LoadWorld, so it has to hook the step counter and set
        // `her` itself.
        counter_ = run->runtime().ConnectStepHook([this](float) { ++steps; });
        her = PlayerCharacterDemo::Get();
        // Belongs to the yard's scene, so the tests that reach Next do not read it afterwards.
        zone = run->scene()->Find("/Exit")->GetComponent<ExitZoneDemo>();
        ASSERT_NE(her, nullptr);
        ASSERT_NE(zone, nullptr);
    }
    std::string SceneName() const { return run->scene()->name(); }
    /// Runs frames until the next one holds a physics step.
    void ToTheFrameBeforeAStep() {
        // With frames of 1/64 s and a remainder of 0, 0.015625 is short of 0.02, so one frame
        // runs; then 0.03125 is enough and the loop stops. The tiny term counts a sum that misses
        // 0.02 only by rounding as a step.
        while (engine::Time::StepRemainder() + kFrame + 1e-6 * 0.02 < 0.02)
            run->Step();
    }
    /// Puts `body` at `position` in the next frame's step, with the zone's clock at `timer` then.
    void PlaceInNextStep(engine::Rigidbody& body, Vector3 position, float timer) {
        ToTheFrameBeforeAStep();
        body.MovePosition(position);
        // Written after the waiting frames, because the clock advances in each of them and would
        // no longer hold the exact value.
        zone->timer = timer;
        const int before = steps;
        run->Step();
        // Exactly one step must have run; otherwise the move and the clock value would not have
        // met in the same step.
        ASSERT_EQ(steps, before + 1);
    }

    ExitZoneDemo* zone = nullptr;
    int loads = 0;
    engine::LogCapture log;

private:
    engine::Connection loaded_;
    engine::Connection counter_;
};

TEST_F(ExitZoneTest, StandingInItFromTheStartDoesNotLeave) {
    OpenYard(Yard("Next", "[5, 0, 0]"));
    // She overlaps the zone from the first step, when the clock is still under a second. Staying
    // inside as it runs on to 3 s is not a new entry.
    run->RunFor(3);
    EXPECT_EQ(SceneName(), "Yard");
    EXPECT_FALSE(zone->transition);
    EXPECT_NEAR(zone->timer, 3, 1e-4f);
    EXPECT_EQ(loads, 0);
}

TEST_F(ExitZoneTest, AnEntryAtOneSecondIsIgnoredOneAfterItLoadsOnce) {
    OpenYard(Yard("Next", "[0, 0, 0]"));
    // The limit itself is tested: a clock of exactly 1 s is still too early.
    PlaceInNextStep(*her->rigid, {5, 0, 0}, 1.0f);
    run->StepFrames(4);  // the load would come at the end of the frame that asked for it
    ASSERT_EQ(SceneName(), "Yard");
    EXPECT_FALSE(zone->transition);

    // She has to leave before she can enter again. The clock is already past the limit here, so
    // this also shows that leaving loads nothing.
    PlaceInNextStep(*her->rigid, {0, 0, 0}, 2);
    // 1 s and one frame: more than 1 s.
    PlaceInNextStep(*her->rigid, {5, 0, 0}, 1.0f + kFrame);
    // PlaceInNextStep runs a single frame once the step is due, so the load has finished by the
    // end of the frame of entry.
    EXPECT_EQ(SceneName(), "Next");
    EXPECT_EQ(loads, 1);
    run->StepFrames(8);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(log.lines().size(), 0u);
}

TEST_F(ExitZoneTest, TwoCharactersInOneStepLoadOnce) {
    const std::string second = R"({ "name": "Other", "position": [0, 0, 3], "components": [
        { "$type": "Rigidbody", "use_gravity": false, "constraints": 112 },
        { "$type": "CapsuleCollider", "friction": 0, "radius": 0.3, "height": 1.8, "center": [0, 0.9, 0] },
        { "$type": "PlayerCharacterDemo" } ] })";
    OpenYard(Yard("Next", "[0, 0, -3]", second));
    auto* other = run->scene()->Find("/Other")->GetComponent<engine::Rigidbody>();
    ASSERT_NE(other, nullptr);
    // 80 frames are 1.25 s, which takes the clock past the one-second limit without writing to it.
    run->StepFrames(80);
    ToTheFrameBeforeAStep();
    // The two stand 1 apart, more than their radii of 0.5 and 0.3 together, so they fit in the
    // zone without pushing each other. Both moves are set before the one Step, so both entries
    // fall in the same physics step.
    her->rigid->MovePosition({5, 0, 0.5f});
    other->MovePosition({5, 0, -0.5f});
    run->Step();
    EXPECT_EQ(SceneName(), "Next");
    EXPECT_EQ(loads, 1);
}

TEST_F(ExitZoneTest, AColliderThatIsNotTheCharacterDoesNothing) {
    const std::string crate = R"({ "name": "Crate", "position": [0, 0.5, 3], "components": [
        { "$type": "Rigidbody", "use_gravity": false }, { "$type": "BoxCollider", "size": [0.5, 0.5, 0.5] } ] })";
    OpenYard(Yard("Next", "[0, 0, -3]", crate));
    auto* body = run->scene()->Find("/Crate")->GetComponent<engine::Rigidbody>();
    ASSERT_NE(body, nullptr);
    // The clock is at 2 s, so an entry by the character would count; only what entered can make
    // the difference.
    PlaceInNextStep(*body, {5, 1, 0}, 2);
    run->StepFrames(8);
    EXPECT_EQ(SceneName(), "Yard");
    EXPECT_FALSE(zone->transition);
    EXPECT_EQ(log.lines().size(), 0u);
}

TEST_F(ExitZoneTest, AMisspeltSceneIsLoggedOnEveryEntryAndTheYardStays) {
    // This name is neither in build.json's list nor among the scene files.
    OpenYard(Yard("Nxet", "[0, 0, 0]"));
    PlaceInNextStep(*her->rigid, {5, 0, 0}, 2);
    run->StepFrames(4);
    EXPECT_EQ(SceneName(), "Yard");
    // A failed load must leave the flag down, or the second entry below could not try again.
    EXPECT_FALSE(zone->transition);
    // One line after several frames inside: the message comes once per entry, not once per frame.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "Scene don't exist: Nxet");
    EXPECT_EQ(log.lines()[0].level, engine::LogLevel::Info);

    PlaceInNextStep(*her->rigid, {0, 0, 0}, 3);
    PlaceInNextStep(*her->rigid, {5, 0, 0}, 3);
    EXPECT_EQ(log.Count("Scene don't exist: Nxet"), 2);
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(loads, 0);
}

}  // namespace
}  // namespace Yarnwick::Demo::testing
