#pragma once
// The first component of a type on an object or below it, for lookups made on creation. An object's
// creation runs before its children are switched on, so a child that is about to be active is not yet
// active in the hierarchy there; what counts here is each object's own active flag.
#include "engine/scene/SceneObject.h"

namespace Yarnwick::Demo {

template <class T>
T* ComponentBelow(const engine::SceneObject& root) {
    if (T* t = root.GetComponent<T>()) return t;
    for (const auto& child : root.children()) {
        if (!child->active_self()) continue;
        if (T* t = ComponentBelow<T>(*child)) return t;
    }
    return nullptr;
}

}  // namespace Yarnwick::Demo
