// Sprites: a rectangle of a texture checked against the texture's size, and sprites named by scene
// files giving their size in world units.
#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "RenderFolder.h"
#include "engine/content/ContentFiles.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Component.h"
#include "engine/scene/Reflect.h"
#include "tests/support/PngWriter.h"

namespace render_test {
namespace {

using engine::Sprite;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Gives every test one texture of 64 by 32 pixels. The rectangles, sizes and refusals expected
// below are all worked out from those two numbers.
class Sprites : public ResourceFolder {
protected:
    void SetUp() override {
        // The base must run first: it points Resources at this test's folder and drops whatever an
        // earlier test had loaded.
        ResourceFolder::SetUp();
        Write("Art/sheet.png", yw_test::PngFile(64, 32, 3, 8));
    }
};

struct SpriteCase {
    // Starts with a comma unless empty, because it is appended straight after the texture field.
    const char* json;  // the sprite's fields besides its type and texture
    engine::SpriteRect rect;
    float width, height;  // in world units
};

TEST_F(Sprites, ARectangleInsideItsTextureGivesTheSpriteItsSize) {
    // A rectangle with both sides zero means the whole texture, just like no rectangle at all. The
    // one at (63, 31) is the last pixel, the furthest a rectangle can start and still fit.
    const SpriteCase cases[] = {
        {"", {0, 0, 64, 32}, 0.64f, 0.32f},  // the whole texture
        {R"(, "rect": {"x": 0, "y": 0, "width": 0, "height": 0})", {0, 0, 64, 32}, 0.64f, 0.32f},
        {R"(, "rect": {"x": 16, "y": 8, "width": 48, "height": 24})", {16, 8, 48, 24}, 0.48f, 0.24f},
        {R"(, "rect": {"x": 63, "y": 31, "width": 1, "height": 1}, "pixels_per_unit": 1)",
         {63, 31, 1, 1},
         1,
         1},
        {R"(, "pixels_per_unit": 32)", {0, 0, 64, 32}, 2, 1},
    };
    int n = 0;
    for (const SpriteCase& c : cases) {
        SCOPED_TRACE(c.json);
        // A new name for each case, so that no case can be given the sprite an earlier one loaded
        // under the same path.
        const std::string path = "Sprites/s" + std::to_string(n++);
        Write(path + ".json",
              std::string(R"({"$type": "Sprite", "texture": {"asset": "Art/sheet.png"})") + c.json + "}");
        auto* sprite = engine::Resources::Load<Sprite>(path);
        // Load only gives null on failure, so the load is repeated through LoadAsset to print the
        // reason.
        ASSERT_NE(sprite, nullptr) << engine::Resources::LoadAsset(path).message();
        EXPECT_EQ(sprite->texture, engine::Resources::Load<engine::Texture>("Art/sheet.png"));
        EXPECT_EQ(sprite->rect, c.rect);
        // The size is the rectangle divided by pixels_per_unit, 100 when not given: 48 by 24
        // pixels make 0.48 by 0.24 units.
        EXPECT_FLOAT_EQ(sprite->size().x, c.width);
        EXPECT_FLOAT_EQ(sprite->size().y, c.height);
    }
}

TEST_F(Sprites, ARectangleOutsideItsTextureOrOtherFaultsAreRefusedWithTheirPlace) {
    // The edges are tight: 1 + 64 is one past the width of 64, and 20 + 13 one past the height of
    // 32. With x at 2147483647, adding the width would overflow a 32-bit int, yet the rectangle
    // must still be refused. One zero side is a fault, unlike two.
    const std::pair<const char*, const char*> faults[] = {
        {R"("rect": {"x": 1, "width": 64, "height": 32})", "/rect: 64 by 32 pixels at (1, 0) lies outside"},
        {R"("rect": {"y": 20, "width": 10, "height": 13})", "/rect: 10 by 13 pixels at (0, 20) lies outside"},
        {R"("rect": {"x": -1, "width": 10, "height": 10})", "/rect: 10 by 10 pixels at (-1, 0) lies outside"},
        {R"("rect": {"x": 2147483647, "width": 1, "height": 1})", "/rect: 1 by 1 pixels at (2147483647, 0)"},
        {R"("rect": {"x": 3, "width": 0, "height": 5})", "/rect: 0 by 5 pixels is not a rectangle"},
        {R"("rect": {"width": 2.5, "height": 5})", "/rect/width: "},
        {R"("pivot": [0.5, 1.5])", "/pivot: "},
        {R"("pivot": [-0.1, 0])", "/pivot: "},
        {R"("pixels_per_unit": 0)", "/pixels_per_unit: "},
        {R"("pixels_per_unit": -100)", "/pixels_per_unit: "},
    };
    for (const auto& [json, says] : faults) {
        SCOPED_TRACE(json);
        // Every case rewrites the same file, so nothing loaded from the previous text may remain.
        engine::Resources::UnloadAllForTests();
        Write("Sprites/bad.json",
              std::string(R"({"$type": "Sprite", "texture": {"asset": "Art/sheet.png"}, )") + json + "}");
        auto loaded = engine::Resources::LoadAsset("Sprites/bad");
        ASSERT_FALSE(loaded.ok());
        // The file comes first, then the place inside it, then the reason; matching the start
        // fixes that order.
        EXPECT_THAT(loaded.message(), StartsWith(Path("Sprites/bad.json") + ": " + says));
    }
    const std::pair<const char*, const char*> textures[] = {
        {R"({"$type": "Sprite"})", ": /texture: a sprite names its texture"},
        {R"({"$type": "Sprite", "texture": {"asset": "Art/none.png"}})",
         ": /texture: no resource \"Art/none.png\""},
        {R"({"$type": "Sprite", "texture": {"asset": "Sprites/other"}})",
         ": /texture: Sprites/other is not a"},
    };
    // A valid sprite, written before the loop so that the last case fails for being the wrong type
    // and not for being absent.
    Write("Sprites/other.json", R"({"$type": "Sprite", "texture": {"asset": "Art/sheet.png"}})");
    for (const auto& [json, says] : textures) {
        SCOPED_TRACE(json);
        engine::Resources::UnloadAllForTests();
        Write("Sprites/bad.json", json);
        auto loaded = engine::Resources::LoadAsset("Sprites/bad");
        ASSERT_FALSE(loaded.ok());
        EXPECT_THAT(loaded.message(), StartsWith(Path("Sprites/bad.json") + says));
    }
}

// A checkpoint's flag, as game code holds one.
class Flag : public engine::Component {
public:
    // Null until the field registered under the name "sprite" is filled from the scene file.
    Sprite* sprite = nullptr;
};

// Adds a whole content folder around the resources, so that sprites are reached through a scene as
// in a game.
class SceneSprites : public Sprites {
protected:
    void SetUp() override {
        Sprites::SetUp();
        // The type must be known before a scene that names it is loaded. This runs again for each
        // test, so registering twice has to work.
        engine::RegisterComponent<Flag>("Flag").Field("sprite", &Flag::sprite);
        // Paths start at the Resources folder, so "../" climbs to the content folder. Resources
        // already exists by now, because Sprites::SetUp wrote the sheet into it.
        Write("../build.json", R"({"scenes": ["S"]})");
        Write("../Scenes/S.json", R"({"objects": [
  {"name": "Checkpoint", "components": [{"$type": "Flag", "sprite": {"asset": "Sprites/flag"}}]}
]})");
    }
    // Tests write their sprite files before calling this, since the scene's load reads them. The
    // library ends on return, and the scene is handed over to the caller. A failure to open comes
    // back as the same kind of error as a failed load.
    engine::Expected<std::unique_ptr<engine::Scene>> LoadScene() {
        auto lib = engine::ContentLibrary::Open(folder_.path());
        if (!lib) return lib.error();
        return (*lib)->Load("S");
    }
};

