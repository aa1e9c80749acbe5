/*
 * Keeps the set of live renderers and feeds it from the renderers' own setters. OnEnable and
 * OnDisable add and remove a renderer; in between, SetChanged raises the version and SetTouched
 * queues the renderer until EndFrame. The set holds plain pointers, so a renderer must leave it
 * before its memory goes.
 */
#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/render/DrawList.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSet.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace engine {

RenderSet& RenderSet::Get() {
    static RenderSet set;
    return set;
}

void RenderSet::Add(Renderer& renderer) {
    if (renderer.render_slot_ >= 0) return;
    renderer.render_slot_ = static_cast<std::int32_t>(members_.size());
    members_.push_back(&renderer);
    ++version_;
}

// Constant-time removal: the last member moves into the freed slot, so the order of members is not
// kept. Removing slot 1 of 4 puts the member from slot 3 there.
void RenderSet::Remove(Renderer& renderer) {
    if (renderer.render_slot_ < 0) return;
    const auto slot = static_cast<std::size_t>(renderer.render_slot_);
    members_[slot] = members_.back();
    members_[slot]->render_slot_ = static_cast<std::int32_t>(slot);
    members_.pop_back();
    // Must follow the slot update above: when the renderer is itself the last member, that line
    // has just written its old slot back.
    renderer.render_slot_ = -1;
    // Otherwise EndFrame would later write through a pointer to a renderer that may be gone.
    if (renderer.touched_) {
        std::erase(touched_, &renderer);
        renderer.touched_ = false;
    }
    ++version_;
}

void RenderSet::Touch(Renderer& renderer) {
    if (renderer.touched_ || renderer.render_slot_ < 0) return;
    renderer.touched_ = true;
    touched_.push_back(&renderer);
}

void RenderSet::EndFrame() {
    for (Renderer* r : touched_)
        r->touched_ = false;
    touched_.clear();
    ++frame_;
}

Renderer::~Renderer() {
    RenderSet::Get().Remove(*this);
}

void Renderer::SetColor(Color color) {
    if (color == color_) return;
    color_ = color;
    SetTouched();
}

void Renderer::SetSharedMaterial(Material* material) {
    if (material == material_) return;
    material_ = material;
    SetChanged();
}

const Material& Renderer::drawn_material() const {
    return material_ ? *material_ : DefaultMaterial();
}

const Material& Renderer::DefaultMaterial() const {
    return *Material::Default();
}

void Renderer::OnEnable() {
    RenderSet::Get().Add(*this);
}

void Renderer::OnDisable() {
    RenderSet::Get().Remove(*this);
}

void Renderer::SetChanged() {
    // A renderer outside the set needs no new version, as Add raises it on entry.
    if (render_slot_ >= 0) RenderSet::Get().Changed();
}

void Renderer::SetTouched() {
    RenderSet::Get().Touch(*this);
}

void Renderer::FillItem(DrawItem& item) const {
    const Material& material = drawn_material();
    item.matrix = ItemMatrix();
    item.color = color_;
    item.mesh = nullptr;
    item.material = &material;
    item.sprite = nullptr;
    item.layer = object().layer();
    item.transparent = material.queue() == RenderQueue::Transparent;
}

}  // namespace engine

namespace engine {
Matrix4x4 Renderer::ItemMatrix() const {
    return transform().local_to_world_matrix();
}
}  // namespace engine
