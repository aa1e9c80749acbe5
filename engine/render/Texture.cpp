/*
 * Enters textures and sprites in the reflection registry, so that content can give their fields by
 * name. The enumerations and SpriteRect are entered before the assets whose fields use them. A
 * texture offers only its sampling settings as fields.
 */
#include "engine/render/Texture.h"

#include "engine/render/Sprite.h"
#include "engine/scene/Reflect.h"

namespace engine {

void RegisterTextureTypes() {
    // These strings are what content spells, so changing one breaks the files that already use it.
    RegisterEnum<TextureFilter>("TextureFilter",
                                {{"Point", TextureFilter::Point}, {"Bilinear", TextureFilter::Bilinear}});
    RegisterEnum<TextureWrap>("TextureWrap",
                              {{"Clamp", TextureWrap::Clamp}, {"Repeat", TextureWrap::Repeat}});
    // Without its file a texture has no size: only the resource loader makes one, from a PNG file.
    RegisterAsset<Texture>("Texture")
        .Field("filter", &Texture::filter)
        .Field("wrap", &Texture::wrap)
        .info()
        .create_asset = nullptr;
    RegisterStruct<SpriteRect>("SpriteRect")
        .Field("x", &SpriteRect::x)
        .Field("y", &SpriteRect::y)
        .Field("width", &SpriteRect::width)
        .Field("height", &SpriteRect::height);
    RegisterAsset<Sprite>("Sprite")
        .Field("texture", &Sprite::texture)
        .Field("rect", &Sprite::rect)
        .Field("pivot", &Sprite::pivot)
        .Field("pixels_per_unit", &Sprite::pixels_per_unit);
}

}  // namespace engine
