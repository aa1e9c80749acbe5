#include "engine/render/Mesh.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <numbers>

namespace engine {

namespace {
std::atomic<std::uint32_t> next_mesh_id{1};

constexpr float kPi = std::numbers::pi_v<float>;

std::uint32_t AddVertex(Mesh& m, Vector3 p, Vector3 n, Vector2 uv) {
    m.vertices.push_back(p);
    m.normals.push_back(n);
    m.uv.push_back(uv);
    return static_cast<std::uint32_t>(m.vertices.size() - 1);
}

// The world is left-handed, so a triangle whose corners run counter-clockwise seen from outside (the
// front face a GL device culls by default) has Cross(b − a, c − a) pointing into the surface. Each
// triangle is put that way round from its vertices' normals, which keeps every generator below free
// of winding bookkeeping; slivers at the poles carry no area and are left out.
void AddTriangle(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const Vector3 cross = Cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]);
    if (cross.SqrLength() < 1e-12f) return;
    const Vector3 normal = m.normals[a] + m.normals[b] + m.normals[c];
    if (Dot(cross, normal) > 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
}

void AddQuad(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    AddTriangle(m, a, b, c);
    AddTriangle(m, a, c, d);
}

// A grid of (columns + 1) × (rows + 1) vertices from `at(column, row)`, joined row to row.
template <class F>
void AddGrid(Mesh& m, int columns, int rows, F at) {
    const auto first = static_cast<std::uint32_t>(m.vertices.size());
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c) {
            auto [p, n, uv] = at(c, r);
            AddVertex(m, p, n, uv);
        }
    const auto width = static_cast<std::uint32_t>(columns + 1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const std::uint32_t i =
                first + static_cast<std::uint32_t>(r) * width + static_cast<std::uint32_t>(c);
            AddQuad(m, i, i + 1, i + 1 + width, i + width);
        }
}

struct GridVertex {
    Vector3 p, n;
    Vector2 uv;
};

void MakeBox(Mesh& m) {
    const Vector3 x = Vector3::Right(), y = Vector3::Up(), z = Vector3::Forward();
    const struct {
        Vector3 n, u, v;
    } faces[] = {{x, z, y}, {-x, -z, y}, {y, x, z}, {-y, x, -z}, {z, -x, y}, {-z, x, y}};
    for (const auto& f : faces)
        AddGrid(m, 1, 1, [&](int c, int r) {
            const float s = static_cast<float>(c), t = static_cast<float>(r);
            return GridVertex{f.n * 0.5f + f.u * (s - 0.5f) + f.v * (t - 0.5f), f.n, {s, t}};
        });
}

void MakePlane(Mesh& m) {
    AddGrid(m, 10, 10, [](int c, int r) {
        const float s = static_cast<float>(c) / 10, t = static_cast<float>(r) / 10;
        return GridVertex{{s * 10 - 5, 0, t * 10 - 5}, Vector3::Up(), {s, t}};
    });
}

void MakeQuad(Mesh& m) {
    AddGrid(m, 1, 1, [](int c, int r) {
        const float s = static_cast<float>(c), t = static_cast<float>(r);
        return GridVertex{{s - 0.5f, t - 0.5f, 0}, Vector3::Back(), {s, t}};
    });
}

// A sphere of `radius` cut at its equator, the halves `half_gap` above and below the centre (0 for a
// sphere; the capsule's straight part otherwise). v runs from the bottom to the top.
void MakeRound(Mesh& m, float radius, float half_gap, int segments, int rings) {
    const float height = 2 * (radius + half_gap);
    for (int half = 0; half < 2; ++half) {
        const float offset = half == 0 ? -half_gap : half_gap;
        AddGrid(m, segments, rings, [&](int c, int r) {
            const float lat = (static_cast<float>(half * rings + r) / (2 * rings) - 0.5f) * kPi;
            const float lon = static_cast<float>(c) / static_cast<float>(segments) * 2 * kPi;
            const Vector3 n{std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)};
            const Vector3 p = n * radius + Vector3{0, offset, 0};
            return GridVertex{
                p, n, {static_cast<float>(c) / static_cast<float>(segments), (p.y + height / 2) / height}};
        });
    }
    if (half_gap > 0) {
        AddGrid(m, segments, 1, [&](int c, int r) {
            const float lon = static_cast<float>(c) / static_cast<float>(segments) * 2 * kPi;
            const Vector3 n{std::sin(lon), 0, std::cos(lon)};
            const Vector3 p = n * radius + Vector3{0, r == 0 ? -half_gap : half_gap, 0};
            return GridVertex{
                p, n, {static_cast<float>(c) / static_cast<float>(segments), (p.y + height / 2) / height}};
        });
    }
}

