/*
 * Swapping the mesh of a live renderer gives the render set a new version, so lists rebuild.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/render/DrawList.h"

namespace engine {

void MeshRenderer::SetMesh(const Mesh* mesh) {
    if (mesh == mesh_) return;
    mesh_ = mesh;
    SetChanged();
}

void MeshRenderer::FillItem(DrawItem& item) const {
    Renderer::FillItem(item);
    item.mesh = mesh_;
}

}  // namespace engine
