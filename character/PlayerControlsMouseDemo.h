#pragma once
// The pointer (the mouse, or the first finger on a touch screen) as the walking character's readings:
// the floor point under it, clicks and right clicks over the world (never over the UI), the scroll
// wheel, the pointer's movement, held buttons and whether the player is using the pointer at all. It
// falls silent while the story has gameplay paused: every reading then keeps its last value.
#include "engine/core/Callback.h"
#include "engine/core/Handle.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"
#include "engine/scene/LayerMask.h"

namespace Yarnwick::Demo {

class PlayerControlsMouseDemo : public engine::Component {
public:
    /// How far the pointer ray looks for floor before it falls back on the ground plane y = 0.
    static constexpr float kFloorRayLength = 100;
    /// Layer 9, the floor.
    static constexpr int kFloorLayer = 9;

    // Authored.
    /// The physics layers that count as floor for the pointer ray.
    engine::LayerMask floor_layer = engine::LayerMask::Of(kFloorLayer);

    /// A left press over the world, with the floor point ...
    engine::Signal<PlayerControlsMouseDemo, engine::Vector3> onClick;
    /// ... a right press over the world ...
    engine::Signal<PlayerControlsMouseDemo, engine::Vector3> onRightClick;
    /// ... and a left press again, raised after onClick: the one the character walks by.
    engine::Signal<PlayerControlsMouseDemo, engine::Vector3> onClickFloor;

    // Readings, rewritten by every unpaused frame update.
    /// The pointer moved, or a button was held over the world, within the last second.
    bool using_mouse = false;
    /// This frame's vertical scroll (positive away from the player).
    float mouse_scroll = 0;
    /// This frame's "Mouse X" and "Mouse Y" axes.
    engine::Vector2 mouse_delta;
    /// The left (right) button is held and the pointer is not over the UI.
    bool mouse_hold_left = false;
    bool mouse_hold_right = false;
    /// The story has gameplay paused: the update does nothing at all.
    bool paused = false;
    /// Seconds of pointer use left.
    float using_timer = 0;
    /// Pixels (z 0) where the pointer was when it last moved by more than 0.01.
    engine::Vector3 last_pos;
    /// The last floor point found under the pointer.
    engine::Vector3 floor_pos;

    /// The last created instance; none once it is destroyed.
    static PlayerControlsMouseDemo* Get() { return _instance.get(); }

    /// Casts the pointer ray (the pointer clamped to the screen, from the follow camera's camera or
    /// else the main camera) at the floor layers, else at the plane y = 0. `floor_pos` is left as it
    /// was when there is no camera or the ray meets neither.
    void RaycastFloorPos();
    engine::Vector3 GetPointingPos() const { return floor_pos; }
    /// The pointer over the screen's width and height (0..1 on screen; not clamped).
    engine::Vector3 GetScreenPos() const;
    /// Whether a UI element lies under the pointer (false in a scene without a UI event system).
    bool IsMouseOverUI() const;
    bool IsUsingMouse() const { return using_mouse; }
    bool IsMouseHold() const { return mouse_hold_left; }
    bool IsMouseHoldRight() const { return mouse_hold_right; }
    float GetMouseScroll() const { return mouse_scroll; }
    engine::Vector2 GetMouseDelta() const { return mouse_delta; }
    bool IsPaused() const { return paused; }

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    static inline engine::Ref<PlayerControlsMouseDemo> _instance;
};

}  // namespace Yarnwick::Demo
