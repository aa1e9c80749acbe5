#pragma once
// Registering types with the reflection registry, and reading and copying their fields.
//
//   engine::RegisterComponent<Actor>("Actor")
//       .Field("trigger_range", &Actor::trigger_range)
//       .Method("Interact", &Actor::Interact);
//
// Methods take parameters of the kinds listed at TypeBuilder::Method.
//
// A field may be: bool, int, float, double, std::string (or a RevisedString), a registered enum, Vector2,
// Vector3, Quaternion, Color, LayerMask, Ref<SceneObject> or Ref<SomeComponent> (an object of the same scene
// or template), a pointer to an asset type (an asset by resource path; Asset* takes one of any type), const
// SceneObject* (a template by resource path), a registered value struct, a std::vector of any of these, or an
// BoundEvent.
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/Contexts.h"
#include "engine/scene/ReflectArgs.h"
#include "engine/scene/ReflectCopy.h"
#include "engine/scene/ReflectJson.h"
#include "engine/scene/ReflectTraits.h"
#include "engine/scene/TypeRegistry.h"

namespace engine {

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    /// An authored field. `member` may belong to T or to one of its bases.
    template <class B, class M>
        requires std::is_base_of_v<B, T>
    TypeBuilder& Field(std::string name, M B::*member) {
        // The three functions capture nothing but the member pointer, so they serve every instance
        // of T. The entry owns them from then on.
        FieldInfo f;
        f.name = std::move(name);
        f.type_name = reflect::TypeName<M>();
        f.read = [member](void* object, const nlohmann::json& j, ReadContext& ctx) {
            // The cast goes to T, the registered type, even when the member belongs to a base; C++
            // then finds the base part by itself.
            return reflect::Read<M>(reflect::Cast<T>(object)->*member, j, ctx);
        };
        f.copy = [member](void* target, const void* source, CopyContext& ctx) {
            reflect::Copy<M>(reflect::Cast<T>(target)->*member, reflect::Cast<T>(source)->*member, ctx);
        };
        // Defaults can be shown only for a type that can be created on the spot; for others
        // default_json stays unset.
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
            f.default_json = [member]() {
                // A new instance is made at each call, so what is reported comes from the
                // constructor and member initialisers of T and not from an authored object.
                T instance;
                return reflect::ToJson<M>(instance.*member);
            };
        }
        info_.fields.push_back(std::move(f));
        return *this;
    }

    /// An authored field kept behind a getter and a setter, so that the type sees every write (a
    /// read from content and a copy both go through the setter). Plain values, enums and assets only:
    /// no references to objects.
    template <class B, class M, class SB>
        requires std::is_base_of_v<B, T> && std::is_base_of_v<SB, T> &&
                 (reflect::kPlainValue<M> || std::is_arithmetic_v<M> || std::is_enum_v<M> ||
                  reflect::AssetPointer<M>)
    TypeBuilder& Property(std::string name, M (B::*get)() const, void (SB::*set)(M)) {
        FieldInfo f;
        f.name = std::move(name);
        f.type_name = reflect::TypeName<M>();
        f.read = [get, set](void* object, const nlohmann::json& j, ReadContext& ctx) {
            T* t = reflect::Cast<T>(object);
            M value = (t->*get)();
            if (Status st = reflect::Read<M>(value, j, ctx); !st) return st;
            (t->*set)(value);
            return Status{};
        };
        f.copy = [get, set](void* target, const void* source, CopyContext&) {
            (reflect::Cast<T>(target)->*set)((reflect::Cast<T>(source)->*get)());
        };
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
            f.default_json = [get]() {
                T instance;
                return reflect::ToJson<M>((instance.*get)());
            };
        }
        info_.fields.push_back(std::move(f));
        return *this;
    }
    /// A string property whose getter returns a reference and whose setter takes a view.
    template <class B, class SB>
        requires std::is_base_of_v<B, T> && std::is_base_of_v<SB, T>
    TypeBuilder& Property(std::string name, const std::string& (B::*get)() const,
                          void (SB::*set)(std::string_view)) {
        FieldInfo f;
        f.name = std::move(name);
        f.type_name = reflect::TypeName<std::string>();
        f.read = [get, set](void* object, const nlohmann::json& j, ReadContext& ctx) {
            T* t = reflect::Cast<T>(object);
            std::string value = (t->*get)();
            if (Status st = reflect::Read<std::string>(value, j, ctx); !st) return st;
            (t->*set)(value);
            return Status{};
        };
        f.copy = [get, set](void* target, const void* source, CopyContext&) {
            (reflect::Cast<T>(target)->*set)((reflect::Cast<T>(source)->*get)());
        };
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
            f.default_json = [get]() {
                T instance;
                return reflect::ToJson<std::string>((instance.*get)());
            };
        }
        info_.fields.push_back(std::move(f));
        return *this;
    }

    /// A method callable by name (delayed calls, bound-event bindings). Its parameters may be
    /// bool, integers, enums, floats, strings, scene objects (SceneObject*), components (pointers to
    /// a component type) and assets (pointers to an asset type). One name may be given to one method
    /// per number of parameters.
    template <class B, class R, class... P>
        requires std::is_base_of_v<B, T>
    TypeBuilder& Method(std::string name, R (B::*fn)(P...)) {
        // The arguments arrive as references to the converted values that Call holds, which lets
        // one wrapper serve parameters taken by value and by const reference. A result of the
        // method is dropped.
        return AddMethod<P...>(std::move(name), false, [fn](void* object, auto&... args) {
            (reflect::Cast<T>(object)->*fn)(args...);
        });
    }
    template <class B, class R, class... P>
        requires std::is_base_of_v<B, T>
    TypeBuilder& Method(std::string name, R (B::*fn)(P...) const) {
        // A pointer to a const method is a different type in C++, so it needs an overload of its
        // own; the wrapper is the same.
        return AddMethod<P...>(std::move(name), false, [fn](void* object, auto&... args) {
            (reflect::Cast<T>(object)->*fn)(args...);
        });
    }
    /// A static operation of the type, called without an object.
    template <class R, class... P>
    TypeBuilder& StaticMethod(std::string name, R (*fn)(P...)) {
        // The object pointer is ignored, and CallBinding passes null for it.
        return AddMethod<P...>(std::move(name), true, [fn](void*, auto&... args) { fn(args...); });
    }
    /// A method made of a function of the object and parameters `P...`: fn(T&, P...).
    template <class... P, class F>
    TypeBuilder& Function(std::string name, F fn) {
        // The parameter types must be spelled out by the caller, as they cannot be deduced from F:
        // with one int parameter it is Function<int>("Name", fn).
        return AddMethod<P...>(std::move(name), false,
                               [fn](void* object, auto&... args) { fn(*reflect::Cast<T>(object), args...); });
    }

    TypeInfo& info() { return info_; }

