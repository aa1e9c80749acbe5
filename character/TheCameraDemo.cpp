/*
 * Runs the follow camera as an orbit held in one offset vector and one zoom number. LateUpdate
 * turns the offset, derives the zoomed offset from it, and eases the camera towards the target
 * plus that result, while a separate marker object carries the rotation to ease to. Awake has to
 * fill the offsets and make the marker first. The direction and target getters read the eased
 * pose, so they trail the goal while the camera is still moving.
 */
#include "character/TheCameraDemo.h"

#include <algorithm>

#include "character/PlayerCharacterDemo.h"
#include "character/PlayerControlsDemo.h"
#include "character/PlayerControlsMouseDemo.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Time.h"

namespace Yarnwick::Demo {

using engine::Quaternion;
using engine::Vector3;

// follow_offset is copied once, so changing it later has no effect on the orbit. Without a scene
// no marker is made, and LateUpdate then moves the camera but leaves its rotation alone.
void TheCameraDemo::Awake() {
    _instance = this;
    cam = GetComponent<engine::Camera>();
    rotated_offset = follow_offset;
    current_offset = follow_offset;
    engine::Scene* s = scene();
    if (!s) return;
    engine::Transform& marker = s->CreateObject(kTargetName).transform();
    marker.SetPositionAndRotation(transform().position(), transform().rotation());
    target_transform = &marker;
}

// An authored target wins. The character is looked up just this once, so if none exists yet the
// target stays empty until something sets it.
void TheCameraDemo::Start() {
    if (follow_target.get()) return;
    if (PlayerCharacterDemo* character = PlayerCharacterDemo::Get()) follow_target = &character->object();
}

void TheCameraDemo::LateUpdate() {
    // Missing controls read as no turn and no zoom, so an authored scene without them still follows.
    const PlayerControlsDemo* controls = PlayerControlsDemo::Get();
    const PlayerControlsMouseDemo* mouse = PlayerControlsMouseDemo::Get();
    const float dt = engine::Time::FrameDuration();

    current_rotate = controls ? -controls->rotate_cam : 0.0f;
    const float scroll = mouse ? mouse->mouse_scroll : 0.0f;
    // Scroll is already a per-frame amount, so it is not multiplied by dt. With the defaults, one
    // unit of scroll takes the zoom from 0 to 0.5, which is the upper limit.
    current_zoom = std::clamp(current_zoom + scroll * zoom_speed, -zoom_out_max, zoom_in_max);
    const float a = rotate_speed * current_rotate * dt;
    const Quaternion turn = Quaternion::Yaw(a);
    rotated_offset = turn * rotated_offset;
    // Zoom is applied to the unzoomed offset each frame, so it does not compound: an offset of (0,
    // 10, -10) at zoom 0.5 gives (0, 5, -5).
    current_offset = rotated_offset - rotated_offset * current_zoom;

    // Without a target there is nowhere to go: the turn and zoom still accumulate for when one comes.
    engine::SceneObject* target = follow_target.get();
    if (!target) return;
    const Vector3 centre = target->transform().position();
    const Vector3 goal = centre + current_offset;

    engine::Transform& self = transform();
    if (engine::Transform* marker = target_transform.get()) {
        const Vector3 about = {centre.x, marker->position().y, centre.z};
        // The turn is multiplied in on the left, about the world's vertical axis, so the marker
        // keeps its authored tilt. Normalizing stops rounding errors from building up over many
        // frames.
        marker->SetPositionAndRotation(about + turn * (marker->position() - about),
                                       (turn * marker->rotation()).Normalized());
        // At move_speed 10, a frame of 0.02 s blends 0.2 of the way, and the clamp keeps a frame
        // longer than 0.1 s from overshooting.
        const float t = std::clamp(move_speed * dt, 0.0f, 1.0f);
        self.SetRotation(Quaternion::Slerp(self.rotation(), marker->rotation(), t));
        marker->SetPosition(goal);
    }
    self.SetPosition(Vector3::SmoothDamp(self.position(), goal, current_vel, 1.0f / move_speed, dt));
}

// The main camera stands in only when there is no instance; an instance whose object has no camera
// gives null.
engine::Camera* TheCameraDemo::GetCamera() {
    if (const TheCameraDemo* instance = Get()) return instance->cam.get();
    return engine::Camera::main();
}

Quaternion TheCameraDemo::GetRotation() const {
    return Quaternion::Yaw(transform().rotation().EulerAngles().y);
}

Vector3 TheCameraDemo::GetFacingFront() const {
    const Vector3 f = transform().forward();
    return Vector3{f.x, 0, f.z}.Normalized();
}

Vector3 TheCameraDemo::GetFacingRight() const {
    const Vector3 r = transform().right();
    return Vector3{r.x, 0, r.z}.Normalized();
}

Quaternion TheCameraDemo::GetFacingRotation() const {
    return Quaternion::LookRotation(GetFacingFront().Normalized(), Vector3::Up());
}

Vector3 TheCameraDemo::GetTargetPos() const {
    return transform().position() - current_offset;
}

Vector3 TheCameraDemo::GetTargetPosOffsetFace(float dist) const {
    return GetTargetPos() + GetFacingFront() * dist;
}

void TheCameraDemo::MoveToTarget(Vector3 target) {
    transform().SetPosition(target + current_offset);
}

}  // namespace Yarnwick::Demo
