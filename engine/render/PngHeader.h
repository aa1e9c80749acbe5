#pragma once
// The header of a PNG file (its signature and IHDR chunk), read without decoding a pixel: enough to
// know a texture's size headless. Decoding is the render device's business.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/Expected.h"

namespace engine {

struct PngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bit_depth = 0;
    /// 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA.
    std::uint8_t color_type = 0;
    bool interlaced = false;
};

/// The signature (8 bytes) and the IHDR chunk (length, type, 13 bytes of data, CRC) that every PNG
/// file starts with.
inline constexpr std::size_t kPngHeaderBytes = 33;
/// The longest side a texture may have: a larger header is refused rather than believed, since a
/// render device would decode it into width × height × 8 bytes.
inline constexpr std::uint32_t kMaxTextureSide = 16384;

/// The header from the first bytes of a file (`head`: its first kPngHeaderBytes, or all of it when
/// it is shorter). A fault reads "byte N: what", N being the offset in the file where the header
/// stops being what a PNG file says: the first wrong byte of the signature, the field that lies, or
/// the end of a file cut short.
Expected<PngHeader> ReadPngHeader(std::string_view head);

/// The CRC-32 that PNG chunks carry (ISO 3309, as zlib computes it).
std::uint32_t PngCrc(std::string_view bytes);

}  // namespace engine
