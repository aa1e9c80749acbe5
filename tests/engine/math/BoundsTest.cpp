/*
 * Exercises an axis-aligned box held as a centre and half-sizes, mostly against one shared unit
 * cube. The query tests walk tables of inputs and stream the failing input into the message. The
 * tests that change a box work on a copy of the cube and carry it through successive calls, so a
 * later expectation depends on the calls above it.
 */
#include "engine/math/Bounds.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// The unit cube from (0, 0, 0) to (1, 1, 1).
const Bounds kCube{{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}};

TEST(Bounds, CornersAndSize) {
    // The second vector is half the size: on x the box runs from 1 - 0.5 = 0.5 to 1 + 0.5 = 1.5,
    // giving a size of 1.
    const Bounds box{{1, 2, 3}, {0.5f, 1, 2}};
    EXPECT_EQ(box.Min(), (Vector3{0.5f, 1, 1}));
    EXPECT_EQ(box.Max(), (Vector3{1.5f, 3, 5}));
    EXPECT_EQ(box.Size(), (Vector3{1, 2, 4}));
}

TEST(Bounds, FromMinMaxAcceptsCornersInEitherOrder) {
    const Bounds expected{{1, 2, 3}, {1, 2, 3}};
    EXPECT_EQ(Bounds::FromMinMax({0, 0, 0}, {2, 4, 6}), expected);
    EXPECT_EQ(Bounds::FromMinMax({2, 4, 6}, {0, 0, 0}), expected);
    // Mixed corners show that the sorting is done per axis: x is given as 2 then 0, y as 0 then 4,
    // yet the box still spans 0 to 2 and 0 to 4.
    EXPECT_EQ(Bounds::FromMinMax({2, 0, 6}, {0, 4, 0}), expected);
}

TEST(Bounds, ContainsIsInclusive) {
    struct Case {
        Vector3 point;
        bool inside;
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f}, true},
        {{0, 0, 0}, true},
        {{1, 1, 1}, true},
        {{1, 0.5f, 0.5f}, true},
        {{1.001f, 0.5f, 0.5f}, false},
        {{0.5f, -0.001f, 0.5f}, false},
        {{0.5f, 0.5f, 2}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kCube.Contains(c.point), c.inside) << c.point;
}

TEST(Bounds, IntersectsCountsTouchingFacesAndNeedsOverlapOnEveryAxis) {
    struct Case {
        Bounds other;
        bool intersects;
    };
    // A box starting at x = 1 shares only a face with the cube and still counts, while one
    // starting at 1.01 does not. The last box overlaps on x and y but ends at z = -0.1, so a
    // single separated axis is enough to refuse.
    const Case cases[] = {
        {Bounds::FromMinMax({0.5f, 0.5f, 0.5f}, {2, 2, 2}), true},
        {Bounds::FromMinMax({0.2f, 0.2f, 0.2f}, {0.4f, 0.4f, 0.4f}), true},
        {Bounds::FromMinMax({-5, -5, -5}, {5, 5, 5}), true},
        {Bounds::FromMinMax({1, 0, 0}, {2, 1, 1}), true},
        {Bounds::FromMinMax({1.01f, 0, 0}, {2, 1, 1}), false},
        {Bounds::FromMinMax({0, 2, 0}, {1, 3, 1}), false},
        {Bounds::FromMinMax({0.5f, 0.5f, -3}, {0.6f, 0.6f, -0.1f}), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kCube.Intersects(c.other), c.intersects) << c.other;
        // The relation must be symmetric, so the same answer is expected with the operands
        // swapped.
        EXPECT_EQ(c.other.Intersects(kCube), c.intersects) << c.other;
    }
}

TEST(Bounds, ClosestPointAndSqrDistance) {
    struct Case {
        Vector3 point;
        Vector3 closest;
        float sqr_distance;
    };
    // The closest point clamps each coordinate to the cube, and a point inside is its own closest
    // point. For (2, 3, -1) the offsets are 1, 2 and 1, so the squared distance is 1 + 4 + 1 = 6.
    const Case cases[] = {
        {{0.25f, 0.5f, 0.75f}, {0.25f, 0.5f, 0.75f}, 0},
        {{2, 0.5f, 0.5f}, {1, 0.5f, 0.5f}, 1},
        {{2, 3, -1}, {1, 1, 0}, 6},
        {{-0.5f, 0.5f, 1.5f}, {0, 0.5f, 1}, 0.5f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kCube.ClosestPoint(c.point), c.closest) << c.point;
        EXPECT_FLOAT_EQ(kCube.SqrDistance(c.point), c.sqr_distance) << c.point;
    }
}

TEST(Bounds, EncapsulateGrowsOnlyWhenNeeded) {
    Bounds box = kCube;
    box.Encapsulate(Vector3{0.5f, 0.5f, 0.5f});
    EXPECT_EQ(box, kCube);

    // Only the sides the point lies beyond move: x max goes to 3 and y min to -1, while z stays at
    // 0 to 1.
    box.Encapsulate(Vector3{3, -1, 0.5f});
    EXPECT_EQ(box.Min(), (Vector3{0, -1, 0}));
    EXPECT_EQ(box.Max(), (Vector3{3, 1, 1}));

    box.Encapsulate(Bounds::FromMinMax({-2, 0, 0}, {0, 0.5f, 5}));
    EXPECT_EQ(box.Min(), (Vector3{-2, -1, 0}));
    EXPECT_EQ(box.Max(), (Vector3{3, 1, 5}));

    Bounds inner = kCube;
    inner.Encapsulate(Bounds::FromMinMax({0.1f, 0.1f, 0.1f}, {0.2f, 0.2f, 0.2f}));
    EXPECT_EQ(inner, kCube);
}

TEST(Bounds, ExpandGrowsTheSizeKeepingTheCentre) {
    Bounds box = kCube;
    // The amount is added to the full size, not to each side: 1 + 2 = 3. The vector form then adds
    // per axis, and a negative amount shrinks: 3 - 1 = 2.
    box.Expand(2);
    EXPECT_EQ(box.center, kCube.center);
    EXPECT_EQ(box.Size(), (Vector3{3, 3, 3}));
    box.Expand(Vector3{-1, 0, 1});
    EXPECT_EQ(box.Size(), (Vector3{2, 3, 4}));
}

}  // namespace
}  // namespace engine
