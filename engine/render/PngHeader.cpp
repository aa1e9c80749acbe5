/*
 * Reads a PNG's size and pixel format from its first 33 bytes and refuses the header at the first
 * check that fails. The checks run from the outside in: signature, length of the input, chunk
 * length and type, CRC, then the single fields. Each fixed-offset read relies on the size check
 * before it. Faults go through At, which puts the file offset in front of the message.
 */
#include "engine/render/PngHeader.h"

#include <algorithm>
#include <array>
#include <string>

namespace engine {

namespace {

constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
// Offsets in the file.
constexpr std::size_t kLengthAt = 8, kTypeAt = 12, kWidthAt = 16, kHeightAt = 20, kDepthAt = 24,
                      kColorAt = 25, kCompressionAt = 26, kFilterAt = 27, kInterlaceAt = 28, kCrcAt = 29;

// Entry n is what eight single-bit CRC steps make of the byte n, so PngCrc can take a whole byte
// per lookup. For n = 128 seven steps only shift it down to 1, and the eighth gives 0xEDB88320.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

// Most significant byte first: 00 00 01 00 gives 256. The cast to unsigned char matters where char
// is signed, since a byte from 0x80 up would otherwise set all the higher bits of v. The caller
// makes sure that at + 4 bytes exist.
std::uint32_t BigEndian32(std::string_view bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

Error At(std::size_t offset, const std::string& what) {
    return MakeError("byte " + std::to_string(offset) + ": " + what);
}

// The bit depths each colour type allows.
bool DepthAllowed(std::uint8_t color_type, std::uint8_t depth) {
    switch (color_type) {
        case 0:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2:
        case 4:
        case 6:
            return depth == 8 || depth == 16;
        default:
            return false;
    }
}

}  // namespace

std::uint32_t PngCrc(std::string_view bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (char b : bytes)
        c = kCrcTable[(c ^ static_cast<unsigned char>(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

Expected<PngHeader> ReadPngHeader(std::string_view head) {
    // Compares only the bytes there are, so a short file of another kind is reported at its first
    // wrong byte. A correct but short start, or an empty input, passes the loop and is reported as
    // cut off at its own size.
    const std::size_t signature = std::min(head.size(), kSignature.size());
    for (std::size_t i = 0; i < signature; ++i)
        if (head[i] != kSignature[i]) return At(i, "not a PNG file (its signature differs)");
    if (head.size() < kPngHeaderBytes)
        return At(head.size(), "the file ends inside its PNG header (" + std::to_string(kPngHeaderBytes) +
                                   " bytes: signature and IHDR chunk)");
    if (const std::uint32_t length = BigEndian32(head, kLengthAt); length != 13)
        return At(kLengthAt, "the first chunk is " + std::to_string(length) + " bytes long; IHDR is 13");
    if (head.substr(kTypeAt, 4) != "IHDR") return At(kTypeAt, "the first chunk is not IHDR");
    // Checked before the fields, so that damage to the bytes is told apart from a header that lies.
    if (PngCrc(head.substr(kTypeAt, 4 + 13)) != BigEndian32(head, kCrcAt))
        return At(kCrcAt, "the CRC of the IHDR chunk does not match its bytes");

    PngHeader h;
    h.width = BigEndian32(head, kWidthAt);
    h.height = BigEndian32(head, kHeightAt);
    const std::string sides = "1.." + std::to_string(kMaxTextureSide);
    if (h.width < 1 || h.width > kMaxTextureSide)
        return At(kWidthAt, "width " + std::to_string(h.width) + " is not " + sides);
    if (h.height < 1 || h.height > kMaxTextureSide)
        return At(kHeightAt, "height " + std::to_string(h.height) + " is not " + sides);
    h.bit_depth = static_cast<std::uint8_t>(head[kDepthAt]);
    h.color_type = static_cast<std::uint8_t>(head[kColorAt]);
    // The colour type is judged before the depth because the allowed depths depend on it: depth 16
    // passes with type 2 but is refused with type 3.
    if (h.color_type > 6 || h.color_type == 1 || h.color_type == 5)
        return At(kColorAt, "colour type " + std::to_string(h.color_type) + " is not 0, 2, 3, 4 or 6");
    if (!DepthAllowed(h.color_type, h.bit_depth))
        return At(kDepthAt, "bit depth " + std::to_string(h.bit_depth) + " is not allowed with colour type " +
                                std::to_string(h.color_type));
    if (head[kCompressionAt] != 0) return At(kCompressionAt, "unknown compression method");
    if (head[kFilterAt] != 0) return At(kFilterAt, "unknown filter method");
    const auto interlace = static_cast<std::uint8_t>(head[kInterlaceAt]);
    if (interlace > 1) return At(kInterlaceAt, "unknown interlace method " + std::to_string(interlace));
    h.interlaced = interlace == 1;
    return h;
}

}  // namespace engine
