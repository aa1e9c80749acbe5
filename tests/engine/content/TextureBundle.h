#pragma once
// A content folder of textures and sprites, packed as ContentBundle.h describes: PNG files of several
// colour types (one with settings beside it), sprites of parts of them and a scene. The content
// fuzzer's seed of binary assets is written from it (fuzz/make_corpus.cpp).
#include <string>
#include <utility>
#include <vector>

#include "tests/support/PngWriter.h"

namespace content_test {

/// One file of a bundle: its line, its bytes and the line end that the next file's line needs.
inline std::string PackedFile(const std::string& path, const std::string& bytes) {
    return "== " + path + "\n" + bytes + (bytes.ends_with('\n') ? "" : "\n");
}

/// The files of the folder, by path.
inline std::vector<std::pair<std::string, std::string>> TexturesFiles() {
    return {
        {"build.json", R"({"scenes": ["Gallery"]})"},
        {"Scenes/Gallery.json", R"({"objects": [{"name": "Board", "position": [0, 1, 0]}]})"},
        {"Resources/Art/sheet.png", yw_test::PngFile(64, 32, 3, 4)},
        {"Resources/Art/sheet.png.json", R"({"filter": "Point", "wrap": "Repeat"})"},
        {"Resources/Art/icon.png", yw_test::PngFile(16, 16, 6, 8, true)},
        {"Resources/Art/grey.png", yw_test::PngFile(3, 5, 0, 16)},
        {"Resources/Art/mask.png", yw_test::PngFile(9, 2, 4, 8)},
        {"Resources/Sprites/flag.json", R"({"$type": "Sprite", "texture": {"asset": "Art/sheet.png"},
  "rect": {"x": 32, "y": 0, "width": 16, "height": 32}, "pivot": [0.5, 0], "pixels_per_unit": 16})"},
        {"Resources/Sprites/icon.json", R"({"$type": "Sprite", "texture": {"asset": "Art/icon.png"}})"},
        {"Resources/Sprites/bubble.json", R"({"$type": "Sprite", "texture": {"asset": "Art/grey.png"},
  "rect": {"x": 1, "y": 1, "width": 2, "height": 4}, "pivot": [0, 1]})"},
    };
}

inline std::string TexturesBundle() {
    std::string out;
    for (const auto& [path, bytes] : TexturesFiles())
        out += PackedFile(path, bytes);
    return out;
}

}  // namespace content_test
