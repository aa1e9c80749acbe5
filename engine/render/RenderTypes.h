#pragma once
namespace engine {
/// Registers the renderers, materials, meshes, textures and sprites for content files. Idempotent.
void RegisterRenderTypes();
}  // namespace engine
