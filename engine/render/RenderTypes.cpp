/*
 * Ties the names used in content files to the enums, asset fields and component accessors behind
 * them. A Field is bound to the data member itself, while a Property goes through a getter and a
 * setter, for values whose change must have further effects.
 */
#include "engine/render/RenderTypes.h"

#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/Reflect.h"

namespace engine {

void RegisterRenderTypes() {
    RegisterTextureTypes();
    RegisterEnum<PrimitiveType>("PrimitiveType", {{"None", PrimitiveType::None},
                                                  {"Box", PrimitiveType::Box},
                                                  {"Plane", PrimitiveType::Plane},
                                                  {"Sphere", PrimitiveType::Sphere},
                                                  {"Capsule", PrimitiveType::Capsule},
                                                  {"Cylinder", PrimitiveType::Cylinder},
                                                  {"Quad", PrimitiveType::Quad}});
    RegisterEnum<RenderQueue>("RenderQueue",
                              {{"Opaque", RenderQueue::Opaque}, {"Transparent", RenderQueue::Transparent}});
    RegisterAsset<Material>("Material")
        .Field("color", &Material::color)
        .Field("texture", &Material::texture)
        .Property("queue", &Material::queue, &Material::SetQueue);
    // Bound to the setters because they report to the render set: a new colour marks a live
    // renderer as touched, a new material gives the set a new version.
    RegisterComponent<Renderer>("Renderer")
        .Property("color", &Renderer::color, &Renderer::SetColor)
        .Property("material", &Renderer::shared_material, &Renderer::SetSharedMaterial);
    // The authored value is the enum, not a mesh: SetPrimitive looks up the shared mesh for it. A
    // mesh made by code reads back as None.
    RegisterComponent<MeshRenderer, Renderer>("MeshRenderer")
        .Property("mesh", &MeshRenderer::primitive, &MeshRenderer::SetPrimitive);
    RegisterComponent<SpriteRenderer, Renderer>("SpriteRenderer")
        .Property("sprite", &SpriteRenderer::sprite, &SpriteRenderer::SetSprite)
        .Property("flip_x", &SpriteRenderer::flip_x, &SpriteRenderer::SetFlipX)
        .Property("flip_y", &SpriteRenderer::flip_y, &SpriteRenderer::SetFlipY);
}

}  // namespace engine
