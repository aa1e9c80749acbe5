#pragma once
// Template members of SceneObject and Component.
#include "engine/scene/TypeRegistry.h"

namespace engine {

template <class T>
T& AddComponentTo(SceneObject& object) {
    auto component = std::make_unique<T>();
    T& ref = *component;
    object.Attach(std::move(component), PhasesOf<T>(), Types::Find<T>());
    return ref;
}

template <class T, class... A>
T& SceneObject::AddComponent(A&&... args) {
    if constexpr (sizeof...(A) == 0) {
        return AddComponentTo<T>(*this);
    } else {
        auto component = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *component;
        Attach(std::move(component), PhasesOf<T>(), Types::Find<T>());
        return ref;
    }
}

template <class T>
T* SceneObject::GetComponent() const {
    for (const auto& c : components_) {
        if (auto* t = dynamic_cast<T*>(c.get()); t && c->alive()) return t;
    }
    return nullptr;
}

template <class T>
void SceneObject::GetComponents(std::vector<T*>& out) const {
    for (const auto& c : components_) {
        if (auto* t = dynamic_cast<T*>(c.get()); t && c->alive()) out.push_back(t);
    }
}

template <class T>
T* SceneObject::GetComponentInParent(bool include_inactive) const {
    for (const SceneObject* o = this; o; o = o->parent()) {
        if (!include_inactive && !o->active_in_hierarchy()) continue;
        if (T* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
}

template <class T>
T* SceneObject::GetComponentInChildren(bool include_inactive) const {
    if (!include_inactive && !active_in_hierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (const auto& child : children_) {
        if (T* t = child->GetComponentInChildren<T>(include_inactive)) return t;
    }
    return nullptr;
}

template <class T>
void SceneObject::GetComponentsInChildren(std::vector<T*>& out, bool include_inactive) const {
    if (!include_inactive && !active_in_hierarchy()) return;
    GetComponents<T>(out);
    for (const auto& child : children_) child->GetComponentsInChildren<T>(out, include_inactive);
}

template <class T>
T* Component::GetComponent() const {
    return object_->GetComponent<T>();
}

}  // namespace engine