private:
    // The common end of the four public forms. It describes the parameters in order and wraps the
    // given callable so that it takes a span of Values. The order matters, because ReadBindings
    // pairs argument k with parameter k.
    template <class... P, class F>
    TypeBuilder& AddMethod(std::string name, bool is_static, F call) {
        MethodInfo m;
        m.name = std::move(name);
        m.is_static = is_static;
        (m.parameters.push_back(reflect::ParameterOf<P>()), ...);
        // The wrapper's result tells whether the call took place: false means that an argument
        // could not be converted and nothing ran.
        m.call = [call](void* object, std::span<const Value> arguments) {
            return Call<P...>(call, object, arguments, std::index_sequence_for<P...>{});
        };
        info_.methods.push_back(std::move(m));
        return *this;
    }

    template <class... P, class F, std::size_t... I>
    static bool Call(const F& call, void* object, std::span<const Value> arguments,
                     std::index_sequence<I...>) {
        // Stands in for arguments that the caller left out, which FromValue turns into the
        // parameter's default. For parameters (int, float) and the single argument 3, the method
        // receives 3 and 0.0. Arguments beyond the last parameter are ignored.
        static const Value kNone;
        // The values are held by their plain types, so a parameter such as a const string
        // reference has a real string to refer to for the length of the call.
        std::tuple<std::decay_t<P>...> values{};
        // Converts from left to right and stops at the first failure. The method is called only
        // after every conversion has succeeded, so it never runs with part of its arguments.
        const bool ok =
            (reflect::FromValue<P>(I < arguments.size() ? arguments[I] : kNone, std::get<I>(values)) && ...);
        if (!ok) return false;
        call(object, std::get<I>(values)...);
        return true;
    }

    TypeInfo& info_;
};

