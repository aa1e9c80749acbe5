/*
 * Clicks, keys and actions meet in FixedUpdate, which blends `move` towards a desired velocity and
 * gives it to the body. Start binds the mouse signals, whose floor click only stores a target and
 * raises auto_move; that flag picks the walk over the keyboard until arrival, a block, a key or
 * StopMove clears it. TriggerAction raises is_action through a routine, and while it is set the
 * desired horizontal velocity is zero. Awake must find both body and capsule, or FixedUpdate does
 * nothing.
 */
#include "character/PlayerCharacterDemo.h"

#include <algorithm>
#include <utility>

#include "character/ComponentBelow.h"
#include "character/PlayerControlsDemo.h"
#include "character/PlayerControlsMouseDemo.h"
#include "character/TheCameraDemo.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Time.h"
#include "engine/scene/Transform.h"

namespace Yarnwick::Demo {

using engine::Vector3;

bool PlayerCharacterDemo::IsMoving() const {
    return move.HorizontalLength() > move_speed * kMovingShare;
}

void PlayerCharacterDemo::MoveTo(Vector3 pos) {
    auto_move_target = pos;
    auto_move_target_next = pos;
    // The restart gives the new walk a full second before the blocked test can end it, even when
    // the last one had stalled.
    auto_move_timer = 0;
    auto_move = true;
}

void PlayerCharacterDemo::StopMove() {
    auto_move = false;
    auto_move_target = transform().position();
    // Clearing `move` as well as the body's velocity matters: the next step blends from `move` and
    // would otherwise bring the old speed back.
    move = Vector3::Zero();
    if (engine::Rigidbody* body = rigid.get()) body->SetVelocity(Vector3::Zero());
}

void PlayerCharacterDemo::FaceTorward(Vector3 pos) {
    Vector3 d = pos - transform().position();
    d.y = 0;
    // Within 0.01 units there is no clear direction, so the old facing stays. Only the aim changes
    // here; FixedUpdate does the turning.
    if (d.Length() > 0.01f) facing = d.Normalized();
}

void PlayerCharacterDemo::TriggerAnim(std::string_view anim, float duration) {
    onTriggerAnim.Invoke(anim, duration);
}

void PlayerCharacterDemo::TriggerAction(std::string_view anim, Vector3 face_at, float duration,
                                        std::function<void()> callback) {
    if (is_action) return;
    FaceTorward(face_at);
    onTriggerAnim.Invoke(anim, duration);
    // On an object switched off (by a listener, say) the routine does not start, and is_action stays
    // clear.
    action_ = StartRoutine(RunAction(duration, std::move(callback)));
}

engine::Routine PlayerCharacterDemo::RunAction(float action_duration, std::function<void()> callback) {
    is_action = true;
    co_await engine::Wait(action_duration);
    // Cleared before the callback, since TriggerAction drops requests while it is set and a
    // chained action would be lost.
    is_action = false;
    if (callback) callback();
}

void PlayerCharacterDemo::OnClickFloor(Vector3 pos) {
    MoveTo(pos);
}

void PlayerCharacterDemo::OnClick(Vector3 /*pos*/) {}

void PlayerCharacterDemo::OnRightClick(Vector3 /*pos*/) {}

void PlayerCharacterDemo::Awake() {
    _instance = this;
    rigid = object().GetComponent<engine::Rigidbody>();
    collide = ComponentBelow<engine::CapsuleCollider>(object());
    facing = transform().forward();
}

void PlayerCharacterDemo::Start() {
    PlayerControlsMouseDemo* mouse = PlayerControlsMouseDemo::Get();
    if (!mouse) return;
    mouse->onClickFloor.Add(*this, [this](Vector3 pos) { OnClickFloor(pos); });
    mouse->onClick.Add(*this, [this](Vector3 pos) { OnClick(pos); });
    mouse->onRightClick.Add(*this, [this](Vector3 pos) { OnRightClick(pos); });
}

void PlayerCharacterDemo::Update() {
    if (auto_move && !is_action &&
        Vector3::Distance(transform().position(), auto_move_target) < kArriveDistance)
        auto_move = false;
}

void PlayerCharacterDemo::OnDisable() {
    // An action stopped half-way (its object switched off) would otherwise leave is_action set for
    // good, and she would never walk again. Its callback belongs to an action that did not finish.
    if (!is_action) return;
    action_.Stop();
    is_action = false;
}

Vector3 PlayerCharacterDemo::KeyboardVelocity() const {
    PlayerControlsDemo* controls = PlayerControlsDemo::Get();
    TheCameraDemo* camera = TheCameraDemo::Get();
    // Without a camera "forward" has no meaning: she stands rather than walk a guessed way.
    if (!controls || !camera) return Vector3::Zero();
    const engine::Vector2 keys = controls->move;
    // The key vector's y becomes z, forwards on the ground, before the camera turns it. As it is
    // never longer than 1, a diagonal is no faster than move_speed.
    return camera->GetRotation() * Vector3{keys.x, 0, keys.y} * move_speed;
}

Vector3 PlayerCharacterDemo::AutoMoveVelocity(Vector3 position) const {
    const Vector3 dir = (auto_move_target_next - position).Normalized();
    const float dist = (auto_move_target - position).Length();
    Vector3 v = dir * std::min(dist, 1.0f);
    v.y = 0;
    // Slows the last stretch: `v` is at most 1 long, so on level ground 0.38 away gives 3.8, while
    // 0.4 or more gives the full default speed of 4.
    const float speed = std::min(move_speed, v.HorizontalLength() * 10);
    return v.Normalized() * speed;
}

void PlayerCharacterDemo::FixedUpdate() {
    engine::Rigidbody* body = rigid.get();
    if (!body || !collide) return;  // nothing to move or to probe with
    const PlayerControlsDemo* controls = PlayerControlsDemo::Get();
    const float step = engine::Time::StepDuration();
    engine::Transform& self = transform();

    auto_move_timer += step;
    Vector3 desired = auto_move && auto_move_timer > kAutoMoveDelay ? AutoMoveVelocity(self.position())
                                                                    : KeyboardVelocity();
    if (is_action) desired = Vector3::Zero();

    is_grounded = DetectGrounded();
    if (!is_grounded) desired.y -= fall_speed;

    // With the default rate of 8, a step of 0.02 s gives 0.16, so from rest towards 4 the first
    // step reaches 0.64. The clamp stops a long step from overshooting the desired velocity.
    const float t = std::clamp(move_accel * step, 0.0f, 1.0f);
    move = move + (desired - move) * t;
    body->SetVelocity(move);

    // At a quarter of top speed or less the last facing holds, so she does not swing round while
    // coming to rest. During an action the direction set by FaceTorward must survive the leftover
    // speed.
    if (!is_action && move.HorizontalLength() > move_speed * kMovingShare)
        facing = Vector3{move.x, 0, move.z}.Normalized();

    const engine::Quaternion target = engine::Quaternion::LookRotation(facing, Vector3::Up());
    body->MoveRotation(engine::Quaternion::RotateTowards(self.rotation(), target, rotate_speed * step));

    is_fronted = DetectFronted();

    const Vector3 position = self.position();
    // The average changes by at most `step` each time, so one short displacement at full speed
    // does not read as a block. With steps of 0.02 s, walking at 4 covers 0.08 a step, and the
    // limit of 0.02 matches a speed of 1.
    move_average = Vector3::MoveTowards(move_average, position - prev_pos, step);
    prev_pos = position;

    if (move_average.Length() < kBlockedDisplacement && auto_move_timer > kBlockedTime) auto_move = false;
    if (controls && controls->move.Length() > kKeyboardTakeOver) auto_move = false;
}

bool PlayerCharacterDemo::MakeProbe(Probe& probe) const {
    const engine::CapsuleCollider* capsule = collide.get();
    if (!capsule) return false;
    const Vector3 s = transform().lossy_scale();
    const Vector3 c = capsule->center;
    probe.center = capsule->transform().position() + Vector3{s.x * c.x, s.y * c.y, s.z * c.z};
    probe.spread = (s.x + s.y) * capsule->radius * 0.5f;
    probe.half_height = s.y * capsule->height * 0.5f;
    return true;
}

bool PlayerCharacterDemo::DetectGrounded() const {
    Probe p;
    if (!MakeProbe(p)) return false;
    // Measured from the capsule's centre: a height of 2 at scale 1 gives 1 + 0.1 = 1.1.
    const float length = ground_detect_dist + p.half_height;
    const Vector3 down = Vector3::Down();
    // Every ray is cast, hit or not, so that the cost of a step does not depend on the ground.
    bool hit = false;
    hit |= engine::Physics::Raycast(p.center, down, length, ground_layer);
    hit |= engine::Physics::Raycast(p.center + Vector3::Left() * p.spread, down, length, ground_layer);
    hit |= engine::Physics::Raycast(p.center + Vector3::Right() * p.spread, down, length, ground_layer);
    hit |= engine::Physics::Raycast(p.center + Vector3::Forward() * p.spread, down, length, ground_layer);
    hit |= engine::Physics::Raycast(p.center + Vector3::Back() * p.spread, down, length, ground_layer);
    return hit;
}

bool PlayerCharacterDemo::DetectFronted() const {
    Probe p;
    if (!MakeProbe(p)) return false;
    // The end rays start 0.02 inside the capsule's ends, which keeps the lower one just above the
    // floor she stands on.
    const float offset = p.half_height - 0.02f;
    const float length = p.spread + 0.5f;
    bool hit = false;
    hit |= engine::Physics::Raycast(p.center, facing, length);
    hit |= engine::Physics::Raycast(p.center + Vector3::Up() * offset, facing, length);
    hit |= engine::Physics::Raycast(p.center + Vector3::Down() * offset, facing, length);
    return hit;
}

}  // namespace Yarnwick::Demo
