/*
 * Loads scenes from JSON text, with material and sprite files in a temporary content folder, and
 * follows them through to what is drawn. The fixture writes the folder and opens it as a content
 * library before the test body runs. A test then hands its scene to the runtime, runs a frame to
 * bring the draw list up to date, and reads the list or what a recording device drew from it.
 * Loaded resources are shared beyond one test, so the fixture unloads them when it ends.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/content/ContentFiles.h"
#include "engine/content/Resources.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/engine/render/RenderKit.h"
#include "tests/support/PngWriter.h"
#include "tests/support/TempFolder.h"

namespace engine::testing {
namespace {

class RenderContent : public RenderTest {
protected:
    // The order matters: folders first, since writing a file does not create them, then the files,
    // then the library that reads them. The library is a local and ends with the constructor, so
    // later loads by path depend on what opening it set up.
    RenderContent() {
        std::filesystem::create_directories(root_ / "Scenes");
        std::filesystem::create_directories(root_ / "Resources" / "Materials");
        Write("build.json", R"({"scenes": []})");
        Write("Resources/Materials/red.json", R"({"$type": "Material", "color": "#ff0000"})");
        Write("Resources/Materials/glass.json",
              R"({"$type": "Material", "color": "#ffffff80", "queue": "Transparent"})");
        auto lib = ContentLibrary::Open(root_);
        // A constructor cannot use the fatal ASSERT macros, which return from the function, so a
        // failure here is only recorded.
        EXPECT_TRUE(lib) << lib.message();
    }
    // This body runs before the members are destroyed, so the resources go while their folder
    // still exists.
    ~RenderContent() override { Resources::UnloadAllForTests(); }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before a following load reads it.
    void Write(const std::string& path, const std::string& text) { std::ofstream(root_ / path) << text; }

    // Must stay declared before root_, which is initialised from it.
    yw_test::TempFolder temp_{"yw-render"};
    const std::filesystem::path root_ = temp_.path();
};

TEST_F(RenderContent, ScenesAuthorMeshRenderersWithSharedMaterials) {
    auto loaded = LoadSceneText(R"({"objects": [
        {"name": "Pillar", "position": [1, 0, 0], "components": [
            {"$type": "MeshRenderer", "mesh": "Capsule", "material": {"asset": "Materials/red"},
             "color": "#ffffff80"}]},
        {"name": "Window", "position": [0, 0, 4], "components": [
            {"$type": "MeshRenderer", "mesh": "Plane", "material": {"asset": "Materials/glass"}}]},
        {"name": "Zone", "components": [{"$type": "Renderer", "color": "#00ff00"}]},
        {"name": "Bare", "components": [{"$type": "MeshRenderer"}]}]})",
                                "inline");
    ASSERT_TRUE(loaded) << loaded.message();
    runtime_.SetScene(std::move(loaded).value());

    const auto* pillar = scene().Find("Pillar")->GetComponent<MeshRenderer>();
    EXPECT_EQ(pillar->mesh(), Mesh::Primitive(PrimitiveType::Capsule));
    ASSERT_NE(pillar->shared_material(), nullptr);
    // Comparing pointers shows that the scene and a direct load by path share one material object.
    EXPECT_EQ(pillar->shared_material(), Resources::Load<Material>("Materials/red"));
    EXPECT_EQ(Resources::Load<Material>("Materials/glass")->queue(), RenderQueue::Transparent);
    EXPECT_EQ(scene().Find("Zone")->GetComponent<Renderer>()->color(), Color::Green());
    EXPECT_EQ(scene().Find("Bare")->GetComponent<MeshRenderer>()->mesh(), nullptr);

    // A copy shares the mesh and the material asset.
    SceneObject& copy = scene().Instantiate(*scene().Find("Pillar"));
    copy.transform().SetPosition({2, 0, 0});
    EXPECT_EQ(copy.GetComponent<MeshRenderer>()->mesh(), pillar->mesh());
    EXPECT_EQ(copy.GetComponent<MeshRenderer>()->shared_material(), pillar->shared_material());

    Frame();
    RecordingDevice device;
    device.Draw(list(), view_);
    // The pillar, its copy and the window. Zone is a plain Renderer and Bare has no mesh, so
    // neither adds an item.
    ASSERT_EQ(device.drawn().size(), 3u);
    // The material's red (1, 0, 0, 1) times the renderer's white with alpha 80 hex, which is 128
    // of 255.
    EXPECT_EQ(device.drawn()[0].color, (Color{1, 0, 0, 128.0f / 255}));
    EXPECT_EQ(device.drawn()[1].color, device.drawn()[0].color);
    EXPECT_TRUE(device.drawn()[2].transparent);
    EXPECT_EQ(device.drawn()[2].mesh, Mesh::Primitive(PrimitiveType::Plane));
}

TEST_F(RenderContent, FaultsNameTheFileAndPlace) {
    Write("Resources/Materials/bad.json", R"({"$type": "Material", "queue": "Glass"})");
    const struct {
        const char* components;
        const char* message;
    } cases[] = {
        {R"({"$type": "MeshRenderer", "mesh": "Cone"})", "inline: /objects/0/components/0/mesh:"},
        {R"({"$type": "MeshRenderer", "material": {"asset": "Materials/none"}})",
         "inline: /objects/0/components/0/material: no resource \"Materials/none\""},
        {R"({"$type": "MeshRenderer", "material": {"asset": "Materials/bad"}})", "bad.json: /queue:"},
        {R"({"$type": "Renderer", "color": "red"})", "inline: /objects/0/components/0/color:"},
    };
    // Each case becomes the only component of the only object, which is why the places all begin
    // with /objects/0/components/0.
    for (const auto& c : cases) {
        auto loaded = LoadSceneText(
            std::string(R"({"objects": [{"name": "A", "components": [)") + c.components + "]}]}", "inline");
        ASSERT_FALSE(loaded) << c.components;
        // Searched for anywhere in the message, because a fault inside the material file is
        // reported with that file's name, which starts with the temporary folder's path.
        EXPECT_NE(loaded.message().find(c.message), std::string::npos) << loaded.message();
    }
}

TEST_F(RenderContent, SpriteRenderersDrawAQuadOfTheirSpriteAmongTheTransparentItems) {
    std::filesystem::create_directories(root_ / "Resources" / "Sprites");
    // At the default 100 pixels per unit, 200 by 100 pixels make 2 by 1 units.
    Write("Resources/Sprites/flag.png", yw_test::PngFile(200, 100));
    // 2 × 1 units, its pivot a quarter in from the left at the bottom.
    Write("Resources/Sprites/flag.json",
          R"({"$type": "Sprite", "texture": {"asset": "Sprites/flag.png"}, "pivot": [0.25, 0]})");
    auto loaded = LoadSceneText(R"({"objects": [
        {"name": "Flag", "position": [10, 0, 5], "components": [
            {"$type": "SpriteRenderer", "sprite": {"asset": "Sprites/flag"}, "color": "#ff0000"}]},
        {"name": "Mirrored", "position": [0, 0, 1], "components": [
            {"$type": "SpriteRenderer", "sprite": {"asset": "Sprites/flag"}, "flip_x": true}]},
        {"name": "Blank", "components": [{"$type": "SpriteRenderer"}]},
        {"name": "Glass", "position": [0, 0, 3], "components": [
            {"$type": "MeshRenderer", "mesh": "Box", "material": {"asset": "Materials/glass"}}]},
        {"name": "Wall", "position": [0, 0, 9], "components": [{"$type": "MeshRenderer", "mesh": "Box"}]}]})",
                                "inline");
    ASSERT_TRUE(loaded) << loaded.message();
    runtime_.SetScene(std::move(loaded).value());
    // From z = -10 looking along z, the flag is 15 away in depth, the glass 13 and the mirrored
    // flag 11, which gives the order expected below.
    view_.position = {0, 0, -10};
    Frame();

    // The wall first (opaque), then back to front: the flag, the glass box, the mirrored flag.
    ASSERT_EQ(list().items().size(), 4u);
    EXPECT_EQ(list().opaque_count(), 1u);
    const DrawItem& flag = list().items()[1];
    const DrawItem& mirrored = list().items()[3];
    EXPECT_EQ(list().items()[2].mesh, Mesh::Primitive(PrimitiveType::Box));
    ASSERT_NE(flag.sprite, nullptr);
    EXPECT_EQ(flag.sprite, Resources::Load<Sprite>("Sprites/flag"));
    EXPECT_EQ(flag.mesh, Mesh::Primitive(PrimitiveType::Quad));
    // The scene names no material for the flag, so the shared sprite material stands in.
    EXPECT_EQ(flag.material, Material::DefaultSprite());
    EXPECT_TRUE(flag.transparent);
    EXPECT_EQ(flag.color, Color::Red());

    // The quad's corners: (−0.5, −0.5) and (0.5, 0.5) become the sprite's rectangle about its pivot.
    auto corner = [](const DrawItem& item, float x, float y) { return item.matrix.MultiplyPoint({x, y, 0}); };
    // The pivot is 0.25 of the 2 unit width, so the left edge lies 0.5 left of x = 10 and the
    // right edge 1.5 right of it. The pivot's height of 0 puts the bottom edge at y = 0.
    EXPECT_EQ(corner(flag, -0.5f, -0.5f), (Vector3{9.5f, 0, 5}));
    EXPECT_EQ(corner(flag, 0.5f, 0.5f), (Vector3{11.5f, 1, 5}));
    // Unflipped, the sprite spans x from -0.5 to 1.5 about its pivot. The flip negates both, so
    // the quad's left corner lands at 0.5 and its right corner at -1.5.
    EXPECT_EQ(corner(mirrored, -0.5f, -0.5f), (Vector3{0.5f, 0, 1})) << "mirrored about the pivot";
    EXPECT_EQ(corner(mirrored, 0.5f, 0.5f), (Vector3{-1.5f, 1, 1}));

    // A colour set by game code, or a flip, is taken without a rebuild.
    auto& renderer = *scene().Find("Flag")->GetComponent<SpriteRenderer>();
    renderer.SetColor(Color::Green());
    renderer.SetFlipY(true);
    Frame();
    EXPECT_FALSE(list().stats().rebuilt);
    // Read from the list again after the frame, so the check does not lean on the item references
    // taken before it.
    EXPECT_EQ(list().items()[1].color, Color::Green());
    // The pivot is on the bottom edge, so flipping in y turns the top corner from y = 1 to y = -1
    // and leaves x alone.
    EXPECT_EQ(corner(list().items()[1], 0.5f, 0.5f), (Vector3{11.5f, -1, 5}));
}

}  // namespace
}  // namespace engine::testing
