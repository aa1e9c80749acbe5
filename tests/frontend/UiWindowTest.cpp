// The UI in a real window: drawn over the camera, and following the window when it is made smaller
// (the window reports its new size, the layout places the elements again, the device draws them there).
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/ui/Text.h"
#include "frontend/GlDevice.h"
#include "frontend/Platform.h"
#include "tests/frontend/GlTestWindow.h"
#include "tests/frontend/UiKitForDrawing.h"

namespace {

using engine::Color;

std::array<int, 3> PixelAt(int x, int y) {
    std::uint8_t p[4] = {};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

bool Near(std::array<int, 3> p, Color c) {
    const int want[3] = {static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f),
                         static_cast<int>(c.b * 255 + 0.5f)};
    for (int i = 0; i < 3; ++i)
        if (std::abs(p[i] - want[i]) > 2) return false;
    return true;
}

// Of every pixel of the drawable, whether it has the panel's colour: all of them inside `r` and none
// outside it (one pixel of slack at each edge, where the rectangle's border falls between pixels).
::testing::AssertionResult ColourExactlyIn(const engine::Rect& r, Color colour, int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                             static_cast<std::size_t>(x)) *
                                            4];
            const bool has = Near({p[0], p[1], p[2]}, colour);
            const float cx = static_cast<float>(x) + 0.5f;
            const float cy = static_cast<float>(y) + 0.5f;
            const bool inside = cx > r.x + 1 && cx < r.x_max() - 1 && cy > r.y + 1 && cy < r.y_max() - 1;
            const bool outside = cx < r.x - 1 || cx > r.x_max() + 1 || cy < r.y - 1 || cy > r.y_max() + 1;
            if (inside && !has)
                return ::testing::AssertionFailure() << "(" << x << ", " << y << ") inside lacks the colour";
            if (outside && has)
                return ::testing::AssertionFailure() << "(" << x << ", " << y << ") outside has the colour";
        }
    return ::testing::AssertionSuccess();
}

// Pixels that differ from the clear colour outside `skip` (the panel): how many lie inside `label`
// and how many outside it.
std::pair<int, int> InkAround(const engine::Rect& label, const engine::Rect& skip, Color clear, int width,
                              int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float cx = static_cast<float>(x) + 0.5f;
            const float cy = static_cast<float>(y) + 0.5f;
            if (cx > skip.x - 1 && cx < skip.x_max() + 1 && cy > skip.y - 1 && cy < skip.y_max() + 1)
                continue;
            const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                             static_cast<std::size_t>(x)) *
                                            4];
            if (Near({p[0], p[1], p[2]}, clear)) continue;
            const bool in = cx >= label.x && cx <= label.x_max() && cy >= label.y && cy <= label.y_max();
            ++(in ? inside : outside);
        }
    return {inside, outside};
}

TEST(UiWindow, APanelIsDrawnInItsRectangleAndFollowsTheWindowWhenItIsMadeSmaller) {
#ifdef YW_TEST_SANITIZED
    GTEST_SKIP() << "window tests run in the default build only";
#endif
    std::string why;
    if (!yw_test::TestDisplay::Ensure(why)) GTEST_SKIP() << why;
    frontend::WindowOptions options;
    options.width = 480;
    options.height = 320;
    options.uncapped = true;
    auto platform = frontend::Platform::Open(options);
    if (!platform) GTEST_SKIP() << platform.error().message;
    auto device = frontend::GlDevice::Create();
    ASSERT_TRUE(device) << device.error().message;

    yw_test::UiScene ui(480, 320);
    (*platform)->mapping().SetSizes((*platform)->sizes());
    constexpr Color kClear{0.1f, 0.1f, 0.2f, 1};
    engine::SceneObject& eye = ui.scene().CreateObject("Eye");
    eye.SetTag(engine::Camera::kMainCameraTag);
    eye.AddComponent<engine::Camera>().clear_color = kClear;
    // Scaled with the screen from 480 × 320: a panel 40 % of the width, 30 % of the height, right of centre.
    ui.canvas().SetScaleWithScreenSize(true);
    ui.canvas().SetReferenceResolution({480, 320});
    constexpr Color kPanel{0.9f, 0.6f, 0.2f, 1};
    auto& panel = *ui.Element("Panel", ui.canvas().object(), {60, 0}, {192, 96}, kPanel)
                       .GetComponent<engine::RectTransform>();

    engine::SceneObject& label =
        ui.Element("Label", ui.canvas().object(), {-140, 40}, {160, 90}, kPanel, false);
    auto& text = label.AddComponent<engine::Text>();
    text.SetText("Wrapped text, Ελληνικά, кириллица");
    text.SetFontSize(18);
    const auto& label_rect = label.GetComponent<engine::RectTransform>()->screen_rect();

    auto frame = [&] {
        (*platform)->PollEvents();
        ui.Frame();
        const auto& s = (*platform)->sizes();
        (*device)->DrawFrame(s.drawable_width, s.drawable_height);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    };
    frame();
    EXPECT_FLOAT_EQ(panel.screen_rect().x, 240 + 60 - 96);
    EXPECT_TRUE(ColourExactlyIn(panel.screen_rect(), kPanel, 480, 320));
    EXPECT_TRUE(Near(PixelAt(10, 10), kClear));
    ASSERT_GT(text.layout().Lines().size(), 1u);  // it wrapped in its box
    auto [ink, stray] = InkAround(label_rect, panel.screen_rect(), kClear, 480, 320);
    EXPECT_GT(ink, 200);
    EXPECT_EQ(stray, 0);

    SDL_SetWindowSize((*platform)->window(), 240, 160);
    for (int i = 0; i < 100 && engine::Input::ScreenWidth() != 240; ++i) {
        SDL_Delay(10);
        frame();
    }
    ASSERT_EQ(engine::Input::ScreenWidth(), 240) << "the window never reported its new size";
    ASSERT_EQ(engine::Input::ScreenHeight(), 160);
    frame();
    // Half the screen, half the scale: the panel is half as large, at half the distance.
    EXPECT_FLOAT_EQ(panel.screen_rect().x, 120 + 30 - 48);
    EXPECT_FLOAT_EQ(panel.screen_rect().width, 96);
    EXPECT_TRUE(ColourExactlyIn(panel.screen_rect(), kPanel, 240, 160));
    EXPECT_FLOAT_EQ(label_rect.width, 80);
    std::tie(ink, stray) = InkAround(label_rect, panel.screen_rect(), kClear, 240, 160);
    EXPECT_GT(ink, 50);
    EXPECT_EQ(stray, 0);
}

}  // namespace
