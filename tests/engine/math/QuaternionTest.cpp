/*
 * Checks rotations held as quaternions: building them from angles, axes and directions, reading
 * headings and Euler angles back, composing, inverting and interpolating. Results are mostly
 * judged by what they do to a vector or by the angle to an expected rotation, since a quaternion
 * and its negation describe the same turn. Exact equality is kept for results that must be a
 * particular value, such as the identity returned for degenerate input or a target that has been
 * reached. Angles are in degrees throughout.
 */
#include "engine/math/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "MathMatchers.h"

namespace engine {
namespace {

using test::SameAngle;
using test::SameRotation;
using test::VectorNear;

// Flips all four signs, which leaves the rotation unchanged. The tests use it to show that a
// function does not mistake the flipped form for a different or longer turn.
Quaternion Negated(Quaternion q) {
    return {-q.x, -q.y, -q.z, -q.w};
}

// Samples for the inverse test, with mixed signs, a pitch beyond 90 degrees and an axis that is
// not of unit length.
const Quaternion kArbitrary[] = {
    Quaternion::Identity(),
    Quaternion::Euler(10, 20, 30),
    Quaternion::Euler(-40, 100, 5),
    Quaternion::Euler(170, -60, 95),
    Quaternion::AngleAxis(123, {1, -2, 0.5f}),
};

TEST(Quaternion, DefaultIsTheIdentity) {
    EXPECT_EQ(Quaternion{}, Quaternion::Identity());
    EXPECT_EQ((Quaternion{} * Vector3{1, 2, 3}), (Vector3{1, 2, 3}));
}

TEST(Quaternion, PositiveYawTurnsForwardTowardsRight) {
    EXPECT_TRUE(VectorNear(Quaternion::Yaw(90) * Vector3::Forward(), Vector3::Right()));
    EXPECT_TRUE(VectorNear(Quaternion::Yaw(90) * Vector3::Right(), Vector3::Back()));
    EXPECT_TRUE(VectorNear(Quaternion::Yaw(-90) * Vector3::Forward(), Vector3::Left()));
    // Halfway between forward and right, so x and z are equal, about 0.707 each.
    EXPECT_TRUE(VectorNear(Quaternion::Yaw(45) * Vector3::Forward(), Vector3{1, 0, 1}.Normalized()));
    EXPECT_TRUE(VectorNear(Quaternion::Yaw(30) * Vector3::Up(), Vector3::Up()));
    EXPECT_EQ(Quaternion::Yaw(33), Quaternion::AngleAxis(33, Vector3::Up()));
    EXPECT_TRUE(VectorNear(Quaternion::Yaw(90).Forward(), Vector3::Right()));
    EXPECT_TRUE(VectorNear(Quaternion::Yaw(90).Right(), Vector3::Back()));
    EXPECT_TRUE(VectorNear(Quaternion::Yaw(90).Up(), Vector3::Up()));
}

TEST(Quaternion, PitchTipsForwardDownAndRollTurnsUpTowardsLeft) {
    // Pitching by 60 leaves cos 60 = 0.5 of the forward on z and sends sin 60, about 0.866,
    // downwards, hence the minus sign.
    EXPECT_TRUE(VectorNear(Quaternion::Euler(60, 0, 0).Forward(), {0, -std::sin(60 * kDeg2Rad), 0.5f}));
    EXPECT_TRUE(VectorNear(Quaternion::Euler(0, 0, 90).Up(), Vector3::Left()));
}

TEST(Quaternion, YawOfIsTheHeadingOfTheForwardOnTheGround) {
    struct Case {
        Quaternion rotation;
        float heading;
    };
    // Headings wrap into one turn: -30 reads as 330 and 400 as 40. When the forward is vertical it
    // has no direction on the ground, so the last two cases need another axis to supply the
    // heading.
    const Case cases[] = {
        {Quaternion::Identity(), 0},
        {Quaternion::Yaw(90), 90},
        {Quaternion::Yaw(-30), 330},
        {Quaternion::Yaw(180), 180},
        {Quaternion::Yaw(400), 40},
        {Quaternion::Euler(60, 30, 0), 30},  // a camera tilted down keeps its heading
        {Quaternion::Euler(-45, 250, 0), 250},
        {Quaternion::Euler(0, 30, 20), 30},     // roll does not move the forward
        {Quaternion::Euler(90, 30, 0), 30},     // straight down: heading from the up direction
        {Quaternion::Euler(-90, 120, 0), 120},  // straight up: heading from the down direction
    };
    for (const Case& c : cases) {
        const float yaw = c.rotation.YawOf();
        EXPECT_TRUE(SameAngle(yaw, c.heading)) << c.rotation;
        // SameAngle would accept 360 or -30 in place of 0 or 330, so the range is checked
        // separately.
        EXPECT_GE(yaw, 0.0f);
        EXPECT_LT(yaw, 360.0f);
        EXPECT_EQ(Quaternion::YawOf(c.rotation), yaw);
    }
}

TEST(Quaternion, EulerAppliesZThenXThenY) {
    for (const Vector3 e :
         {Vector3{30, 40, 50}, Vector3{-70, 200, 10}, Vector3{90, 90, 0}, Vector3{5, -5, 170}}) {
        // The rightmost factor acts first, so this product rolls about z, then pitches about x,
        // then yaws about y.
        const Quaternion composed = Quaternion::Yaw(e.y) * Quaternion::AngleAxis(e.x, Vector3::Right()) *
                                    Quaternion::AngleAxis(e.z, Vector3::Forward());
        EXPECT_TRUE(SameRotation(Quaternion::Euler(e), composed)) << e;
        EXPECT_EQ(Quaternion::Euler(e), Quaternion::Euler(e.x, e.y, e.z));
    }
    // Pitch before yaw: forward goes down, and the yaw leaves down alone. (Yaw first would end right.)
    EXPECT_TRUE(VectorNear(Quaternion::Euler(90, 90, 0) * Vector3::Forward(), Vector3::Down()));
    // Roll before yaw: up goes left, then the yaw takes left to forward. (Yaw first would end left.)
    EXPECT_TRUE(VectorNear(Quaternion::Euler(0, 90, 90) * Vector3::Up(), Vector3::Forward()));
}

TEST(Quaternion, EulerAnglesRoundTripCanonicalAngles) {
    // These angles survive the round trip because the pitch stays strictly within 90 degrees of
    // level, written as below 90 or above 270, and the other two lie in 0 to 360. Outside that
    // pitch range another triple describes the same rotation: a pitch of 120 equals (60, 180,
    // 180).
    const Vector3 cases[] = {
        {0, 0, 0},      {30, 0, 0},     {0, 45, 0},   {0, 0, 60},    {10, 20, 30},   {350, 200, 10},
        {80, 300, 330}, {300, 120, 45}, {89, 10, 20}, {271, 5, 359}, {0.001f, 0, 0}, {45, 359.5f, 180},
    };
    for (const Vector3& e : cases) {
        const Vector3 back = Quaternion::Euler(e).EulerAngles();
        // Compared as angles because rounding can bring a 0 back as a value just below 360.
        EXPECT_TRUE(SameAngle(back.x, e.x)) << e << " came back as " << back;
        EXPECT_TRUE(SameAngle(back.y, e.y)) << e << " came back as " << back;
        EXPECT_TRUE(SameAngle(back.z, e.z)) << e << " came back as " << back;
        for (const float angle : {back.x, back.y, back.z}) {
            EXPECT_GE(angle, 0.0f) << back;
            EXPECT_LT(angle, 360.0f) << back;
        }
    }
}

TEST(Quaternion, EulerAnglesDescribeTheSameRotationForAnyInput) {
    // Here the angles themselves may come back different, so the rotation is rebuilt from them and
    // compared instead. The inputs cover pitches past vertical, exactly vertical ones and angles
    // of more than a full turn.
    const Vector3 cases[] = {{120, 0, 0},  {-30, -45, -60}, {200, 10, 20},
                             {90, 30, 20}, {-90, 30, 20},   {540, 720, -15}};
    for (const Vector3& e : cases) {
        const Quaternion q = Quaternion::Euler(e);
        const Vector3 back = q.EulerAngles();
        EXPECT_TRUE(SameRotation(Quaternion::Euler(back), q, 0.02f)) << e << " came back as " << back;
        // Pitch is reported in 0 to 90 or 270 to 360, never with the body upside down through
        // pitch alone.
        const bool pitch_in_range = back.x <= 90.0f || back.x >= 270.0f;
        EXPECT_TRUE(pitch_in_range) << back;
    }
    // Looking straight down or up the roll cannot be told from the yaw; it is reported as 0.
    EXPECT_TRUE(SameAngle(Quaternion::Euler(90, 30, 20).EulerAngles().z, 0));
    // With the roll given as 0 in the first place, the yaw keeps its value even at a vertical
    // pitch.
    EXPECT_TRUE(SameAngle(Quaternion::Euler(90, 30, 0).EulerAngles().y, 30));
    EXPECT_TRUE(SameAngle(Quaternion::Yaw(-30).EulerAngles().y, 330));
}

TEST(Quaternion, CompositionAppliesTheRightOperandFirst) {
    const Quaternion a = Quaternion::Euler(10, 20, 30);
    const Quaternion b = Quaternion::AngleAxis(70, {1, 1, 0});
    const Vector3 v{0.3f, -2, 5};
    // The vector is about 5.4 long, which scales up rounding errors, so the tolerance is wider
    // than the default.
    EXPECT_TRUE(VectorNear((a * b) * v, a * (b * v), 1e-4f));
    // Pitching first sends forward down, where the yaw cannot move it. In the swapped product
    // below, the yaw first sends forward to right, which lies on the pitch axis and so stays put.
    EXPECT_TRUE(VectorNear((Quaternion::Yaw(90) * Quaternion::Euler(90, 0, 0)) * Vector3::Forward(),
                           Vector3::Down()));
    EXPECT_TRUE(VectorNear((Quaternion::Euler(90, 0, 0) * Quaternion::Yaw(90)) * Vector3::Forward(),
                           Vector3::Right()));
}

TEST(Quaternion, InverseUndoesTheRotation) {
    const Vector3 v{1, 2, 3};
    for (const Quaternion& q : kArbitrary) {
        EXPECT_TRUE(SameRotation(q * q.Inverse(), Quaternion::Identity())) << q;
        // The static form is applied to an already rotated vector, so this checks the undoing
        // itself as well as the product with the inverse above.
        EXPECT_TRUE(VectorNear(Quaternion::Inverse(q) * (q * v), v, 1e-5f)) << q;
    }
    const Quaternion scaled{0, 0, 0, 2};
    EXPECT_TRUE(SameRotation(scaled * scaled.Inverse(), Quaternion::Identity()));
    // A zero quaternion has no inverse, and dividing by its zero length would give NaN, so the
    // identity is the agreed answer.
    EXPECT_EQ((Quaternion{0, 0, 0, 0}).Inverse(), Quaternion::Identity());
}

TEST(Quaternion, NormalizedHasUnitLength) {
    const Quaternion n = Quaternion{1, 2, 3, 4}.Normalized();
    EXPECT_NEAR(Quaternion::Dot(n, n), 1.0f, 1e-6f);
    // The right side has length of about 5.48, so this also relies on the angle between rotations
    // ignoring length.
    EXPECT_TRUE(SameRotation(n, Quaternion{1, 2, 3, 4}));
    // Zero length cannot be scaled to one, so the identity stands in for it.
    EXPECT_EQ((Quaternion{0, 0, 0, 0}).Normalized(), Quaternion::Identity());
    EXPECT_EQ(Quaternion::Normalized({0, 0, 0, 5}), Quaternion::Identity());
}

TEST(Quaternion, AngleIsTheTurnBetweenTwoRotations) {
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity(), Quaternion::Yaw(90)), 90, 1e-4f);
    // The turn goes the short way through 0, giving 20 and not 340.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Yaw(10), Quaternion::Yaw(350)), 20, 1e-4f);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Yaw(0), Quaternion::Yaw(180)), 180, 1e-4f);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Euler(10, 20, 30), Negated(Quaternion::Euler(10, 20, 30))), 0,
                1e-4f);
    // The cosine of so small a half angle rounds to 1 in float, and an arccosine of that would
    // return 0. The axis is about 3.74 long, so it also has to be normalised for the angle to come
    // out right.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity(), Quaternion::AngleAxis(0.001f, {1, 2, 3})), 0.001f,
                1e-5f);
}