void MakeCylinder(Mesh& m, int segments) {
    constexpr float kRadius = 0.5f, kHalfHeight = 1;
    AddGrid(m, segments, 1, [&](int c, int r) {
        const float lon = static_cast<float>(c) / static_cast<float>(segments) * 2 * kPi;
        const Vector3 n{std::sin(lon), 0, std::cos(lon)};
        return GridVertex{n * kRadius + Vector3{0, r == 0 ? -kHalfHeight : kHalfHeight, 0},
                          n,
                          {static_cast<float>(c) / static_cast<float>(segments), static_cast<float>(r)}};
    });
    for (const float y : {-kHalfHeight, kHalfHeight}) {
        const Vector3 n{0, y > 0 ? 1.0f : -1.0f, 0};
        const std::uint32_t centre = AddVertex(m, {0, y, 0}, n, {0.5f, 0.5f});
        std::uint32_t previous = 0;
        for (int c = 0; c <= segments; ++c) {
            const float lon = static_cast<float>(c) / static_cast<float>(segments) * 2 * kPi;
            const Vector2 d{std::sin(lon), std::cos(lon)};
            const std::uint32_t v =
                AddVertex(m, {d.x * kRadius, y, d.y * kRadius}, n, {0.5f + d.x * 0.5f, 0.5f + d.y * 0.5f});
            if (c > 0) AddTriangle(m, centre, previous, v);
            previous = v;
        }
    }
}

// The built-in meshes' own tessellation of the round ones: segments around, rings pole to equator.
constexpr int kSegments = 24, kRingsPerHalf = 8;

std::unique_ptr<Mesh> Make(PrimitiveType type, int segments = kSegments, int rings_per_half = kRingsPerHalf) {
    auto m = std::make_unique<Mesh>();
    switch (type) {
        case PrimitiveType::None:
            return nullptr;
        case PrimitiveType::Box:
            MakeBox(*m);
            break;
        case PrimitiveType::Plane:
            MakePlane(*m);
            break;
        case PrimitiveType::Sphere:
            MakeRound(*m, 0.5f, 0, segments, rings_per_half);
            break;
        case PrimitiveType::Capsule:
            MakeRound(*m, 0.5f, 0.5f, segments, rings_per_half);
            break;
        case PrimitiveType::Cylinder:
            MakeCylinder(*m, segments);
            break;
        case PrimitiveType::Quad:
            MakeQuad(*m);
            break;
    }
    return m;
}
}  // namespace

Mesh::Mesh() : id_(next_mesh_id++) {}

std::unique_ptr<Mesh> Mesh::Tessellated(PrimitiveType type, int segments, int rings_per_half) {
    if (type != PrimitiveType::Sphere && type != PrimitiveType::Capsule && type != PrimitiveType::Cylinder)
        return nullptr;
    auto m = Make(type, std::max(segments, 3), std::max(rings_per_half, 1));
    m->primitive_ = type;
    return m;
}

const Mesh* Mesh::Primitive(PrimitiveType type) {
    const auto i = static_cast<std::size_t>(type);
    if (type == PrimitiveType::None || i > static_cast<std::size_t>(PrimitiveType::Quad)) return nullptr;
    // Made in order on first use of any, so that their ids (and the draw order they give) do not depend
    // on which one a scene named first.
    static const auto all = [] {
        std::array<std::unique_ptr<Mesh>, 7> meshes;
        for (std::size_t t = 1; t < meshes.size(); ++t) {
            meshes[t] = Make(static_cast<PrimitiveType>(t));
            meshes[t]->primitive_ = static_cast<PrimitiveType>(t);
        }
        return meshes;
    }();
    return all[i].get();
}

}  // namespace engine
