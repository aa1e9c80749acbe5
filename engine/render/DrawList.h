#pragma once
// The retained draw list of one camera: every visible renderer whose layer the camera sees, as a
// dense array of items ready for a render device. Opaque items come first, grouped by material and
// then mesh; transparent items (sprites, see-through materials) follow, back to front.
//
// The list is kept from frame to frame. It is rebuilt and sorted only when the set of renderers
// changes (one is switched on or off, made or destroyed, takes another mesh, material or sprite, an
// object changes layer) or the camera's culling mask does. Otherwise a refresh updates only the items
// of the scene's moved transforms and of renderers whose colour or size changed, and re-orders the
// transparent items by their new depth: a steady frame costs what moved, and allocates nothing.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector3.h"
#include "engine/scene/LayerMask.h"

namespace engine {

class Mesh;
class Material;
class Renderer;
class Scene;
class Sprite;

struct DrawItem {
    /// Object to world; for a sprite, of its quad (the sprite's size, pivot and flips included).
    Matrix4x4 matrix;
    /// The renderer's colour; the device multiplies it by the material's when it draws.
    Color color;
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    /// The sprite a sprite renderer shows (its texture and rectangle), nullptr for a mesh.
    const Sprite* sprite = nullptr;
    /// Distance of the item's origin along the camera's forward: transparent items are drawn in
    /// falling order of it. Left 0 for opaque items, whose order does not depend on the camera.
    float depth = 0;
    int layer = 0;
    bool transparent = false;
};

/// What a draw list needs from its camera.
struct DrawView {
    LayerMask culling_mask = LayerMask::Everything();
    Vector3 position;
    Vector3 forward = Vector3::Forward();
};

class DrawList {
public:
    /// Brings the list up to date with `scene` (its renderers and its moved transforms) as `view`
    /// sees it. Run once a frame, before the scene's moved list is cleared.
    void Refresh(const Scene& scene, const DrawView& view);

    /// Opaque items, then transparent ones.
    std::span<const DrawItem> items() const { return items_; }
    std::size_t opaque_count() const { return opaque_count_; }
    /// The renderer of item `index` (valid until the next refresh).
    const Renderer* renderer(std::size_t index) const { return renderers_[index]; }

    /// What the last refresh did (for tests and statistics).
    struct Stats {
        bool rebuilt = false;
        /// Items whose matrix, colour or size were taken again.
        int items_updated = 0;
    };
    const Stats& stats() const { return stats_; }

private:
    void Rebuild(const DrawView& view);
    void Moved(const Renderer& renderer);
    void Update(const Renderer& renderer);
    void SortTransparent(const DrawView& view);

    std::vector<DrawItem> items_;
    std::vector<const Renderer*> renderers_;   // of each item; read only after the set's version matched
    std::vector<std::uint32_t> item_of_slot_;  // item of each live renderer, or kNone
    std::size_t opaque_count_ = 0;
    std::uint64_t set_version_ = 0;
    std::uint64_t layer_version_ = 0;
    std::uint64_t frame_ = 0;
    const Scene* scene_ = nullptr;
    LayerMask mask_;
    Stats stats_;
};

}  // namespace engine
