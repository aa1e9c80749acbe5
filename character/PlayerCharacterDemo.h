#pragma once
// The player's walking character. Every physics step it works out a desired velocity (the keyboard's
// move vector turned by the camera's heading, or a walk towards a clicked floor point), blends its
// velocity towards it, hands that to its physics body, turns the body towards where it goes and probes
// the world with rays for ground below and obstacles in front. It can also run an action: an animation
// trigger, then a timed pause standing still, then a callback.
//
// It needs a Rigidbody on its own object and a CapsuleCollider on it or below it. The body should have
// gravity off and the capsule friction 0: the character adds its own fall speed and sets the whole
// velocity each step. Without a body or a capsule it stands still; without keyboard controls or a
// camera it reads no keyboard input (a move-to-point still walks); without mouse controls nothing
// clicks it anywhere.
#include <functional>
#include <string_view>

#include "engine/core/Callback.h"
#include "engine/core/Handle.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"
#include "engine/scene/LayerMask.h"
#include "engine/scene/Routine.h"

namespace engine {
class Rigidbody;
class CapsuleCollider;
}  // namespace engine

namespace Yarnwick::Demo {

class PlayerCharacterDemo : public engine::Component {
public:
    /// A move-to-point's desired velocity takes over from the keyboard only after this long, so a
    /// click made while a key is still held does not jerk the character for one step.
    static constexpr float kAutoMoveDelay = 0.02f;
    /// A move-to-point has arrived when the character is nearer its target than this (in 3D).
    static constexpr float kArriveDistance = 0.35f;
    /// A move-to-point gives up after kBlockedTime when the smoothed displacement per step is shorter.
    static constexpr float kBlockedDisplacement = 0.02f;
    static constexpr float kBlockedTime = 1.0f;
    /// A keyboard move vector longer than this cancels a move-to-point.
    static constexpr float kKeyboardTakeOver = 0.1f;
    /// The character counts as moving above this share of move_speed.
    static constexpr float kMovingShare = 0.25f;

    // Authored.
    /// Top walking speed, units per second.
    float move_speed = 4;
    /// Rate per second at which the velocity blends towards the desired one.
    float move_accel = 8;
    /// Degrees per second the body turns.
    float rotate_speed = 180;
    /// Downward speed added to the desired velocity while not grounded, units per second.
    float fall_speed = 20;
    /// How far below the capsule's bottom the ground rays reach.
    float ground_detect_dist = 0.1f;
    /// The layers that count as ground.
    engine::LayerMask ground_layer = engine::LayerMask::Everything();

    /// An animation should play: its trigger name and the action's length (0 from TriggerAnim callers
    /// that pass none). Raised by TriggerAction and TriggerAnim.
    engine::Signal<PlayerCharacterDemo, std::string_view, float> onTriggerAnim;

    // State.
    engine::Ref<engine::Rigidbody> rigid;
    engine::Ref<engine::CapsuleCollider> collide;
    /// The velocity, blended every step.
    engine::Vector3 move;
    /// The horizontal unit direction the body turns towards.
    engine::Vector3 facing;
    /// The displacement per step, smoothed.
    engine::Vector3 move_average;
    engine::Vector3 prev_pos;
    bool auto_move = false;
    engine::Vector3 auto_move_target;
    engine::Vector3 auto_move_target_next;
    /// Seconds since the last MoveTo; it keeps counting after the move ends.
    float auto_move_timer = 0;
    bool is_grounded = false;
    bool is_fronted = false;
    bool is_action = false;

    /// The last created character; none once it is destroyed.
    static PlayerCharacterDemo* Get() { return _instance.get(); }

    /// The horizontal speed is above move_speed × 0.25.
    bool IsMoving() const;
    engine::Vector3 GetMove() const { return move; }
    engine::Vector3 GetFacing() const { return facing; }
    bool IsFronted() const { return is_fronted; }
    bool IsGrounded() const { return is_grounded; }
    bool IsAction() const { return is_action; }

    /// Walks to `pos`; replaces a move under way and restarts its timer.
    void MoveTo(engine::Vector3 pos);
    /// Ends a move-to-point and stops the character where it stands.
    void StopMove();
    /// Turns towards `pos` on the ground plane; a point straight above or below changes nothing.
    void FaceTorward(engine::Vector3 pos);
    /// Raises onTriggerAnim.
    void TriggerAnim(std::string_view anim, float duration);
    /// Faces `face_at`, raises onTriggerAnim and stands still for `duration` seconds of game time, then
    /// calls `callback` (which may start the next action). Dropped while an action runs.
    void TriggerAction(std::string_view anim, engine::Vector3 face_at, float duration,
                       std::function<void()> callback = {});

    /// The mouse controls' floor click: MoveTo.
    void OnClickFloor(engine::Vector3 pos);
    void OnClick(engine::Vector3 pos);
    void OnRightClick(engine::Vector3 pos);

    /// The five rays down from the capsule's centre and four points around it (on the world axes, at
    /// the capsule's radius); they reach ground_detect_dist below its bottom.
    bool DetectGrounded() const;
    /// The three rays along `facing` from the capsule's centre, its top and its bottom.
    bool DetectFronted() const;

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDisable() override;

private:
    struct Probe {
        engine::Vector3 center;
        float spread = 0;
        float half_height = 0;
    };
    bool MakeProbe(Probe& probe) const;
    engine::Vector3 AutoMoveVelocity(engine::Vector3 position) const;
    engine::Vector3 KeyboardVelocity() const;
    engine::Routine RunAction(float action_duration, std::function<void()> callback);

    engine::RoutineHandle action_;
    static inline engine::Ref<PlayerCharacterDemo> _instance;
};

}  // namespace Yarnwick::Demo
