#pragma once
// A sprite, as a data asset: a rectangle of a texture, the point of it that sits at its object's
// position, and how many of its pixels make one world unit.
#include "engine/core/Expected.h"
#include "engine/math/Vector2.h"
#include "engine/render/Texture.h"
#include "engine/scene/Asset.h"

namespace engine {

/// A rectangle of a texture in whole pixels, from the texture's top-left corner (x to the right, y
/// down), as an image editor shows them.
struct SpriteRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const SpriteRect&, const SpriteRect&) = default;
};

class Sprite : public Asset {
public:
    Texture* texture = nullptr;  // authored; required
    /// Authored; left out (or all zero), the whole texture. Once loaded, always the rectangle used.
    SpriteRect rect;
    /// Authored: the point of the rectangle at the object's position, (0, 0) its bottom-left corner
    /// and (1, 1) its top-right, each 0..1.
    Vector2 pivot{0.5f, 0.5f};
    float pixels_per_unit = 100;  // authored; more than 0

    /// The rectangle's size in world units.
    Vector2 size() const {
        return {static_cast<float>(rect.width) / pixels_per_unit,
                static_cast<float>(rect.height) / pixels_per_unit};
    }
    /// The rectangle's bottom-left corner relative to the pivot, in world units.
    Vector2 min() const {
        const Vector2 s = size();
        return {-pivot.x * s.x, -pivot.y * s.y};
    }

    /// Checks the fields against each other and against the texture; fills in the whole texture
    /// when no rectangle was given.
    Status OnAssetRead() override;
};

}  // namespace engine
