#pragma once
// What makes an object visible: the base of the mesh and sprite renderers. The engine keeps every
// enabled renderer of an active object in the draw lists of the cameras that see its layer; a game
// switches one off to hide its object. A plain Renderer draws nothing of its own.
#include <cstdint>

#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/scene/Component.h"

namespace engine {

class Material;
struct DrawItem;

class Renderer : public Component {
public:
    Renderer() = default;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    /// Leaves the live set even when freed without being switched off first.
    ~Renderer() override;

    /// Drawn this frame: the component is enabled and its object active.
    bool visible() const { return IsActiveAndEnabled(); }

    /// Authored; white. Multiplies the material's colour: a tint of this renderer alone, while the
    /// material's colour is shared by all its users. A sprite renderer's colour is this one.
    Color color() const { return color_; }
    void SetColor(Color color);

    /// The material asset this renderer draws with (authored "material"); nullptr draws with the
    /// default of the renderer's kind. Shared: changing the asset changes every renderer that uses
    /// it; setting another one changes only this renderer.
    Material* shared_material() const { return material_; }
    void SetSharedMaterial(Material* material);
    /// The material drawn with: the shared one, or the kind's default.
    const Material& drawn_material() const;

    void OnEnable() override;
    void OnDisable() override;

protected:
    /// What it draws changed in a way that moves it in the draw lists (mesh, material, sprite).
    void SetChanged();
    /// A value of its items changed (colour, size, flips): the draw lists take it at their next
    /// refresh, with no re-sort.
    void SetTouched();

    /// Whether it has anything to draw (a mesh, a sprite); a renderer with nothing is in no list.
    virtual bool HasDrawing() const { return false; }
    virtual const Material& DefaultMaterial() const;
    /// Fills everything of its item but the depth key.
    virtual void FillItem(DrawItem& item) const;
    /// Its item's matrix: all of the item that a move changes.
    virtual Matrix4x4 ItemMatrix() const;

private:
    friend class DrawList;
    friend class RenderSet;

    Color color_ = Color::White();
    Material* material_ = nullptr;
    std::int32_t render_slot_ = -1;  // place among the live renderers
    bool touched_ = false;           // on the list of touched renderers
};

}  // namespace engine