TEST(Quaternion, ApproximatelyTreatsNegatedQuaternionsAsEqual) {
    const Quaternion q = Quaternion::Euler(10, 20, 30);
    EXPECT_NE(q, Negated(q)) << "== is exact";
    EXPECT_TRUE(Approximately(q, Negated(q)));
    // The default tolerance lies between these two turns: 0.005 degrees passes and 0.1 does not.
    // The last argument widens it in degrees.
    EXPECT_TRUE(Approximately(q, q * Quaternion::Yaw(0.005f)));
    EXPECT_FALSE(Approximately(q, q * Quaternion::Yaw(0.1f)));
    EXPECT_TRUE(Approximately(q, q * Quaternion::Yaw(0.1f), 0.2f));
}

TEST(Quaternion, LookRotationPointsForwardWithUpLeaningUp) {
    struct Case {
        Vector3 forward, up;
        Quaternion expected;
    };
    // Forward need not be of unit length. (0, -1, 1) looks 45 degrees down, which is a positive
    // pitch. With right given as up, the roll is -90, because a roll of +90 would take up to left.
    const Case cases[] = {
        {Vector3::Forward(), Vector3::Up(), Quaternion::Identity()},
        {Vector3::Right(), Vector3::Up(), Quaternion::Yaw(90)},
        {Vector3::Left(), Vector3::Up(), Quaternion::Yaw(-90)},
        {Vector3::Back(), Vector3::Up(), Quaternion::Yaw(180)},
        {{5, 0, 5}, Vector3::Up(), Quaternion::Yaw(45)},
        {{0, -1, 1}, Vector3::Up(), Quaternion::Euler(45, 0, 0)},
        {{-1, 1, 0}, Vector3::Up(), Quaternion::Euler(-45, -90, 0)},
        {Vector3::Forward(), Vector3::Right(), Quaternion::Euler(0, 0, -90)},
        {Vector3::Forward(), {0, 3, 0.5f}, Quaternion::Identity()},  // up only needs to lean
    };
    for (const Case& c : cases) {
        const Quaternion q = Quaternion::LookRotation(c.forward, c.up);
        EXPECT_TRUE(SameRotation(q, c.expected)) << "forward " << c.forward << ", up " << c.up;
        EXPECT_TRUE(VectorNear(q.Forward(), c.forward.Normalized())) << c.forward;
        // The given up need not be perpendicular to forward, so the result's own up may differ
        // from it. What must hold is that right is perpendicular to it and that the two ups lie on
        // the same side.
        EXPECT_NEAR(Vector3::Dot(q.Right(), c.up), 0, 1e-5f) << "right must lie across up";
        EXPECT_GT(Vector3::Dot(q.Up(), c.up), 0) << "up must lean towards the given up";
    }
}

