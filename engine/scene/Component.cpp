/*
 * Connects a component to its scene and to the routine scheduler. Switching it on or off records
 * the flag and has the scene make it live or not. Delayed calls find a method by name in the
 * type's reflection entry and hand it to the scheduler, keyed by that method, so a component
 * without a type entry can make none.
 */
#include "engine/scene/Component.h"

#include "engine/scene/Routine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeRegistry.h"

namespace engine {

Transform& Component::transform() const {
    return object_->transform();
}
Scene* Component::scene() const {
    return object_ ? object_->scene() : nullptr;
}

std::string_view Component::TypeName() const {
    return type_ ? std::string_view(type_->name) : "Component";
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    Scene* s = scene();
    // Before Awake, outside a scene or during destruction only the flag changes; the scene is not
    // told.
    if (!s || !awake_ || destroying_) return;
    if (enabled && !live_ && object_->active_in_hierarchy())
        s->MakeLive(*this);
    else if (!enabled && live_)
        s->MakeNotLive(*this);
}

bool Component::IsActiveAndEnabled() const {
    return live_;
}

RoutineHandle Component::StartRoutine(Routine routine) {
    return Routines::Start(*this, std::move(routine));
}

void Component::StopAllRoutines() {
    Routines::StopAll(*this);
}

bool Component::Invoke(std::string_view method, float delay) {
    // An overload without parameters is tried first, since the delayed call passes no arguments.
    const MethodInfo* m = type_ ? type_->FindMethod(method, 0) : nullptr;
    if (!m && type_) m = type_->FindMethod(method);  // its parameters get their defaults
    if (!m) return false;
    Routines::Delay(*this, m, delay,
                    [this, m] { m->call(m->is_static ? nullptr : static_cast<void*>(this), {}); });
    return true;
}

void Component::CancelInvoke(std::string_view method) {
    if (method.empty()) {
        Routines::CancelDelayed(*this, nullptr);
        return;
    }
    // An unknown name must not reach the scheduler, where a null method stands for all delayed
    // calls.
    if (const MethodInfo* m = type_ ? type_->FindMethod(method) : nullptr) Routines::CancelDelayed(*this, m);
}

bool Component::IsInvoking(std::string_view method) const {
    const MethodInfo* m = type_ ? type_->FindMethod(method) : nullptr;
    return m && Routines::HasDelayed(*this, m);
}

}  // namespace engine
