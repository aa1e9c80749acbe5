/*
 * Holds the keyboard, mouse, touch, gamepad and text state shared by the whole program and gives
 * readers a view that stays fixed during a frame. The Set, Add and Touch calls change the live
 * side of one State; BeginFrame copies it to the frame side and clears the edges, scroll and text
 * gathered since the last call; the getters read the frame side. A report thus stays unseen until
 * the next BeginFrame, which has to run once per frame before game code reads input. Touches also
 * drive the pointer and mouse button 0. The screen size sits apart: it changes at once and
 * outlives Reset.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/input/Utf8.h"
#include "engine/math/Mathf.h"

namespace engine {
namespace {

// An entry's place in this table serves as its Key value, since lookups cast between index and
// enum, so the list must keep the enum's order.
constexpr std::string_view kKeyNames[] = {
#define YW_INPUT_KEY_NAME(name) #name,
    YW_INPUT_KEYS(YW_INPUT_KEY_NAME)
#undef YW_INPUT_KEY_NAME
};
constexpr std::size_t kKeyCount = std::size(kKeyNames);
// KeyFromName finds a letter's key as an offset from Key::A, which would hit wrong keys if other
// entries stood between the letters.
static_assert(static_cast<int>(Key::Z) - static_cast<int>(Key::A) == 25, "letters must be consecutive");

constexpr std::string_view kGamepadButtonNames[] = {
#define YW_GAMEPAD_BUTTON_NAME(name) #name,
    YW_GAMEPAD_BUTTONS(YW_GAMEPAD_BUTTON_NAME)
#undef YW_GAMEPAD_BUTTON_NAME
};
constexpr std::size_t kGamepadButtonCount = std::size(kGamepadButtonNames);
constexpr std::size_t kStickCount = 2;

/// A key or mouse button: what the front end reports now, and what this frame shows.
struct Button {
    bool held = false;       // live state
    bool went_down = false;  // since the last BeginFrame
    bool went_up = false;
    bool frame_held = false;
    bool frame_down = false;
    bool frame_up = false;

    // Repeated reports of the same state change nothing, so a key that auto-repeats while held
    // still gives a single went_down.
    void Report(bool down) {
        if (down == held) return;
        held = down;
        (down ? went_down : went_up) = true;
    }
    // After Report(true) and Report(false) between two frames, Latch sets frame_down, frame_up and
    // frame_held all to true; the next Latch without new reports sets all three to false.
    void Latch() {
        frame_down = went_down;
        frame_up = went_up;
        // A press that was already released still counts as held for the frame that reports it.
        frame_held = held || went_down;
        went_down = went_up = false;
    }
};

/// A keyboard axis: each direction has two keys; the smoothed value lives here.
struct KeyAxis {
    // State fills these four by position, so their order matters.
    Key positive, positive_alt, negative, negative_alt;
    float value = 0;
};

/// A finger from the moment it goes down until a frame has shown it ending.
struct TouchRecord {
    // Not unique in the list: a record that is up but not yet shown ending can sit beside a new
    // one for the same finger.
    int finger = 0;
    Vector2 position;  // live
    bool up = false;   // it left the screen (live)
    bool shown = false;
    Vector2 frame_position;  // as the last frame showed it
};

struct State {
    std::array<Button, kKeyCount> keys{};
    std::array<Button, Input::kMouseButtonCount> mouse{};
    Vector2 pointer;  // live
    bool has_pointer = false;
    Vector2 frame_pointer;
    bool has_frame_pointer = false;
    Vector2 frame_pointer_delta;
    Vector2 pending_scroll;
    Vector2 frame_scroll;
    KeyAxis horizontal{Key::D, Key::RightArrow, Key::A, Key::LeftArrow};
    KeyAxis vertical{Key::W, Key::UpArrow, Key::S, Key::DownArrow};
    std::vector<std::string> warned_axis_names;

    std::vector<TouchRecord> touches;  // in the order they went down
    std::vector<Touch> frame_touches;
    // The touch that drives the pointer and button 0, by its place in `touches`.
    std::optional<std::size_t> primary;

    std::array<Button, kGamepadButtonCount> pad_buttons{};
    std::array<Vector2, kStickCount> sticks{};  // live
    std::array<Vector2, kStickCount> frame_sticks{};

    std::string pending_text;
    std::string frame_text;
};

struct Screen {
    int width = Input::kDefaultScreenWidth;
    int height = Input::kDefaultScreenHeight;
};

// Built on the first call, so it is ready even when a static initialiser elsewhere uses Input
// early.
State& GetState() {
    static State state;
    return state;
}

Screen& GetScreen() {
    static Screen screen;
    return screen;
}

/// The finger's record while it is down.
TouchRecord* LiveTouch(int finger) {
    // Records already up are passed over, so a finger that lifts and lands again gets a record of
    // its own. The result points into the vector and is invalid once touches grows or is
    // compacted.
    for (TouchRecord& t : GetState().touches)
        if (t.finger == finger && !t.up) return &t;
    return nullptr;
}

// Compares addresses, so t must be the element in touches and not a copy. The finger number would
// not do, as two records can share it.
bool IsPrimary(const TouchRecord& t) {
    const State& s = GetState();
    return s.primary && &s.touches[*s.primary] == &t;
}

// Gives each touch one phase per frame and guarantees that Began is seen before Ended. A finger
// that goes down and up between two frames shows Began in the first, because shown is tested
// before up, and Ended in the second, after which its record is dropped.
void LatchTouches(State& s) {
    s.frame_touches.clear();
    for (TouchRecord& t : s.touches) {
        Touch shown{t.finger, t.position, t.position - t.frame_position, TouchPhase::Stationary};
        if (!t.shown) {
            shown.phase = TouchPhase::Began;
            // The finger may have moved between going down and this first frame; that movement is
            // not reported as a delta.
            shown.delta_position = {};
            t.shown = true;
        } else if (t.up) {
            shown.phase = TouchPhase::Ended;
        } else if (shown.delta_position != Vector2{}) {
            shown.phase = TouchPhase::Moved;
        }
        t.frame_position = t.position;
        s.frame_touches.push_back(shown);
    }
    // Touches shown ending leave; the primary's place moves with the records before it.
    std::size_t kept = 0;
    // frame_touches[i] describes touches[i], as the loop above pushed one entry per record. If
    // record 0 of three has ended and the primary is 2, records 1 and 2 move to 0 and 1 and the
    // primary becomes 1. The primary itself is not dropped here, since TouchUp clears it when that
    // finger lifts.
    for (std::size_t i = 0; i < s.touches.size(); ++i) {
        if (s.frame_touches[i].phase == TouchPhase::Ended) {
            continue;
        }
        if (s.primary == i) s.primary = kept;
        if (kept != i) s.touches[kept] = s.touches[i];
        ++kept;
    }
    s.touches.resize(kept);
}

float ClampStick(float v) {
    return v >= -1 && v <= 1 ? v : (v > 1 ? 1.0f : (v < -1 ? -1.0f : 0.0f));  // NaN fails every test
}

// Covers 0x00 to 0x1F and 0x7F to 0x9F, so Tab, Enter and Backspace codes do not end up in typed
// text.
bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

const Button* PadButton(GamepadButton button) {
    const auto index = static_cast<std::size_t>(button);
    return index < kGamepadButtonCount ? &GetState().pad_buttons[index] : nullptr;
}

std::size_t StickIndex(GamepadStick stick) {
    return stick == GamepadStick::Right ? 1 : 0;
}

// Null for Key::None and for values outside the table; SetKey then does nothing and the getters
// answer false.
Button* KeyButton(Key key) {
    const auto index = static_cast<std::size_t>(key);
    if (key == Key::None || index >= kKeyCount) return nullptr;
    return &GetState().keys[index];
}

const Button* MouseButton(int button) {
    if (button < 0 || button >= Input::kMouseButtonCount) return nullptr;
    return &GetState().mouse[static_cast<std::size_t>(button)];
}

// Works from frame_held, so it changes only at BeginFrame. Opposite directions cancel: D and A
// together give 1 - 1 = 0, while D with RightArrow still gives 1.
float Raw(const KeyAxis& axis) {
    const auto held = [](Key key) { return GetState().keys[static_cast<std::size_t>(key)].frame_held; };
    const float positive = (held(axis.positive) || held(axis.positive_alt)) ? 1.0f : 0.0f;
    const float negative = (held(axis.negative) || held(axis.negative_alt)) ? 1.0f : 0.0f;
    return positive - negative;
}

// Must run after the keys are latched, because Raw reads frame_held. Without a direction the value
// falls back to 0 at the gravity rate; with one it climbs towards 1 or -1 at the sensitivity rate.
void Advance(KeyAxis& axis, float duration) {
    const float target = Raw(axis);
    if (target == 0) {
        axis.value = MoveTowards(axis.value, 0, Input::kAxisGravity * duration);
        return;
    }
    // Reversing starts from rest rather than gliding back through zero, so a turn feels immediate.
    if (axis.value * target < 0) axis.value = 0;
    axis.value = MoveTowards(axis.value, target, Input::kAxisSensitivity * duration);
}

enum class AxisId { Horizontal, Vertical, MouseX, MouseY, ScrollWheel, Unknown };

// Names must match exactly, case and space included. An unknown name is remembered so that reading
// it every frame logs one warning; Reset empties that memory.
AxisId FindAxis(std::string_view name) {
    if (name == "Horizontal") return AxisId::Horizontal;
    if (name == "Vertical") return AxisId::Vertical;
    if (name == "Mouse X") return AxisId::MouseX;
    if (name == "Mouse Y") return AxisId::MouseY;
    if (name == "Mouse ScrollWheel") return AxisId::ScrollWheel;
    auto& warned = GetState().warned_axis_names;
    if (std::find(warned.begin(), warned.end(), name) == warned.end()) {
        warned.emplace_back(name);
        Log::Warning("Input: unknown axis \"" + std::string(name) + "\" reads 0");
    }
    return AxisId::Unknown;
}

// raw makes a difference only for the two keyboard axes. The mouse and scroll axes return this
// frame's movement as it is, not scaled by the frame's duration.
float ReadAxis(std::string_view name, bool raw) {
    const State& s = GetState();
    switch (FindAxis(name)) {
        case AxisId::Horizontal:
            return raw ? Raw(s.horizontal) : s.horizontal.value;
        case AxisId::Vertical:
            return raw ? Raw(s.vertical) : s.vertical.value;
        case AxisId::MouseX:
            return s.frame_pointer_delta.x * Input::kMouseAxisSensitivity;
        case AxisId::MouseY:
            return s.frame_pointer_delta.y * Input::kMouseAxisSensitivity;
        case AxisId::ScrollWheel:
            return s.frame_scroll.y;
        case AxisId::Unknown:
            break;
    }
    return 0;
}

}  // namespace

// A single lower-case letter is taken for its key, so 'e' becomes Key::A + 4. Other names must
// match the table exactly, case included.
std::optional<Key> KeyFromName(std::string_view name) {
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
        return static_cast<Key>(static_cast<int>(Key::A) + (name[0] - 'a'));
    }
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        if (kKeyNames[i] == name) return static_cast<Key>(i);
    }
    return std::nullopt;
}

std::string_view KeyName(Key key) {
    const auto index = static_cast<std::size_t>(key);
    return index < kKeyCount ? kKeyNames[index] : std::string_view();
}

std::optional<GamepadButton> GamepadButtonFromName(std::string_view name) {
    for (std::size_t i = 0; i < kGamepadButtonCount; ++i) {
        if (kGamepadButtonNames[i] == name) return static_cast<GamepadButton>(i);
    }
    return std::nullopt;
}

std::string_view GamepadButtonName(GamepadButton button) {
    const auto index = static_cast<std::size_t>(button);
    return index < kGamepadButtonCount ? kGamepadButtonNames[index] : std::string_view();
}

void Input::SetKey(Key key, bool down) {
    if (Button* button = KeyButton(key)) button->Report(down);
}

void Input::SetMouseButton(int button, bool down) {
    if (button < 0 || button >= kMouseButtonCount) return;
    GetState().mouse[static_cast<std::size_t>(button)].Report(down);
}

void Input::SetPointer(Vector2 pixels) {
    State& s = GetState();
    s.pointer = pixels;
    s.has_pointer = true;
}

// Adds up until BeginFrame takes the sum, so two reports of (0, -1) within a frame read as (0,
// -2).
void Input::AddScroll(Vector2 delta) {
    GetState().pending_scroll += delta;
}

void Input::SetScreenSize(int width, int height) {
    // A size that is not positive is ignored and the previous one stays in force.
    if (width <= 0 || height <= 0) return;
    GetScreen() = {width, height};
}

void Input::TouchDown(int finger, Vector2 pixels) {
    // A finger that is already down gets no second record; the repeated report counts as a move.
    if (LiveTouch(finger)) {
        TouchMove(finger, pixels);
        return;
    }
    State& s = GetState();
    // Touches that ended but were not shown yet count too, so a flood of taps between frames is bounded.
    if (s.touches.size() >= static_cast<std::size_t>(kMaxTouches)) return;
    s.touches.push_back({finger, pixels, false, false, pixels});
    // The first finger down while there is no primary takes over the pointer and button 0. Further
    // fingers leave both alone.
    if (!s.primary) {
        s.primary = s.touches.size() - 1;
        SetPointer(pixels);
        s.mouse[0].Report(true);
    }
}

void Input::TouchMove(int finger, Vector2 pixels) {
    TouchRecord* t = LiveTouch(finger);
    if (!t) return;
    t->position = pixels;
    if (IsPrimary(*t)) SetPointer(pixels);
}

void Input::TouchUp(int finger, Vector2 pixels) {
    TouchRecord* t = LiveTouch(finger);
    if (!t) return;
    t->position = pixels;
    t->up = true;
    // No finger still on the screen inherits the role: with 0 and 1 down, lifting 0 leaves the
    // pointer where it was lifted until a new finger lands. The record stays in touches so that
    // LatchTouches can show it ending.
    if (IsPrimary(*t)) {
        State& s = GetState();
        SetPointer(pixels);
        s.mouse[0].Report(false);
        s.primary.reset();
    }
}

void Input::SetGamepadStick(GamepadStick stick, Vector2 position) {
    GetState().sticks[StickIndex(stick)] = {ClampStick(position.x), ClampStick(position.y)};
}

void Input::SetGamepadButton(GamepadButton button, bool down) {
    const auto index = static_cast<std::size_t>(button);
    if (index < kGamepadButtonCount) GetState().pad_buttons[index].Report(down);
}

void Input::AddText(std::string_view utf8) {
    std::string& out = GetState().pending_text;
    for (std::size_t i = 0; i < utf8.size();) {
        const Utf8Char c = DecodeUtf8(utf8, i);
        // Each call decodes from its own first byte, so a character split over two calls is not
        // joined.
        i += c.length;
        if (!IsControl(c.code_point)) AppendUtf8(out, c.code_point);
    }
}

// Makes everything reported since the last call visible at once. The keys are latched before the
// axes advance, so a key pressed since the last frame already moves its axis in this one.
void Input::BeginFrame(float frame_duration) {
    State& s = GetState();
    for (Button& key : s.keys)
        key.Latch();
    for (Button& button : s.mouse)
        button.Latch();
    for (Button& button : s.pad_buttons)
        button.Latch();
    s.frame_sticks = s.sticks;
    s.frame_text = std::move(s.pending_text);
    // A moved-from string has no specified content, so it is cleared before new text is appended.
    s.pending_text.clear();
    LatchTouches(s);

    // The first position ever reported is a starting point, not a movement from (0, 0).
    s.frame_pointer_delta = (s.has_pointer && s.has_frame_pointer) ? s.pointer - s.frame_pointer : Vector2{};
    // The delta above needs the old frame_pointer, so it is overwritten only now. Going from (400,
    // 300) to (410, 300) gives (10, 0).
    if (s.has_pointer) {
        s.frame_pointer = s.pointer;
        s.has_frame_pointer = true;
    }

    s.frame_scroll = s.pending_scroll;
    s.pending_scroll = {};

    // A negative duration would otherwise make the axis steps negative.
    const float duration = frame_duration > 0 ? frame_duration : 0;  // also turns NaN into 0
    Advance(s.horizontal, duration);
    Advance(s.vertical, duration);
}

// Held keys and live touches are forgotten too: a key still physically down reads as up until it
// is reported down again, and the next pointer position counts as a first one.
void Input::Reset() {
    GetState() = State{};
}

bool Input::GetKey(Key key) {
    const Button* button = KeyButton(key);
    return button && button->frame_held;
}

bool Input::GetKeyDown(Key key) {
    const Button* button = KeyButton(key);
    return button && button->frame_down;
}

bool Input::GetKeyUp(Key key) {
    const Button* button = KeyButton(key);
    return button && button->frame_up;
}

bool Input::GetMouseButton(int button) {
    const Button* b = MouseButton(button);
    return b && b->frame_held;
}

bool Input::GetMouseButtonDown(int button) {
    const Button* b = MouseButton(button);
    return b && b->frame_down;
}

bool Input::GetMouseButtonUp(int button) {
    const Button* b = MouseButton(button);
    return b && b->frame_up;
}

// Mouse and gamepad buttons count as well, and so does a primary touch, through button 0.
bool Input::AnyKeyDown() {
    const State& s = GetState();
    const auto down = [](const Button& b) { return b.frame_down; };
    return std::any_of(s.keys.begin(), s.keys.end(), down) ||
           std::any_of(s.mouse.begin(), s.mouse.end(), down) ||
           std::any_of(s.pad_buttons.begin(), s.pad_buttons.end(), down);
}

int Input::ScreenWidth() {
    return GetScreen().width;
}

int Input::ScreenHeight() {
    return GetScreen().height;
}

// Includes touches whose phase is Ended in this frame.
int Input::TouchCount() {
    return static_cast<int>(GetState().frame_touches.size());
}

// index is a place in this frame's list, not a finger number. It can shift between frames as
// earlier touches leave, so follow a touch by its finger.
std::optional<Touch> Input::GetTouch(int index) {
    const auto& touches = GetState().frame_touches;
    if (index < 0 || static_cast<std::size_t>(index) >= touches.size()) return std::nullopt;
    return touches[static_cast<std::size_t>(index)];
}

Vector2 Input::GetGamepadStick(GamepadStick stick) {
    return GetState().frame_sticks[StickIndex(stick)];
}

bool Input::GetGamepadButton(GamepadButton button) {
    const Button* b = PadButton(button);
    return b && b->frame_held;
}

bool Input::GetGamepadButtonDown(GamepadButton button) {
    const Button* b = PadButton(button);
    return b && b->frame_down;
}

bool Input::GetGamepadButtonUp(GamepadButton button) {
    const Button* b = PadButton(button);
    return b && b->frame_up;
}

// The returned callable holds just the stick and reads its position when called, so it can be made
// once and follows each new frame.
MoveAction Input::GamepadStickAction(GamepadStick stick) {
    return [stick] { return GetGamepadStick(stick); };
}

PressAction Input::GamepadButtonDownAction(GamepadButton button) {
    return [button] { return GetGamepadButtonDown(button); };
}

PressAction Input::GamepadButtonAction(GamepadButton button) {
    return [button] { return GetGamepadButton(button); };
}

// The view points into frame text that the next BeginFrame or Reset replaces; copy it to keep it
// longer.
std::string_view Input::TypedText() {
    return GetState().frame_text;
}

Vector2 Input::MousePosition() {
    return GetState().frame_pointer;
}

Vector2 Input::MouseScrollDelta() {
    return GetState().frame_scroll;
}

float Input::GetAxis(std::string_view name) {
    return ReadAxis(name, false);
}

float Input::GetAxisRaw(std::string_view name) {
    return ReadAxis(name, true);
}

}  // namespace engine
