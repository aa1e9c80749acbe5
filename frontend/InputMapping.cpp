/*
 * Translates SDL events into calls on engine::Input, whose state is static, so nothing is returned
 * but whether to go on running. Handle sorts each event by type: keys go through KeyFromScancode,
 * mouse positions through ToScreen, and fingers through FingerSlot, which gives them small stable
 * numbers. The object itself keeps only the window sizes and the finger slots. The sizes must be
 * current before positions arrive, since both mouse and touch coordinates are scaled by them.
 */
#include "frontend/InputMapping.h"

#include <algorithm>

namespace frontend {

using engine::Input;
using engine::Key;

// Runs of keys are mapped by their offset from the first, so D is Key::A + 3. This needs the
// engine's enum to keep each run unbroken and in SDL's order; a key inserted in the middle of one
// would shift those after it.
Key KeyFromScancode(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (scancode - SDL_SCANCODE_A));
    // SDL orders the digit row 1..9 then 0; the engine 0..9.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Alpha1) + (scancode - SDL_SCANCODE_1));
    // SDL's keypad also runs 1 to 9 and then 0, so KP_0 is left to the switch.
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return static_cast<Key>(static_cast<int>(Key::Keypad1) + (scancode - SDL_SCANCODE_KP_1));
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (scancode - SDL_SCANCODE_F1));
    // Keys that belong to no run are paired one by one. A key to be supported needs a case here,
    // or it falls to Key::None and Handle drops it.
    switch (scancode) {
        case SDL_SCANCODE_0:
            return Key::Alpha0;
        case SDL_SCANCODE_KP_0:
            return Key::Keypad0;
        case SDL_SCANCODE_SPACE:
            return Key::Space;
        case SDL_SCANCODE_RETURN:
            return Key::Return;
        case SDL_SCANCODE_ESCAPE:
            return Key::Escape;
        case SDL_SCANCODE_TAB:
            return Key::Tab;
        case SDL_SCANCODE_BACKSPACE:
            return Key::Backspace;
        case SDL_SCANCODE_DELETE:
            return Key::Delete;
        case SDL_SCANCODE_INSERT:
            return Key::Insert;
        case SDL_SCANCODE_HOME:
            return Key::Home;
        case SDL_SCANCODE_END:
            return Key::End;
        case SDL_SCANCODE_PAGEUP:
            return Key::PageUp;
        case SDL_SCANCODE_PAGEDOWN:
            return Key::PageDown;
        case SDL_SCANCODE_UP:
            return Key::UpArrow;
        case SDL_SCANCODE_DOWN:
            return Key::DownArrow;
        case SDL_SCANCODE_LEFT:
            return Key::LeftArrow;
        case SDL_SCANCODE_RIGHT:
            return Key::RightArrow;
        case SDL_SCANCODE_LSHIFT:
            return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT:
            return Key::RightShift;
        case SDL_SCANCODE_LCTRL:
            return Key::LeftControl;
        case SDL_SCANCODE_RCTRL:
            return Key::RightControl;
        case SDL_SCANCODE_LALT:
            return Key::LeftAlt;
        case SDL_SCANCODE_RALT:
            return Key::RightAlt;
        case SDL_SCANCODE_CAPSLOCK:
            return Key::CapsLock;
        case SDL_SCANCODE_KP_ENTER:
            return Key::KeypadEnter;
        case SDL_SCANCODE_KP_PLUS:
            return Key::KeypadPlus;
        case SDL_SCANCODE_KP_MINUS:
            return Key::KeypadMinus;
        case SDL_SCANCODE_KP_MULTIPLY:
            return Key::KeypadMultiply;
        case SDL_SCANCODE_KP_DIVIDE:
            return Key::KeypadDivide;
        case SDL_SCANCODE_KP_PERIOD:
            return Key::KeypadPeriod;
        case SDL_SCANCODE_MINUS:
            return Key::Minus;
        case SDL_SCANCODE_EQUALS:
            return Key::Equals;
        case SDL_SCANCODE_LEFTBRACKET:
            return Key::LeftBracket;
        case SDL_SCANCODE_RIGHTBRACKET:
            return Key::RightBracket;
        case SDL_SCANCODE_BACKSLASH:
            return Key::Backslash;
        case SDL_SCANCODE_SEMICOLON:
            return Key::Semicolon;
        case SDL_SCANCODE_APOSTROPHE:
            return Key::Quote;
        case SDL_SCANCODE_COMMA:
            return Key::Comma;
        case SDL_SCANCODE_PERIOD:
            return Key::Period;
        case SDL_SCANCODE_SLASH:
            return Key::Slash;
        case SDL_SCANCODE_GRAVE:
            return Key::BackQuote;
        default:
            return Key::None;
    }
}

namespace {
/// SDL's buttons (1 left, 2 middle, 3 right) as the engine's (0 left, 1 right, 2 middle); -1 for others.
int EngineButton(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        // Extra buttons, such as those on a mouse's side, end here; Handle then skips the whole
        // event, its position included.
        default:
            return -1;
    }
}
}  // namespace

