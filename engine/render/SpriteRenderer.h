#pragma once
// Draws a sprite: a quad the size of the sprite's rectangle in world units, with its pivot at the
// object's position, in the transparent part of the draw lists (a sprite's edges are see-through).
#include "engine/render/Renderer.h"

namespace engine {

class Sprite;

class SpriteRenderer : public Renderer {
public:
    /// Authored; none draws nothing.
    Sprite* sprite() const { return sprite_; }
    void SetSprite(Sprite* sprite);

    /// Authored: the sprite mirrored left to right, or top to bottom, about its pivot.
    bool flip_x() const { return flip_x_; }
    void SetFlipX(bool flip);
    bool flip_y() const { return flip_y_; }
    void SetFlipY(bool flip);

protected:
    bool HasDrawing() const override { return sprite_ != nullptr; }
    const Material& DefaultMaterial() const override;
    void FillItem(DrawItem& item) const override;
    /// The object's matrix times the quad's place and size: the unit quad of Mesh::Primitive(Quad)
    /// becomes the sprite's rectangle around its pivot.
    Matrix4x4 ItemMatrix() const override;

private:
    Sprite* sprite_ = nullptr;
    bool flip_x_ = false;
    bool flip_y_ = false;
};

}  // namespace engine
