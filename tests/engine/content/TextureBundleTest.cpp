// Content folders with binary assets, loaded as the content fuzzer loads them: textures, the settings
// beside them and sprites are read, and each refusal of a PNG file names the file and the byte offset.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ContentBundle.h"
#include "TextureBundle.h"

namespace content_test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Unpacks into a folder named by process id, so that test processes running at once keep apart,
// and removes it after each test, failed or not.
class TextureBundles : public ::testing::Test {
protected:
    void TearDown() override { fs::remove_all(folder_); }
    const fs::path folder_ = fs::temp_directory_path() / ("yw-texture-bundle-" + std::to_string(getpid()));
    std::string File(const std::string& path) const { return (folder_ / path).string(); }
};

TEST_F(TextureBundles, TexturesAndSpritesLoadAsAssetsAndTheSettingsBesideThemAreNotAssetsOfTheirOwn) {
    const LoadReport report = LoadBundle(TexturesBundle(), folder_);
    EXPECT_THAT(report.faults, ::testing::IsEmpty());
    for (const char* ok : {"scene Gallery: ok", "asset Art/sheet.png: ok", "asset Art/icon.png: ok",
                           "asset Art/grey.png: ok", "asset Art/mask.png: ok", "asset Sprites/flag: ok",
                           "asset Sprites/icon: ok", "asset Sprites/bubble: ok"})
        EXPECT_THAT(report.outcomes, Contains(ok));
    // The name is searched for in the whole outcome, so neither a success nor a refusal may
    // mention the settings file.
    for (const std::string& o : report.outcomes)
        EXPECT_THAT(o, Not(HasSubstr("sheet.png.json"))) << "the settings are read with their texture only";
}

// Adds four broken files to the good bundle: a PNG cut after its signature, one with a width of
// zero, a sprite whose rect leaves its texture, and a sprite that uses the cut PNG. The last shows
// that a fault in a texture reaches the asset that refers to it.
TEST_F(TextureBundles, RefusalsOfBinaryAssetsNameTheFileAndTheByteOffset) {
    std::string lying = yw_test::PngFile(8, 8);
    // The width is the first field of IHDR, after the 8 byte signature, the 4 byte chunk length
    // and the 4 byte chunk type: 8 + 4 + 4 = 16. Zeroing it makes the chunk's checksum wrong, so
    // the CRC is written again; otherwise the refusal could be about the CRC and not the width.
    lying.replace(16, 4, std::string(4, '\0'));
    yw_test::FixIhdrCrc(lying);
    const std::string bundle = TexturesBundle() + PackedFile("Resources/Art/cut.png", "\x89PNG\r\n\x1a") +
                               PackedFile("Resources/Art/lying.png", lying) +
                               PackedFile("Resources/Sprites/wide.json", R"({"$type": "Sprite",
  "texture": {"asset": "Art/grey.png"}, "rect": {"x": 2, "width": 2, "height": 1}})") +
                               PackedFile("Resources/Sprites/cut.json",
                                          R"({"$type": "Sprite", "texture": {"asset": "Art/cut.png"}})");
    const LoadReport report = LoadBundle(bundle, folder_);
    EXPECT_THAT(report.faults, ::testing::IsEmpty());
    // Finds the outcome of one item and returns the text after its name. The ": " in the search
    // keeps a name from matching a longer one that begins with it.
    auto outcome = [&](const std::string& what) {
        auto it = std::find_if(report.outcomes.begin(), report.outcomes.end(),
                               [&](const std::string& o) { return o.starts_with(what + ": "); });
        // A missing outcome gives an empty string, so the matcher fails with a message and the end
        // iterator is not dereferenced.
        return it == report.outcomes.end() ? std::string() : it->substr(what.size() + 2);
    };
    // The bundle adds a line end after each file's bytes: the cut file is the 8 bytes of the signature.
    EXPECT_THAT(outcome("asset Art/cut.png"),
                StartsWith(File("Resources/Art/cut.png") + ": byte 8: the file ends inside"));
    EXPECT_THAT(outcome("asset Art/lying.png"),
                StartsWith(File("Resources/Art/lying.png") + ": byte 16: width 0 is not 1..16384"));
    // grey.png is 3 by 5 pixels, and a rect from x = 2 with width 2 would end at 4. The JSON
    // leaves y out, and the message shows it as 0.
    EXPECT_THAT(outcome("asset Sprites/wide"), StartsWith(File("Resources/Sprites/wide.json") +
                                                          ": /rect: 2 by 1 pixels at (2, 0) lies outside"));
    // The sprite's refusal begins with the PNG's path and offset, where the fault is, and names
    // the sprite and its field afterwards.
    EXPECT_THAT(outcome("asset Sprites/cut"),
                StartsWith(File("Resources/Art/cut.png") + ": byte 8: the file ends inside"));
    EXPECT_THAT(outcome("asset Sprites/cut"),
                HasSubstr("; used by " + File("Resources/Sprites/cut.json") + " at /texture"));
}

// A PNG message needs "byte", a number and a colon, or the plain "cannot be read"; a JSON message
// needs a path into the document that begins with a slash. The false rows each break one part: no
// digits, the wrong word, no place, another file type, or a file name that does not come first.
TEST(FileAndPlace, BinaryFilesNameAByteOffsetAsTheirPlace) {
    const std::pair<const char*, bool> messages[] = {
        {"Resources/Art/a.png: byte 16: width 0 is not 1..16384", true},
        {"Resources/Art/a.png: byte 29: the CRC ...; used by Resources/S/f.json at /texture", true},
        {"Resources/Art/a.png.json: /filter: unknown", true},
        {"Resources/Art/a.png: cannot be read", true},
        {"Resources/Art/a.png: byte : x", false},
        {"Resources/Art/a.png: bytes 16: x", false},
        {"Resources/Art/a.png: width 0", false},
        {"Resources/Art/a.txt: byte 16: x", false},
        {"no resource \"Art/a.png\" (Resources/Art/a.png)", false},
        {"Scenes/S.json: /objects/0: x", true},
        {"Scenes/S.json: byte 3: x", false},  // JSON faults have lines and columns
    };
    for (const auto& [message, names] : messages)
        EXPECT_EQ(NamesFileAndPlace(message), names) << message;
}

}  // namespace
}  // namespace content_test