TEST_F(SceneSprites, ASpriteNamedByASceneLoadsWithItAndGivesItsSize) {
    // 16 by 32 pixels at 16 pixels per unit make 1 by 2 units.
    Write("Sprites/flag.json", R"({"$type": "Sprite", "texture": {"asset": "Art/sheet.png"},
        "rect": {"x": 32, "y": 0, "width": 16, "height": 32}, "pivot": [0.5, 0], "pixels_per_unit": 16})");
    auto scene = LoadScene();
    ASSERT_TRUE(scene.ok()) << scene.message();
    Flag* flag = (*scene)->roots().front()->GetComponent<Flag>();
    ASSERT_NE(flag, nullptr);
    ASSERT_NE(flag->sprite, nullptr);
    EXPECT_EQ(flag->sprite->path(), "Sprites/flag");
    EXPECT_FLOAT_EQ(flag->sprite->size().x, 1);
    EXPECT_FLOAT_EQ(flag->sprite->size().y, 2);
    // The lower corner is the size times the pivot, negated: 1 × 0.5 gives -0.5 across, and 2 × 0
    // gives 0 up.
    EXPECT_FLOAT_EQ(flag->sprite->min().x, -0.5f);  // it stands on its position
    EXPECT_FLOAT_EQ(flag->sprite->min().y, 0);
    // The texture keeps its full width of 64; the sprite's rectangle cuts nothing from it.
    EXPECT_EQ(flag->sprite->texture->width(), 64);

    // Every texture and sprite of a folder, settings beside a texture not counted as assets.
    Write("Art/sheet.png.json", R"({"filter": "Point"})");
    Write("Art/more/b.png", yw_test::PngFile(2, 2));
    const auto textures = engine::Resources::LoadAll<engine::Texture>("Art");
    ASSERT_EQ(textures.size(), 2u);
    // Subfolders are included and the results are in path order, so "Art/more" comes before
    // "Art/sheet.png".
    EXPECT_EQ(textures[0]->path(), "Art/more/b.png");
    EXPECT_EQ(textures[1]->path(), "Art/sheet.png");
    EXPECT_EQ(engine::Resources::LoadAll<Sprite>("Sprites").size(), 1u);
}

