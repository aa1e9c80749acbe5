// WAV and Ogg Vorbis files decoded to samples, and the headers that lie refused with the byte at fault.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/audio/SoundFile.h"
#include "tests/engine/audio/SoundWriters.h"
#include "tests/support/TempFolder.h"

namespace engine {
namespace {

using audio_test::Bytes;
using audio_test::Wav;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// One sound format to write and read back. The tag is the WAV format code: 1 for integer samples,
// 3 for float.
struct WavCase {
    const char* name;
    int bits;
    int channels;
    int rate;
    std::uint16_t tag;
};

class WavFormats : public ::testing::TestWithParam<WavCase> {};

// Wav() writes the same sine in each format, so one formula gives the expected sample whatever the
// width, rate or channel count.
TEST_P(WavFormats, DecodeToTheSameSine) {
    const WavCase& c = GetParam();
    // A tenth of a second. The rates in the table all divide by 10, so the frame count is whole
    // and the length is exactly 0.1.
    const int frames = c.rate / 10;
    auto pcm = DecodeWav(Wav(c.bits, c.channels, c.rate, frames, c.tag));
    ASSERT_TRUE(pcm) << pcm.message();
    EXPECT_EQ(pcm->channels, c.channels);
    EXPECT_EQ(pcm->frequency, c.rate);
    ASSERT_EQ(pcm->frames(), static_cast<std::size_t>(frames));
    EXPECT_DOUBLE_EQ(pcm->length(), 0.1);
    // 8-bit samples hold the sine to within a step of 1/128.
    const double tolerance = c.bits == 8 ? 1.0 / 100 : 1e-4;
    // Samples are interleaved, so frame i of channel ch is at i * channels + ch. All channels
    // carry the same value.
    for (int i = 0; i < frames; i += 7)
        for (int ch = 0; ch < c.channels; ++ch)
            ASSERT_NEAR(pcm->samples[i * c.channels + ch], 0.5 * std::sin(2 * M_PI * 440 * i / c.rate),
                        tolerance)
                << "frame " << i;
}

INSTANTIATE_TEST_SUITE_P(Sound, WavFormats,
                         ::testing::Values(WavCase{"Int8Mono", 8, 1, 8000, 1},
                                           WavCase{"Int16Stereo", 16, 2, 44100, 1},
                                           WavCase{"Int24Mono", 24, 1, 48000, 1},
                                           WavCase{"Int32Stereo", 32, 2, 22050, 1},
                                           WavCase{"FloatStereo", 32, 2, 16000, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Overwrites four bytes, low byte first as WAV stores numbers. The bytes are taken by value, so
// kGood stays unchanged and calls can be nested to change two fields. The bytes up to at + 3 must
// exist.
Bytes With32(Bytes b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    return b;
}
// The same for a two-byte field.
Bytes With16(Bytes b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    return b;
}

// A damaged file with the refusal it must get. The bytes differ from kGood in as little as
// possible, so that one field is at fault.
struct Lie {
    const char* name;
    Bytes bytes;
    const char* message;  // the start of the refusal
};

class LyingWav : public ::testing::TestWithParam<Lie> {};

// Just the start of the message is compared: the byte offset and the reason must match, and
// wording after that may change.
TEST_P(LyingWav, IsRefusedAtTheByteThatLies) {
    auto pcm = DecodeWav(GetParam().bytes);
    ASSERT_FALSE(pcm);
    EXPECT_THAT(pcm.message(), StartsWith(GetParam().message));
}

// The layout of Wav(): RIFF header 0..11, "fmt " at 12 (size at 16, body at 20: tag 20, channels 22,
// rate 24, block align 32, bits 34), "data" at 36 (size at 40), samples from 44.
const Bytes kGood = Wav(16, 1, 8000, 100);
// Moves the 24 bytes of the fmt chunk behind the data chunk. The total size is the same, so the
// RIFF size stays true and the order is the one thing wrong.
Bytes DataFirst() {
    Bytes b(kGood.begin(), kGood.begin() + 12);
    b.insert(b.end(), kGood.begin() + 36, kGood.end());
    b.insert(b.end(), kGood.begin() + 12, kGood.begin() + 36);
    return b;
}
// Keeps the first 36 bytes and sets the RIFF size to 36 - 8 = 28. Without that, the file would be
// refused at byte 4 for its size, before the lack of a data chunk is noticed.
Bytes NoData() {
    Bytes b(kGood.begin(), kGood.begin() + 36);
    return With32(b, 4, 28);
}

// kGood has 200 bytes of samples and 244 in all, so its true RIFF size is 236. "Truncated" drops
// 10 bytes and leaves that size standing, so it is refused at byte 4 and not at the data chunk.
// For "BlockAlignDisagrees" the true value is 1 channel * 16 bits / 8 = 2, not 4.
INSTANTIATE_TEST_SUITE_P(
    Sound, LyingWav,
    ::testing::Values(
        Lie{"Empty", {}, "byte 0: file of 0 bytes is cut short"},
        Lie{"NotRiff", With32(kGood, 0, 0x46464952u + 1), "byte 0: not a RIFF file"},
        Lie{"NotWave", With32(kGood, 8, 0x45564157u + 1), "byte 8: a RIFF file, but not WAVE"},
        Lie{"RiffSizePastTheEnd", With32(kGood, 4, 100000), "byte 4: RIFF size 100000 runs past the end"},
        Lie{"DataSizePastTheEnd",
            With32(With32(kGood, 40, 5000), 4, static_cast<std::uint32_t>(kGood.size() - 8)),
            "byte 40: chunk \"data\" of 5000 bytes runs past the end (200 bytes left)"},
        Lie{"Truncated", Bytes(kGood.begin(), kGood.end() - 10), "byte 4: RIFF size"},
        Lie{"ZeroBlockAlign", With16(kGood, 32, 0), "byte 32: block align 0"},
        Lie{"BlockAlignDisagrees", With16(kGood, 32, 4), "byte 32: block align 4 for 1 channels of 16 bits"},
        Lie{"Compressed", With16(kGood, 20, 2), "byte 20: format 2 is not played"},
        Lie{"TwelveBits", With16(kGood, 34, 12), "byte 34: 12-bit integer samples are not played"},
        Lie{"SixChannels", With16(kGood, 22, 6), "byte 22: 6 channels"},
        Lie{"ZeroRate", With32(kGood, 24, 0), "byte 24: sample rate 0"},
        Lie{"FmtTooSmall", With32(kGood, 16, 8), "byte 16: fmt chunk of 8 bytes"},
        Lie{"DataBeforeFmt", DataFirst(), "byte 12: data chunk before the fmt chunk"},
        Lie{"NoData", NoData(), "byte 36: no data chunk"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WavChunks, UnknownChunksAreSkippedWithTheirPadByte) {
    // A LIST chunk of odd size (3 bytes and a pad byte) between fmt and data.
    Bytes b(kGood.begin(), kGood.begin() + 36);
    audio_test::PutId(b, "LIST");
    // The size says 3 although four bytes follow: the pad byte is not counted. A reader that went
    // on by 3 would look for the next chunk one byte too early and miss data.
    audio_test::Put32(b, 3);
    b.insert(b.end(), {'a', 'b', 'c', 0});
    b.insert(b.end(), kGood.begin() + 36, kGood.end());
    // The chunk adds 8 + 3 + 1 = 12 bytes, so the RIFF size grows from 236 to 248.
    b = With32(b, 4, static_cast<std::uint32_t>(b.size() - 8));
    auto pcm = DecodeWav(b);
    ASSERT_TRUE(pcm) << pcm.message();
    EXPECT_EQ(pcm->frames(), 100u);
}

// The extensible fmt chunk (40 bytes) names its real format in its sub-format GUID, as 24-bit and
// float files often are written.
TEST(WavChunks, TheExtensibleFormatIsReadByItsSubFormat) {
    // Sub-formats 1 and 3 must decode like the plain formats; 2 must be refused as it is in a
    // plain fmt chunk.
    for (const std::uint16_t sub : {std::uint16_t{1}, std::uint16_t{3}, std::uint16_t{2}}) {
        SCOPED_TRACE(sub);
        // The samples have to match the sub-format, so float data is written for 3. For 2 their
        // form does not matter, since the file is refused by its format.
        const Bytes plain = Wav(32, 2, 8000, 50, sub == 3 ? 3 : 1);
        Bytes b(plain.begin(), plain.begin() + 20);
        // The 40 bytes are the tag (2), channels to bits (14), the extension's size (2), and its
        // 22 bytes: valid bits (2), speakers (4) and the GUID (16).
        b = With32(b, 16, 40);
        audio_test::Put16(b, 0xFFFE);
        b.insert(b.end(), plain.begin() + 22, plain.begin() + 36);  // channels .. bits
        audio_test::Put16(b, 22);                                   // the extension's size
        audio_test::Put16(b, 32);                                   // valid bits
        audio_test::Put32(b, 3);                                    // speakers: left and right
        audio_test::Put16(b, sub);
        // The tail stays zero, so the decoder has to go by the first two bytes of the GUID.
        for (int i = 0; i < 14; ++i)
            b.push_back(0);  // the rest of the GUID
        b.insert(b.end(), plain.begin() + 36, plain.end());
        b = With32(b, 4, static_cast<std::uint32_t>(b.size() - 8));
        auto pcm = DecodeWav(b);
        if (sub == 2) {
            ASSERT_FALSE(pcm);
            // The message gives the sub-format's number, but the offset of the tag at byte 20.
            EXPECT_THAT(pcm.message(), StartsWith("byte 20: format 2 is not played"));
            continue;
        }
        ASSERT_TRUE(pcm) << pcm.message();
        EXPECT_EQ(pcm->frames(), 50u);
        // Index 2 * 10 is frame 10 of the left channel, as there are two channels.
        EXPECT_NEAR(pcm->samples[2 * 10], 0.5 * std::sin(2 * M_PI * 440 * 10 / 8000), 1e-4);
    }
}

TEST(OggVorbis, DecodesAnEncodedSine) {
    for (int channels : {1, 2}) {
        const Bytes ogg = audio_test::Ogg(channels, 22050, 0.5);
        ASSERT_FALSE(ogg.empty());
        auto pcm = DecodeOgg(ogg);
        ASSERT_TRUE(pcm) << pcm.message();
        EXPECT_EQ(pcm->channels, channels);
        EXPECT_EQ(pcm->frequency, 22050);
        // 0.5 s at 22050 Hz. Vorbis works in blocks, but the position stored in the last page
        // trims the padding, so the count is exact.
        EXPECT_EQ(pcm->frames(), 11025u);
        // Lossy, but the sine's loudness survives: its RMS is 0.5 / sqrt(2).
        double sum = 0;
        // Vorbis does not keep exact samples, so loudness is compared instead. The sum runs over
        // all channels, which works because they carry the same sine.
        for (float s : pcm->samples)
            sum += s * s;
        EXPECT_NEAR(std::sqrt(sum / pcm->samples.size()), 0.3536, 0.02);
    }
}

TEST(OggVorbis, DamagedStreamsAreRefusedWithAnOffset) {
    const Bytes ogg = audio_test::Ogg(1, 22050, 0.5);
    auto not_ogg = DecodeOgg(Bytes(kGood));
    ASSERT_FALSE(not_ogg);
    EXPECT_THAT(not_ogg.message(), StartsWith("byte 0: not an Ogg Vorbis stream"));
    // 40 bytes end inside the first page, which takes 28 bytes of page header and 30 of the first
    // Vorbis packet. The exact offset is left open.
    auto cut = DecodeOgg(Bytes(ogg.begin(), ogg.begin() + 40));
    ASSERT_FALSE(cut);
    EXPECT_THAT(cut.message(), StartsWith("byte "));
}

TEST(SoundFiles, AreReadByTheirExtensionAndRefusalsNameThePath) {
    yw_test::TempFolder temp("yw-sound");
    // The capital extension must be accepted like the small one.
    audio_test::WriteFile(temp.path() / "a.WAV", kGood);
    audio_test::WriteFile(temp.path() / "b.ogg", audio_test::Ogg(2, 44100, 0.25));
    audio_test::WriteFile(temp.path() / "c.wav", With16(kGood, 32, 0));
    // These bytes are a good WAV file, so the refusal shows that the extension decides and the
    // content is not tried.
    audio_test::WriteFile(temp.path() / "d.mp3", kGood);
    auto a = DecodeSoundFile(temp.path() / "a.WAV");
    ASSERT_TRUE(a) << a.message();
    EXPECT_EQ(a->frames(), 100u);
    auto b = DecodeSoundFile(temp.path() / "b.ogg");
    ASSERT_TRUE(b) << b.message();
    EXPECT_EQ(b->frames(), 11025u);
    const std::string c = (temp.path() / "c.wav").string();
    auto refused = DecodeSoundFile(c);
    ASSERT_FALSE(refused);
    // DecodeWav's message comes back unchanged behind the path, so the byte offset still counts
    // from the start of the file.
    EXPECT_EQ(refused.message(), c + ": byte 32: block align 0");
    auto other = DecodeSoundFile(temp.path() / "d.mp3");
    ASSERT_FALSE(other);
    EXPECT_THAT(other.message(), HasSubstr("d.mp3: not a .wav or .ogg file"));
    auto missing = DecodeSoundFile(temp.path() / "none.wav");
    ASSERT_FALSE(missing);
    EXPECT_THAT(missing.message(), HasSubstr("none.wav: no such sound file"));
}

}  // namespace
}  // namespace engine
