/*
 * Fixes the edge behaviour of the scalar helpers: clamping, interpolation, stepping, tolerant
 * comparison and angle wrapping. The tests are independent of one another. Exact comparison is
 * used where a result must land on a value, and a tolerance where wrapping may round.
 */
#include "engine/math/Mathf.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace engine {
namespace {

TEST(Mathf, ClampKeepsTheCallersType) {
    static_assert(std::is_same_v<decltype(Clamp(3, 0, 1)), int>);
    // Integer bounds must not drag a float value to int, which would cut 0.5 down to 0.
    static_assert(std::is_same_v<decltype(Clamp(0.5f, 0, 1)), float>);
    EXPECT_EQ(Clamp(5, 0, 3), 3);
    EXPECT_EQ(Clamp(-5, 0, 3), 0);
    EXPECT_EQ(Clamp(2, 0, 3), 2);
    EXPECT_FLOAT_EQ(Clamp(1.5f, 0, 1), 1.0f);
    EXPECT_FLOAT_EQ(Clamp01(-0.5f), 0.0f);
    EXPECT_FLOAT_EQ(Clamp01(0.25f), 0.25f);
}

TEST(Mathf, LerpClampsAndLerpUnclampedExtrapolates) {
    EXPECT_FLOAT_EQ(Lerp(2, 12, 0.5f), 7.0f);
    EXPECT_FLOAT_EQ(Lerp(2, 12, 1.5f), 12.0f);
    EXPECT_FLOAT_EQ(Lerp(2, 12, -1.0f), 2.0f);
    // The unclamped form follows the line through both ends: 2 + 10 * 1.5 = 17, and 2 - 10 = -8
    // for t = -1.
    EXPECT_FLOAT_EQ(LerpUnclamped(2, 12, 1.5f), 17.0f);
    EXPECT_FLOAT_EQ(LerpUnclamped(2, 12, -1.0f), -8.0f);
}

TEST(Mathf, MoveTowardsStepsAndLandsExactly) {
    struct Case {
        float current, target, max_delta, expected;
    };
    // A step longer than the remaining distance lands on the target, as 9 to 10 by 3 does. A
    // negative step moves away from it: 0 towards 10 by -2 gives -2.
    const Case cases[] = {
        {0, 10, 3, 3}, {9, 10, 3, 10}, {10, 0, 4, 6}, {1, 0, 4, 0}, {5, 5, 1, 5}, {0, 10, -2, -2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MoveTowards(c.current, c.target, c.max_delta), c.expected)
            << c.current << " -> " << c.target << " by " << c.max_delta;
    }
}

TEST(Mathf, SignTreatsZeroAsPositive) {
    EXPECT_EQ(Sign(0.0f), 1.0f);
    // Negative zero compares equal to zero, so it counts as positive despite its sign bit.
    EXPECT_EQ(Sign(-0.0f), 1.0f);
    EXPECT_EQ(Sign(3.0f), 1.0f);
    EXPECT_EQ(Sign(-1e-20f), -1.0f);
}

TEST(Mathf, ApproximatelyIsRelativeWithAnAbsoluteFloor) {
    EXPECT_TRUE(Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_TRUE(Approximately(0.0f, 1e-7f));
    // The tolerance grows with the operands: a gap of 0.5 passes at a million, while 0.001 fails
    // at 1. Near zero the fixed floor decides.
    EXPECT_TRUE(Approximately(1e6f, 1e6f + 0.5f));
    EXPECT_FALSE(Approximately(1.0f, 1.001f));
    EXPECT_FALSE(Approximately(0.0f, 1e-5f));
    EXPECT_FALSE(Approximately(1e6f, 1e6f + 2.0f));
}

TEST(Mathf, RepeatWrapsIntoTheLength) {
    struct Case {
        float t, length, expected;
    };
    // The result lies from 0 up to but not including the length, so 360 wraps to 0. A plain
    // remainder would leave -10 negative where 350 is wanted.
    const Case cases[] = {{370, 360, 10}, {-10, 360, 350}, {360, 360, 0}, {0, 360, 0}, {7.5f, 2, 1.5f}};
    for (const Case& c : cases)
        EXPECT_NEAR(Repeat(c.t, c.length), c.expected, 1e-4f) << c.t << " in " << c.length;
}

TEST(Mathf, DeltaAngleIsTheShortestSignedTurn) {
    struct Case {
        float a, b, expected;
    };
    // A turn of 190 becomes 190 - 360 = -170. An exact half turn is reported as +180 whichever way
    // it is asked for.
    const Case cases[] = {
        {350, 10, 20}, {10, 350, -20}, {0, 180, 180},  {0, -180, 180}, {0, 190, -170},
        {720, 0, 0},   {-30, 330, 0},  {90, -90, 180}, {45, 44, -1},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(DeltaAngle(c.a, c.b), c.expected, 1e-4f) << c.a << " -> " << c.b;
}

TEST(Mathf, ConstantsConvertDegreesAndRadians) {
    EXPECT_FLOAT_EQ(180.0f * kDeg2Rad, kPi);
    EXPECT_FLOAT_EQ(kPi * kRad2Deg, 180.0f);
    EXPECT_EQ(kEpsilon, 0.00001f);
}

}  // namespace
}  // namespace engine
