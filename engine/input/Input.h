#pragma once
// The frame's input state: written by a front end (the window, or a headless script), read by game code.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "engine/math/Vector2.h"

namespace engine {

// One list gives the enumerators and their names, so the two cannot drift apart. (Its parameter is not
// called X: the X key's entry would then name the parameter, not the key.)
// clang-format off
#define YW_INPUT_KEYS(KEY)                                                                                  \
    KEY(None) KEY(A) KEY(B) KEY(C) KEY(D) KEY(E) KEY(F) KEY(G) KEY(H) KEY(I) KEY(J) KEY(K) KEY(L) KEY(M)    \
    KEY(N) KEY(O) KEY(P) KEY(Q) KEY(R) KEY(S) KEY(T) KEY(U) KEY(V) KEY(W) KEY(X) KEY(Y) KEY(Z) KEY(Alpha0)  \
    KEY(Alpha1) KEY(Alpha2) KEY(Alpha3) KEY(Alpha4) KEY(Alpha5) KEY(Alpha6) KEY(Alpha7) KEY(Alpha8)         \
    KEY(Alpha9) KEY(Space) KEY(Return) KEY(Escape) KEY(Tab) KEY(Backspace) KEY(Delete) KEY(Insert)          \
    KEY(Home) KEY(End) KEY(PageUp) KEY(PageDown) KEY(UpArrow) KEY(DownArrow) KEY(LeftArrow)                 \
    KEY(RightArrow) KEY(LeftShift) KEY(RightShift) KEY(LeftControl) KEY(RightControl) KEY(LeftAlt)          \
    KEY(RightAlt) KEY(CapsLock) KEY(F1) KEY(F2) KEY(F3) KEY(F4) KEY(F5) KEY(F6) KEY(F7) KEY(F8) KEY(F9)     \
    KEY(F10) KEY(F11) KEY(F12) KEY(Keypad0) KEY(Keypad1) KEY(Keypad2) KEY(Keypad3) KEY(Keypad4)             \
    KEY(Keypad5) KEY(Keypad6) KEY(Keypad7) KEY(Keypad8) KEY(Keypad9) KEY(KeypadEnter) KEY(KeypadPlus)       \
    KEY(KeypadMinus) KEY(KeypadMultiply) KEY(KeypadDivide) KEY(KeypadPeriod) KEY(Minus) KEY(Equals)         \
    KEY(LeftBracket) KEY(RightBracket) KEY(Backslash) KEY(Semicolon) KEY(Quote) KEY(Comma) KEY(Period)      \
    KEY(Slash) KEY(BackQuote)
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

// clang-format off
#define YW_GAMEPAD_BUTTONS(X)                                                                               \
    X(South) X(East) X(West) X(North) X(LeftShoulder) X(RightShoulder) X(LeftTrigger) X(RightTrigger)       \
    X(Back) X(Start) X(LeftStickPress) X(RightStickPress) X(DPadUp) X(DPadDown) X(DPadLeft) X(DPadRight)
// clang-format on

/// A gamepad button, named by its place rather than its label, which differs between makers: South
/// is the lower face button, North the upper one.
enum class GamepadButton : std::uint8_t {
#define YW_GAMEPAD_BUTTON_ENUMERATOR(name) name,
    YW_GAMEPAD_BUTTONS(YW_GAMEPAD_BUTTON_ENUMERATOR)
#undef YW_GAMEPAD_BUTTON_ENUMERATOR
};

/// The button named exactly as its enumerator ("South", "DPadUp"); nullopt for any other text.
std::optional<GamepadButton> GamepadButtonFromName(std::string_view name);
/// The enumerator's name; "" for a value outside the enumeration.
std::string_view GamepadButtonName(GamepadButton button);

enum class GamepadStick : std::uint8_t { Left, Right };

/// A gamepad hook as controls components hold it: this frame's 2D direction (a stick, a menu
/// direction), whatever the game's gamepad system is.
using MoveAction = std::function<Vector2()>;
/// A gamepad hook answering whether a button counts as pressed this frame.
using PressAction = std::function<bool()>;

/// Each touch shows Began in exactly one frame and Ended in a later one, with Moved or Stationary in
/// the frames between; a touch that starts and ends between two frames shows Began in the next frame
/// and Ended in the one after.
enum class TouchPhase : std::uint8_t { Began, Moved, Stationary, Ended };

struct Touch {
    /// The front end's number for the finger; unique among the touches of a frame that have not ended.
    int finger_id = 0;
    /// Pixels, as the pointer (origin bottom-left, y up).
    Vector2 position;
    /// Movement since the previous frame; zero in the Began frame.
    Vector2 delta_position;
    TouchPhase phase = TouchPhase::Began;

