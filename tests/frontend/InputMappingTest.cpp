// SDL events, made by hand as the window would receive them, into engine::Input: no display needed.
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "frontend/InputMapping.h"

namespace {

using engine::Input;
using engine::Key;
using frontend::InputMapping;
using frontend::WindowSizes;

// The event is zeroed first, so whatever a test doesn't set reads as 0. The keycode is what the
// layout types, the scancode where the key sits.
SDL_Event KeyEvent(SDL_Scancode scancode, bool down, SDL_Keycode keycode = SDLK_UNKNOWN) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = keycode;
    return e;
}

// x and y are in window points from the top left, as SDL gives them. `which` tells a real mouse (0
// here) from SDL_TOUCH_MOUSEID, the mouse SDL makes up from touches.
SDL_Event ButtonEvent(bool down, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// x and y are fractions of the window, 0 to 1 from the top left, not points.
SDL_Event FingerEvent(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// For a size change data1 and data2 are the new width and height in points; the other window
// events here leave them 0.
SDL_Event WindowEvent(Uint8 what, int data1 = 0, int data2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.data1 = data1;
    e.window.data2 = data2;
    return e;
}

// Tests feed events to Handle and then call Frame, since key, button and pointer state is read as
// of the last frame begun.
class Mapping : public ::testing::Test {
protected:
    // Input is static and outlives each test, so it is cleared before and after. The sizes are
    // window points, then drawable pixels, equal here so that one point is one pixel.
    Mapping() {
        Input::Reset();
        mapping.SetSizes({800, 600, 800, 600});
    }
    ~Mapping() override {
        Input::Reset();
        // The screen size set through the mapping is put back too, or later tests in the same
        // program would start with it.
        Input::SetScreenSize(Input::kDefaultScreenWidth, Input::kDefaultScreenHeight);
    }
    void Frame() { Input::BeginFrame(1.0f / 60.0f); }

    InputMapping mapping;
};

// The ends of each run are checked because SDL numbers 0 after 9, on the top row and on the
// keypad, so a plain offset from 0 would go wrong. Keys with no counterpart, such as F13, give
// None.
TEST(KeyFromScancode, KeysAreNamedByTheirPlaceOnAQwertyKeyboard) {
    const struct {
        SDL_Scancode scancode;
        Key key;
    } cases[] = {
        {SDL_SCANCODE_A, Key::A},
        {SDL_SCANCODE_W, Key::W},
        {SDL_SCANCODE_Z, Key::Z},
        {SDL_SCANCODE_1, Key::Alpha1},
        {SDL_SCANCODE_9, Key::Alpha9},
        {SDL_SCANCODE_0, Key::Alpha0},
        {SDL_SCANCODE_KP_0, Key::Keypad0},
        {SDL_SCANCODE_KP_9, Key::Keypad9},
        {SDL_SCANCODE_F1, Key::F1},
        {SDL_SCANCODE_F12, Key::F12},
        {SDL_SCANCODE_UP, Key::UpArrow},
        {SDL_SCANCODE_RIGHT, Key::RightArrow},
        {SDL_SCANCODE_GRAVE, Key::BackQuote},
        {SDL_SCANCODE_APOSTROPHE, Key::Quote},
        {SDL_SCANCODE_RALT, Key::RightAlt},
        {SDL_SCANCODE_KP_ENTER, Key::KeypadEnter},
        {SDL_SCANCODE_SPACE, Key::Space},
        {SDL_SCANCODE_F13, Key::None},
        {SDL_SCANCODE_UNKNOWN, Key::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(frontend::KeyFromScancode(c.scancode), c.key) << SDL_GetScancodeName(c.scancode);
}

TEST_F(Mapping, TheKeyInWsPlaceIsWOnAnyLayoutAndTextComesFromTextEvents) {
    // On an AZERTY keyboard the key in W's place types 'z'.
    mapping.Handle(KeyEvent(SDL_SCANCODE_W, true, SDLK_z));
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The text is UTF-8 in SDL's fixed array: é takes two bytes, and both must come through
    // unchanged.
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "z\xC3\xA9");
    mapping.Handle(text);
    Frame();
    EXPECT_TRUE(Input::GetKey(Key::W));
    EXPECT_FALSE(Input::GetKey(Key::Z));
    EXPECT_EQ(Input::TypedText(), "z\xC3\xA9");
    mapping.Handle(KeyEvent(SDL_SCANCODE_W, false, SDLK_z));
    Frame();
    EXPECT_FALSE(Input::GetKey(Key::W));
}

TEST_F(Mapping, TheClicksYIsFlippedAndScaledToTheDrawable) {
    mapping.Handle(ButtonEvent(true, 300, 10));
    Frame();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    // SDL counts y down from the top and Input up from the bottom, so 10 below the top is 590.
    EXPECT_EQ(Input::MousePosition(), engine::Vector2(300, 600 - 10));

    // A high-DPI window: 400 × 300 points, 800 × 600 pixels.
    mapping.SetSizes({400, 300, 800, 600});
    mapping.Handle(ButtonEvent(false, 150, 10));
    SDL_Event right = ButtonEvent(true, 100, 50, 0, SDL_BUTTON_RIGHT);
    mapping.Handle(right);
    Frame();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    // Both events fall in one frame and the later one sets the position: (100, 50) doubles to
    // (200, 100), and 600 - 100 gives y = 500. SDL's right button is number 3, Input's is 1.
    EXPECT_EQ(Input::MousePosition(), engine::Vector2(200, 600 - 100));
}

// The made-up mouse events sit at (10, 20), away from the finger, so a position taken from them
// would show as (10, 580).
TEST_F(Mapping, ATapPressesOnceThoughSdlAlsoReportsItAsTheMouse) {
    // What SDL sends for one tap when it also makes mouse events of touches.
    mapping.Handle(FingerEvent(SDL_FINGERDOWN, 77, 0.25f, 0.75f));
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.which = SDL_TOUCH_MOUSEID;
    motion.motion.x = 10;
    motion.motion.y = 20;
    mapping.Handle(motion);
    mapping.Handle(ButtonEvent(true, 10, 20, SDL_TOUCH_MOUSEID));
    Frame();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    ASSERT_EQ(Input::TouchCount(), 1);
    // 0.25 × 800 = 200 across, and (1 - 0.75) × 600 = 150 up from the bottom. The mouse position
    // follows the finger as well.
    EXPECT_EQ(Input::GetTouch(0)->position, engine::Vector2(200, 150));
    EXPECT_EQ(Input::MousePosition(), engine::Vector2(200, 150));

    // The finger goes up before SDL's mouse release: the button must not stay held by the mouse path.
    mapping.Handle(FingerEvent(SDL_FINGERUP, 77, 0.25f, 0.75f));
    Frame();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    mapping.Handle(ButtonEvent(false, 10, 20, SDL_TOUCH_MOUSEID));
    // Even a press with no finger down is ignored when it carries the touch mouse's id.
    mapping.Handle(ButtonEvent(true, 10, 20, SDL_TOUCH_MOUSEID));
    Frame();
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
}

// SDL's finger ids may be any number; each finger gets the lowest free slot, so 1000001 becomes 0
// and 42 becomes 1.
TEST_F(Mapping, FingersGetSmallNumbersAndTheirSlotsAreFreedAsTheyLift) {
    mapping.Handle(FingerEvent(SDL_FINGERDOWN, 1000001, 0.5f, 0.5f));
    mapping.Handle(FingerEvent(SDL_FINGERDOWN, 42, 0.1f, 0.1f));
    Frame();
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0)->finger_id, 0);
    EXPECT_EQ(Input::GetTouch(1)->finger_id, 1);
    mapping.Handle(FingerEvent(SDL_FINGERUP, 1000001, 0.5f, 0.5f));
    Frame();
    mapping.Handle(FingerEvent(SDL_FINGERDOWN, 9, 0.5f, 0.5f));
    Frame();
    ASSERT_EQ(Input::TouchCount(), 2);
    // The new finger reuses slot 0 but comes second in the list, after 42: an index for GetTouch
    // is not a finger_id.
    EXPECT_EQ(Input::GetTouch(1)->finger_id, 0);
    EXPECT_EQ(Input::GetTouch(1)->phase, engine::TouchPhase::Began);
}

TEST_F(Mapping, LosingTheFocusReleasesHeldKeys) {
    mapping.Handle(KeyEvent(SDL_SCANCODE_W, true));
    mapping.Handle(ButtonEvent(true, 5, 5));
    Frame();
    ASSERT_TRUE(Input::GetKey(Key::W));
    mapping.Handle(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    Frame();
    EXPECT_FALSE(Input::GetKey(Key::W));
    // The key is dropped without a release being reported, so nothing that acts on key-up fires
    // when the window loses focus.
    EXPECT_FALSE(Input::GetKeyUp(Key::W));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::ScreenWidth(), 800);  // the screen belongs to the window, and stays
    // The release that the other window swallowed never comes; a new press is a press again.
    mapping.Handle(KeyEvent(SDL_SCANCODE_W, true));
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(Key::W));
}

