/*
 * Checks the 4x4 matrix against independent results: quaternion and vector arithmetic for
 * transforms, the identity for inverses, and known corners of the view volume for projections.
 * Points are compared within a tolerance, because rotations and divisions round. Exact equality is
 * kept for values that are copied or must come out the same.
 */
#include <gtest/gtest.h>

#include "engine/math/Matrix4x4.h"
#include "tests/engine/math/MathMatchers.h"

namespace engine {
namespace {

using test::VectorNear;

// Compares entry by entry and stops at the first one that is off, so a failure names its row and
// column along with the whole matrix.
testing::AssertionResult NearIdentity(const Matrix4x4& a, float tolerance = 1e-5f) {
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(a(row, c) - (row == c ? 1.0f : 0.0f)) > tolerance)
                return testing::AssertionFailure()
                       << a << " is not the identity at (" << row << ", " << c << ")";
    return testing::AssertionSuccess();
}

TEST(Matrix4x4, TrsAppliesScaleThenRotationThenTranslationAsQuaternionsDo) {
    const Vector3 position{1, -2, 3};
    const Quaternion rotation = Quaternion::Euler(30, 70, -20);
    const Vector3 scale{2, 0.5f, -3};
    const Matrix4x4 m = Matrix4x4::TRS(position, rotation, scale);
    for (Vector3 p : {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0.25f, -4, 9}}) {
        const Vector3 expected = position + rotation * Vector3::Scale(scale, p);
        EXPECT_TRUE(VectorNear(m.MultiplyPoint3x4(p), expected, 1e-4f));
        EXPECT_TRUE(VectorNear(m.MultiplyPoint(p), expected, 1e-4f));
        // A vector is a direction, so it is scaled and rotated but the position is left out.
        EXPECT_TRUE(VectorNear(m.MultiplyVector(p), rotation * Vector3::Scale(scale, p), 1e-4f));
    }
    EXPECT_EQ(m.GetPosition(), position);
    // Column-major storage: the translation is in elements 12..14, as GL takes it.
    EXPECT_EQ(m.m[12], 1.0f);
    // With columns stored one after another, row r of column c is element 4c + r, so y of the
    // translation, at row 1 of column 3, is element 13.
    EXPECT_EQ(m.m[13], -2.0f);
    EXPECT_EQ(m.m[14], 3.0f);
}

TEST(Matrix4x4, ProductAppliesTheRightFactorFirstAndInverseUndoesIt) {
    const Matrix4x4 a = Matrix4x4::TRS({5, 0, -1}, Quaternion::Euler(0, 90, 0), {1, 2, 1});
    const Matrix4x4 b = Matrix4x4::TRS({0, 3, 0}, Quaternion::Euler(45, 0, 10), {0.5f, 0.5f, 4});
    const Vector3 p{1, 2, 3};
    // The product must equal applying b to the point and then a to the result; swapping the
    // factors would give another point here.
    EXPECT_TRUE(VectorNear((a * b).MultiplyPoint3x4(p), a.MultiplyPoint3x4(b.MultiplyPoint3x4(p)), 1e-4f));
    EXPECT_TRUE(NearIdentity(a * a.Inverse()));
    EXPECT_TRUE(NearIdentity(b.Inverse() * b));
    const Matrix4x4 projection = Matrix4x4::Perspective(60, 16.0f / 9, 0.3f, 1000);
    // The projection mixes a near plane of 0.3 with a far one of 1000, so it is allowed ten times
    // the default error.
    EXPECT_TRUE(NearIdentity(projection * projection.Inverse(), 1e-4f));
    // A scale of 0 in y flattens space and cannot be undone; the zero matrix is the expected
    // answer for that case.
    EXPECT_EQ(Matrix4x4::Scale({1, 0, 1}).Inverse(), Matrix4x4::Zero());  // singular
    EXPECT_EQ(a.Transposed().Transposed(), a);
    EXPECT_EQ(a * Matrix4x4::Identity(), a);
}

TEST(Matrix4x4, ProjectionsMapNearAndFarToTheClipCube) {
    // Camera space looks down -z.
    const Matrix4x4 p = Matrix4x4::Perspective(90, 2, 1, 100);
    // The near plane at distance 1 maps to z = -1 and the far one at 100 to z = 1, after the
    // division by w.
    EXPECT_TRUE(VectorNear(p.MultiplyPoint({0, 0, -1}), {0, 0, -1}));
    EXPECT_TRUE(VectorNear(p.MultiplyPoint({0, 0, -100}), {0, 0, 1}, 1e-4f));
    // A 90 degree vertical field: at distance 10 the top edge is y = 10, the right edge x = 20.
    EXPECT_TRUE(VectorNear(p.MultiplyPoint({20, 10, -10}), {1, 1, p.MultiplyPoint({0, 0, -10}).z}));
    const Matrix4x4 o = Matrix4x4::Ortho(-4, 4, -2, 2, 0.5f, 10);
    // Right, bottom and near give (1, -1, -1); the next line takes the opposite corner, left, top
    // and far, to (-1, 1, 1).
    EXPECT_TRUE(VectorNear(o.MultiplyPoint({4, -2, -0.5f}), {1, -1, -1}));
    EXPECT_TRUE(VectorNear(o.MultiplyPoint({-4, 2, -10}), {-1, 1, 1}));
}

}  // namespace
}  // namespace engine