TEST(Quaternion, LookRotationDefaultsAndDegenerateInputs) {
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation({1, 0, 0}), Quaternion::Yaw(90)));
    EXPECT_EQ(Quaternion::LookRotation(Vector3::Zero()), Quaternion::Identity());
    // A forward only kEpsilon long is treated like zero, since its direction cannot be relied on.
    EXPECT_EQ(Quaternion::LookRotation({0, 0, kEpsilon}), Quaternion::Identity());
    // These directions are parallel to the default up, so the cross product that would give right
    // is zero. The roll is then arbitrary, and only finite components and the forward are checked.
    for (const Vector3 vertical : {Vector3::Up(), Vector3::Down(), Vector3{0, 7, 0}}) {
        const Quaternion q = Quaternion::LookRotation(vertical);
        EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w))
            << q;
        EXPECT_TRUE(VectorNear(q.Forward(), vertical.Normalized())) << vertical;
    }
}

TEST(Quaternion, FromToRotationTurnsOneDirectionIntoTheOther) {
    struct Case {
        Vector3 from, to;
    };
    // Opposite directions have a zero cross product and no unique turning axis, so they need a
    // special case. The last pair is already aligned and needs no turn.
    const Case cases[] = {
        {Vector3::Forward(), Vector3::Right()},
        {Vector3::Up(), Vector3::Forward()},
        {{1, 2, 3}, {-3, 0.5f, 2}},
        {Vector3::Forward(), Vector3::Back()},
        {Vector3::Up(), Vector3::Down()},
        {Vector3::Right(), {-4, 0, 0}},
        {{1, 1, 1}, {2, 2, 2}},
    };
    for (const Case& c : cases) {
        const Quaternion q = Quaternion::FromToRotation(c.from, c.to);
        EXPECT_TRUE(VectorNear(q * c.from.Normalized(), c.to.Normalized())) << c.from << " -> " << c.to;
        // Reaching the target direction is not enough, because an extra spin about it would go
        // unnoticed above. Matching the angle between the vectors rules that spin out.
        EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity(), q), Vector3::Angle(c.from, c.to), 1e-3f)
            << "not the shortest turn for " << c.from << " -> " << c.to;
    }
    EXPECT_EQ(Quaternion::FromToRotation(Vector3::Zero(), Vector3::Up()), Quaternion::Identity());
}

