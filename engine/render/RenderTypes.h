#pragma once
namespace engine {
/// Registers the renderers, materials and meshes for content files and adds the draw lists' phase to
/// the frame loop. Idempotent.
void RegisterRenderTypes();
}  // namespace engine
