#pragma once
// A material: how the surface of what a renderer draws looks. A material is an asset, shared: every
// renderer that names it holds a pointer to the one asset, so a change to it shows on all of them.
#include <cstdint>

#include "engine/math/Color.h"
#include "engine/scene/Asset.h"

namespace engine {

class Texture;

/// Opaque surfaces are drawn first, grouped by material and mesh; transparent ones after them,
/// back to front.
enum class RenderQueue { Opaque, Transparent };

class Material : public Asset {
public:
    Material();

    /// Authored; white. Read when the list is drawn, so a change shows on every user in the next
    /// drawing, without touching their renderers. The colour drawn is this times the renderer's own.
    Color color = Color::White();

    /// Authored; none draws the colour alone. Read when drawn, as the colour is. A sprite renderer
    /// draws its sprite's texture instead.
    Texture* texture = nullptr;

    RenderQueue queue() const { return queue_; }
    /// Authored ("queue": "Opaque" or "Transparent"). A change moves the material's users between
    /// the opaque and the transparent part of every draw list at its next refresh.
    void SetQueue(RenderQueue queue);

    /// Number of the material in order of making; draw lists group by it.
    std::uint32_t id() const { return id_; }

    /// What a mesh renderer without a material draws with: white, opaque.
    static Material* Default();
    /// What a sprite renderer without a material draws with: white, transparent.
    static Material* DefaultSprite();

private:
    std::uint32_t id_;
    RenderQueue queue_ = RenderQueue::Opaque;
};

}  // namespace engine
