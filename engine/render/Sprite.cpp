/*
 * Validates a sprite's authored fields and settles its rectangle against the texture. Each message
 * starts with the path of the field at fault. The texture comes first because the rectangle checks
 * read its size.
 */
#include "engine/render/Sprite.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace engine {

namespace {

std::string Size(int width, int height) {
    return std::to_string(width) + " by " + std::to_string(height) + " pixels";
}

}  // namespace

Status Sprite::OnAssetRead() {
    if (!texture) return MakeError("/texture: a sprite names its texture ({\"asset\": \"Folder/name.png\"})");
    // Written as a negated comparison so that NaN fails too; infinity needs the separate test.
    if (!(pixels_per_unit > 0) || !std::isfinite(pixels_per_unit))
        return MakeError("/pixels_per_unit: " + std::to_string(pixels_per_unit) + " is not more than 0");
    if (!(pivot.x >= 0 && pivot.x <= 1 && pivot.y >= 0 && pivot.y <= 1))
        return MakeError("/pivot: [" + std::to_string(pivot.x) + ", " + std::to_string(pivot.y) +
                         "] is not inside [0, 0]..[1, 1]");
    // Only an all-zero rectangle stands for the whole texture; one with just x set fails the size
    // check below.
    if (rect == SpriteRect{}) {
        rect = {0, 0, texture->width(), texture->height()};
        return {};
    }
    if (rect.width < 1 || rect.height < 1)
        return MakeError("/rect: " + Size(rect.width, rect.height) + " is not a rectangle (at least 1 by 1)");
    // In 64 bits: x + width may not fit an int.
    const auto right = std::int64_t{rect.x} + rect.width, bottom = std::int64_t{rect.y} + rect.height;
    // The far edges are exclusive: x 48 with width 16 fits a texture 64 wide.
    if (rect.x < 0 || rect.y < 0 || right > texture->width() || bottom > texture->height())
        return MakeError("/rect: " + Size(rect.width, rect.height) + " at (" + std::to_string(rect.x) + ", " +
                         std::to_string(rect.y) + ") lies outside the texture " + texture->path() + " (" +
                         Size(texture->width(), texture->height()) + ")");
    return {};
}

}  // namespace engine
