#pragma once
// Mesh data: what a mesh renderer draws. The built-in primitives are made once, on first use, and
// shared by every renderer that names them; the engine never changes a mesh it handed out.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

/// The built-in meshes, authored by name ("mesh": "Capsule"). Sizes in object units:
/// Box 1 × 1 × 1 and Sphere of diameter 1, centred; Capsule and Cylinder 2 high along y with radius
/// 0.5 (the default CapsuleCollider's size); Plane 10 × 10 in x and z, facing up; Quad 1 × 1 in x and
/// y, facing −z (towards a camera that looks along +z), the sprites' mesh.
enum class PrimitiveType { None, Box, Plane, Sphere, Capsule, Cylinder, Quad };

class Mesh {
public:
    /// Per vertex: position, unit normal, texture coordinates (0..1, v up).
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uv;
    /// Triangles, three vertex indices each. For a triangle (a, b, c), Cross(b − a, c − a) points out
    /// of the surface, along its vertices' normals.
    std::vector<std::uint32_t> indices;

    Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    /// Number of the mesh in order of making; the draw list groups by it, so the order is the same in
    /// every run.
    std::uint32_t id() const { return id_; }
    /// Which primitive this is (None for a mesh made by code).
    PrimitiveType primitive() const { return primitive_; }

    /// The shared built-in mesh, or nullptr for None.
    static const Mesh* Primitive(PrimitiveType type);
    /// A new mesh of a round built-in shape (Sphere, Capsule, Cylinder) in `segments` around (at least
    /// 3) and `rings_per_half` rings from each pole to the equator (at least 1): the shape Primitive
    /// gives (24 and 8) in fewer or more triangles, for a device that draws small items coarser.
    /// nullptr for the other types.
    static std::unique_ptr<Mesh> Tessellated(PrimitiveType type, int segments, int rings_per_half);

private:
    std::uint32_t id_;
    PrimitiveType primitive_ = PrimitiveType::None;
};

}  // namespace engine
