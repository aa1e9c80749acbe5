#pragma once
// The gameplay camera: after every frame update it keeps itself at an offset from what it follows (the
// walking character unless authored otherwise), orbits that offset about the vertical axis as the
// player turns the camera, scales it as the player zooms, and eases its position and rotation there.
// It also tells the character which way is forward and the pointer which camera to cast from.
#include "engine/core/Handle.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace Yarnwick::Demo {

class TheCameraDemo : public engine::Component {
public:
    /// The name of the marker object whose pose the camera eases towards.
    static constexpr const char* kTargetName = "CameraTarget";

    // Authored.
    /// Easing rate: the rotation's blend per second, and 1 / the position's smoothing time.
    float move_speed = 10;
    /// Degrees per second per unit of turn value.
    float rotate_speed = 90;
    /// Zoom change per unit of scroll.
    float zoom_speed = 0.5f;
    /// The highest zoom (0.5: the offset shrunk to half) ...
    float zoom_in_max = 0.5f;
    /// ... and the lowest is −this (1: the offset grown to double).
    float zoom_out_max = 1;
    /// What the camera follows; the character when none is authored.
    engine::Ref<engine::SceneObject> follow_target;
    /// The camera's place relative to the target before any turning or zoom.
    engine::Vector3 follow_offset;

    // State kept from frame to frame.
    engine::Vector3 current_vel;
    /// The offset after all turning so far ...
    engine::Vector3 rotated_offset;
    /// ... and after the zoom: the camera aims at target + this.
    engine::Vector3 current_offset;
    /// This frame's turn input (the keyboard controls' turn value negated).
    float current_rotate = 0;
    /// In [−zoom_out_max, zoom_in_max].
    float current_zoom = 0;
    /// The marker "CameraTarget", made on creation with the camera's pose.
    engine::Ref<engine::Transform> target_transform;
    /// The camera on the same object.
    engine::Ref<engine::Camera> cam;

    /// The last created instance; none once it is destroyed.
    static TheCameraDemo* Get() { return _instance.get(); }
    /// The instance's camera when there is an instance, else the scene's main camera (or none).
    static engine::Camera* GetCamera();
    engine::Camera* GetCam() const { return cam.get(); }

    /// The camera's heading alone: the yaw by its Euler y angle, in [0, 360).
    engine::Quaternion GetRotation() const;
    /// The camera's forward (right) direction made horizontal and normalized; zero when the camera
    /// looks straight up or down.
    engine::Vector3 GetFacingFront() const;
    engine::Vector3 GetFacingRight() const;
    engine::Quaternion GetFacingRotation() const;
    /// The point the camera is centred on now: its position − current_offset.
    engine::Vector3 GetTargetPos() const;
    engine::Vector3 GetTargetPosOffsetFace(float dist) const;
    /// Puts the camera at target + current_offset at once (the marker and the easing state stay).
    void MoveToTarget(engine::Vector3 target);

    void Awake() override;
    void Start() override;
    void LateUpdate() override;

private:
    static inline engine::Ref<TheCameraDemo> _instance;
};

}  // namespace Yarnwick::Demo