// The stored sizes and the engine's screen change together, so that the positions computed here
// stay within the screen the engine knows.
void InputMapping::SetSizes(const WindowSizes& sizes) {
    sizes_ = sizes;
    Input::SetScreenSize(sizes.drawable_width, sizes.drawable_height);
}

engine::Vector2 InputMapping::ToScreen(float x, float y) const {
    // With a window of 800x600 points and a drawable of 1600x1200 pixels both scales are 2, so the
    // point (100, 50) becomes (200, 1200 - 100) = (200, 1100). The max keeps a window size of 0
    // from dividing by zero.
    const float sx =
        static_cast<float>(sizes_.drawable_width) / static_cast<float>(std::max(1, sizes_.window_width));
    const float sy =
        static_cast<float>(sizes_.drawable_height) / static_cast<float>(std::max(1, sizes_.window_height));
    return {x * sx, static_cast<float>(sizes_.drawable_height) - y * sy};
}

// Finds the slot that holds this finger; with `add`, a finger not yet known takes the lowest free
// one. The search for the id comes first, so a second press reported for the same finger keeps its
// slot instead of taking another.
int InputMapping::FingerSlot(SDL_FingerID id, bool add) {
    for (std::size_t i = 0; i < fingers_.size(); ++i)
        if (finger_used_[i] && fingers_[i] == id) return static_cast<int>(i);
    if (!add) return -1;
    for (std::size_t i = 0; i < fingers_.size(); ++i)
        if (!finger_used_[i]) {
            finger_used_[i] = true;
            fingers_[i] = id;
            return static_cast<int>(i);
        }
    // Every slot is taken. The finger stays unknown, so its later motion and release find no slot
    // either and are ignored.
    return -1;
}

void InputMapping::HandleWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // The event carries only the window's size in points. Without a size source a point is
            // taken to be one pixel, which holds only where the display is not high-DPI.
            SetSizes(size_source_ ? size_source_(event.data1, event.data2)
                                  : WindowSizes{event.data1, event.data2, event.data1, event.data2});
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Keys released while another window has the focus never reach us: without this a key
            // held as the player switched away would stay held.
            Input::Reset();
            // The slots are freed together with the engine's touches. A finger still on the screen
            // is then unknown, and its events are ignored until it presses again.
            finger_used_.fill(false);
            break;
        default:
            break;
    }
}

bool InputMapping::Handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            return false;
        case SDL_WINDOWEVENT:
            // Checked here because HandleWindowEvent has no result to pass back.
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) return false;
            HandleWindowEvent(event.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // SDL reports a held key's auto-repeat as more SDL_KEYDOWN events, so SetKey may be
            // told several times that a key is down.
            if (const Key key = KeyFromScancode(event.key.keysym.scancode); key != Key::None)
                Input::SetKey(key, event.type == SDL_KEYDOWN);
            break;
        case SDL_TEXTINPUT:
            Input::AddText(event.text.text);
            break;
        case SDL_MOUSEMOTION:
            // Touches reach the engine as touches (which hold the left button themselves): the mouse
            // events SDL makes of them would press it twice.
            if (event.motion.which == SDL_TOUCH_MOUSEID) break;
            Input::SetPointer(
                ToScreen(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID) break;
            if (const int button = EngineButton(event.button.button); button >= 0) {
                // The position goes first, so that the press or release happens where the click
                // was, even if no motion event came before it.
                Input::SetPointer(
                    ToScreen(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
                Input::SetMouseButton(button, event.type == SDL_MOUSEBUTTONDOWN);
            }
            break;
        case SDL_MOUSEWHEEL: {
            if (event.wheel.which == SDL_TOUCH_MOUSEID) break;
            // SDL marks the wheel as flipped when the system reverses scrolling, and multiplying
            // by -1 undoes that: a flipped preciseY of 1.5 is reported as -1.5.
            const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            Input::AddScroll({event.wheel.preciseX * flip, event.wheel.preciseY * flip});
            break;
        }
        // Being fractions, the positions scale straight to the drawable without ToScreen: (0.25,
        // 0.25) on 1600x1200 pixels is (400, 900), y counted from the bottom.
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger positions are fractions of the window, y down.
            const engine::Vector2 at{event.tfinger.x * static_cast<float>(sizes_.drawable_width),
                                     (1.0f - event.tfinger.y) * static_cast<float>(sizes_.drawable_height)};
            // Only a press may claim a slot; motion or release of an unknown finger gives -1 and
            // is dropped.
            const int finger = FingerSlot(event.tfinger.fingerId, event.type == SDL_FINGERDOWN);
            if (finger < 0) break;
            if (event.type == SDL_FINGERDOWN) {
                Input::TouchDown(finger, at);
            } else if (event.type == SDL_FINGERMOTION) {
                Input::TouchMove(finger, at);
            } else {
                Input::TouchUp(finger, at);
                // Freed only after the engine has heard of the release, so the next finger can
                // reuse the number. The old id may stay in fingers_, since FingerSlot looks at
                // finger_used_ first.
                finger_used_[static_cast<std::size_t>(finger)] = false;
            }
            break;
        }
        default:
            break;
    }
    // Events not handled above, and those ignored, also let the program go on.
    return true;
}

}  // namespace frontend
