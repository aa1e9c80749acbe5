#pragma once
// Position, rotation and scale of a scene object, relative to its parent. Every scene object has
// exactly one, as its first component.
//
// The local values are written only through the setters (content files and copies included), so a
// transform knows when it moved: every write gives it and each transform below it a new version, and
// marks their cached world values stale. World values are recomputed on the next read and kept until
// the next write above or at the transform. A transform in a scene also puts itself, once, on the
// scene's list of moved transforms (Scene::moved_transforms), which the draw lists read.
#include <cstdint>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

namespace engine {

class Transform final : public Component {
public:
    Transform();

    Vector3 local_position() const { return local_position_; }
    void SetLocalPosition(Vector3 local);
    Quaternion local_rotation() const { return local_rotation_; }
    void SetLocalRotation(Quaternion local);
    Vector3 local_scale() const { return local_scale_; }
    void SetLocalScale(Vector3 local);
    void SetLocalPositionAndRotation(Vector3 position, Quaternion rotation);

    Transform* parent() const;

    Vector3 position() const;
    void SetPosition(Vector3 world);
    Quaternion rotation() const;
    void SetRotation(Quaternion world);
    void SetPositionAndRotation(Vector3 position, Quaternion rotation);
    /// World scale, ignoring any skew that rotated non-uniform parents would add.
    Vector3 lossy_scale() const;

    /// Object to world: TRS(position(), rotation(), lossy_scale()), cached until the next move.
    const Matrix4x4& local_to_world_matrix() const;
    Matrix4x4 world_to_local_matrix() const { return local_to_world_matrix().Inverse(); }

    /// A number that is new (unique in the process) whenever this transform's world values may have
    /// changed: a write of its own or of an ancestor's, or a change of parent. Equal versions mean an
    /// unchanged pose.
    std::uint64_t version() const { return version_; }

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

    /// Marks this transform and every one below it as moved (a change of parent does this).
    void Moved();

private:
    friend class Scene;  // takes transforms off its moved list

    struct World {
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
        Matrix4x4 matrix;
    };
    const World& world() const;
    void Touch();

    Vector3 local_position_;
    Quaternion local_rotation_;
    Vector3 local_scale_ = Vector3::One();
    std::uint64_t version_;
    mutable bool world_valid_ = false;
    bool queued_ = false;  // on its scene's moved list
    mutable World world_;
};

}  // namespace engine
