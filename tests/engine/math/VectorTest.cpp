/*
 * Pins down the numeric contract of the two vector types: when normalising gives up and returns
 * zero, which functions clamp, and which way the cross product points. Tests build their inputs
 * from literals and share only two constant floats, so they can run in any order. Exact equality
 * mainly guards results that float can represent or inputs that must come back untouched.
 * VectorNear and the float macros take over where a root or a division rounds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "MathMatchers.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {
namespace {

using test::VectorNear;

// These are the floats directly next to kEpsilon, so the switch from zero to a unit vector is
// pinned to a single representable step.
const float kJustAbove = std::nextafter(kEpsilon, 1.0f);
const float kJustBelow = std::nextafter(kEpsilon, 0.0f);

TEST(Vector3, NormalizedIsZeroAtAndBelowTheThreshold) {
    struct Case {
        Vector3 input;
        Vector3 expected;
    };
    // Inputs along one axis keep the length a root of one square, which lets the boundary rows be
    // exact. The 2e-5 row expects a unit vector, so kEpsilon has to stay below that value.
    const Case cases[] = {
        {{kEpsilon, 0, 0}, {0, 0, 0}}, {{0, -kEpsilon, 0}, {0, 0, 0}},  {{kJustBelow, 0, 0}, {0, 0, 0}},
        {{0, 0, 0}, {0, 0, 0}},        {{kJustAbove, 0, 0}, {1, 0, 0}}, {{0, 0, -kJustAbove}, {0, 0, -1}},
        {{0, 2e-5f, 0}, {0, 1, 0}},    {{3, 4, 0}, {0.6f, 0.8f, 0}},    {{-2, 0, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(VectorNear(c.input.Normalized(), c.expected, 1e-6f)) << "input " << c.input;
        // The mutating and the copying form must agree to the last bit, including on the zero
        // result, hence no tolerance here.
        Vector3 in_place = c.input;
        in_place.Normalize();
        EXPECT_EQ(in_place, c.input.Normalized());
    }
    // The threshold is on the length itself, so it has to come out exact for the cases above to
    // test the boundary.
    ASSERT_EQ((Vector3{kEpsilon, 0, 0}).Length(), kEpsilon);
    // If the square and root rounded down by one step, this length would equal kEpsilon and the
    // unit-vector rows would land on the wrong side of the threshold.
    ASSERT_EQ((Vector3{kJustAbove, 0, 0}).Length(), kJustAbove);
}

TEST(Vector2, NormalizedIsZeroAtAndBelowTheThreshold) {
    EXPECT_EQ((Vector2{kEpsilon, 0}).Normalized(), Vector2::Zero());
    EXPECT_EQ((Vector2{0, -kJustBelow}).Normalized(), Vector2::Zero());
    EXPECT_EQ((Vector2{kJustAbove, 0}).Normalized(), (Vector2{1, 0}));
    // The length is exactly 5, but -0.6 and 0.8 have no exact float form, so the components are
    // compared within a few rounding steps.
    const Vector2 n = Vector2{-3, 4}.Normalized();
    EXPECT_FLOAT_EQ(n.x, -0.6f);
    EXPECT_FLOAT_EQ(n.y, 0.8f);
}

TEST(Vector2, ArithmeticAndHelpers) {
    // Traced through: {1, 2} becomes {4, 6}, then {3, 5}, then {6, 10}.
    Vector2 v{1, 2};
    v += Vector2{3, 4};
    v -= Vector2{1, 1};
    v *= 2;
    EXPECT_EQ(v, (Vector2{6, 10}));
    EXPECT_EQ(-v / 2, (Vector2{-3, -5}));
    EXPECT_EQ((2.0f * Vector2::One() - Vector2{0.5f, 0}), (Vector2{1.5f, 2}));
    EXPECT_NE(v, Vector2::Zero());
    EXPECT_FLOAT_EQ(Vector2::Dot({1, 2}, {3, -4}), -5);
    // The difference is {3, 4}, so the distance is 5. For Vector2 this is a free function, while
    // Vector3 has a static one.
    EXPECT_FLOAT_EQ(Distance(Vector2{1, 1}, Vector2{4, 5}), 5);
    EXPECT_FLOAT_EQ((Vector2{3, 4}).SqrLength(), 25);
    EXPECT_EQ(Vector2::Lerp({0, 0}, {10, 20}, 0.5f), (Vector2{5, 10}));
    // A factor of 3 is cut to 1 and gives the end point; without the clamp it would be {30, 60}.
    EXPECT_EQ(Vector2::Lerp({0, 0}, {10, 20}, 3), (Vector2{10, 20}));
}

TEST(Vector3, ArithmeticOperators) {
    // Traced through: {2, 3, 4}, then {2, 3, 2}, then {6, 9, 6}; dividing by 3 must give {2, 3, 2}
    // back exactly.
    Vector3 v{1, 2, 3};
    v += Vector3{1, 1, 1};
    v -= Vector3{0, 0, 2};
    v *= 3;
    EXPECT_EQ(v, (Vector3{6, 9, 6}));
    v /= 3;
    EXPECT_EQ(v, (Vector3{2, 3, 2}));
    EXPECT_EQ(-v, (Vector3{-2, -3, -2}));
    // The two halves cancel and leave 2v. Halves such as 1.5 are exact in float, so equality holds
    // without tolerance.
    EXPECT_EQ(v * 2 - 0.5f * v + v / 2, (Vector3{4, 6, 4}));
    // Equality must not be tolerant: a difference of 0.0001 in one component already counts.
    EXPECT_NE(v, (Vector3{2, 3, 2.0001f}));
    EXPECT_EQ(Vector3::Scale({1, 2, 3}, {4, 5, -6}), (Vector3{4, 10, -18}));
    EXPECT_FLOAT_EQ(Vector3::Dot({1, 2, 3}, {4, -5, 6}), 12);
}

TEST(Vector3, AxesAndCrossFollowTheLeftHandedWorld) {
    // The three products are cyclic shifts of one rule. Swapping the arguments of Cross would flip
    // the sign of each, so they fix both the argument order and the axis directions.
    EXPECT_EQ(Vector3::Cross(Vector3::Right(), Vector3::Up()), Vector3::Forward());
    EXPECT_EQ(Vector3::Cross(Vector3::Up(), Vector3::Forward()), Vector3::Right());
    EXPECT_EQ(Vector3::Cross(Vector3::Forward(), Vector3::Right()), Vector3::Up());
    EXPECT_EQ(Vector3::Left(), -Vector3::Right());
    EXPECT_EQ(Vector3::Down(), -Vector3::Up());
    EXPECT_EQ(Vector3::Back(), -Vector3::Forward());
    EXPECT_EQ(Vector3::One(), (Vector3{1, 1, 1}));
}

TEST(Vector3, LengthsAndDistance) {
    EXPECT_FLOAT_EQ((Vector3{2, 3, 6}).Length(), 7);
    EXPECT_FLOAT_EQ((Vector3{2, 3, 6}).SqrLength(), 49);
    // The height of 100 must not contribute: the root of 9 + 16 is 5.
    EXPECT_FLOAT_EQ((Vector3{3, 100, 4}).HorizontalLength(), 5);
    EXPECT_FLOAT_EQ(Vector3::Distance({1, 1, 1}, {3, 4, 7}), 7);
}

TEST(Vector3, LerpClampsAndLerpUnclampedExtrapolates) {
    const Vector3 a{0, 10, 0};
    const Vector3 b{4, 20, -8};
    EXPECT_EQ(Vector3::Lerp(a, b, 0.25f), (Vector3{1, 12.5f, -2}));
    // Outside 0..1 the clamped form has to return the end points themselves, bit for bit.
    EXPECT_EQ(Vector3::Lerp(a, b, 2), b);
    EXPECT_EQ(Vector3::Lerp(a, b, -1), a);
    // a + 2 * (b - a) goes as far beyond b as b is from a.
    EXPECT_EQ(Vector3::LerpUnclamped(a, b, 2), (Vector3{8, 30, -16}));
}

TEST(Vector3, MoveTowardsStepsAlongTheLineAndLandsExactly) {
    struct Case {
        Vector3 current, target;
        float max_distance;
        Vector3 expected;
    };
    // The target is 5 away, so a step of 1 covers a fifth of the way, 5 lands on it and 50 must
    // not overshoot. Equal points must not divide by a zero length, and a negative step moves away
    // from the target.
    const Case cases[] = {
        {{0, 0, 0}, {3, 4, 0}, 1, {0.6f, 0.8f, 0}}, {{0, 0, 0}, {3, 4, 0}, 5, {3, 4, 0}},
        {{0, 0, 0}, {3, 4, 0}, 50, {3, 4, 0}},      {{1, 1, 1}, {1, 1, 1}, 2, {1, 1, 1}},
        {{0, 0, 0}, {0, 0, 2}, -1, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(VectorNear(Vector3::MoveTowards(c.current, c.target, c.max_distance), c.expected))
            << c.current << " -> " << c.target << " by " << c.max_distance;
    }
}

TEST(Vector3, ProjectOnPlaneRemovesTheNormalComponent) {
    EXPECT_TRUE(VectorNear(Vector3::ProjectOnPlane({1, 2, 3}, Vector3::Up()), {1, 0, 3}));
    // The normal needn't have unit length: the dot product -10 over the squared length 25, times
    // -5, removes exactly the 2 in y.
    EXPECT_TRUE(VectorNear(Vector3::ProjectOnPlane({1, 2, 3}, {0, -5, 0}), {1, 0, 3}));
    EXPECT_TRUE(VectorNear(Vector3::ProjectOnPlane({1, 1, 0}, {1, 1, 0}), {0, 0, 0}));
    // A zero normal defines no plane, so the input comes back unchanged instead of being divided
    // by zero.
    EXPECT_EQ(Vector3::ProjectOnPlane({1, 2, 3}, Vector3::Zero()), (Vector3{1, 2, 3}));
}

TEST(Vector3, AngleAndSignedAngle) {
    // The signed angle is the unsigned one, negative when the turn is clockwise about the axis seen
    // from above: it is not the angle projected on the plane of the axis.
    struct Case {
        Vector3 a, b;
        float unsigned_degrees, signed_about_up;
    };
    // Opposite vectors, and a turn straight up, have a cross product without a part along the up
    // axis; the sign then stays positive. In the last row the cosine is 1 / sqrt(3), giving
    // 54.7356, whereas an angle projected on the ground would be 45.
    const Case cases[] = {
        {Vector3::Forward(), Vector3::Right(), 90, 90},
        {Vector3::Forward(), Vector3::Left(), 90, -90},
        {Vector3::Forward(), {1, 0, 1}, 45, 45},
        {Vector3::Right(), Vector3::Forward(), 90, -90},
        {Vector3::Forward(), Vector3::Back(), 180, 180},
        {{1, 2, 3}, {2, 4, 6}, 0, 0},
        {{0, 0, 1}, {0, 1, 1}, 45, 45},
        {{0, 0, 1}, {-1, 1, 1}, 54.7356f, -54.7356f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Vector3::Angle(c.a, c.b), c.unsigned_degrees, 1e-3f) << c.a << " to " << c.b;
        EXPECT_NEAR(Vector3::SignedAngle(c.a, c.b, Vector3::Up()), c.signed_about_up, 1e-3f)
            << c.a << " to " << c.b;
    }
    // A zero vector has no direction; the result must be 0 and not NaN.
    EXPECT_EQ(Vector3::Angle(Vector3::Zero(), Vector3::Up()), 0.0f);
    // Small angles must not drown in rounding.
    EXPECT_NEAR(Vector3::Angle({0, 0, 1}, {0.001f, 0, 1}), std::atan(0.001) * 180 / 3.14159265358979, 1e-5);
}

TEST(Vector3, ClampLengthShortensOnlyLongVectors) {
    EXPECT_TRUE(VectorNear(Vector3::ClampLength({3, 4, 0}, 2.5f), {1.5f, 2, 0}));
    EXPECT_EQ(Vector3::ClampLength({3, 4, 0}, 10), (Vector3{3, 4, 0}));
    // A length equal to the limit counts as short enough, so nothing is rescaled and the result is
    // exact.
    EXPECT_EQ(Vector3::ClampLength({3, 4, 0}, 5), (Vector3{3, 4, 0}));
    EXPECT_EQ(Vector3::ClampLength({3, 4, 0}, 0), Vector3::Zero());
}

TEST(Vector3, MinAndMaxAreComponentWise) {
    // Each component is chosen separately, so the result can differ from both inputs.
    EXPECT_EQ(Vector3::Min({1, 5, -2}, {3, 0, -1}), (Vector3{1, 0, -2}));
    EXPECT_EQ(Vector3::Max({1, 5, -2}, {3, 0, -1}), (Vector3{3, 5, -1}));
}

TEST(Vector3, PrintsItsComponents) {
    std::ostringstream out;
    out << Vector3{1, -2.5f, 3} << ' ' << Vector2{0.5f, 4};
    EXPECT_EQ(out.str(), "(1, -2.5, 3) (0.5, 4)");
}

}  // namespace
}  // namespace engine