TEST(Quaternion, RotateTowardsStopsAtTheMaximumAngle) {
    struct Case {
        Quaternion from, to;
        float max_degrees;
        Quaternion expected;
    };
    // From 170 to -170 is only 20 degrees through 180, so a step of 5 ends at 175. A negative step
    // turns away from the target.
    const Case cases[] = {
        {Quaternion::Identity(), Quaternion::Yaw(90), 30, Quaternion::Yaw(30)},
        {Quaternion::Identity(), Quaternion::Yaw(90), 0, Quaternion::Identity()},
        {Quaternion::Yaw(170), Quaternion::Yaw(-170), 5, Quaternion::Yaw(175)},  // the short way round
        {Quaternion::Identity(), Quaternion::Yaw(90), -10, Quaternion::Yaw(-10)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(c.from, c.to, c.max_degrees), c.expected))
            << c.from << " -> " << c.to << " by " << c.max_degrees;
    }

    const Quaternion from = Quaternion::Euler(10, 20, 30);
    const Quaternion to = Quaternion::Euler(-40, 100, 5);
    const float total = Quaternion::Angle(from, to);
    const Quaternion step = Quaternion::RotateTowards(from, to, 15);
    EXPECT_NEAR(Quaternion::Angle(from, step), 15, 1e-3f);
    // The two parts add up to the whole angle only if the step lies on the shortest arc, so this
    // catches a detour that the check above would miss.
    EXPECT_NEAR(Quaternion::Angle(step, to), total - 15, 1e-3f) << "left the arc between the two";
}

