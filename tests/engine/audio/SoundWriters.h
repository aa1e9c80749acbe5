/*
 * Makes test sounds in memory as byte vectors and stores them on disk in a separate step, so a
 * test can change bytes in between. Wav() builds the samples first and then puts a 44-byte header
 * before them, with sizes taken from the samples. Ogg() takes a sine through the encoder: headers
 * first, then blocks of samples, until a page marks the end of the stream. Both use the same
 * formula with amplitude 0.5, so a test can work out the samples it expects. The functions share
 * no state and work on their arguments alone.
 */
#pragma once
// Sound files for the audio tests: WAV bytes written by hand (so that a header can be made to lie)
// and Ogg Vorbis encoded with libvorbisenc.
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace audio_test {

using Bytes = std::vector<std::uint8_t>;

// Appends the low byte first whatever the byte order of the machine: 0x12345678 becomes 78 56 34
// 12.
inline void Put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void Put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Reads exactly four characters, which is why "fmt " needs its trailing space.
inline void PutId(Bytes& b, const char* id) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(id[i]));
}

/// A sine of `frames` frames at `rate` (amplitude 0.5, the same in every channel) in the given
/// integer width (8, 16, 24, 32) or as 32-bit float (`tag` 3).
inline Bytes Wav(int bits, int channels, int rate, int frames, std::uint16_t tag = 1, double hz = 440) {
    Bytes data;
    for (int i = 0; i < frames; ++i) {
        const double v = 0.5 * std::sin(2 * M_PI * hz * i / rate);
        for (int c = 0; c < channels; ++c) {
            // Float is chosen by the tag alone and takes 4 bytes per sample, so bits must be 32
            // with it or the header would not fit the data.
            if (tag == 3) {
                const float f = static_cast<float>(v);
                std::uint32_t u;
                // Copying the bytes gets the float's bit pattern without reading it through a
                // pointer of another type.
                std::memcpy(&u, &f, 4);
                Put32(data, u);
            } else if (bits == 8) {
                // 8-bit WAV samples are unsigned with silence at 128: a peak of 0.5 gives 191.5,
                // rounded to 192.
                data.push_back(static_cast<std::uint8_t>(std::lround(128 + v * 127)));
            } else {
                // Scales to the largest value of the width: at 16 bits the peak is 0.5 * 32767,
                // rounded to 16384.
                const auto s = static_cast<std::int64_t>(std::llround(v * (std::pow(2.0, bits - 1) - 1)));
                // Stores the low bits / 8 bytes, so 24-bit samples take three. The unsigned cast
                // keeps the two's complement pattern of negative values.
                for (int k = 0; k < bits / 8; ++k)
                    data.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(s) >> (8 * k)));
            }
        }
    }
    Bytes b;
    PutId(b, "RIFF");
    // Counts everything after this field: "WAVE", the fmt chunk with its head, the data head and
    // the samples. It equals the file size minus 8.
    Put32(b, static_cast<std::uint32_t>(4 + 8 + 16 + 8 + data.size()));
    PutId(b, "WAVE");
    PutId(b, "fmt ");
    Put32(b, 16);
    Put16(b, tag);
    Put16(b, static_cast<std::uint16_t>(channels));
    Put32(b, static_cast<std::uint32_t>(rate));
    Put32(b, static_cast<std::uint32_t>(rate * channels * bits / 8));
    // Bytes in one frame over all channels: 4 for 16-bit stereo.
    Put16(b, static_cast<std::uint16_t>(channels * bits / 8));
    Put16(b, static_cast<std::uint16_t>(bits));
    PutId(b, "data");
    Put32(b, static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

/// A sine of `seconds` at `rate`, encoded as Ogg Vorbis (quality 0.4).
inline Bytes Ogg(int channels, int rate, double seconds, double hz = 440) {
    Bytes out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    // An empty result means that the encoder does not take these settings.
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0) return out;
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 7);
    // The page points into memory of the stream, so its bytes are copied before the next call on
    // the stream.
    auto put_page = [&](const ogg_page& og) {
        out.insert(out.end(), og.header, og.header + og.header_len);
        out.insert(out.end(), og.body, og.body + og.body_len);
    };
    ogg_packet header, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    // A Vorbis stream starts with these three packets in this order; a decoder cannot read the
    // audio without them.
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    ogg_page og;
    // Flushing forces out a page even when it is not full, so the audio starts on a new page as
    // the format requires.
    while (ogg_stream_flush(&os, &og) != 0)
        put_page(og);
    const long total = std::lround(seconds * rate);
    long done = 0;
    bool eos = false;
    while (!eos) {
        // 11025 frames go in as ten blocks of 1024 and one of 785. After that n is 0, which leads
        // to the branch that ends the stream.
        const long n = std::min<long>(1024, total - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (long i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = static_cast<float>(0.5 * std::sin(2 * M_PI * hz * (done + i) / rate));
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        } else {
            // Writing 0 samples tells the encoder that the input is over. Without it no page would
            // carry the end mark and the outer loop would not stop.
            vorbis_analysis_wrote(&vd, 0);
        }
        // One write may complete no block or several, so each stage is drained before more samples
        // go in: blocks to packets, packets to pages.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og) != 0) {
                    put_page(og);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
    }
    // Cleared in the reverse order of setup, because the later objects refer to the earlier ones.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// Makes missing parent folders and replaces an existing file. Binary mode keeps the bytes from
// being changed as text.
inline void WriteFile(const std::filesystem::path& file, const Bytes& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace audio_test
