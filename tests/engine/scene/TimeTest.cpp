/*
 * Checks the clock that Runtime::Frame advances and that the static Time functions report. Scale,
 * step duration and totals are shared by the whole process, so the tests rely on the fixture's new
 * Runtime to put them back to their defaults. Frame is handed chosen durations, which makes scaled
 * time, unscaled time and the number of physics steps predictable without waiting.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SceneKit.h"
#include "engine/scene/Time.h"

namespace engine {
namespace {

using testing::Probe;
using testing::SceneTest;

using TimeTest = SceneTest;

TEST_F(TimeTest, ScaledAndUnscaledClocks) {
    RunEmpty();
    EXPECT_EQ(Time::GameTime(), 0.0);
    EXPECT_EQ(Time::FrameCount(), 0);
    EXPECT_FLOAT_EQ(Time::StepDuration(), 0.02f);
    EXPECT_FLOAT_EQ(Time::Scale(), 1.0f);

    runtime_.Frame(0.25f);
    EXPECT_FLOAT_EQ(Time::FrameDuration(), 0.25f);
    EXPECT_FLOAT_EQ(Time::UnscaledFrameDuration(), 0.25f);

    Time::SetScale(0.5f);
    runtime_.Frame(0.25f);
    EXPECT_FLOAT_EQ(Time::FrameDuration(), 0.125f);
    EXPECT_FLOAT_EQ(Time::UnscaledFrameDuration(), 0.25f);
    // Game time adds the scaled durations, 0.25 + 0.125 = 0.375, while real time adds the raw
    // ones, 0.25 + 0.25 = 0.5.
    EXPECT_DOUBLE_EQ(Time::GameTime(), 0.375);
    EXPECT_DOUBLE_EQ(Time::RealTime(), 0.5);

    Time::SetScale(0);
    runtime_.Frame(0.5f);
    EXPECT_EQ(Time::FrameDuration(), 0.0f);
    EXPECT_DOUBLE_EQ(Time::GameTime(), 0.375);
    EXPECT_DOUBLE_EQ(Time::RealTime(), 1.0);
    EXPECT_EQ(Time::FrameCount(), 3);

    Time::SetScale(-2);
    EXPECT_EQ(Time::Scale(), 0.0f) << "time never runs backwards";
    // A negative frame adds nothing, so real time stays at 1.0.
    runtime_.Frame(-1.0f);
    EXPECT_DOUBLE_EQ(Time::RealTime(), 1.0);
}

TEST_F(TimeTest, StepDurationIsAnsweredInsideAPhysicsStep) {
    Scene& scene = RunEmpty();
    Probe& p = AddProbe(scene, "P");
    std::vector<float> seen_in_step, seen_in_update;
    p.on_hook = [&](Probe&, std::string_view hook) {
        if (hook == "FixedUpdate") {
            EXPECT_TRUE(Time::InPhysicsStep());
            seen_in_step.push_back(Time::FrameDuration());
        } else if (hook == "Update") {
            EXPECT_FALSE(Time::InPhysicsStep());
            seen_in_update.push_back(Time::FrameDuration());
        }
    };
    Time::SetStepDuration(0.05f);
    Time::SetStepDuration(0);  // refused: a step must last
    EXPECT_FLOAT_EQ(Time::StepDuration(), 0.05f);
    runtime_.Frame(0.1f);
    // Inside a step FrameDuration answers with the step's length: 0.1 gives two steps of 0.05,
    // while Update sees the whole 0.1.
    EXPECT_EQ(seen_in_step, (std::vector<float>{0.05f, 0.05f}));
    EXPECT_EQ(seen_in_update, (std::vector<float>{0.1f}));
}

TEST_F(TimeTest, NewRuntimeStartsTheClockAgain) {
    RunEmpty();
    Time::SetScale(3);
    Time::SetStepDuration(0.1f);
    runtime_.Frame(1);
    // The fixture's runtime is still alive here, so it is the construction of another one that
    // resets the clock.
    Runtime another;
    EXPECT_EQ(Time::GameTime(), 0.0);
    EXPECT_EQ(Time::FrameCount(), 0);
    EXPECT_FLOAT_EQ(Time::Scale(), 1.0f);
    EXPECT_FLOAT_EQ(Time::StepDuration(), 0.02f);
}

TEST_F(TimeTest, StepRemainderIsWhatTheNextStepWillTakeUp) {
    RunEmpty();
    Time::SetStepDuration(0.02f);
    struct Case {
        float frame;
        double remainder;  // after the frame
    } cases[] = {
        {0.05f, 0.01},    // two steps
        {0.005f, 0.015},  // none
        {0.005f, 0.0},    // one, taking it up exactly
        {1.0f, 0.0133},   // cut to a third of a second: sixteen steps
    };
    // The remainder carries from row to row, so their order matters: 0.01 + 0.005 = 0.015, then
    // 0.015 + 0.005 fills one step of 0.02. The last row leaves 0.3333 - 16 * 0.02 = 0.0133.
    for (const Case& c : cases) {
        runtime_.Frame(c.frame);
        EXPECT_NEAR(Time::StepRemainder(), c.remainder, 1e-4) << c.frame;
        EXPECT_NEAR(Time::StepInterpolation(), c.remainder / 0.02, 1e-2) << c.frame;
    }
    Time::SetScale(0);
    runtime_.Frame(0.25f);
    EXPECT_NEAR(Time::StepRemainder(), 0.0133, 1e-4) << "stopped time keeps the remainder";
    Time::SetScale(1);
    RunEmpty();
    EXPECT_EQ(Time::StepRemainder(), 0.0) << "a new scene starts with no remainder";
}

}  // namespace
}  // namespace engine
