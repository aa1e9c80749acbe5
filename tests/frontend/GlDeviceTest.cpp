#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PngHeader.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "frontend/GlDevice.h"
#include "tests/frontend/GlTestWindow.h"
#include "tests/frontend/PatternTexture.h"
#include "tests/support/PngWriter.h"
#include "tests/support/TempFolder.h"

namespace {

using engine::Color;
using engine::Vector3;

// A scene seen by one camera 5 units in front of the origin, looking along +z at it.
class GlDeviceTest : public yw_test::GlTestWindow {
protected:
    static constexpr Color kClear{0.1f, 0.2f, 0.3f, 1};

    void SetUp() override {
        GlTestWindow::SetUp();
        if (IsSkipped()) return;
        auto made = frontend::GlDevice::Create();
        ASSERT_TRUE(made) << made.error().message;
        device_ = std::move(made).value();
        engine::RegisterRenderTypes();
        engine::Input::SetScreenSize(kWidth, kHeight);
        runtime_ = std::make_unique<engine::Runtime>();
        runtime_->SetScene(std::make_unique<engine::Scene>("Device"));
        engine::SceneObject& eye = scene().CreateObject("Eye");
        eye.SetTag(engine::Camera::kMainCameraTag);
        eye.transform().SetPosition({0, 0, -5});
        camera_ = &eye.AddComponent<engine::Camera>();
        camera_->clear_color = kClear;
    }
    void TearDown() override {
        device_.reset();
        runtime_.reset();
        engine::Input::SetScreenSize(engine::Input::kDefaultScreenWidth, engine::Input::kDefaultScreenHeight);
        GlTestWindow::TearDown();
    }