    friend bool operator==(const Touch&, const Touch&) = default;
};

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
///
/// A touch is also the left mouse button held at the touch position: the first finger down while no
/// other is down moves the pointer and holds button 0 until it goes up, so code written for the mouse
/// works with taps. Fingers that come down while it is held are seen only as touches. A front end whose
/// system already turns touches into mouse events reports only one of the two.
///
/// Gamepad buttons have the same edges as keys. Typed text is the printable characters the system
/// composed from key presses, as UTF-8; editing keys (Backspace, Return) are read as keys.
class Input {
public:
    /// Mouse buttons: 0 left (also the first touch), 1 right, 2 middle.
    static constexpr int kMouseButtonCount = 3;
    /// Touches held at once; a finger beyond them is ignored until one goes up.
    static constexpr int kMaxTouches = 10;
    /// The screen until the front end reports one.
    static constexpr int kDefaultScreenWidth = 1280;
    static constexpr int kDefaultScreenHeight = 720;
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
    /// Reports the screen (window) size in pixels; takes effect at once. A size that is not positive
    /// (a minimised window) is ignored, so that nothing ever divides by zero.
    static void SetScreenSize(int width, int height);
    /// Reports a finger touching the screen at `pixels`. A finger already down only moves.
    static void TouchDown(int finger, Vector2 pixels);
    /// Reports a finger that is down moving; others are ignored.
    static void TouchMove(int finger, Vector2 pixels);
    /// Reports a finger that is down leaving the screen at `pixels`; others are ignored.
    static void TouchUp(int finger, Vector2 pixels);
    /// Reports where a stick is now; each component is clamped to [−1, 1] (not-a-number reads 0).
    static void SetGamepadStick(GamepadStick stick, Vector2 position);
    /// Reports a gamepad button going down or up, as SetKey.
    static void SetGamepadButton(GamepadButton button, bool down);
    /// Reports typed text (UTF-8). Malformed bytes become U+FFFD; control characters are dropped.
    static void AddText(std::string_view utf8);
    /// Starts a frame lasting `frame_duration` seconds: latches press edges, the pointer and its
    /// movement since the previous frame, the scroll and text gathered since then, the touches and the
    /// sticks, and moves the smoothed axes.
    static void BeginFrame(float frame_duration);
    /// Forgets everything the player is doing: no key, button or finger held, no edges, no pointer,
    /// scroll, stick, text or axis value, no edges later for keys that were held (a lost window focus, a
    /// new test), no axis warnings given. The screen size stays: it belongs to the window.
    static void Reset();

    // Game side: this frame's state.

    static bool GetKey(Key key);
    static bool GetKeyDown(Key key);
    static bool GetKeyUp(Key key);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    /// True when any key, mouse button or gamepad button went down this frame.
    static bool AnyKeyDown();

    static int ScreenWidth();
    static int ScreenHeight();

    /// Touches of this frame, in the order they went down, those that ended in it included.
    static int TouchCount();
    /// Touch `index` (0 .. TouchCount() − 1); nullopt for another index.
    static std::optional<Touch> GetTouch(int index);

    /// A stick at the start of this frame.
    static Vector2 GetGamepadStick(GamepadStick stick);
    static bool GetGamepadButton(GamepadButton button);
    static bool GetGamepadButtonDown(GamepadButton button);
    static bool GetGamepadButtonUp(GamepadButton button);
    /// Hooks reading this gamepad, for controls that take a MoveAction or PressAction.
    static MoveAction GamepadStickAction(GamepadStick stick);
    /// True in the frames the button went down.
    static PressAction GamepadButtonDownAction(GamepadButton button);
    /// True while the button is held.
    static PressAction GamepadButtonAction(GamepadButton button);

    /// Text typed since the previous frame, UTF-8; valid until the next BeginFrame.
    static std::string_view TypedText();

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
