#include "engine/render/RenderTypes.h"

#include "engine/render/DrawLists.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/Runtime.h"

namespace engine {

void RegisterRenderTypes() {
    Runtime::SetLatePhase(Runtime::LatePhase::kDrawLists, &DrawLists::RefreshAll);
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
        .Property("queue", &Material::queue, &Material::SetQueue);
    RegisterComponent<Renderer>("Renderer")
        .Property("color", &Renderer::color, &Renderer::SetColor)
        .Property("material", &Renderer::shared_material, &Renderer::SetSharedMaterial);
    RegisterComponent<MeshRenderer, Renderer>("MeshRenderer")
        .Property("mesh", &MeshRenderer::primitive, &MeshRenderer::SetPrimitive);
}

}  // namespace engine
