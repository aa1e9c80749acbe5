#include "engine/render/DrawList.h"

#include <algorithm>
#include <limits>
#include <typeinfo>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSet.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// The renderer a component is, or nullptr. The engine's own renderers are found by their exact type,
// one comparison, since a cast through the class tree costs several times that and every moved
// transform's components are asked each frame; other types take the cast.
const Renderer* AsRenderer(const Component& c) {
    const std::type_info& type = typeid(c);
    if (type == typeid(MeshRenderer)) return static_cast<const MeshRenderer*>(&c);
    if (type == typeid(SpriteRenderer)) return static_cast<const SpriteRenderer*>(&c);
    return dynamic_cast<const Renderer*>(&c);
}

std::uint32_t MeshId(const DrawItem& item) {
    return item.mesh ? item.mesh->id() : 0;
}
}  // namespace

void DrawList::Refresh(const Scene& scene, const DrawView& view) {
    RenderSet& set = RenderSet::Get();
    stats_ = {};
    // A list that missed a frame missed that frame's moves and touches.
    const bool missed_frame = set.frame() > frame_ + 1;
    if (set.version() != set_version_ || SceneObject::layer_changes() != layer_version_ || &scene != scene_ ||
        view.culling_mask != mask_ || missed_frame) {
        scene_ = &scene;
        Rebuild(view);
    } else {
        for (const Ref<Transform>& moved : scene.moved_transforms()) {
            const Transform* t = moved.get();
            if (!t) continue;
            // The transform is always an object's first component, and never a renderer.
            const auto& components = t->object().components();
            for (std::size_t i = 1; i < components.size(); ++i)
                if (const Renderer* r = AsRenderer(*components[i])) Moved(*r);
        }
        for (const Renderer* r : set.touched())
            Update(*r);
    }
    SortTransparent(view);
    frame_ = set.frame();
}

void DrawList::Moved(const Renderer& renderer) {
    if (renderer.render_slot_ < 0) return;
    const std::uint32_t item = item_of_slot_[static_cast<std::size_t>(renderer.render_slot_)];
    if (item == kNone) return;
    items_[item].matrix = renderer.ItemMatrix();
    ++stats_.items_updated;
}

void DrawList::Update(const Renderer& renderer) {
    if (renderer.render_slot_ < 0) return;
    const std::uint32_t item = item_of_slot_[static_cast<std::size_t>(renderer.render_slot_)];
    if (item == kNone) return;
    renderer.FillItem(items_[item]);
    ++stats_.items_updated;
}

void DrawList::Rebuild(const DrawView& view) {
    const RenderSet& set = RenderSet::Get();
    set_version_ = set.version();
    layer_version_ = SceneObject::layer_changes();
    mask_ = view.culling_mask;
    stats_.rebuilt = true;

    items_.clear();
    renderers_.clear();
    for (const Renderer* r : set.members()) {
        if (r->scene() != scene_ || !r->HasDrawing() || !view.culling_mask.Contains(r->object().layer()))
            continue;
        DrawItem item;
        r->FillItem(item);
        items_.push_back(item);
        renderers_.push_back(r);
        ++stats_.items_updated;
    }
    // Sorted through an order of indices, so that items and their renderers move together.
    thread_local std::vector<std::uint32_t> order;
    order.resize(items_.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
        const DrawItem& x = items_[a];
        const DrawItem& y = items_[b];
        if (x.transparent != y.transparent) return y.transparent;
        if (x.material->id() != y.material->id()) return x.material->id() < y.material->id();
        if (MeshId(x) != MeshId(y)) return MeshId(x) < MeshId(y);
        return renderers_[a]->render_slot_ < renderers_[b]->render_slot_;
    });
    thread_local std::vector<DrawItem> sorted_items;
    thread_local std::vector<const Renderer*> sorted_renderers;
    sorted_items.clear();
    sorted_renderers.clear();
    for (std::uint32_t i : order) {
        sorted_items.push_back(items_[i]);
        sorted_renderers.push_back(renderers_[i]);
    }
    items_.swap(sorted_items);
    renderers_.swap(sorted_renderers);

    opaque_count_ = static_cast<std::size_t>(
        std::find_if(items_.begin(), items_.end(), [](const DrawItem& i) { return i.transparent; }) -
        items_.begin());
    item_of_slot_.assign(set.members().size(), kNone);
    for (std::uint32_t i = 0; i < renderers_.size(); ++i)
        item_of_slot_[static_cast<std::size_t>(renderers_[i]->render_slot_)] = i;
}

void DrawList::SortTransparent(const DrawView& view) {
    const std::size_t first = opaque_count_;
    if (first == items_.size()) return;
    for (std::size_t i = first; i < items_.size(); ++i)
        items_[i].depth = Dot(items_[i].matrix.GetPosition() - view.position, view.forward);
    // Back to front. From one frame to the next the order hardly changes, and an insertion sort of a
    // nearly sorted run is linear; it is stable, so equal depths keep their order and do not flicker.
    bool moved = false;
    for (std::size_t i = first + 1; i < items_.size(); ++i) {
        if (!(items_[i - 1].depth < items_[i].depth)) continue;
        const DrawItem item = items_[i];
        const Renderer* renderer = renderers_[i];
        std::size_t j = i;
        for (; j > first && items_[j - 1].depth < item.depth; --j) {
            items_[j] = items_[j - 1];
            renderers_[j] = renderers_[j - 1];
        }
        items_[j] = item;
        renderers_[j] = renderer;
        moved = true;
    }
    if (moved)
        for (std::size_t i = first; i < items_.size(); ++i)
            item_of_slot_[static_cast<std::size_t>(renderers_[i]->render_slot_)] =
                static_cast<std::uint32_t>(i);
}

}  // namespace engine