TEST(Quaternion, RotateTowardsReturnsTheTargetItselfWithinReach) {
    const Quaternion to = Quaternion::Euler(5, 80, 0);
    // Includes a step exactly equal to the remaining angle, which must already count as reaching
    // the target. The empty braces are the identity.
    for (const float max_degrees :
         {1000.0f, 180.0f, Quaternion::Angle({}, to), Quaternion::Angle({}, to) + 1e-3f}) {
        // Exact equality matters here: a caller stepping each frame can detect arrival with ==.
        EXPECT_EQ(Quaternion::RotateTowards(Quaternion::Identity(), to, max_degrees), to) << max_degrees;
    }
    EXPECT_EQ(Quaternion::RotateTowards(to, to, 0), to);
    // The start is the same rotation with flipped signs, so the angle is 0, yet the target's own
    // components must come back.
    EXPECT_EQ(Quaternion::RotateTowards(Negated(to), to, 0.5f), to);
}

TEST(Quaternion, SlerpEndpointsMidpointAndConstantSpeed) {
    const Quaternion a = Quaternion::Euler(10, 20, 30);
    const Quaternion b = Quaternion::Euler(-40, 100, 5);
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0), a));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 1), b));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, -2), a)) << "t is clamped";
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 3), b)) << "t is clamped";

    EXPECT_TRUE(SameRotation(Quaternion::Slerp(Quaternion::Identity(), Quaternion::Yaw(90), 0.5f),
                             Quaternion::Yaw(45)));
    // A plain blend would land near 21.6 degrees here; the spherical one keeps constant speed.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(Quaternion::Identity(), Quaternion::Yaw(90), 0.25f),
                             Quaternion::Yaw(22.5f)));

    const float total = Quaternion::Angle(a, b);
    const Quaternion mid = Quaternion::Slerp(a, b, 0.5f);
    // Equal angles to both ends place the midpoint on the arc at half way.
    EXPECT_NEAR(Quaternion::Angle(a, mid), total / 2, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(mid, b), total / 2, 1e-3f);
    EXPECT_NEAR(Quaternion::Dot(mid, mid), 1.0f, 1e-6f);
}

