/*
 * Keeps a scene object's local pose and derives its world pose on demand. Each local setter stores
 * its value and calls Moved(), which marks this transform and its whole subtree stale; world()
 * later rebuilds a stale pose from the parent's, climbing only as far as the first ancestor with a
 * valid cache. The world-space setters convert their input into the parent's space and go through
 * the local setters, so they invalidate in the same way.
 */
#include "engine/scene/Transform.h"

#include <atomic>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace engine {

namespace {
// One counter for every transform, so that a version is never seen twice (not even on a transform made
// later at the address of another). Relaxed: versions only need to differ.
std::uint64_t NextVersion() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

Transform::Transform() : version_(NextVersion()) {}

Transform* Transform::parent() const {
    SceneObject* p = object().parent();
    return p ? &p->transform() : nullptr;
}

void Transform::Touch() {
    version_ = NextVersion();
    world_valid_ = false;
    // The version is renewed on every touch, but queued_ allows a single list entry however often
    // the transform moves.
    if (!queued_ && alive()) {
        if (Scene* scene = object().scene()) {
            queued_ = true;
            scene->moved_transforms_.push_back(Ref<Transform>(this));
        }
    }
}

void Transform::Moved() {
    Touch();
    // Hooks never run here, so the tree cannot change under the walk; a stack rather than recursion,
    // since code may nest objects deeper than any content file does.
    thread_local std::vector<const SceneObject*> stack;
    // The stack outlives the call and keeps its capacity, so the walk stops at the size it found
    // and not at empty.
    const std::size_t base = stack.size();
    stack.push_back(&object());
    while (stack.size() > base) {
        const SceneObject* at = stack.back();
        stack.pop_back();
        for (const auto& child : at->children()) {
            child->transform().Touch();
            if (child->child_count() > 0) stack.push_back(child.get());
        }
    }
}

void Transform::SetLocalPosition(Vector3 local) {
    local_position_ = local;
    Moved();
}

void Transform::SetLocalRotation(Quaternion local) {
    local_rotation_ = local;
    Moved();
}

void Transform::SetLocalScale(Vector3 local) {
    local_scale_ = local;
    Moved();
}

void Transform::SetLocalPositionAndRotation(Vector3 position, Quaternion rotation) {
    local_position_ = position;
    local_rotation_ = rotation;
    // One Moved() after both writes, so the subtree is walked once.
    Moved();
}

const Transform::World& Transform::world() const {
    // Checking this flag alone is enough, because a move of any ancestor clears it here too.
    if (world_valid_) return world_;
    if (const Transform* p = parent()) {
        const World& pw = p->world();
        world_.rotation = pw.rotation * local_rotation_;
        world_.scale = Vector3::Scale(pw.scale, local_scale_);
        // Scale, then rotate, then shift: under an unrotated parent at x = 10 with scale 2, local
        // x = 1 lands at 12.
        world_.position = pw.position + pw.rotation * Vector3::Scale(pw.scale, local_position_);
    } else {
        world_.rotation = local_rotation_;
        world_.scale = local_scale_;
        world_.position = local_position_;
    }
    world_.matrix = Matrix4x4::TRS(world_.position, world_.rotation, world_.scale);
    world_valid_ = true;
    return world_;
}

Vector3 Transform::position() const {
    return world().position;
}

void Transform::SetPosition(Vector3 world_position) {
    const Transform* p = parent();
    SetLocalPosition(p ? p->InverseTransformPoint(world_position) : world_position);
}

Quaternion Transform::rotation() const {
    return world().rotation;
}

void Transform::SetRotation(Quaternion world_rotation) {
    const Transform* p = parent();
    // World is parent times local, so the parent's inverse goes on the left; normalizing keeps
    // rounding errors from building up.
    SetLocalRotation(p ? (p->rotation().Inverse() * world_rotation).Normalized() : world_rotation);
}

void Transform::SetPositionAndRotation(Vector3 world_position, Quaternion world_rotation) {
    const Transform* p = parent();
    if (!p) return SetLocalPositionAndRotation(world_position, world_rotation);
    SetLocalPositionAndRotation(p->InverseTransformPoint(world_position),
                                (p->rotation().Inverse() * world_rotation).Normalized());
}

Vector3 Transform::lossy_scale() const {
    return world().scale;
}

const Matrix4x4& Transform::local_to_world_matrix() const {
    return world().matrix;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    const World& w = world();
    return w.position + w.rotation * Vector3::Scale(w.scale, local);
}

Vector3 Transform::InverseTransformPoint(Vector3 world_point) const {
    const World& w = world();
    const Vector3 v = w.rotation.Inverse() * (world_point - w.position);
    // Undoes TransformPoint in reverse order (12 - 10 = 2, 2 / 2 = 1). An axis scaled to zero
    // yields 0 rather than infinity or NaN, which SetPosition would otherwise store.
    auto div = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
    return {div(v.x, w.scale.x), div(v.y, w.scale.y), div(v.z, w.scale.z)};
}

void Transform::LookAt(Vector3 world_target, Vector3 world_up) {
    const Vector3 dir = world_target - position();
    // A target at the transform's own position gives no direction, so the rotation stays.
    if (dir.SqrLength() == 0.0f) return;
    SetRotation(Quaternion::LookRotation(dir, world_up));
}

}  // namespace engine
