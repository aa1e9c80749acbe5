#pragma once
// Draws a mesh with a material at its object's transform.
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

namespace engine {

class MeshRenderer : public Renderer {
public:
    const Mesh* mesh() const { return mesh_; }
    /// Any mesh that outlives the renderer (the built-in ones live as long as the process).
    void SetMesh(const Mesh* mesh);

    /// Authored "mesh": a built-in mesh by name ("Capsule"); None (the default) draws nothing.
    PrimitiveType primitive() const { return mesh_ ? mesh_->primitive() : PrimitiveType::None; }
    void SetPrimitive(PrimitiveType type) { SetMesh(Mesh::Primitive(type)); }

protected:
    bool HasDrawing() const override { return mesh_ != nullptr; }
    void FillItem(DrawItem& item) const override;

private:
    const Mesh* mesh_ = nullptr;
};

}  // namespace engine
