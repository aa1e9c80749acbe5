/*
 * Measures how far a result lies from its expected value and wraps the verdict for EXPECT_TRUE,
 * with both values and the gap in the failure text.
 */
#pragma once

// Tolerant comparisons with readable failure messages, shared by the math tests.

#include <gtest/gtest.h>

#include "engine/math/Math.h"

namespace engine::test {

// A NaN distance fails the comparison, so it is reported as a failure.
inline testing::AssertionResult VectorNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5f) {
    const float distance = Vector3::Distance(actual, expected);
    if (distance <= tolerance) return testing::AssertionSuccess();
    return testing::AssertionFailure() << actual << " is " << distance << " from " << expected;
}

// Compares the turn between the two, not their components, so a quaternion and its negation match.
inline testing::AssertionResult SameRotation(Quaternion actual, Quaternion expected,
                                             float max_degrees = 0.01f) {
    const float angle = Quaternion::Angle(actual, expected);
    if (angle <= max_degrees) return testing::AssertionSuccess();
    return testing::AssertionFailure() << actual << " is " << angle << " degrees from " << expected;
}

// Goes through the shortest turn, so 359.995 matches 0. The printed difference is positive when
// actual is ahead of expected.
inline testing::AssertionResult SameAngle(float actual, float expected, float tolerance = 0.01f) {
    const float difference = DeltaAngle(expected, actual);
    if (std::fabs(difference) <= tolerance) return testing::AssertionSuccess();
    return testing::AssertionFailure() << actual << " is " << difference << " degrees from " << expected;
}

}  // namespace engine::test
