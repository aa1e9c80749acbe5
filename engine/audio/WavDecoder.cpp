/*
 * Decodes WAV bytes in one pass over the RIFF chunks. DecodeWav checks the header and each chunk's
 * bounds, has ReadFormat validate the fmt chunk, and turns the first data chunk after it into
 * floats through Sample. Other chunks are skipped. The small readers do no bounds checks of their
 * own, so each caller must have made sure of the bytes first.
 */
#include <cstring>
#include <string>

#include "engine/audio/SoundFile.h"

namespace engine {

namespace {

Error At(std::size_t offset, const std::string& what) {
    return MakeError("byte " + std::to_string(offset) + ": " + what);
}

// Needs four bytes at `at`. The bytes 44 AC 00 00 (hex) give 0xAC44, which is 44100.
std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t Le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
bool IdIs(std::span<const std::uint8_t> b, std::size_t at, const char* id) {
    return std::memcmp(b.data() + at, id, 4) == 0;
}
std::string IdText(std::span<const std::uint8_t> b, std::size_t at) {
    std::string s;
    for (std::size_t i = 0; i < 4; ++i) {
        const char c = static_cast<char>(b[at + i]);
        // Bytes outside printable ASCII become '?', so a damaged id cannot garble the message.
        s += (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    return "\"" + s + "\"";
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

struct Format {
    std::uint16_t tag = 0;
    int channels = 0;
    int frequency = 0;
    int block_align = 0;
    int bits = 0;
};

// `at` is the start of the chunk's body, so at - 4 is its size field, where a wrong size is
// reported. The caller has checked that `size` bytes are there.
Expected<Format> ReadFormat(std::span<const std::uint8_t> b, std::size_t at, std::uint32_t size) {
    if (size < 16) return At(at - 4, "fmt chunk of " + std::to_string(size) + " bytes, at least 16 expected");
    Format f;
    f.tag = Le16(b, at);
    f.channels = Le16(b, at + 2);
    const std::uint32_t rate = Le32(b, at + 4);
    f.block_align = Le16(b, at + 12);
    f.bits = Le16(b, at + 14);
    if (f.tag == kFormatExtensible) {
        // The real format is the first two bytes of the sub-format GUID.
        if (size < 40)
            return At(at - 4, "extensible fmt chunk of " + std::to_string(size) + " bytes, 40 expected");
        f.tag = Le16(b, at + 24);
    }
    if (f.tag != kFormatPcm && f.tag != kFormatFloat)
        return At(at,
                  "format " + std::to_string(f.tag) + " is not played (integer PCM or 32-bit float only)");
    if (f.channels != 1 && f.channels != 2)
        return At(at + 2, std::to_string(f.channels) + " channels (mono or stereo only)");
    // The upper limit also keeps the conversion to int below in range.
    if (rate == 0 || rate > 768000) return At(at + 4, "sample rate " + std::to_string(rate));
    f.frequency = static_cast<int>(rate);
    const bool bits_ok =
        f.tag == kFormatFloat ? f.bits == 32 : (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
    if (!bits_ok)
        return At(at + 14, std::to_string(f.bits) + "-bit " + (f.tag == kFormatFloat ? "float" : "integer") +
                               " samples are not played");
    if (f.block_align == 0) return At(at + 12, "block align 0");
    // Samples must be packed without padding, as DecodeWav steps by bits / 8: 16-bit stereo needs
    // 2 * 16 / 8 = 4.
    if (f.block_align != f.channels * f.bits / 8)
        return At(at + 12, "block align " + std::to_string(f.block_align) + " for " +
                               std::to_string(f.channels) + " channels of " + std::to_string(f.bits) +
                               " bits");
    return f;
}

// Reads bits / 8 bytes at p and relies on ReadFormat having limited the tag and the bit depth.
float Sample(const std::uint8_t* p, const Format& f) {
    if (f.tag == kFormatFloat) {
        float v;
        std::memcpy(&v, p, 4);       // little-endian, as the machines this runs on
        if (!(v == v)) return 0.0f;  // NaN
        // Infinities end up at -1 or 1 here.
        return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v;
    }
    switch (f.bits) {
        case 8:
            // 8-bit samples are unsigned with silence at 128: 0 gives -1, and 255 gives 127/128.
            return (static_cast<int>(p[0]) - 128) / 128.0f;
        case 16:
            return static_cast<std::int16_t>(p[0] | p[1] << 8) / 32768.0f;
        case 24: {
            std::int32_t v = p[0] | p[1] << 8 | p[2] << 16;
            // Extends the sign of bit 23: 0x800000 becomes -8388608, which gives -1.
            if (v & 0x800000) v -= 0x1000000;
            return static_cast<float>(v) / 8388608.0f;
        }
        default: {
            const std::int32_t v = static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 |
                                                             static_cast<std::uint32_t>(p[3]) << 24);
            // Full scale is 2^31, so the lowest value gives exactly -1 and the highest rounds to
            // 1.
            return static_cast<float>(static_cast<double>(v) / 2147483648.0);
        }
    }
}

}  // namespace

Expected<Pcm> DecodeWav(std::span<const std::uint8_t> b) {
    if (b.size() < 12)
        return At(b.size(),
                  "file of " + std::to_string(b.size()) + " bytes is cut short before the RIFF header ends");
    if (!IdIs(b, 0, "RIFF")) return At(0, "not a RIFF file");
    if (!IdIs(b, 8, "WAVE")) return At(8, "a RIFF file, but not WAVE");
    // The stored size leaves out the first 8 bytes. The sum is 64-bit so that a size near 2^32
    // cannot wrap to a small one. Bytes after riff_end are ignored.
    const std::uint64_t riff_end = 8ull + Le32(b, 4);
    if (riff_end > b.size())
        return At(4, "RIFF size " + std::to_string(riff_end - 8) + " runs past the end of the file (" +
                         std::to_string(b.size()) + " bytes)");
    bool have_format = false;
    Format format;
    std::size_t at = 12;
    while (at < riff_end) {
        if (at + 8 > riff_end) return At(at, "chunk header cut short");
        const std::uint32_t size = Le32(b, at + 4);
        const std::size_t body = at + 8;
        // Subtracting is sound because the header check above ensures body <= riff_end.
        if (size > riff_end - body)
            return At(at + 4, "chunk " + IdText(b, at) + " of " + std::to_string(size) +
                                  " bytes runs past the end (" + std::to_string(riff_end - body) +
                                  " bytes left)");
        if (IdIs(b, at, "fmt ")) {
            auto f = ReadFormat(b, body, size);
            if (!f) return f.error();
            format = *f;
            have_format = true;
        } else if (IdIs(b, at, "data")) {
            if (!have_format) return At(at, "data chunk before the fmt chunk");
            // A partial frame at the end is dropped: 10 bytes at block align 4 make 2 frames.
            // ReadFormat has refused a block align of 0.
            const std::size_t frames = size / static_cast<std::size_t>(format.block_align);
            const std::size_t count = frames * static_cast<std::size_t>(format.channels);
            if (count > kMaxDecodedSamples)
                return At(at + 4, "more than " + std::to_string(kMaxDecodedSamples) + " samples");
            Pcm pcm;
            pcm.channels = format.channels;
            pcm.frequency = format.frequency;
            pcm.samples.resize(count);
            const std::size_t width = static_cast<std::size_t>(format.bits / 8);
            for (std::size_t i = 0; i < count; ++i)
                pcm.samples[i] = Sample(b.data() + body + i * width, format);
            // Chunks after the data are not looked at, so faults there do not refuse the file.
            return pcm;
        }
        // Chunks are padded to an even size; a pad byte missing at the very end is forgiven.
        at = body + size + (size & 1u);
    }
    // Reached when the chunks run out, or at once when the RIFF size leaves no room for one.
    return At(b.size(), have_format ? "no data chunk" : "no fmt chunk");
}

}  // namespace engine