namespace detail {
// Fills the part of an entry that all kinds share and gives it to the registry, which owns it from
// then on. The reference returned is the registry's entry, so later additions by a builder reach
// it.
template <class T, class Base>
TypeInfo& NewType(std::string name, TypeKind kind) {
    auto info = std::make_unique<TypeInfo>();
    info->name = std::move(name);
    info->kind = kind;
    info->cpp_type = typeid(T);
    // Component and Asset are the roots of their families and get no base link, and void marks a
    // type without a base.
    if constexpr (!std::is_void_v<Base> && !std::is_same_v<Base, Component> && !std::is_same_v<Base, Asset>) {
        static_assert(std::is_base_of_v<Base, T>);
        // The link is looked up once, now. A base registered later is not connected, so register
        // base types before the types derived from them.
        info->base = Types::Find<Base>();
    }
    return Types::Add(std::move(info));
}

/// T's new entry, or null when T is registered already.
template <class T, class Base>
TypeInfo* NewTypeOnce(std::string name, TypeKind kind) {
    // Tested before anything is built, so a repeated registration leaves the first entry as it
    // was, even if the name differs.
    if (Types::Find<T>()) return nullptr;
    return &NewType<T, Base>(std::move(name), kind);
}

/// The builder of a repeated registration: it writes to a scratch entry, so it changes nothing.
template <class T>
TypeBuilder<T> IgnoredBuilder() {
    // One scratch entry exists per type T. It is emptied on each use so that repeated
    // registrations do not pile up fields, and it never enters the registry.
    static TypeInfo scratch;
    scratch = TypeInfo{};
    return TypeBuilder<T>(scratch);
}
}  // namespace detail

/// Registers a component type (and its base, when that is a registered component type too).
/// Registering a type again returns a builder that changes nothing.
template <class T, class Base = Component>
TypeBuilder<T> RegisterComponent(std::string name) {
    static_assert(std::is_base_of_v<Component, T>);
    TypeInfo* info = detail::NewTypeOnce<T, Base>(std::move(name), TypeKind::Component);
    if (!info) return detail::IgnoredBuilder<T>();
    // Set here and not in the shared part, because phases are worked out from the component class
    // itself.
    info->phases = PhasesOf<T>();
    // An abstract class, or one that needs constructor arguments, can still be registered as a
    // base or for its methods, but its factory stays unset.
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        info->create_component = [] { return std::unique_ptr<Component>(new T()); };
    return TypeBuilder<T>(*info);
}

// Registers an asset class in the same way as RegisterComponent does a component, with its own
// factory and without phases. A repeated registration changes nothing.
template <class T, class Base = Asset>
TypeBuilder<T> RegisterAsset(std::string name) {
    static_assert(std::is_base_of_v<Asset, T>);
    TypeInfo* info = detail::NewTypeOnce<T, Base>(std::move(name), TypeKind::Asset);
    if (!info) return detail::IgnoredBuilder<T>();
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        info->create_asset = [] { return std::unique_ptr<Asset>(new T()); };
    return TypeBuilder<T>(*info);
}

/// Registers a value struct: a plain type with fields, authored as a JSON object inside a field.
template <class T>
TypeBuilder<T> RegisterStruct(std::string name) {
    // The void base means that no link is made. Fields inherited from a C++ base have to be added
    // to this builder, which Field allows.
    TypeInfo* info = detail::NewTypeOnce<T, void>(std::move(name), TypeKind::Struct);
    return info ? TypeBuilder<T>(*info) : detail::IgnoredBuilder<T>();
}

/// Registers a type of static operations only (StaticMethod), which bindings reach by its name.
template <class T>
TypeBuilder<T> RegisterUtility(std::string name) {
    // The separate kind keeps such a type from being named as a binding's component; the "static"
    // key finds it by name.
    TypeInfo* info = detail::NewTypeOnce<T, void>(std::move(name), TypeKind::Utility);
    return info ? TypeBuilder<T>(*info) : detail::IgnoredBuilder<T>();
}

/// The scene object's own entry ("SceneObject"): the methods that bindings call on an object itself.
inline TypeBuilder<SceneObject> RegisterSceneObject() {
    // Bindings that name no component look this entry up, and they fail to load while it is
    // absent. The Object kind is what makes CallBinding pass the scene object itself.
    TypeInfo* info = detail::NewTypeOnce<SceneObject, void>("SceneObject", TypeKind::Object);
    return info ? TypeBuilder<SceneObject>(*info) : detail::IgnoredBuilder<SceneObject>();
}

/// Registers an enumeration's names for content files.
template <class E>
void RegisterEnum(std::string name, std::initializer_list<std::pair<const char*, E>> values) {
    // Values are stored as int together with their names, in the order given. Where two names
    // share a number, the first is the one that ToJson writes, while Read accepts both.
    Types::EnumInfo info{std::move(name), {}};
    for (const auto& [n, v] : values)
        info.values.emplace_back(n, static_cast<int>(v));
    Types::AddEnum(typeid(E), std::move(info));
}

}  // namespace engine
