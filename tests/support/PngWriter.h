#pragma once
// Small real PNG files for tests and seed corpora, written without a library: the image data in stored
// (uncompressed) deflate blocks, every chunk with its CRC. Computed here bit by bit, apart from the
// engine's own CRC, so that a fault in one is not hidden by the same fault in the other.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace yw_test {

inline std::uint32_t BitwiseCrc32(std::string_view bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (char b : bytes) {
        c ^= static_cast<unsigned char>(b);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

inline void PutBigEndian32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

inline void PutChunk(std::string& out, std::string_view type, std::string_view data) {
    PutBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type) + std::string(data);
    out += typed;
    PutBigEndian32(out, BitwiseCrc32(typed));
}

/// A whole PNG file of `width` × `height` pixels of a stripe pattern, in colour type `color_type`
/// (0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA) at `bit_depth` bits per sample. A palette
/// image gets a palette of every index its depth allows.
inline std::string PngFile(std::uint32_t width, std::uint32_t height, std::uint8_t color_type = 6,
                           std::uint8_t bit_depth = 8, bool interlaced = false) {
    const int channels = color_type == 2 ? 3 : color_type == 4 ? 2 : color_type == 6 ? 4 : 1;
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    PutBigEndian32(ihdr, width);
    PutBigEndian32(ihdr, height);
    ihdr += static_cast<char>(bit_depth);
    ihdr += static_cast<char>(color_type);
    ihdr += std::string("\0\0", 2);
    ihdr += static_cast<char>(interlaced ? 1 : 0);
    PutChunk(out, "IHDR", ihdr);
    if (color_type == 3) {
        std::string palette;
        for (int i = 0; i < (1 << bit_depth); ++i)
            palette +=
                std::string{static_cast<char>(i * 37), static_cast<char>(i * 91), static_cast<char>(i)};
        PutChunk(out, "PLTE", palette);
    }
    // Raw rows (interlaced images are written as seven passes; a stripe pattern that is cut into them
    // still decodes, it is only another picture), each after its filter byte 0.
    std::string raw;
    auto rows = [&](std::uint32_t w, std::uint32_t h) {
        const std::size_t bytes = (std::size_t{w} * channels * bit_depth + 7) / 8;
        for (std::uint32_t y = 0; y < h; ++y) {
            raw += '\0';
            for (std::size_t x = 0; x < bytes; ++x)
                raw += static_cast<char>(color_type == 3 ? 0 : (x * 13 + y * 7) & 0xFF);
        }
    };
    if (!interlaced) {
        rows(width, height);
    } else {
        const int start_x[] = {0, 4, 0, 2, 0, 1, 0}, start_y[] = {0, 0, 4, 0, 2, 0, 1};
        const int step_x[] = {8, 8, 4, 4, 2, 2, 1}, step_y[] = {8, 8, 8, 4, 4, 2, 2};
        for (int p = 0; p < 7; ++p) {
            const std::uint32_t w =
                width > std::uint32_t(start_x[p]) ? (width - start_x[p] + step_x[p] - 1) / step_x[p] : 0;
            const std::uint32_t h =
                height > std::uint32_t(start_y[p]) ? (height - start_y[p] + step_y[p] - 1) / step_y[p] : 0;
            if (w && h) rows(w, h);
        }
    }
    // zlib: header, stored blocks of at most 65535 bytes, Adler-32 of the raw data.
    std::string z("\x78\x01", 2);
    std::size_t at = 0;
    do {
        const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
        const bool last = at + n == raw.size();
        z += static_cast<char>(last ? 1 : 0);
        z += static_cast<char>(n & 0xFF);
        z += static_cast<char>(n >> 8);
        z += static_cast<char>(~n & 0xFF);
        z += static_cast<char>((~n >> 8) & 0xFF);
        z.append(raw, at, n);
        at += n;
    } while (at < raw.size());
    std::uint32_t a = 1, b = 0;
    for (char ch : raw) {
        a = (a + static_cast<unsigned char>(ch)) % 65521;
        b = (b + a) % 65521;
    }
    PutBigEndian32(z, (b << 16) | a);
    PutChunk(out, "IDAT", z);
    PutChunk(out, "IEND", "");
    return out;
}

/// Puts the right CRC back on the IHDR chunk of `png` (bytes 12..28), after a test changed a field:
/// the header then lies about the image instead of being damaged.
inline void FixIhdrCrc(std::string& png) {
    if (png.size() < 33) return;
    std::string crc;
    PutBigEndian32(crc, BitwiseCrc32(std::string_view(png).substr(12, 17)));
    png.replace(29, 4, crc);
}

}  // namespace yw_test
