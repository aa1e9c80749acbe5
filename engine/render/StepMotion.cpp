#include "engine/render/StepMotion.h"

#include <algorithm>

#include "engine/render/DrawList.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Time.h"
#include "engine/scene/Transform.h"

namespace engine {

StepMotion::StepMotion(Runtime& runtime) {
    hook_ = runtime.ConnectStepHook([this](float) {
        if (const Scene* scene = ActiveScene()) AfterStep(*scene);
    });
}

StepMotion::Pose StepMotion::PoseOf(const Transform& t) {
    return {t.position(), t.rotation()};
}

void StepMotion::AfterStep(const Scene& scene) {
    // What was followed: a step that moved it shifts its poses; one that did not ends the motion
    // (both poses would be the same), and a transform that is gone is forgotten.
    std::erase_if(entries_, [](Entry& e) {
        const Transform* t = e.ref.get();
        if (!t) return true;
        if (t->version() == e.version) return true;
        e.previous = e.current;
        e.current = PoseOf(*t);
        e.version = t->version();
        return false;
    });
    // Newcomers: moved this frame (so far) and not followed. Their pose before the step is not
    // known, so their first step is drawn as it ended.
    added_.clear();
    for (const Ref<Transform>& moved : scene.moved_transforms()) {
        const Transform* t = moved.get();
        if (!t || Find(t)) continue;
        const Pose pose = PoseOf(*t);
        added_.push_back({t, moved, t->version(), pose, pose, Matrix4x4::Identity(), false});
    }
    if (!added_.empty()) {
        entries_.insert(entries_.end(), added_.begin(), added_.end());
        std::sort(entries_.begin(), entries_.end(),
                  [](const Entry& a, const Entry& b) { return std::less<const Transform*>()(a.key, b.key); });
    }
    prepared_frame_ = -1;
}

void StepMotion::Prepare() {
    if (prepared_frame_ == Time::FrameCount()) return;
    prepared_frame_ = Time::FrameCount();
    const float t = Time::StepInterpolation();
    for (Entry& e : entries_) {
        const Transform* transform = e.ref.get();
        // Moved since the step (or a new transform at a freed address): drawn where it is.
        e.blended = transform && transform->version() == e.version;
        if (!e.blended) continue;
        const Quaternion q = Quaternion::Slerp(e.previous.rotation, e.current.rotation, t);
        const Vector3 p = Vector3::Lerp(e.previous.position, e.current.position, t);
        // Rigid: from the current pose back to the origin, then out to the blended one. The scale
        // stays as the item's matrix has it.
        const Quaternion delta = q * e.current.rotation.Inverse();
        e.correction = Matrix4x4::TRS(p - delta * e.current.position, delta, Vector3::One());
    }
}

const StepMotion::Entry* StepMotion::Find(const Transform* t) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), t, [](const Entry& e, const Transform* k) {
        return std::less<const Transform*>()(e.key, k);
    });
    return it != entries_.end() && it->key == t ? &*it : nullptr;
}

Matrix4x4 StepMotion::Matrix(const DrawList& list, std::size_t index) const {
    const DrawItem& item = list.items()[index];
    if (entries_.empty()) return item.matrix;
    const Entry* e = Find(&list.renderer(index)->transform());
    return e && e->blended ? e->correction * item.matrix : item.matrix;
}

}  // namespace engine
