// PNG files of a resource folder as textures: their size from the header, faults of the header
// refused with the file and the byte offset, the settings beside a texture.
#include <filesystem>
#include <functional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "RenderFolder.h"
#include "engine/content/FileReader.h"
#include "engine/render/PngHeader.h"
#include "tests/support/PngWriter.h"

namespace render_test {
namespace {

using engine::Texture;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class Textures : public ResourceFolder {};

// One PNG to write and, at the same time, the values its header must give back: the fields are
// passed to PngFile in this order and compared one by one after loading.
struct Image {
    std::uint32_t width, height;
    std::uint8_t color_type, bit_depth;
    bool interlaced;
};

TEST_F(Textures, KnowTheirSizeFromTheHeaderOfTheirFile) {
    // The rows cover the colour types 0, 2, 3, 4 and 6, interlaced and plain files, and both ends
    // of the allowed size, 1 and 16384, in each direction. A narrower limit in the header check
    // would fail the last two rows.
    const Image images[] = {
        {1, 1, 0, 1, false}, {3, 5, 0, 16, false},    {64, 32, 2, 8, false},
        {7, 9, 3, 4, true},  {17, 2, 4, 16, false},   {300, 200, 6, 8, false},
        {2, 3, 6, 16, true}, {16384, 1, 0, 1, false}, {1, 16384, 3, 1, false},
    };
    for (std::size_t i = 0; i < std::size(images); ++i) {
        const Image& im = images[i];
        SCOPED_TRACE(std::to_string(im.width) + "x" + std::to_string(im.height) + " type " +
                     std::to_string(im.color_type) + " depth " + std::to_string(im.bit_depth));
        const std::string png =
            yw_test::PngFile(im.width, im.height, im.color_type, im.bit_depth, im.interlaced);
        // Each row gets its own file, t0.png to t8.png. This loop unloads nothing between rows, so
        // a reused name would ask for a path that is already loaded.
        const std::string file = "Art/t" + std::to_string(i) + ".png";
        Write(file, png);
        auto* texture = engine::Resources::Load<Texture>(file);
        // Load gives only a pointer, so the reason for a failure is fetched by asking again
        // through LoadAsset. The assertion has to end the test, because the lines after it
        // dereference the texture.
        ASSERT_NE(texture, nullptr) << engine::Resources::LoadAsset(file).message();
        EXPECT_EQ(texture->width(), static_cast<int>(im.width));
        EXPECT_EQ(texture->height(), static_cast<int>(im.height));
        EXPECT_EQ(texture->header().color_type, im.color_type);
        EXPECT_EQ(texture->header().bit_depth, im.bit_depth);
        EXPECT_EQ(texture->header().interlaced, im.interlaced);
        EXPECT_EQ(texture->file(), Root() / file);
        // The size counted is that of the whole file, not of the header that was parsed.
        EXPECT_EQ(texture->file_bytes(), png.size());
        // The name drops the folder and the extension, while the path keeps both: "Art/t0.png" is
        // named "t0".
        EXPECT_EQ(texture->name(), "t" + std::to_string(i));
        EXPECT_EQ(texture->path(), file);
        EXPECT_EQ(texture->filter, engine::TextureFilter::Bilinear);  // no settings beside it
    }
}

// One way to spoil a good file: the function edits the bytes in place, and the offset and text are
// what the refusal must then begin with.
struct Damage {
    const char* name;
    std::function<void(std::string&)> damage;
    std::size_t offset;
    const char* says;
};

// Each damage of a good 64x32 RGBA file, the byte offset the refusal must give, and what it says.
// "Lying" damages put the right CRC back, so the field itself must be caught.
TEST_F(Textures, DamagedOrLyingHeadersAreRefusedWithTheFileAndTheOffset) {
    // Overwrites bytes without changing the length, so the fields behind them keep their offsets.
    // The bytes are captured by value because the damage runs later, when this lambda's parameters
    // are gone.
    auto field = [](std::size_t at, std::string bytes) {
        return [at, bytes](std::string& png) {
            png.replace(at, bytes.size(), bytes);
            yw_test::FixIhdrCrc(png);
        };
    };
    // Shortens the file. The offset expected in these rows is the new size, the place where the
    // bytes run out: cut(20) must report byte 20.
    auto cut = [](std::size_t size) { return [size](std::string& png) { png.resize(size); }; };
    // Values with zero bytes need a std::string with a length, as a plain literal would end at the
    // first zero; "\0\0\x40\x01" is 0x4001, or 16385, one over the limit. The text file has just
    // 20 bytes and must still be called "not a PNG file", so the signature is judged before the
    // length. "Damaged width" turns 64 into 320, a legal width that only the CRC can betray. The
    // palette and grey rows write two bytes, depth and colour type, because the good file is RGBA.
    const Damage damages[] = {
        {"empty file", cut(0), 0, "the file ends inside its PNG header"},
        {"short signature", cut(5), 5, "the file ends inside its PNG header"},
        {"wrong signature", [](std::string& png) { png[1] = 'Q'; }, 1, "not a PNG file"},
        {"text file", [](std::string& png) { png = "{\"$type\": \"Texture\"}"; }, 0, "not a PNG file"},
        {"cut after the signature", cut(8), 8, "the file ends inside its PNG header"},
        {"cut inside the IHDR data", cut(20), 20, "the file ends inside its PNG header"},
        {"cut inside the CRC", cut(32), 32, "the file ends inside its PNG header"},
        {"IHDR length 14", field(8, std::string("\0\0\0\x0e", 4)), 8, "the first chunk is 14 bytes long"},
        {"IHDR length 0", field(8, std::string("\0\0\0\0", 4)), 8, "the first chunk is 0 bytes long"},
        {"another chunk first", field(12, "IDAT"), 12, "the first chunk is not IHDR"},
        {"bad CRC", [](std::string& png) { png[31] ^= 0x40; }, 29, "the CRC of the IHDR chunk"},
        {"damaged width", [](std::string& png) { png[18] ^= 0x01; }, 29, "the CRC of the IHDR chunk"},
        {"zero width", field(16, std::string(4, '\0')), 16, "width 0 is not 1..16384"},
        {"zero height", field(20, std::string(4, '\0')), 20, "height 0 is not 1..16384"},
        {"one too wide", field(16, std::string("\0\0\x40\x01", 4)), 16, "width 16385 is not 1..16384"},
        {"absurd height", field(20, "\xff\xff\xff\xff"), 20, "height 4294967295 is not 1..16384"},
        {"RGBA at depth 4", field(24, "\x04"), 24, "bit depth 4 is not allowed with colour type 6"},
        {"palette at depth 16", field(24, std::string("\x10\x03", 2)), 24,
         "bit depth 16 is not allowed with colour type 3"},
        {"grey at depth 3", field(24, std::string("\x03\x00", 2)), 24,
         "bit depth 3 is not allowed with colour type 0"},
        {"colour type 5", field(25, "\x05"), 25, "colour type 5 is not 0, 2, 3, 4 or 6"},
        {"colour type 7", field(25, "\x07"), 25, "colour type 7 is not 0, 2, 3, 4 or 6"},
        {"compression 1", field(26, "\x01"), 26, "unknown compression method"},
        {"filter 1", field(27, "\x01"), 27, "unknown filter method"},
        {"interlace 2", field(28, "\x02"), 28, "unknown interlace method 2"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        std::string png = yw_test::PngFile(64, 32);
        d.damage(png);
        Write("Art/bad.png", png);
        // Every row reuses one path, so the result of the row before must be dropped or this row's
        // bytes might not be read.
        engine::Resources::UnloadAllForTests();
        auto loaded = engine::Resources::LoadAsset("Art/bad.png");
        ASSERT_FALSE(loaded.ok());
        // The whole start of the message is fixed, for example the file's path, then ": byte 24:
        // bit depth 4 is not allowed".
        EXPECT_THAT(loaded.message(),
                    StartsWith(Path("Art/bad.png") + ": byte " + std::to_string(d.offset) + ": " + d.says));
    }
}

TEST_F(Textures, AFileOverTheContentLimitIsRefusedFromItsSize) {
    std::string png = yw_test::PngFile(4, 4);
    Write("Art/huge.png", png);
    // Growing the file leaves its first bytes a valid 4x4 PNG, so the size is the only thing to
    // refuse. One byte over the limit here and exactly the limit below pin the boundary from both
    // sides.
    std::filesystem::resize_file(Root() / "Art/huge.png",
                                 engine::content::kMaxContentFileBytes + 1);  // sparse
    auto loaded = engine::Resources::LoadAsset("Art/huge.png");
    ASSERT_FALSE(loaded.ok());
    EXPECT_THAT(loaded.message(),
                StartsWith(Path("Art/huge.png") + ": too large (" +
                           std::to_string(engine::content::kMaxContentFileBytes + 1) + " bytes; at most "));
    // At the limit it is read: only its header counts.
    std::filesystem::resize_file(Root() / "Art/huge.png", engine::content::kMaxContentFileBytes);
    engine::Resources::UnloadAllForTests();
    auto* texture = engine::Resources::Load<Texture>("Art/huge.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->file_bytes(), engine::content::kMaxContentFileBytes);
}

TEST_F(Textures, SettingsBesideTheFileAreReadWithItAndTheirFaultsNamePlaces) {
    Write("Art/a.png", yw_test::PngFile(8, 8));
    // The settings file is named after the whole file name, extension included: a.png has
    // a.png.json.
    Write("Art/a.png.json", R"({"filter": "Point", "wrap": "Repeat"})");
    auto* texture = engine::Resources::Load<Texture>("Art/a.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->filter, engine::TextureFilter::Point);
    EXPECT_EQ(texture->wrap, engine::TextureWrap::Repeat);

    // Faults in a value or field are placed by a JSON pointer, with "/" for the whole document,
    // and broken JSON by line and column. The last text has 11 characters, so the error is at
    // column 12, just past its end.
    const std::pair<const char*, std::string> faults[] = {
        {R"({"filter": "Blurry"})", ": /filter: "},
        {R"({"wrap": 7})", ": /wrap: "},
        {R"({"$type": "Texture"})", ": /$type: Texture has no field \"$type\""},
        {R"(["Point"])", ": /: expected an object"},
        {R"({"filter": )", ": line 1, column 12: bad JSON"},
    };
    for (const auto& [settings, says] : faults) {
        SCOPED_TRACE(settings);
        // The image is good in every row, so the refusal must come from the settings and name the
        // .json file, not the .png.
        Write("Art/b.png", yw_test::PngFile(8, 8));
        Write("Art/b.png.json", settings);
        engine::Resources::UnloadAllForTests();
        auto loaded = engine::Resources::LoadAsset("Art/b.png");
        ASSERT_FALSE(loaded.ok());
        EXPECT_THAT(loaded.message(), StartsWith(Path("Art/b.png.json") + says));
    }
}

TEST_F(Textures, AreOnlyMadeFromTheirFilesAndAreNoTemplates) {
    Write("Art/fake.json", R"({"$type": "Texture", "filter": "Point"})");
    // The .json extension is left off in the request but appears in the message, whereas textures
    // are asked for with their .png.
    auto fake = engine::Resources::LoadAsset("Art/fake");
    ASSERT_FALSE(fake.ok());
    EXPECT_THAT(fake.message(),
                StartsWith(Path("Art/fake.json") + ": /$type: \"Texture\" cannot be created"));

    Write("Art/a.png", yw_test::PngFile(2, 2));
    auto as_template = engine::Resources::LoadTemplate("Art/a.png");
    ASSERT_FALSE(as_template.ok());
    EXPECT_THAT(as_template.message(), HasSubstr("\"Art/a.png\" is a texture, not a template"));

    auto missing = engine::Resources::LoadAsset("Art/none.png");
    ASSERT_FALSE(missing.ok());
    // There is no file to name here, so the message quotes the path as it was asked for.
    EXPECT_THAT(missing.message(), StartsWith("no resource \"Art/none.png\""));
}

}  // namespace
}  // namespace render_test
