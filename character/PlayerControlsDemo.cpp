#include "character/PlayerControlsDemo.h"

#include <algorithm>

#include "narrative/flow/NarrativeManager.h"

namespace Yarnwick::Demo {

namespace {
bool Held(engine::Key key) {
    return key != engine::Key::None && engine::Input::GetKey(key);
}
bool WentDown(engine::Key key) {
    return key != engine::Key::None && engine::Input::GetKeyDown(key);
}
}  // namespace

void PlayerControlsDemo::Awake() {
    _instance = this;
}

void PlayerControlsDemo::Start() {
    // Controls that found no manager on their first frame are never paused, even if one comes later.
    NarrativeManager* manager = NarrativeManager::Get();
    if (!manager) return;
    manager->onPauseGameplay.Add(*this, [this] { paused = true; });
    manager->onUnpauseGameplay.Add(*this, [this] { paused = false; });
}

void PlayerControlsDemo::Update() {
    using engine::Key;
    move = {};
    press_action = false;
    rotate_cam = 0;
    if (paused) return;

    // A letter and its arrow add up and opposite keys cancel; the length is limited below.
    if (Held(Key::A)) move.x -= 1;
    if (Held(Key::LeftArrow)) move.x -= 1;
    if (Held(Key::D)) move.x += 1;
    if (Held(Key::RightArrow)) move.x += 1;
    if (Held(Key::W)) move.y += 1;
    if (Held(Key::UpArrow)) move.y += 1;
    if (Held(Key::S)) move.y -= 1;
    if (Held(Key::DownArrow)) move.y -= 1;

    if (Held(cam_rotate_left)) rotate_cam -= 1;
    if (Held(cam_rotate_right)) rotate_cam += 1;

    if (WentDown(action_key1) || WentDown(action_key2)) press_action = true;

    if (gamepad_linked) {
        // An integration may link the pad before it has every hook: an empty one is a centred stick
        // or a released button, never a call into nothing.
        if (gamepad_move) {
            const engine::Vector2 stick = gamepad_move();
            move.x += stick.x;
            move.y += stick.y;
        }
        if (gamepad_camera) rotate_cam += gamepad_camera().x;
        if (!press_action && gamepad_action) press_action = gamepad_action();
    }

    const float length = move.Length();
    const engine::Vector2 direction = move.Normalized();
    const float scale = std::min(length, 1.0f);
    move = {direction.x * scale, direction.y * scale};
}

bool PlayerControlsDemo::IsMoving() const {
    return move.Length() > 0.1f;
}

}  // namespace Yarnwick::Demo
