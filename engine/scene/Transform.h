#pragma once
// Position, rotation and scale of a scene object, relative to its parent. Every scene object has
// exactly one, as its first component. World values are derived by walking up the parents, so
// nothing is cached and nothing goes stale.
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

namespace engine {

class Transform final : public Component {
public:
    Vector3 local_position;
    Quaternion local_rotation;
    Vector3 local_scale = Vector3::One();

    Transform* parent() const;

    Vector3 position() const;
    void SetPosition(Vector3 world);
    Quaternion rotation() const;
    void SetRotation(Quaternion world);
    /// World scale, ignoring any skew that rotated non-uniform parents would add.
    Vector3 lossy_scale() const;

    Vector3 forward() const { return rotation() * Vector3::Forward(); }
    Vector3 right() const { return rotation() * Vector3::Right(); }
    Vector3 up() const { return rotation() * Vector3::Up(); }
    Vector3 euler_angles() const { return rotation().EulerAngles(); }

    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(Vector3 world) const { return rotation().Inverse() * world; }

    void Translate(Vector3 world_offset) { SetPosition(position() + world_offset); }
    /// Turns the forward axis towards `world_target`.
    void LookAt(Vector3 world_target, Vector3 world_up = Vector3::Up());
};

}  // namespace engine
