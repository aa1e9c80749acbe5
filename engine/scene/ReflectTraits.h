/*
 * Sorts C++ field types into the kinds of authored value at compile time, for the code that reads,
 * writes and copies fields. The traits and concepts are tested in if constexpr chains, where the
 * first match wins, so they need to stay consistent with one another. TypeName turns the same
 * classification into the wording of messages, asking the registry at run time for the names of
 * enumerations, components, assets and structs. Cast recovers the typed owner from a void pointer.
 */
#pragma once
// What the reflection registry knows of a field's C++ type: which kind of authored value it is, the name
// content messages give it, and the owner behind a type-erased pointer.
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/RevisedString.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Asset.h"
#include "engine/scene/BoundEvent.h"
#include "engine/scene/Component.h"
#include "engine/scene/LayerMask.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TypeRegistry.h"

namespace engine::reflect {

// Matches only an unqualified std::vector with the default allocator; a const vector or another
// container gives false.
template <class T>
struct IsVector : std::false_type {};
template <class U>
struct IsVector<std::vector<U>> : std::true_type {};
template <class T>
struct IsRef : std::false_type {};
// Target is the referenced type, which readers use to choose between the object itself and a
// component on it.
template <class U>
struct IsRef<Ref<U>> : std::true_type {
    using Target = U;
};
template <class T>
struct IsBoundEvent : std::false_type {};
template <class... A>
struct IsBoundEvent<BoundEvent<A...>> : std::true_type {};

// Class types that are copied and read whole. One missing from this list would count as a
// ValueStruct, and Copy would then look for its registration and, finding none, copy nothing.
template <class T>
constexpr bool kPlainValue =
    std::is_same_v<T, std::string> || std::is_same_v<T, RevisedString> || std::is_same_v<T, Vector2> ||
    std::is_same_v<T, Vector3> || std::is_same_v<T, Quaternion> || std::is_same_v<T, Color> ||
    std::is_same_v<T, LayerMask>;

/// A registered value struct (checked when read): any other class that is not a component or asset.
template <class T>
concept ValueStruct =
    std::is_class_v<T> && !kPlainValue<T> && !IsVector<T>::value && !IsRef<T>::value &&
    !IsBoundEvent<T>::value && !std::is_base_of_v<Component, T> && !std::is_base_of_v<Asset, T>;

// Const is stripped from the pointee, so pointers to const and non-const assets both match, as
// does a pointer to Asset itself. The pointee must be a complete type here.
template <class T>
concept AssetPointer =
    std::is_pointer_v<T> && std::is_base_of_v<Asset, std::remove_cv_t<std::remove_pointer_t<T>>>;

/// The object behind a type-erased pointer of a field's owner (see FieldInfo::read).
template <class T>
T* Cast(void* object) {
    // The void pointer must have been made from a Component* or Asset* for such types, not from a
    // T*. With multiple inheritance the base may lie at another address than the whole object, and
    // only going back through the same base corrects for that.
    if constexpr (std::is_base_of_v<Component, T>)
        return static_cast<T*>(static_cast<Component*>(object));
    else if constexpr (std::is_base_of_v<Asset, T>)
        return static_cast<T*>(static_cast<Asset*>(object));
    else
        return static_cast<T*>(object);
}
template <class T>
const T* Cast(const void* object) {
    // The const is removed only to share the cast above; the caller gets a pointer to const again.
    return Cast<T>(const_cast<void*>(object));
}

// Gives null for an enumeration that was not registered, which callers have to check.
const Types::EnumInfo* EnumOf(std::type_index type);

// Built recursively for lists: a std::vector<Ref<SceneObject>> is called "list of object". The
// Ref<SceneObject> test has to precede the general IsRef one, or objects would be named as
// components.
template <class T>
std::string TypeName() {
    if constexpr (std::is_same_v<T, bool>)
        return "bool";
    else if constexpr (std::is_same_v<T, int>)
        return "int";
    else if constexpr (std::is_same_v<T, float>)
        return "float";
    else if constexpr (std::is_same_v<T, double>)
        return "double";
    else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, RevisedString>)
        return "string";
    else if constexpr (std::is_enum_v<T>) {
        const auto* e = EnumOf(typeid(T));
        return e ? e->name : "enum";
    } else if constexpr (std::is_same_v<T, Vector2>)
        return "Vector2";
    else if constexpr (std::is_same_v<T, Vector3>)
        return "Vector3";
    else if constexpr (std::is_same_v<T, Quaternion>)
        return "Quaternion";
    else if constexpr (std::is_same_v<T, Color>)
        return "Color";
    else if constexpr (std::is_same_v<T, LayerMask>)
        return "LayerMask";
    else if constexpr (std::is_same_v<T, Ref<SceneObject>>)
        return "object";
    else if constexpr (IsRef<T>::value) {
        // An unregistered target still gets a readable name, "component ?", so building an error
        // message cannot itself fail.
        const TypeInfo* t = Types::Find<typename IsRef<T>::Target>();
        return "component " + (t ? t->name : std::string("?"));
    } else if constexpr (AssetPointer<T>) {
        using Target = std::remove_cv_t<std::remove_pointer_t<T>>;
        // A field of the base type accepts every asset, so there is no specific name to look up.
        if constexpr (std::is_same_v<Target, Asset>) {
            return "asset";  // of any type
        } else {
            const TypeInfo* t = Types::Find<Target>();
            return "asset " + (t ? t->name : std::string("?"));
        }
    } else if constexpr (std::is_same_v<T, const SceneObject*>)
        return "template";
    else if constexpr (IsVector<T>::value)
        return "list of " + TypeName<typename T::value_type>();
    else if constexpr (IsBoundEvent<T>::value)
        return "event";
    else if constexpr (ValueStruct<T>) {
        // Falls back to "struct" when unregistered, whereas Read refuses such a field.
        const TypeInfo* t = Types::Find<T>();
        return t ? t->name : "struct";
    } else
        static_assert(sizeof(T) == 0, "this type cannot be an authored field");
}

}  // namespace engine::reflect
