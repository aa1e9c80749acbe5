/*
 * Drives the smoothing step frame by frame and checks the path it takes, for scalars and then for
 * vectors. The caller owns both the value and the velocity: the value comes back as the result,
 * the velocity is updated by reference, and both must be fed into the next call. Across many frame
 * lengths the value must approach the goal without passing it, and a speed limit must hold.
 * Single-step tests cover overshoot, a zero frame and an unusable smoothing time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "MathMatchers.h"
#include "engine/math/Mathf.h"
#include "engine/math/Vector3.h"

namespace engine {
namespace {

// Both values are in seconds, and only their ratio decides how coarse a step is.
struct Timing {
    float smooth_time;
    float delta_time;
};

std::string Describe(Timing t) {
    return "smooth_time " + std::to_string(t.smooth_time) + ", delta_time " + std::to_string(t.delta_time);
}

// From a frame step much shorter than the smoothing time up to one several times longer.
std::vector<Timing> Timings() {
    std::vector<Timing> timings;
    // The pairs range from a frame of about 0.3% of the smoothing time (1/144 against 2.5) to one
    // ten times as long (0.5 against 0.05).
    for (float smooth_time : {0.05f, 0.1f, 0.3f, 1.0f, 2.5f}) {
        for (float delta_time : {1.0f / 144.0f, 1.0f / 60.0f, 1.0f / 30.0f, 0.1f, 0.5f}) {
            timings.push_back({smooth_time, delta_time});
        }
    }
    return timings;
}

TEST(SmoothDamp, ScalarConvergesWithoutEverPassingTheGoal) {
    for (const Timing timing : Timings()) {
        for (const float start : {-50.0f, -1.0f, 0.25f, 8.0f, 1000.0f}) {
            const float goal = 2.0f;
            float value = start;
            float velocity = 0;
            float previous_gap = std::fabs(goal - start);
            // Runs for twelve smoothing times plus two frames, by which point the remaining gap
            // should be tiny. For 1.0 and 0.5 that is 24 + 2 = 26 frames. The extra two help when
            // a single frame already spans most of that time.
            const int frames =
                static_cast<int>(std::ceil(12.0f * timing.smooth_time / timing.delta_time)) + 2;
            for (int frame = 0; frame < frames; ++frame) {
                value = SmoothDamp(value, goal, velocity, timing.smooth_time, timing.delta_time);
                // Which side counts as past depends on the start, so the comparison flips for
                // starts above the goal. Equality is allowed because the value may settle on it.
                ASSERT_TRUE(start < goal ? value <= goal : value >= goal)
                    << Describe(timing) << ", start " << start << ": passed the goal at frame " << frame
                    << " (" << value << ")";
                const float gap = std::fabs(goal - value);
                // Not strictly smaller, because the gap stops shrinking once the goal is reached.
                ASSERT_LE(gap, previous_gap)
                    << Describe(timing) << ", start " << start << ": moved away at frame " << frame;
                previous_gap = gap;
            }
            // The allowance is 0.1% of the initial distance, with a small floor for starts close
            // to the goal.
            EXPECT_LE(previous_gap, 1e-3f * std::fabs(goal - start) + 1e-5f)
                << Describe(timing) << ", start " << start;
        }
    }
}

TEST(SmoothDamp, ScalarFollowsTheCriticallyDampedCurve) {
    // Continuous critical damping from rest with omega = 2 / smooth_time leaves (1 + 2) e^-2 ≈ 0.406
    // of the distance after one smoothing time, and (1 + 4) e^-4 ≈ 0.0916 after two.
    for (const float smooth_time : {0.1f, 0.5f, 2.0f}) {
        // With 500 steps to one smoothing time, the frame-by-frame result comes close to the
        // continuous curve. The velocity carries over into the second loop, which therefore ends
        // at two smoothing times.
        const float delta_time = smooth_time / 500.0f;
        float value = 0;
        float velocity = 0;
        for (int frame = 0; frame < 500; ++frame)
            value = SmoothDamp(value, 1.0f, velocity, smooth_time, delta_time);
        EXPECT_NEAR(1.0f - value, 3.0f * std::exp(-2.0f), 2e-3f) << "smooth_time " << smooth_time;
        for (int frame = 0; frame < 500; ++frame)
            value = SmoothDamp(value, 1.0f, velocity, smooth_time, delta_time);
        EXPECT_NEAR(1.0f - value, 5.0f * std::exp(-4.0f), 2e-3f) << "smooth_time " << smooth_time;
    }
}

TEST(SmoothDamp, ScalarStepThatWouldPassTheGoalEndsOnItWithZeroVelocity) {
    // A large velocity towards a near goal carries the raw step far beyond it.
    float velocity = 100.0f;
    // Undamped, a velocity of 100 would cover 10 in this frame, against a distance of 1.
    const float value = SmoothDamp(0.0f, 1.0f, velocity, 0.3f, 0.1f);
    EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(velocity, 0.0f);

    // Sitting on the goal with leftover velocity stays there.
    velocity = -5.0f;
    EXPECT_EQ(SmoothDamp(1.0f, 1.0f, velocity, 0.3f, 0.02f), 1.0f);
    EXPECT_EQ(velocity, 0.0f);
}

TEST(SmoothDamp, ScalarKeepsVelocityBetweenCalls) {
    float velocity = 0;
    const float first = SmoothDamp(0.0f, 10.0f, velocity, 0.5f, 0.02f);
    EXPECT_GT(velocity, 0.0f);
    // The same step from the same place moves further with the velocity built up than from rest.
    float carried = velocity;
    // Each call overwrites the velocity it is given, so the two runs need their own variables.
    float rest = 0;
    EXPECT_GT(SmoothDamp(first, 10.0f, carried, 0.5f, 0.02f) - first,
              SmoothDamp(first, 10.0f, rest, 0.5f, 0.02f) - first);
}

TEST(SmoothDamp, ScalarZeroFrameDurationChangesNothing) {
    float velocity = 3.0f;
    // Working out a velocity by dividing by a zero duration would give NaN, so a paused frame has
    // to return the value and keep the velocity.
    EXPECT_EQ(SmoothDamp(4.0f, 10.0f, velocity, 0.5f, 0.0f), 4.0f);
    EXPECT_EQ(velocity, 3.0f);
}

TEST(SmoothDamp, ScalarSmoothTimeIsClampedAboveZero) {
    // The stiffness goes as one over the smoothing time, so 0 would make it infinite and a
    // negative time would reverse it.
    for (const float smooth_time : {0.0f, -1.0f}) {
        float velocity = 0;
        const float value = SmoothDamp(0.0f, 5.0f, velocity, smooth_time, 0.02f);
        ASSERT_TRUE(std::isfinite(value));
        ASSERT_TRUE(std::isfinite(velocity));
        EXPECT_NEAR(value, 5.0f, 1e-3f) << "a 0.0001 s smoothing time all but arrives in one frame";
    }
}

TEST(SmoothDamp, ScalarMaxSpeedLimitsHowFastTheValueMoves) {
    const float max_speed = 4.0f;
    const float delta_time = 1.0f / 60.0f;
    float value = 0;
    float velocity = 0;
    float fastest = 0;
    // 600 frames of 1/60 make ten seconds, enough to cover about 40 of the 100 units, so the goal
    // never comes close enough to slow the motion.
    for (int frame = 0; frame < 600; ++frame) {
        const float next = SmoothDamp(value, 100.0f, velocity, 0.3f, delta_time, max_speed);
        fastest = std::fmax(fastest, (next - value) / delta_time);
        value = next;
    }
    EXPECT_LE(fastest, max_speed * 1.01f);
    EXPECT_GE(fastest, max_speed * 0.95f) << "far from the goal it should cruise near the limit";
    EXPECT_NEAR(value, 10 * max_speed, 1.5f) << "ten seconds at about the limit";
}

TEST(SmoothDamp, VectorConvergesWithoutEverPassingTheGoal) {
    const Vector3 goal{1, 2, 3};
    for (const Timing timing : Timings()) {
        for (const Vector3 start : {Vector3{-40, 7, 12}, Vector3{1, 2, 3.5f}, Vector3{300, -200, 0}}) {
            Vector3 value = start;
            Vector3 velocity;
            // Fixed for the whole run. The offset from the goal points against it while
            // approaching, so a positive dot product means the value has crossed the plane through
            // the goal. From z = 3.5 to 3, a value of 3.1 gives 0.1 * -0.5 = -0.05.
            const Vector3 approach = goal - start;
            float previous_gap = approach.Length();
            const int frames =
                static_cast<int>(std::ceil(12.0f * timing.smooth_time / timing.delta_time)) + 2;
            for (int frame = 0; frame < frames; ++frame) {
                value = SmoothDamp(value, goal, velocity, timing.smooth_time, timing.delta_time);
                ASSERT_LE(Vector3::Dot(value - goal, approach), 0.0f)
                    << Describe(timing) << ", start " << start << ": passed the goal at frame " << frame;
                const float gap = Vector3::Distance(value, goal);
                ASSERT_LE(gap, previous_gap)
                    << Describe(timing) << ", start " << start << ": moved away at frame " << frame;
                previous_gap = gap;
            }
            EXPECT_LE(previous_gap, 1e-3f * approach.Length() + 1e-4f)
                << Describe(timing) << ", start " << start;
        }
    }
}

TEST(SmoothDamp, VectorMovesStraightTowardsTheGoalFromRest) {
    const Vector3 start{0, 0, 0};
    const Vector3 goal{3, 0, 4};
    Vector3 value = start;
    Vector3 velocity;
    for (int frame = 0; frame < 20; ++frame) {
        value = SmoothDamp(value, goal, velocity, 0.4f, 0.02f);
        // The cross product's length is the distance from the line times the length of goal -
        // start, which is 5, so the limit allows a drift of 0.00002.
        EXPECT_LT(Vector3::Cross(value - start, goal - start).Length(), 1e-4f)
            << "left the line at " << frame;
    }
}

TEST(SmoothDamp, VectorStepThatWouldPassTheGoalEndsOnItWithZeroVelocity) {
    Vector3 velocity{0, 0, 200};
    // Undamped, 200 over 0.1 would cover 20, against a goal 1 away.
    const Vector3 value = SmoothDamp(Vector3{}, Vector3{0, 0, 1}, velocity, 0.3f, 0.1f);
    EXPECT_EQ(value, (Vector3{0, 0, 1}));
    EXPECT_EQ(velocity, Vector3::Zero());
}

TEST(SmoothDamp, VectorMaxSpeedLimitsHowFastThePositionMoves) {
    const float max_speed = 2.0f;
    const float delta_time = 1.0f / 30.0f;
    Vector3 value;
    Vector3 velocity;
    float fastest = 0;
    for (int frame = 0; frame < 300; ++frame) {
        // The goal is 100 away and ten seconds at the limit cover only about 20, so the motion
        // cruises to the end. Moving on both x and z shows that the limit applies to the length of
        // the velocity: limiting each axis alone would allow up to about 2.83.
        const Vector3 next =
            Vector3::SmoothDamp(value, Vector3{60, 0, 80}, velocity, 0.2f, delta_time, max_speed);
        fastest = std::fmax(fastest, Vector3::Distance(next, value) / delta_time);
        value = next;
    }
    EXPECT_LE(fastest, max_speed * 1.01f);
    // Frames a third of the smoothing time long cruise a little under the limit.
    EXPECT_GE(fastest, max_speed * 0.9f);
}

}  // namespace
}  // namespace engine
