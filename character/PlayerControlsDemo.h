#pragma once
// The keyboard (and, through three hooks, a gamepad) as the walking character's per-frame readings: a
// move vector, a camera turn value and an action press. It goes silent while the story has gameplay
// paused, so the character comes to rest without listening to the story itself.
#include "engine/core/Handle.h"
#include "engine/input/Input.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"

namespace Yarnwick::Demo {

class PlayerControlsDemo : public engine::Component {
public:
    /// A gamepad stick as the game's gamepad system reads it.
    using MoveAction = engine::MoveAction;
    /// A gamepad button as the game's gamepad system reads it.
    using PressAction = engine::PressAction;

    // Authored.
    engine::Key action_key1 = engine::Key::Space;
    engine::Key action_key2 = engine::Key::Return;
    /// Held: the camera turns one way (−1 to the turn value) ...
    engine::Key cam_rotate_left = engine::Key::Q;
    /// ... or the other (+1).
    engine::Key cam_rotate_right = engine::Key::E;

    /// Set by a gamepad integration: the three hooks are then read every frame. A hook left empty
    /// reads as a centred stick or a released button.
    bool gamepad_linked = false;
    MoveAction gamepad_move;
    /// Only its x turns the camera.
    MoveAction gamepad_camera;
    PressAction gamepad_action;

    // This frame's readings, rewritten by every frame update.
    /// x right (+) / left (−), y forwards (+) / backwards (−); never longer than 1.
    engine::Vector2 move;
    /// −1 per left key, +1 per right key, plus the gamepad camera stick's x.
    float rotate_cam = 0;
    /// An action key went down this frame, or the gamepad's action hook said so.
    bool press_action = false;
    /// The story has gameplay paused: every reading is zero or false.
    bool paused = false;

    /// The last created instance; none once it is destroyed.
    static PlayerControlsDemo* Get() { return _instance.get(); }

    engine::Vector2 GetMove() const { return move; }
    float GetRotateCam() const { return rotate_cam; }
    bool IsPressAction() const { return press_action; }
    /// The move vector is longer than 0.1.
    bool IsMoving() const;
    bool IsPaused() const { return paused; }

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    static inline engine::Ref<PlayerControlsDemo> _instance;
};

}  // namespace Yarnwick::Demo
