#pragma once
// Sound files decoded to samples: WAV (integer PCM of 8, 16, 24 or 32 bits, 32-bit float) read by the
// engine itself, chunk by chunk, and Ogg Vorbis through libvorbisfile. A file whose header lies (a
// chunk that runs past the end, a zero block align, a format we do not play, no data) is refused with
// the file's path and the byte offset of the fault, as texture headers are.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Expected.h"

namespace engine {

/// Decoded sound: interleaved float samples in -1..1, one frame holding one sample per channel.
struct Pcm {
    int channels = 0;   // 1 or 2
    int frequency = 0;  // frames per second
    std::vector<float> samples;

    std::size_t frames() const {
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }
    double length() const { return frequency > 0 ? static_cast<double>(frames()) / frequency : 0.0; }
};

/// The largest sound file read, and the most samples (all channels) a decoded sound may hold: about
/// 11 minutes of 48 kHz stereo, so that a small compressed file cannot claim gigabytes.
inline constexpr std::uint64_t kMaxSoundFileBytes = 64ull << 20;
inline constexpr std::size_t kMaxDecodedSamples = 64u << 20;

/// The message of a refusal starts with "byte N: ", N the offset of the fault in the file.
Expected<Pcm> DecodeWav(std::span<const std::uint8_t> bytes);
Expected<Pcm> DecodeOgg(std::span<const std::uint8_t> bytes);
/// Reads the file and decodes it by its extension (".wav" or ".ogg", in any case); a refusal's
/// message starts with the file's path.
Expected<Pcm> DecodeSoundFile(const std::filesystem::path& file);

}  // namespace engine
