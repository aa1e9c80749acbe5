/*
 * Numbers materials as they are made, reports queue changes to the render set, and makes the two
 * shared defaults on first use.
 */
#include "engine/render/Material.h"

#include <atomic>

#include "engine/render/RenderSet.h"

namespace engine {

namespace {
std::atomic<std::uint32_t> next_material_id{1};
}

Material::Material() : id_(next_material_id++) {}

void Material::SetQueue(RenderQueue queue) {
    if (queue == queue_) return;
    queue_ = queue;
    RenderSet::Get().Changed();
}

Material* Material::Default() {
    static Material* material = new Material();  // never freed, as assets are not
    return material;
}

Material* Material::DefaultSprite() {
    static Material* material = [] {
        auto* m = new Material();
        // Set directly, not through SetQueue: nothing uses the new material yet, so no change
        // needs reporting.
        m->queue_ = RenderQueue::Transparent;
        return m;
    }();
    return material;
}

}  // namespace engine