TEST(Quaternion, SlerpTakesTheShortestPath) {
    // 10 and 350 degrees are 20 apart through 0, not 340 through 180.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(Quaternion::Yaw(10), Quaternion::Yaw(350), 0.5f),
                             Quaternion::Identity()));
    const Quaternion a = Quaternion::Euler(10, 20, 30);
    const Quaternion b = Quaternion::Euler(-40, 100, 5);
    // Negating one end must not send the blend the long way round, so both calls have to agree at
    // t = 0.3.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, Negated(b), 0.3f), Quaternion::Slerp(a, b, 0.3f)));
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(Quaternion::Yaw(10), Quaternion::Yaw(350), 0.5f),
                             Quaternion::Identity()));
}

TEST(Quaternion, SlerpUnclampedExtrapolates) {
    // The angle scales with t: 2 * 40 = 80, and -0.5 * 40 = -20 on the far side of the start.
    EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(Quaternion::Identity(), Quaternion::Yaw(40), 2),
                             Quaternion::Yaw(80)));
    EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(Quaternion::Identity(), Quaternion::Yaw(40), -0.5f),
                             Quaternion::Yaw(-20)));
}

TEST(Quaternion, LerpBlendsAndStaysUnitLength) {
    const Quaternion a = Quaternion::Euler(10, 20, 30);
    const Quaternion b = Quaternion::Euler(-40, 100, 5);
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, 0), a));
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, 1), b));
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, 5), b));
    const Quaternion mid = Quaternion::Lerp(a, b, 0.5f);
    // Averaging two different unit quaternions gives something shorter than 1, so the blend has to
    // be normalised again.
    EXPECT_NEAR(Quaternion::Dot(mid, mid), 1.0f, 1e-6f);
    EXPECT_TRUE(SameRotation(mid, Quaternion::Slerp(a, b, 0.5f))) << "symmetric blends meet in the middle";
}

TEST(Quaternion, Prints) {
    std::ostringstream out;
    // Components print in x, y, z, w order as stored, without being normalised first.
    out << Quaternion{0.5f, 0, -0.5f, 1};
    EXPECT_EQ(out.str(), "(0.5, 0, -0.5, 1)");
}

}  // namespace
}  // namespace engine
