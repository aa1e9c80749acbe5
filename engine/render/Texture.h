#pragma once
// A texture, as an asset: a PNG file of a resource folder, named by its resource path with the
// extension ("Sprites/flag.png"), with optional settings in a JSON file beside it
// ("Sprites/flag.png.json"). Its size comes from the file's header; the engine decodes no pixels and
// keeps none of the file's bytes: a render device reads the file when it first draws the texture.
#include <cstdint>
#include <filesystem>
#include <utility>

#include "engine/render/PngHeader.h"
#include "engine/scene/Asset.h"

namespace engine {

/// How a texture is sampled between its pixels.
enum class TextureFilter { Point, Bilinear };
/// What a texture coordinate beyond 0..1 reads: the edge pixel, or the texture repeated.
enum class TextureWrap { Clamp, Repeat };

class Texture : public Asset {
public:
    Texture() = default;
    /// What the resource loader makes of a file: its path as opened, its header and its size.
    Texture(std::filesystem::path file, const PngHeader& header, std::uint64_t file_bytes)
        : file_(std::move(file)), header_(header), file_bytes_(file_bytes) {}

    TextureFilter filter = TextureFilter::Bilinear;  // authored
    TextureWrap wrap = TextureWrap::Clamp;           // authored

    /// In pixels, 1..kMaxTextureSide.
    int width() const { return static_cast<int>(header_.width); }
    int height() const { return static_cast<int>(header_.height); }
    const PngHeader& header() const { return header_; }
    /// The PNG file, as the resource folder and the resource path name it.
    const std::filesystem::path& file() const { return file_; }
    /// The file's size when it was read (at most the content loader's limit of 64 MiB).
    std::uint64_t file_bytes() const { return file_bytes_; }

private:
    std::filesystem::path file_;
    PngHeader header_;
    std::uint64_t file_bytes_ = 0;
};

/// Registers Texture (its settings), its enumerations and Sprite with the reflection registry. A
/// texture is made only from its PNG file: a JSON asset of type "Texture" is refused.
void RegisterTextureTypes();

}  // namespace engine
