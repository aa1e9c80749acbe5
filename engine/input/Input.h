#pragma once
// The frame's input state: written by a front end (the window, or a headless script), read by game code.
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/math/Vector2.h"

namespace engine {

// One list gives the enumerators and their names, so the two cannot drift apart.
// clang-format off
#define YW_INPUT_KEYS(X)                                                                                    \
    X(None)                                                                                                 \
    X(A) X(B) X(C) X(D) X(E) X(F) X(G) X(H) X(I) X(J) X(K) X(L) X(M) X(N) X(O) X(P) X(Q) X(R) X(S) X(T)     \
    X(U) X(V) X(W) X(X) X(Y) X(Z)                                                                           \
    X(Alpha0) X(Alpha1) X(Alpha2) X(Alpha3) X(Alpha4) X(Alpha5) X(Alpha6) X(Alpha7) X(Alpha8) X(Alpha9)     \
    X(Space) X(Return) X(Escape) X(Tab) X(Backspace) X(Delete) X(Insert) X(Home) X(End) X(PageUp)           \
    X(PageDown) X(UpArrow) X(DownArrow) X(LeftArrow) X(RightArrow)                                          \
    X(LeftShift) X(RightShift) X(LeftControl) X(RightControl) X(LeftAlt) X(RightAlt) X(CapsLock)            \
    X(F1) X(F2) X(F3) X(F4) X(F5) X(F6) X(F7) X(F8) X(F9) X(F10) X(F11) X(F12)                              \
    X(Keypad0) X(Keypad1) X(Keypad2) X(Keypad3) X(Keypad4) X(Keypad5) X(Keypad6) X(Keypad7) X(Keypad8)      \
    X(Keypad9) X(KeypadEnter) X(KeypadPlus) X(KeypadMinus) X(KeypadMultiply) X(KeypadDivide)                \
    X(KeypadPeriod)                                                                                         \
    X(Minus) X(Equals) X(LeftBracket) X(RightBracket) X(Backslash) X(Semicolon) X(Quote) X(Comma)           \
    X(Period) X(Slash) X(BackQuote)
// clang-format on

/// A keyboard key. `None` (code 0) stands for "no key": it is never down, so a binding set to it is
/// never triggered.
enum class Key : std::uint8_t {
#define YW_INPUT_KEY_ENUMERATOR(name) name,
    YW_INPUT_KEYS(YW_INPUT_KEY_ENUMERATOR)
#undef YW_INPUT_KEY_ENUMERATOR
};

/// The key named exactly as its enumerator ("E", "Space", "UpArrow", "None"; case-sensitive), or a
/// lower-case single letter ("e"); nullopt for any other text.
std::optional<Key> KeyFromName(std::string_view name);
/// The enumerator's name ("UpArrow"); "" for a value outside the enumeration.
std::string_view KeyName(Key key);

/// One input state per process, single-threaded.
///
/// The front end reports changes as they happen (SetKey, SetMouseButton, SetPointer, AddScroll) and
/// calls BeginFrame once before each frame's game code; the game then reads a state that stays fixed for
/// the whole frame.
///
/// Press edges: GetKeyDown is true in the frame after the key went down at least once, GetKeyUp in the
/// frame after it went up at least once, and GetKey when it is held at BeginFrame or went down since the
/// previous one. So a tap that starts and ends between two frames is never lost: the next frame shows it
/// held, with GetKeyDown and GetKeyUp both true (the release is reported in the same frame, not one
/// later), and the frame after shows it up with no edge. A release and a new press between two frames
/// likewise show both edges with the key held. Mouse buttons follow the same rules.
///
/// Pointer positions are in pixels with the origin at the bottom-left corner of the window, x to the
/// right and y upwards; a front end whose system reports y downwards flips it before SetPointer.
class Input {
public:
    /// Mouse buttons: 0 left (a touch is reported as the left button), 1 right, 2 middle.
    static constexpr int kMouseButtonCount = 3;
    /// "Mouse X" and "Mouse Y" are the pointer's movement this frame in pixels times this.
    static constexpr float kMouseAxisSensitivity = 0.1f;
    /// "Horizontal" and "Vertical" move towards a held direction by this much per second ...
    static constexpr float kAxisSensitivity = 3.0f;
    /// ... and back towards 0, with no direction held, by this much per second.
    static constexpr float kAxisGravity = 3.0f;

    // Front-end side.

    /// Reports a key going down or up. Repeats of the current state (auto-repeat) change nothing.
    static void SetKey(Key key, bool down);
    /// Reports a mouse button (0..2; others are ignored).
    static void SetMouseButton(int button, bool down);
    /// Reports where the pointer is now (pixels, origin bottom-left, y up).
    static void SetPointer(Vector2 pixels);
    /// Adds wheel movement since the last report (y: positive away from the user; x: sideways).
    static void AddScroll(Vector2 delta);
    /// Starts a frame lasting `frame_duration` seconds: latches press edges, the pointer and its
    /// movement since the previous frame, the scroll gathered since then, and moves the smoothed axes.
    static void BeginFrame(float frame_duration);
    /// Forgets everything: no key or button held, no edges, no pointer, scroll or axis value, no
    /// edges later for keys that were held (a lost window focus, a new test), no axis warnings given.
    static void Reset();

    // Game side: this frame's state.

    static bool GetKey(Key key);
    static bool GetKeyDown(Key key);
    static bool GetKeyUp(Key key);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    /// True when any key or mouse button went down this frame.
    static bool AnyKeyDown();

    /// Pointer position at the start of this frame ((0, 0) before the front end reported one).
    static Vector2 MousePosition();
    /// Wheel movement gathered since the previous frame.
    static Vector2 MouseScrollDelta();

    /// A named axis:
    /// - "Horizontal": D or Right Arrow towards +1, A or Left Arrow towards −1;
    /// - "Vertical": W or Up Arrow towards +1, S or Down Arrow towards −1;
    ///   both smoothed: kAxisSensitivity per second towards the held direction, kAxisGravity per second
    ///   back to 0 when none or both are held, and a jump to 0 first when the direction reverses;
    /// - "Mouse X", "Mouse Y": the pointer's movement this frame × kMouseAxisSensitivity;
    /// - "Mouse ScrollWheel": the scroll's y this frame.
    /// An unknown name reads 0, with one warning per name (until Reset).
    static float GetAxis(std::string_view name);
    /// As GetAxis, without smoothing: −1, 0 or 1 for "Horizontal" and "Vertical".
    static float GetAxisRaw(std::string_view name);
};

}  // namespace engine
