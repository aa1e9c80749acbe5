/*
 * Checks the built-in meshes by their geometry instead of by stored vertex data. A parameterised
 * test takes each shape with its expected bounding box and walks first the vertices, then the
 * triangles, testing sizes, normals, winding and closure. Two plain tests apply the same triangle
 * checks to coarser round meshes and ask what comes back for types that have no mesh.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "engine/render/Mesh.h"

namespace engine {
namespace {

// The corners are the exact bounds of the mesh in its own space: both are compared within 1e-5, so
// a box that is merely large enough fails.
struct Case {
    PrimitiveType type;
    Vector3 min, max;
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    // Indexed by the enum's numeric value, so the names must stand in the enum's order, and a new
    // type needs its name here before it becomes a case.
    static const char* const names[] = {"None", "Box", "Plane", "Sphere", "Capsule", "Cylinder", "Quad"};
    return names[static_cast<int>(info.param.type)];
}

class PrimitiveMesh : public ::testing::TestWithParam<Case> {};

TEST_P(PrimitiveMesh, IsAClosedSizedSurfaceFacingOutwards) {
    const Case c = GetParam();
    const Mesh* mesh = Mesh::Primitive(c.type);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh, Mesh::Primitive(c.type)) << "made once, shared";
    EXPECT_EQ(mesh->primitive(), c.type);
    const std::size_t n = mesh->vertices.size();
    // Fatal, because the bounds below start from vertex 0.
    ASSERT_GT(n, 0u);
    ASSERT_EQ(mesh->normals.size(), n);
    ASSERT_EQ(mesh->uv.size(), n);
    ASSERT_EQ(mesh->indices.size() % 3, 0u);

    // Starting from a real vertex instead of the origin keeps the bounds exact for a mesh that
    // does not surround the origin.
    Vector3 lo = mesh->vertices[0], hi = lo;
    for (std::size_t i = 0; i < n; ++i) {
        lo = Vector3::Min(lo, mesh->vertices[i]);
        hi = Vector3::Max(hi, mesh->vertices[i]);
        EXPECT_NEAR(mesh->normals[i].Length(), 1, 1e-5) << i;
        EXPECT_TRUE(mesh->uv[i].x >= 0 && mesh->uv[i].x <= 1 && mesh->uv[i].y >= 0 && mesh->uv[i].y <= 1)
            << i;
    }
    for (const auto& [got, want] : {std::pair{lo, c.min}, std::pair{hi, c.max}}) {
        EXPECT_NEAR(got.x, want.x, 1e-5);
        EXPECT_NEAR(got.y, want.y, 1e-5);
        EXPECT_NEAR(got.z, want.z, 1e-5);
    }

    // Every triangle runs counter-clockwise seen from outside: in the left-handed world its cross
    // product points inwards, against its vertices' normals. The surface is closed (or, for the flat
    // ones, its area is the documented size): the area-weighted normals add up to nothing.
    Vector3 sum;
    for (std::size_t t = 0; t < mesh->indices.size(); t += 3) {
        const std::uint32_t a = mesh->indices[t], b = mesh->indices[t + 1], d = mesh->indices[t + 2];
        // Fatal, because the indices are used to read vertices and normals next. They are
        // unsigned, so the upper bound is enough.
        ASSERT_TRUE(a < n && b < n && d < n);
        const Vector3 cross =
            Cross(mesh->vertices[b] - mesh->vertices[a], mesh->vertices[d] - mesh->vertices[a]);
        // Strictly less than zero, so a triangle without area fails too: its cross product is zero
        // and so is the dot product.
        EXPECT_LT(Dot(cross, mesh->normals[a] + mesh->normals[b] + mesh->normals[d]), 0)
            << "triangle " << t / 3;
        sum += cross;
    }
    // A flat sheet has nothing opposite to cancel its cross products. One covering the plane's 10
    // by 10 box would sum to a length of 200, twice its area.
    const bool flat = c.type == PrimitiveType::Plane || c.type == PrimitiveType::Quad;
    if (!flat) {
        EXPECT_LT(sum.Length(), 1e-3f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, PrimitiveMesh,
    ::testing::Values(Case{PrimitiveType::Box, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
                      Case{PrimitiveType::Plane, {-5, 0, -5}, {5, 0, 5}},
                      Case{PrimitiveType::Sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
                      Case{PrimitiveType::Capsule, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
                      Case{PrimitiveType::Cylinder, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
                      Case{PrimitiveType::Quad, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}}),
    CaseName);

// The coarser round meshes a device draws small items with: the same shape, closed and facing
// outwards, in fewer triangles, inside the built-in mesh's box and as tall.
TEST(PrimitiveMeshes, TessellatedRoundMeshesAreTheSameShapesInFewerTriangles) {
    for (const PrimitiveType type :
         {PrimitiveType::Sphere, PrimitiveType::Capsule, PrimitiveType::Cylinder}) {
        const Mesh* fine = Mesh::Primitive(type);
        for (const auto& [segments, rings] : {std::pair{12, 4}, std::pair{6, 2}}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(type)) + " in " + std::to_string(segments));
            const std::unique_ptr<Mesh> coarse = Mesh::Tessellated(type, segments, rings);
            ASSERT_NE(coarse, nullptr);
            EXPECT_EQ(coarse->primitive(), type);
            EXPECT_LT(coarse->indices.size(), fine->indices.size());
            // Zero is a sound start here because these shapes reach both below and above the
            // origin.
            float lo = 0, hi = 0;
            for (const Vector3& v : coarse->vertices) {
                // Only an upper limit, as few segments need not touch every side: six points
                // starting on one axis reach 0.5 along it but about 0.433 across it.
                EXPECT_LE(std::fabs(v.x), 0.5f + 1e-5f);
                EXPECT_LE(std::fabs(v.z), 0.5f + 1e-5f);
                lo = std::min(lo, v.y);
                hi = std::max(hi, v.y);
            }
            const float half_height = type == PrimitiveType::Sphere ? 0.5f : 1.0f;
            EXPECT_NEAR(lo, -half_height, 1e-5f);
            EXPECT_NEAR(hi, half_height, 1e-5f);
            Vector3 sum;
            for (std::size_t t = 0; t < coarse->indices.size(); t += 3) {
                const std::uint32_t a = coarse->indices[t], b = coarse->indices[t + 1],
                                    d = coarse->indices[t + 2];
                const Vector3 cross = Cross(coarse->vertices[b] - coarse->vertices[a],
                                            coarse->vertices[d] - coarse->vertices[a]);
                EXPECT_LT(Dot(cross, coarse->normals[a] + coarse->normals[b] + coarse->normals[d]), 0);
                sum += cross;
            }
            EXPECT_LT(sum.Length(), 1e-3f);
        }
    }
    // A box has no segments to reduce, so the answer is null and not a plain box.
    EXPECT_EQ(Mesh::Tessellated(PrimitiveType::Box, 6, 2), nullptr);
}

TEST(PrimitiveMeshes, NoneIsNoMesh) {
    EXPECT_EQ(Mesh::Primitive(PrimitiveType::None), nullptr);
    // A value outside the enum must also end in null, without being used as an index.
    EXPECT_EQ(Mesh::Primitive(static_cast<PrimitiveType>(99)), nullptr);
}

}  // namespace
}  // namespace engine
