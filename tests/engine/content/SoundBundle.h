#pragma once
// A content folder of sounds, packed as ContentBundle.h describes: a good WAV file, one whose data
// chunk claims more bytes than the file has, and their clip assets, with a scene whose player names
// one. The content fuzzer's seed of sound files is written from it (fuzz/make_corpus.cpp).
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/audio/SoundWriters.h"
#include "tests/engine/content/TextureBundle.h"

namespace content_test {

inline std::string SoundBytes(const audio_test::Bytes& b) {
    return std::string(b.begin(), b.end());
}

/// The files of the folder, by path.
inline std::vector<std::pair<std::string, std::string>> SoundsFiles() {
    audio_test::Bytes lying = audio_test::Wav(16, 1, 8000, 64);
    lying[40] = 0x00;  // the data chunk says 65536 bytes, and 128 follow
    lying[42] = 0x01;
    return {
        {"build.json", R"({"scenes": ["Hall"]})"},
        {"Scenes/Hall.json", R"({"objects": [{"name": "Box", "components": [
  {"$type": "AudioSource", "clip": {"asset": "Sounds/good"}, "volume": 0.5, "loop": true}]}]})"},
        {"Resources/Sounds/good.wav", SoundBytes(audio_test::Wav(16, 2, 8000, 64))},
        {"Resources/Sounds/good.json", R"({"$type": "AudioClip", "file": "Sounds/good.wav"})"},
        {"Resources/Sounds/lying.wav", SoundBytes(lying)},
        {"Resources/Sounds/lying.json", R"({"$type": "AudioClip", "file": "Sounds/lying.wav"})"},
    };
}

inline std::string SoundsBundle() {
    std::string out;
    for (const auto& [path, bytes] : SoundsFiles())
        out += PackedFile(path, bytes);
    return out;
}

}  // namespace content_test
