#pragma once
// SDL's events into engine::Input. Kept apart from the window so that tests can feed it events made by
// hand, without a display.
//
// Keys go by scancode, the key's place on the keyboard, named as on a US QWERTY keyboard: the key
// left of S is Key::A on every layout, so WASD moves on AZERTY and Dvorak alike. What a key types comes
// from SDL's text input events instead, in the user's layout.
#include <SDL.h>

#include <array>
#include <cstdint>
#include <functional>

#include "engine/input/Input.h"

namespace frontend {

/// The engine's key at a scancode; Key::None for a key the engine does not name.
engine::Key KeyFromScancode(SDL_Scancode scancode);

/// The window's size in points (what SDL's mouse events measure) and its drawable in pixels (the
/// engine's screen). They differ on a high-DPI display.
struct WindowSizes {
    int window_width = engine::Input::kDefaultScreenWidth;
    int window_height = engine::Input::kDefaultScreenHeight;
    int drawable_width = engine::Input::kDefaultScreenWidth;
    int drawable_height = engine::Input::kDefaultScreenHeight;
};

class InputMapping {
public:
    /// Asked for the sizes when the window says it changed size; by default the event's own size, in
    /// points and pixels alike.
    using SizeSource = std::function<WindowSizes(int event_width, int event_height)>;

    InputMapping() = default;
    explicit InputMapping(SizeSource sizes) : size_source_(std::move(sizes)) {}

    /// Takes the sizes and reports the drawable as the engine's screen.
    void SetSizes(const WindowSizes& sizes);
    const WindowSizes& sizes() const { return sizes_; }

    /// Reports one event to engine::Input. false when it asks the program to end (the window closed).
    bool Handle(const SDL_Event& event);

    /// A point in window points (y down) as the engine's pointer: pixels, y up from the bottom.
    engine::Vector2 ToScreen(float x, float y) const;

private:
    int FingerSlot(SDL_FingerID id, bool add);
    void HandleWindowEvent(const SDL_WindowEvent& event);

    WindowSizes sizes_;
    SizeSource size_source_;
    // SDL's finger ids are large and arbitrary; the engine numbers fingers from 0.
    std::array<SDL_FingerID, engine::Input::kMaxTouches> fingers_{};
    std::array<bool, engine::Input::kMaxTouches> finger_used_{};
};

}  // namespace frontend