TEST_F(SceneSprites, AFaultOfTheSpriteOrItsTextureNamesThatFileAndWhereTheSceneUsesIt) {
    // The tail expected after the fault itself: the scene file and the field in it that asked for
    // the sprite.
    const std::string used_by =
        "; used by " + (folder_.path() / "Scenes/S.json").string() + " at /objects/0/components/0/sprite";
    // 60 + 16 is 76, past the texture's width of 64.
    Write("Sprites/flag.json", R"({"$type": "Sprite", "texture": {"asset": "Art/sheet.png"},
        "rect": {"x": 60, "width": 16, "height": 32}})");
    auto scene = LoadScene();
    ASSERT_FALSE(scene.ok());
    EXPECT_THAT(scene.message(),
                StartsWith(Path("Sprites/flag.json") + ": /rect: 16 by 32 pixels at (60, 0)"));
    EXPECT_THAT(scene.message(), HasSubstr(used_by));

    // Needed before the second half, so that the rewritten sprite and texture files are read
    // afresh.
    engine::Resources::UnloadAllForTests();
    Write("Sprites/flag.json", R"({"$type": "Sprite", "texture": {"asset": "Art/sheet.png"}})");
    std::string png = yw_test::PngFile(64, 32);
    // A PNG has an 8 byte signature, then 8 bytes of length and type before its header data, so 20
    // bytes end the file inside that header.
    png.resize(20);
    Write("Art/sheet.png", png);
    scene = LoadScene();
    ASSERT_FALSE(scene.ok());
    EXPECT_THAT(scene.message(), StartsWith(Path("Art/sheet.png") + ": byte 20: the file ends inside"));
    // The texture was asked for by the sprite, so the sprite's file and its texture field are
    // named as the user.
    EXPECT_THAT(scene.message(), HasSubstr("; used by " + Path("Sprites/flag.json") + " at /texture"));
}

}  // namespace
}  // namespace render_test