    engine::Scene& scene() { return *runtime_->scene(); }
    engine::Material& NewMaterial(Color color, engine::RenderQueue queue = engine::RenderQueue::Opaque) {
        auto& m = *materials_.emplace_back(std::make_unique<engine::Material>());
        m.color = color;
        m.SetQueue(queue);
        return m;
    }
    engine::MeshRenderer& Add(Vector3 position, engine::PrimitiveType mesh, engine::Material& material,
                              Vector3 scale = {1, 1, 1}) {
        engine::SceneObject& o = scene().CreateObject("Thing");
        o.transform().SetPosition(position);
        o.transform().SetLocalScale(scale);
        auto& r = o.AddComponent<engine::MeshRenderer>();
        r.SetPrimitive(mesh);
        r.SetSharedMaterial(&material);
        return r;
    }
    // One frame of the engine, then the device's drawing into the back buffer (not yet shown).
    void FrameAndDraw() {
        runtime_->Frame(1.0f / 60);
        device_->DrawFrame(kWidth, kHeight);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // Where a world point is drawn, in whole pixels from the bottom-left corner.
    std::pair<int, int> ScreenOf(Vector3 world) const {
        const Vector3 s = camera_->WorldToScreenPoint(world);
        return {static_cast<int>(std::floor(s.x)), static_cast<int>(std::floor(s.y))};
    }
    static std::array<float, 3> Rgb(Color c, float light = 1) {
        return {c.r * light, c.g * light, c.b * light};
    }

    std::unique_ptr<frontend::GlDevice> device_;
    std::unique_ptr<engine::Runtime> runtime_;
    engine::Camera* camera_ = nullptr;
    std::vector<std::unique_ptr<engine::Material>> materials_;
};

// 8-bit channels: a value may land one step off after interpolation across the face.
constexpr int kTolerance = 2;

TEST_F(GlDeviceTest, DrawsTheMaterialColourAtTheBoxAndTheClearColourAround) {
    const Color colour{0.8f, 0.4f, 0.2f, 1};
    Add({0, 0, 0}, engine::PrimitiveType::Box, NewMaterial(colour));
    // The face towards the camera has the normal (0, 0, −1); the documented formula, for the
    // default light and for an ambient term of 1 (every colour drawn as it is).
    const Vector3 l = device_->lighting.direction.Normalized();
    const float facing = std::max(0.0f, Vector3::Dot(Vector3{0, 0, -1}, -l));
    struct Case {
        float ambient;
        float light;
    } cases[] = {{1, 1}, {0.4f, 0.4f + 0.6f * facing}, {0, facing}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ambient);
        device_->lighting.ambient = c.ambient;
        FrameAndDraw();
        const auto [x, y] = ScreenOf({0, 0, -0.5f});
        EXPECT_TRUE(RegionIs(x, y, 2, Rgb(colour, c.light), kTolerance));
        EXPECT_TRUE(RegionIs(3, 3, 2, Rgb(kClear), 1));
        EXPECT_TRUE(RegionIs(kWidth - 4, kHeight - 4, 2, Rgb(kClear), 1));
    }
    EXPECT_EQ(device_->stats().draw_calls, 1);
}

TEST_F(GlDeviceTest, BatchesOpaqueItemsByMaterialAndMeshAndDrawsEachWhereItIs) {
    engine::Material& red = NewMaterial({1, 0, 0, 1});
    engine::Material& green = NewMaterial({0, 1, 0, 1});
    const std::vector<Vector3> reds = {{-1.5f, 1, 0}, {1.5f, 1, 0}, {0, -1, 0}};
    for (Vector3 p : reds)
        Add(p, engine::PrimitiveType::Box, red, {0.5f, 0.5f, 0.5f});
    Add({-1.5f, -1, 0}, engine::PrimitiveType::Sphere, green, {0.5f, 0.5f, 0.5f});
    device_->lighting.ambient = 1;
    FrameAndDraw();
    EXPECT_EQ(device_->stats().draw_calls, 2);
    EXPECT_EQ(device_->stats().items, 4);
    for (Vector3 p : reds) {
        const auto [x, y] = ScreenOf(p + Vector3{0, 0, -0.25f});
        EXPECT_TRUE(RegionIs(x, y, 1, {1, 0, 0}, kTolerance)) << p;
    }
    const auto [x, y] = ScreenOf({-1.5f, -1, -0.25f});
    EXPECT_TRUE(RegionIs(x, y, 1, {0, 1, 0}, kTolerance));
    const auto [cx, cy] = ScreenOf({0, 1, 0});  // between the top two
    EXPECT_TRUE(RegionIs(cx, cy, 1, Rgb(kClear), 1));
}

TEST_F(GlDeviceTest, TransparentItemsBlendOverOpaqueOnesBackToFront) {
    device_->lighting.ambient = 1;
    Add({0, 0, 0}, engine::PrimitiveType::Box, NewMaterial({1, 0, 0, 1}));
    const auto see_through = engine::RenderQueue::Transparent;
    // Both quads cover the box's centre; the nearer one (made first) must be drawn last.
    Add({0, 0, -2}, engine::PrimitiveType::Quad, NewMaterial({0, 0, 1, 0.5f}, see_through), {1, 1, 1});
    Add({0, 0, -1}, engine::PrimitiveType::Quad, NewMaterial({0, 1, 0, 0.5f}, see_through), {3, 3, 1});
    FrameAndDraw();
    // red, then green at one half, then blue at one half over that.
    const auto [x, y] = ScreenOf({0, 0, -2});
    EXPECT_TRUE(RegionIs(x, y, 1, {0.25f, 0.25f, 0.5f}, kTolerance));
    // Outside the box the green quad is over the clear colour.
    const auto [gx, gy] = ScreenOf({1.2f, 0, -1});
    EXPECT_TRUE(RegionIs(gx, gy, 1, {kClear.r / 2, kClear.g / 2 + 0.5f, kClear.b / 2}, kTolerance));
}

TEST_F(GlDeviceTest, TexturedQuadsShowTheirTexturesPixels) {
    const yw_test::PatternTexture pattern("gl-device");
    ASSERT_TRUE(pattern.texture());
    engine::Texture& texture = *pattern.texture();
    const auto texel = &yw_test::PatternTexture::Texel;
    device_->lighting.ambient = 1;

    // A sprite of one pixel, (3, 1) from the top-left corner, 2 world units wide, left of centre.
    engine::Sprite sprite;
    sprite.texture = &texture;
    sprite.rect = {3, 1, 1, 1};
    sprite.pixels_per_unit = 0.5f;
    engine::SceneObject& s = scene().CreateObject("Sprite");
    s.transform().SetPosition({-1.5f, 0, 0});
    s.AddComponent<engine::SpriteRenderer>().SetSprite(&sprite);

    // The whole texture on a quad 2 units wide, right of centre: its top-left pixel at the top left.
    engine::Material& textured = NewMaterial(Color::White());
    textured.texture = &texture;
    Add({1.5f, 0, 0}, engine::PrimitiveType::Quad, textured, {2, 2, 1});

    FrameAndDraw();
    EXPECT_EQ(device_->stats().texture_failures, 0) << device_->texture_error();
    const auto [sx, sy] = ScreenOf({-1.5f, 0, 0});
    EXPECT_TRUE(RegionIs(sx, sy, 2, texel(3, 1), kTolerance));
    // Seen from the camera, which looks along +z, world +x is to the right: the image stands upright.
    const auto [qx, qy] = ScreenOf({1.5f - 0.75f, 0.75f, 0});
    const auto [rx, ry] = ScreenOf({1.5f + 0.75f, -0.75f, 0});
    EXPECT_TRUE(RegionIs(qx, qy, 1, texel(0, 0), kTolerance));
    EXPECT_TRUE(RegionIs(rx, ry, 1, texel(3, 3), kTolerance));
}

TEST_F(GlDeviceTest, SmallRoundMeshesAreDrawnInFewerSegmentsAndStillCoverTheirPlace) {
    // Lit from the camera with no ambient term: what faces the camera is bright, and a mesh wound the
    // wrong way round would show the inside of its far side, which faces away: black.
    device_->lighting = {{0, 0, 1}, 0};
    const Color colour{0.9f, 0.5f, 0.1f, 1};
    engine::Material& material = NewMaterial(colour);
    // A unit spans some 21 pixels at a depth of 5 here (the middle level for all three) and some 5
    // at 20 (the coarsest).
    const engine::PrimitiveType types[] = {engine::PrimitiveType::Sphere, engine::PrimitiveType::Capsule,
                                           engine::PrimitiveType::Cylinder};
    std::vector<Vector3> places;
    for (int i = 0; i < 3; ++i) {
        const float x = static_cast<float>(i) - 1;
        for (const Vector3 p : {Vector3{x * 1.3f, -1, 0}, Vector3{x * 4, 4, 15}}) {
            Add(p, types[i], material, {1, 1, 1});
            places.push_back(p);
        }
    }
    FrameAndDraw();
    EXPECT_EQ(device_->stats().draw_calls, 6) << "one draw per mesh and level";
    for (const Vector3 p : places) {
        // The surface there faces the camera within some 60 degrees (a coarse facet's normals, a
        // pixel's width on a small one): between 0.5 and 1 times the colour.
        const auto [x, y] = ScreenOf(p);
        EXPECT_TRUE(RegionIs(x, y, 0, Rgb(colour, 0.75f), static_cast<int>(0.25f * 0.9f * 255))) << p;
        // Just beyond the side of each (radius 0.5 in x) is the clear colour.
        const auto [ox, oy] = ScreenOf(p + Vector3{0.75f, 0, 0});
        EXPECT_TRUE(RegionIs(ox, oy, 0, Rgb(kClear), 1)) << p;
    }
}

}  // namespace