// Here runtime.Frame begins the input frame too, so the fixture's Frame is not called.
TEST_F(Mapping, AResizeChangesTheScreenAndTheCamerasAspect) {
    engine::RegisterCameraTypes();
    engine::Runtime runtime;
    runtime.SetScene(std::make_unique<engine::Scene>("View"));
    engine::SceneObject& eye = runtime.scene()->CreateObject("Eye");
    eye.SetTag(engine::Camera::kMainCameraTag);
    engine::Camera& camera = eye.AddComponent<engine::Camera>();
    runtime.Frame(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(camera.aspect(), 800.0f / 600.0f);

    // The window's points at twice the pixels, as a high-DPI display reports them.
    InputMapping hidpi([](int w, int h) { return WindowSizes{w, h, 2 * w, 2 * h}; });
    // The event gives 500 × 200 points and the callback turns them into 1000 × 400 pixels; the
    // screen and the aspect, 1000 / 400 = 2.5, follow the pixels.
    hidpi.Handle(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 500, 200));
    runtime.Frame(1.0f / 60.0f);
    EXPECT_EQ(Input::ScreenWidth(), 1000);
    EXPECT_EQ(Input::ScreenHeight(), 400);
    EXPECT_FLOAT_EQ(camera.aspect(), 2.5f);
    EXPECT_EQ(camera.pixel_rect().width, 1000);
    hidpi.Handle(ButtonEvent(true, 100, 0));
    runtime.Frame(1.0f / 60.0f);
    // A click on the top row of points lands at y = 400, the full screen height, not one less.
    EXPECT_EQ(Input::MousePosition(), engine::Vector2(200, 400));

    // A minimised window reports no size: the last one stays.
    hidpi.Handle(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 0, 0));
    // Read without a new frame: the screen size changes, or stays, within Handle itself.
    EXPECT_EQ(Input::ScreenWidth(), 1000);
}

// Handle returns false when the program should stop and true for everything else tried here.
TEST_F(Mapping, ClosingTheWindowEndsTheRunAndTheWheelFollowsItsDirection) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_FALSE(mapping.Handle(quit));
    EXPECT_FALSE(mapping.Handle(WindowEvent(SDL_WINDOWEVENT_CLOSE)));
    EXPECT_TRUE(mapping.Handle(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)));

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    // Only the precise amount is set and the whole-step y stays 0, so the fraction must come from
    // preciseY. The flipped direction negates it, 1.5 to -1.5.
    wheel.wheel.preciseY = 1.5f;
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    mapping.Handle(wheel);
    Frame();
    EXPECT_EQ(Input::MouseScrollDelta(), engine::Vector2(0, -1.5f));
}

}  // namespace
