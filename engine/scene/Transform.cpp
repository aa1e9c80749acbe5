/*
 * Converts between local and world space by recursion: each world getter asks the parent for its
 * world value, up to a top-level object, whose local values are the world values. The setters undo
 * the parent's part and store only local fields.
 */
#include "engine/scene/Transform.h"

#include "engine/scene/SceneObject.h"

namespace engine {

Transform* Transform::parent() const {
    SceneObject* p = object().parent();
    return p ? &p->transform() : nullptr;
}

Vector3 Transform::position() const {
    const Transform* p = parent();
    return p ? p->TransformPoint(local_position) : local_position;
}

void Transform::SetPosition(Vector3 world) {
    const Transform* p = parent();
    local_position = p ? p->InverseTransformPoint(world) : world;
}

Quaternion Transform::rotation() const {
    const Transform* p = parent();
    return p ? p->rotation() * local_rotation : local_rotation;
}

void Transform::SetRotation(Quaternion world) {
    const Transform* p = parent();
    local_rotation = p ? (p->rotation().Inverse() * world).Normalized() : world;
}

Vector3 Transform::lossy_scale() const {
    const Transform* p = parent();
    return p ? Vector3::Scale(p->lossy_scale(), local_scale) : local_scale;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    // Scale, then rotation, then offset; InverseTransformPoint undoes them in reverse order.
    return position() + rotation() * Vector3::Scale(lossy_scale(), local);
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    const Vector3 s = lossy_scale();
    const Vector3 v = rotation().Inverse() * (world - position());
    // An axis scaled to 0 has no inverse, so its local coordinate becomes 0.
    auto div = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
    return {div(v.x, s.x), div(v.y, s.y), div(v.z, s.z)};
}

void Transform::LookAt(Vector3 world_target, Vector3 world_up) {
    const Vector3 dir = world_target - position();
    // A target at the object's own position gives no direction, so the rotation stays.
    if (dir.SqrLength() == 0.0f) return;
    SetRotation(Quaternion::LookRotation(dir, world_up));
}

}  // namespace engine
