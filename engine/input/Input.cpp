#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/math/Mathf.h"

namespace engine {
namespace {

constexpr std::string_view kKeyNames[] = {
#define YW_INPUT_KEY_NAME(name) #name,
    YW_INPUT_KEYS(YW_INPUT_KEY_NAME)
#undef YW_INPUT_KEY_NAME
};
constexpr std::size_t kKeyCount = std::size(kKeyNames);
static_assert(static_cast<int>(Key::Z) - static_cast<int>(Key::A) == 25, "letters must be consecutive");

/// A key or mouse button: what the front end reports now, and what this frame shows.
struct Button {
    bool held = false;       // live state
    bool went_down = false;  // since the last BeginFrame
    bool went_up = false;
    bool frame_held = false;
    bool frame_down = false;
    bool frame_up = false;

    void Report(bool down) {
        if (down == held) return;
        held = down;
        (down ? went_down : went_up) = true;
    }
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
    Key positive, positive_alt, negative, negative_alt;
    float value = 0;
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
};

State& GetState() {
    static State state;
    return state;
}

Button* KeyButton(Key key) {
    const auto index = static_cast<std::size_t>(key);
    if (key == Key::None || index >= kKeyCount) return nullptr;
    return &GetState().keys[index];
}

const Button* MouseButton(int button) {
    if (button < 0 || button >= Input::kMouseButtonCount) return nullptr;
    return &GetState().mouse[static_cast<std::size_t>(button)];
}

float Raw(const KeyAxis& axis) {
    const auto held = [](Key key) { return GetState().keys[static_cast<std::size_t>(key)].frame_held; };
    const float positive = (held(axis.positive) || held(axis.positive_alt)) ? 1.0f : 0.0f;
    const float negative = (held(axis.negative) || held(axis.negative_alt)) ? 1.0f : 0.0f;
    return positive - negative;
}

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

void Input::AddScroll(Vector2 delta) {
    GetState().pending_scroll += delta;
}

void Input::BeginFrame(float frame_duration) {
    State& s = GetState();
    for (Button& key : s.keys)
        key.Latch();
    for (Button& button : s.mouse)
        button.Latch();

    // The first position ever reported is a starting point, not a movement from (0, 0).
    s.frame_pointer_delta = (s.has_pointer && s.has_frame_pointer) ? s.pointer - s.frame_pointer : Vector2{};
    if (s.has_pointer) {
        s.frame_pointer = s.pointer;
        s.has_frame_pointer = true;
    }

    s.frame_scroll = s.pending_scroll;
    s.pending_scroll = {};

    const float duration = frame_duration > 0 ? frame_duration : 0;  // also turns NaN into 0
    Advance(s.horizontal, duration);
    Advance(s.vertical, duration);
}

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

bool Input::AnyKeyDown() {
    const State& s = GetState();
    const auto down = [](const Button& b) { return b.frame_down; };
    return std::any_of(s.keys.begin(), s.keys.end(), down) ||
           std::any_of(s.mouse.begin(), s.mouse.end(), down);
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
