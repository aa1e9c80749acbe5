/*
 * Opens fonts in two ways, by system name and through a JSON asset that names a system font or a
 * file under a content folder, and checks what is accepted and what is refused. The asset test
 * builds a temporary folder tree from real font files, so a refusal there can hinge on where a
 * file lies and not just on what it holds. DejaVuSans and DejaVuSerif must be installed as system
 * fonts.
 */
#include "engine/text/Font.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TempFolder.h"

namespace engine {
namespace {

TEST(FontTest, SystemFontIsOpenedOnceWithMetricsThatScaleWithSize) {
    auto a = Font::System("DejaVuSans");
    ASSERT_TRUE(a) << a.message();
    auto b = Font::System("DejaVuSans");
    ASSERT_TRUE(b);
    // Compares addresses, not contents: `a` still holds its font, so an equal pointer means the
    // second lookup returned that same object.
    EXPECT_EQ(a.value().get(), b.value().get());
    EXPECT_EQ(a.value()->FamilyName(), "DejaVu Sans");

    const Font::Metrics m16 = a.value()->MetricsAt(16), m32 = a.value()->MetricsAt(32);
    EXPECT_GT(m16.ascender, 0);
    // The descender is a positive distance below the baseline, which is why the next check can add
    // it to the ascender.
    EXPECT_GT(m16.descender, 0);
    EXPECT_GE(m16.line_height, m16.ascender + m16.descender);
    EXPECT_FLOAT_EQ(m32.ascender, 2 * m16.ascender);
    EXPECT_FLOAT_EQ(m32.line_height, 2 * m16.line_height);
}

TEST(FontTest, AssetNamesASystemFontOrAFileInsideTheContent) {
    yw_test::TempFolder temp;
    const auto content = temp.path() / "Content";
    std::filesystem::create_directories(content / "Fonts");
    std::filesystem::copy_file(Font::SystemFolder() / "DejaVuSerif.ttf", content / "Fonts" / "Serif.ttf");
    std::filesystem::copy_file(Font::SystemFolder() / "DejaVuSerif.ttf", temp.path() / "Outside.ttf");
    // "Content2" begins with "Content", so a containment check that merely compared path strings
    // by prefix would let Near.ttf in.
    std::filesystem::create_directories(temp.path() / "Content2");
    std::filesystem::copy_file(Font::SystemFolder() / "DejaVuSerif.ttf",
                               temp.path() / "Content2" / "Near.ttf");
    // The link's own path is inside the content folder; its target is not.
    std::filesystem::create_symlink(temp.path() / "Outside.ttf", content / "Fonts" / "Link.ttf");
    std::ofstream(content / "Fonts" / "Empty.ttf").close();
    std::ofstream(content / "Fonts" / "Text.ttf") << "not a font";

    auto system = Font::FromAsset(R"({ "system": "DejaVuSans" })", content);
    ASSERT_TRUE(system) << system.message();
    EXPECT_EQ(system.value()->FamilyName(), "DejaVu Sans");
    auto file = Font::FromAsset(R"({ "file": "Fonts/Serif.ttf" })", content);
    ASSERT_TRUE(file) << file.message();
    EXPECT_EQ(file.value()->FamilyName(), "DejaVu Serif");
    // A ".." is accepted as long as the resolved path stays inside.
    EXPECT_TRUE(Font::FromAsset(R"({ "file": "Fonts/../Fonts/Serif.ttf" })", content));

    const std::string refused[] = {
        R"({ "system": "../dejavu/DejaVuSans" })",
        R"({ "system": "/etc/passwd" })",
        R"({ "system": "" })",
        R"({ "system": "NoSuchFont" })",
        R"({ "system": 3 })",
        R"({ "file": "../Outside.ttf" })",
        R"({ "file": "../Content2/Near.ttf" })",
        R"({ "file": "Fonts/Link.ttf" })",
        R"({ "file": ")" + (temp.path() / "Outside.ttf").string() + R"(" })",
        R"({ "file": "Fonts/Missing.ttf" })",
        R"({ "file": "Fonts" })",
        R"({ "file": "Fonts/Empty.ttf" })",
        R"({ "file": "Fonts/Text.ttf" })",
        R"({ "system": "DejaVuSans", "file": "Fonts/Serif.ttf" })",
        R"({})",
        R"([ "DejaVuSans" ])",
        R"({ "system": )",
    };
    for (const std::string& json : refused) {
        auto font = Font::FromAsset(json, content);
        ASSERT_FALSE(font) << json;
        EXPECT_FALSE(font.message().empty()) << json;
    }
}

}  // namespace
}  // namespace engine
