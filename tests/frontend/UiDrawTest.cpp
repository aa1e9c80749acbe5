// The UI drawn by the window's device into a real GL context, read back pixel by pixel.
#include <array>
#include <cstdio>
#include <memory>

#include "engine/render/Camera.h"
#include "engine/render/PngHeader.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "frontend/GlDevice.h"
#include "tests/frontend/GlTestWindow.h"
#include "tests/frontend/PatternTexture.h"
#include "tests/frontend/UiKitForDrawing.h"
#include "tests/support/PngWriter.h"
#include "tests/support/TempFolder.h"

namespace {

using engine::Color;

// Blending seldom lands on a whole 8-bit step: the faded element's blue below, 0.25 + 0.3 × 0.75 =
// 0.475, is 121.1 out of 255.
constexpr int kTolerance = 2;

// Holds one scene and one device per test. A test builds elements in `ui_`, calls FrameAndDraw,
// then compares pixels with colours worked out by Over or Rgb. Pixel y counts upwards from the
// bottom row, as the layout's does.
class UiDrawTest : public yw_test::GlTestWindow {
protected:
    static constexpr Color kClear{0.1f, 0.2f, 0.3f, 1};

    void SetUp() override {
        GlTestWindow::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the code
        // would go on to create a device.
        if (IsSkipped()) return;
        auto made = frontend::GlDevice::Create();
        // A failure here leaves `ui_` and `camera_` null; googletest then passes over the test
        // body but still runs TearDown.
        ASSERT_TRUE(made) << made.error().message;
        device_ = std::move(made).value();
        // UiScene also sets the input's screen size, so the layout works in the same kWidth ×
        // kHeight that DrawFrame is given.
        ui_ = std::make_unique<yw_test::UiScene>(kWidth, kHeight);
        engine::SceneObject& eye = ui_->scene().CreateObject("Eye");
        eye.SetTag(engine::Camera::kMainCameraTag);
        camera_ = &eye.AddComponent<engine::Camera>();
        camera_->clear_color = kClear;
    }
    // The device goes before the base tears down, not later with the fixture's members. This also
    // runs after a skip or a failed SetUp, when resetting the null pointers does nothing.
    void TearDown() override {
        device_.reset();
        ui_.reset();
        GlTestWindow::TearDown();
    }
    // The scene must run a frame first, so that layout and button states reflect what the test has
    // just changed. The assertion returns from this helper only: a GL error fails the test, but
    // the pixel checks after the call still run.
    void FrameAndDraw() {
        ui_->Frame();
        device_->DrawFrame(kWidth, kHeight);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // Source-over blending on an opaque background; the alpha of `below` is ignored. Blue at 0.25
    // over kClear gives (0.075, 0.15, 0.475).
    static std::array<float, 3> Over(Color c, Color below) {
        return {c.r * c.a + below.r * (1 - c.a), c.g * c.a + below.g * (1 - c.a),
                c.b * c.a + below.b * (1 - c.a)};
    }
    static std::array<float, 3> Rgb(Color c) { return {c.r, c.g, c.b}; }

    std::unique_ptr<frontend::GlDevice> device_;
    std::unique_ptr<yw_test::UiScene> ui_;
    // Points into the scene that `ui_` holds, so it must not be used after `ui_` is reset.
    engine::Camera* camera_ = nullptr;
};

TEST_F(UiDrawTest, APanelShowsItsColourInsideItsRectangleOverTheCameraAndNotOutside) {
    // 160 × 120: the panel spans x 10 … 70 and y 40 … 80, its child 30 … 50 and 50 … 70.
    engine::SceneObject& root = ui_->canvas().object();
    // Positions count from the parent's centre: 80 − 40 = 40, and half the width, 30, each way
    // gives x 10 … 70.
    engine::SceneObject& panel = ui_->Element("Panel", root, {-40, 0}, {60, 40}, Color::Red());
    ui_->Element("Child", panel, {0, 0}, {20, 20}, Color::Green());
    // Faded twice: 0.5 by a group above, 0.5 by its own colour.
    engine::SceneObject& fade = ui_->Element("Fade", root, {40, 0}, {40, 40}, Color::White(), false);
    // This element has no image of its own, so it adds nothing but the group's alpha: 0.5 × 0.5
    // leaves the child at 0.25.
    fade.AddComponent<engine::CanvasGroup>().alpha = 0.5f;
    ui_->Element("Faded", fade, {0, 0}, {40, 40}, Color{0, 0, 1, 0.5f});
    // A canvas behind: it shows only where the first draws nothing.
    engine::Canvas& back = ui_->MakeCanvas("Back", -1);
    // Spans x −10 … 90 and y 55 … 65, so it can show only left of the panel and in x 70 … 90.
    ui_->Element("Behind", back.object(), {-40, 0}, {100, 10}, Color{1, 0, 1, 1});
    FrameAndDraw();

    // This point and the next lie within the magenta band's rows, so they fail if the back canvas
    // is drawn over the front one.
    EXPECT_TRUE(RegionIs(15, 60, 3, Rgb(Color::Red()), kTolerance));
    EXPECT_TRUE(RegionIs(40, 60, 5, Rgb(Color::Green()), kTolerance));
    EXPECT_TRUE(RegionIs(40, 45, 1, Rgb(Color::Red()), kTolerance)) << "the canvas behind is under it";
    EXPECT_TRUE(RegionIs(4, 60, 1, Rgb(Color{1, 0, 1, 1}), kTolerance));
    EXPECT_TRUE(RegionIs(120, 60, 10, Over({0, 0, 1, 0.25f}, kClear), kTolerance));
    // Outside: the camera's clear colour, up to the panel's edge pixels.
    EXPECT_TRUE(RegionIs(40, 83, 2, Rgb(kClear), kTolerance));
    EXPECT_TRUE(RegionIs(40, 36, 2, Rgb(kClear), kTolerance));
    EXPECT_TRUE(RegionIs(150, 10, 5, Rgb(kClear), kTolerance));
    // Between the panel and the faded element, and above the magenta band, which ends at y 65.
    EXPECT_TRUE(RegionIs(80, 72, 1, Rgb(kClear), kTolerance));
    // Pixel n covers n … n + 1, so the panel owns columns 10 … 69 and rows 40 … 79; column 70 and
    // row 80 are the first outside.
    EXPECT_TRUE(RegionIs(10, 79, 0, Rgb(Color::Red()), kTolerance));
    EXPECT_TRUE(RegionIs(69, 79, 0, Rgb(Color::Red()), kTolerance));
    EXPECT_TRUE(RegionIs(70, 79, 0, Rgb(kClear), kTolerance));
    EXPECT_TRUE(RegionIs(10, 80, 0, Rgb(kClear), kTolerance));
    EXPECT_GE(device_->stats().ui_draw_calls, 1);
}

TEST_F(UiDrawTest, ButtonStatesShowTheirTintsAndASpriteItsTexels) {
    const yw_test::PatternTexture pattern("ui-draw");
    ASSERT_TRUE(pattern.texture());
    engine::Texture& texture = *pattern.texture();
    const auto texel = &yw_test::PatternTexture::Texel;
    engine::Sprite sprite;
    sprite.texture = &texture;
    sprite.rect = {0, 0, 4, 4};
    engine::SceneObject& picture =
        ui_->Element("Picture", ui_->canvas().object(), {40, 0}, {40, 40}, Color::White());
    // The image holds a pointer to the local sprite, which has to outlive each draw in this test.
    picture.GetComponent<engine::Image>()->sprite = &sprite;

    engine::SceneObject& o =
        ui_->Element("Button", ui_->canvas().object(), {-40, 0}, {40, 40}, Color::White());
    auto& button = o.AddComponent<engine::Button>();
    button.normal_color = {0.8f, 0.2f, 0.2f, 1};
    button.highlighted_color = {0.2f, 0.8f, 0.2f, 1};
    button.pressed_color = {0.2f, 0.2f, 0.8f, 1};
    button.disabled_color = {0.6f, 0.6f, 0.6f, 0.5f};
    // The loop picks its input step by comparing colours, so the four tints must stay different
    // from each other.
    const std::pair<Color, const char*> states[] = {{button.normal_color, "normal"},
                                                    {button.highlighted_color, "highlighted"},
                                                    {button.pressed_color, "pressed"},
                                                    {button.disabled_color, "disabled"}};
    // Input carries over from one pass to the next, so the order matters: the press relies on the
    // pointer already resting on the button's centre, (40, 60).
    for (const auto& [tint, state] : states) {
        if (tint == button.highlighted_color) engine::Input::SetPointer({40, 60});
        if (tint == button.pressed_color) engine::Input::SetMouseButton(0, true);
        // Button and pointer are released first, so the grey comes from `interactable` alone. Its
        // alpha of 0.5 lets the clear colour through: red is 0.6 × 0.5 + 0.1 × 0.5 = 0.35.
        if (tint == button.disabled_color) {
            engine::Input::SetMouseButton(0, false);
            engine::Input::SetPointer({0, 0});
            button.interactable = false;
        }
        FrameAndDraw();
        EXPECT_TRUE(RegionIs(40, 60, 10, Over(tint, kClear), kTolerance)) << state;
    }
    EXPECT_EQ(device_->stats().texture_failures, 0) << device_->texture_error();
    // Upright: the image's top-left pixel at the top left of the element (x 100 … 140, y 40 … 80).
    EXPECT_TRUE(RegionIs(104, 75, 2, texel(0, 0), kTolerance));
    // Four texels over 40 pixels make blocks of 10, so texel (3, 3) fills x 130 … 140, y 40 … 50.
    // Texel rows count down from the top while pixel rows count up.
    EXPECT_TRUE(RegionIs(135, 44, 2, texel(3, 3), kTolerance));
    EXPECT_TRUE(RegionIs(135, 75, 2, texel(3, 0), kTolerance));
}

TEST_F(UiDrawTest, ACamerasCanvasIsDrawnAfterItsCameraClippedToItsRectangleAndOverlaysOverEverything) {
    // The left camera covers x 0 … 80, the right one (drawn after it) x 80 … 160.
    camera_->rect = {0, 0, 0.5f, 1};
    engine::SceneObject& right_eye = ui_->scene().CreateObject("Right");
    auto& right = right_eye.AddComponent<engine::Camera>();
    right.rect = {0.5f, 0, 0.5f, 1};
    right.depth = 1;
    constexpr Color kRightClear{0.3f, 0.3f, 0.1f, 1};
    right.clear_color = kRightClear;
    // The fixture's canvas is drawn by the left camera; a band twice the camera's width is cut at
    // its edge, and the right camera's clear cannot wipe it, nor the left camera's clear cover it.
    ui_->canvas().SetRenderMode(engine::RenderMode::ScreenSpaceCamera);
    ui_->canvas().render_camera = camera_;
    // Centred at x 40, the band would span x −40 … 120 uncut, so it would cover the point checked
    // at x 85.
    ui_->Element("Band", ui_->canvas().object(), {0, 0}, {160, 20}, Color::Green());
    // −10 is below the first canvas's 0: ordered by that number alone, this canvas would come
    // first and the cameras' clears would wipe it.
    engine::Canvas& overlay = ui_->MakeCanvas("Overlay", -10);  // an overlay: after every camera
    // Centred at (80, 20), it covers x 60 … 100 and y 10 … 30, 20 pixels on each side of the
    // cameras' border.
    ui_->Element("Over", overlay.object(), {0, -40}, {40, 20}, Color::Red());
    FrameAndDraw();

    EXPECT_TRUE(RegionIs(5, 60, 3, Rgb(Color::Green()), kTolerance));
    EXPECT_TRUE(RegionIs(75, 60, 3, Rgb(Color::Green()), kTolerance));
    EXPECT_TRUE(RegionIs(85, 60, 3, Rgb(kRightClear), kTolerance)) << "clipped to its camera";
    // Above the band, the left half keeps its own clear colour, so the right camera's clear stayed
    // inside its rectangle.
    EXPECT_TRUE(RegionIs(40, 90, 3, Rgb(kClear), kTolerance));
    // The overlay stands over both cameras, across their border.
    EXPECT_TRUE(RegionIs(75, 20, 3, Rgb(Color::Red()), kTolerance));
    EXPECT_TRUE(RegionIs(85, 20, 3, Rgb(Color::Red()), kTolerance));
}

}  // namespace
