#pragma once
// Copying an authored field from an original to its copy (a template into the scene, an object into its
// clone): references into the copied tree are remapped to the copies.
#include <cstddef>
#include <vector>

#include "engine/scene/Contexts.h"
#include "engine/scene/ReflectTraits.h"

namespace engine::reflect {

void CopyStructFields(const TypeInfo& type, void* target, const void* source, CopyContext& ctx);
void CopyBindings(std::vector<EventBinding>& target, const std::vector<EventBinding>& source,
                  CopyContext& ctx);

template <class T>
void Copy(T& target, const T& source, CopyContext& ctx) {
    if constexpr (IsRef<T>::value) {
        using Target = typename IsRef<T>::Target;
        Target* original = source.get();
        target = original ? static_cast<Target*>(ctx.Remap(original)) : nullptr;
    } else if constexpr (IsVector<T>::value) {
        if constexpr (std::is_same_v<T, std::vector<bool>>) {
            target = source;
        } else {
            target.clear();
            target.resize(source.size());
            for (std::size_t i = 0; i < source.size(); ++i)
                Copy(target[i], source[i], ctx);
        }
    } else if constexpr (IsBoundEvent<T>::value) {
        CopyBindings(target.bindings, source.bindings, ctx);
    } else if constexpr (ValueStruct<T>) {
        if (const TypeInfo* t = Types::Find<T>()) CopyStructFields(*t, &target, &source, ctx);
    } else {
        target = source;
    }
}

}  // namespace engine::reflect
