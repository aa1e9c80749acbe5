/*
 * Loads a sound file from disk and decodes Ogg Vorbis data. DecodeSoundFile checks the file, reads
 * it whole into memory, picks a decoder by extension and puts the path before a decoder's message.
 * DecodeOgg lets libvorbisfile pull the bytes through the Reader callbacks and gathers its float
 * blocks into one interleaved buffer.
 */
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/audio/SoundFile.h"

namespace engine {

namespace {

// libvorbisfile reads through these from the bytes in memory; `at` is how far it has read, which is
// the offset a fault is reported at.
struct Reader {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

// Hands out whole items, as fread does: with 10 bytes left and a size of 4 it copies 2 items, 8
// bytes. Returning 0 tells the library the data has ended.
std::size_t ReadBytes(void* out, std::size_t size, std::size_t count, void* source) {
    auto* r = static_cast<Reader*>(source);
    if (size == 0) return 0;
    const std::size_t n = std::min(count, (r->bytes.size() - r->at) / size);
    if (n > 0) std::memcpy(out, r->bytes.data() + r->at, n * size);
    r->at += n * size;
    return n;
}
int SeekBytes(void* source, ogg_int64_t offset, int whence) {
    auto* r = static_cast<Reader*>(source);
    const auto size = static_cast<ogg_int64_t>(r->bytes.size());
    ogg_int64_t to = whence == SEEK_SET   ? offset
                     : whence == SEEK_CUR ? static_cast<ogg_int64_t>(r->at) + offset
                                          : size + offset;
    // The end itself is a valid position, which the library seeks to when it measures the stream.
    // A refused seek leaves `at` unmoved.
    if (to < 0 || to > size) return -1;
    r->at = static_cast<std::size_t>(to);
    return 0;
}
long TellBytes(void* source) {
    return static_cast<long>(static_cast<Reader*>(source)->at);
}

Error At(std::size_t offset, const std::string& what) {
    return MakeError("byte " + std::to_string(offset) + ": " + what);
}

}  // namespace

Expected<Pcm> DecodeOgg(std::span<const std::uint8_t> bytes) {
    Reader reader{bytes, 0};
    OggVorbis_File vf;
    // The close callback is null because the bytes belong to the caller.
    const ov_callbacks callbacks{&ReadBytes, &SeekBytes, nullptr, &TellBytes};
    if (ov_open_callbacks(&reader, &vf, nullptr, 0, callbacks) != 0) return At(0, "not an Ogg Vorbis stream");
    // Declared after the open succeeded, so that every return from here on frees the decoder's
    // state.
    struct Closer {
        OggVorbis_File* f;
        ~Closer() { ov_clear(f); }
    } closer{&vf};
    // A chained stream whose links change channels or rate cannot be one clip.
    const vorbis_info* info = ov_info(&vf, -1);
    if (!info) return At(0, "no Vorbis header");
    if (info->channels != 1 && info->channels != 2)
        return At(0, std::to_string(info->channels) + " channels (mono or stereo only)");
    if (info->rate <= 0 || info->rate > 768000) return At(0, "sample rate " + std::to_string(info->rate));
    Pcm pcm;
    pcm.channels = info->channels;
    pcm.frequency = static_cast<int>(info->rate);
    int section = 0;
    for (;;) {
        float** channels = nullptr;
        // Taken before the call, which moves reader.at on as it fetches data.
        const std::size_t read_at = reader.at;
        // Returns frames per channel, at most 4096, and points `channels` at the library's own
        // buffers, which the next call may overwrite.
        const long frames = ov_read_float(&vf, &channels, 4096, &section);
        if (frames == 0) break;
        if (frames == OV_HOLE) continue;  // a gap in the stream: the decoder picks up after it
        if (frames < 0) return At(read_at, "damaged Vorbis data");
        const vorbis_info* now = ov_info(&vf, section);
        if (!now || now->channels != pcm.channels || now->rate != pcm.frequency)
            return At(read_at, "a chained stream that changes its channels or rate");
        // Checked before the block is added, and counted over both channels: 1024 stereo frames
        // add 2048 samples.
        if (pcm.samples.size() + static_cast<std::size_t>(frames) * pcm.channels > kMaxDecodedSamples)
            return At(read_at, "more than " + std::to_string(kMaxDecodedSamples) + " samples");
        // Lossy decoding can overshoot full scale, hence the clamp to the range Pcm promises.
        for (long i = 0; i < frames; ++i)
            for (int c = 0; c < pcm.channels; ++c)
                pcm.samples.push_back(std::clamp(channels[c][i], -1.0f, 1.0f));
    }
    return pcm;
}

Expected<Pcm> DecodeSoundFile(const std::filesystem::path& file) {
    const std::string name = file.string();
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (ec || !std::filesystem::exists(status)) return MakeError(name + ": no such sound file");
    if (!std::filesystem::is_regular_file(status)) return MakeError(name + ": not a file");
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) return MakeError(name + ": " + ec.message());
    // Must come before the buffer below is allocated from this size.
    if (size > kMaxSoundFileBytes)
        return MakeError(name + ": " + std::to_string(size) + " bytes, more than the " +
                         std::to_string(kMaxSoundFileBytes) + " a sound file may have");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::ifstream in(file, std::ios::binary);
    // A file that could not be opened fails here too, since reading from a failed stream fails.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return MakeError(name + ": could not be read");
    std::string ext = file.extension().string();
    // The unsigned char parameter matters: tolower is undefined for negative char values.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    Expected<Pcm> pcm = ext == ".wav"   ? DecodeWav(bytes)
                        : ext == ".ogg" ? DecodeOgg(bytes)
                                        : Expected<Pcm>(MakeError("not a .wav or .ogg file"));
    if (!pcm) return MakeError(name + ": " + pcm.message());
    return pcm;
}

}  // namespace engine
