/*
 * Turns a sprite into a draw item on the shared quad. Another sprite forces a rebuild, whereas a
 * flip only touches the renderer, since it alters nothing but the matrix.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/render/DrawList.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Transform.h"

namespace engine {

void SpriteRenderer::SetSprite(Sprite* sprite) {
    if (sprite == sprite_) return;
    sprite_ = sprite;
    SetChanged();
}

void SpriteRenderer::SetFlipX(bool flip) {
    if (flip == flip_x_) return;
    flip_x_ = flip;
    SetTouched();
}

void SpriteRenderer::SetFlipY(bool flip) {
    if (flip == flip_y_) return;
    flip_y_ = flip;
    SetTouched();
}

const Material& SpriteRenderer::DefaultMaterial() const {
    return *Material::DefaultSprite();
}

void SpriteRenderer::FillItem(DrawItem& item) const {
    Renderer::FillItem(item);
    item.mesh = Mesh::Primitive(PrimitiveType::Quad);
    item.sprite = sprite_;
    // Set after the base call, which would take it from the material's queue.
    item.transparent = true;
}

Matrix4x4 SpriteRenderer::ItemMatrix() const {
    const Matrix4x4& object = transform().local_to_world_matrix();
    if (!sprite_) return object;
    const Vector2 size = sprite_->size();
    const Vector2 min = sprite_->min();
    const float fx = flip_x_ ? -1.0f : 1.0f;
    const float fy = flip_y_ ? -1.0f : 1.0f;
    // Flipping negates both centre and scale, which mirrors about the pivot. A 2 by 1 sprite with
    // pivot (0, 0) spans x 0..2 around centre 1; flipped in x, it spans -2..0.
    const Vector3 centre{fx * (min.x + size.x / 2), fy * (min.y + size.y / 2), 0};
    return object * Matrix4x4::TRS(centre, Quaternion::Identity(), {fx * size.x, fy * size.y, 1});
}

}  // namespace engine
