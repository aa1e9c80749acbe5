/*
 * Builds, at compile time, the functions that read, copy and call members of C++ types, and stores
 * them behind type-erased signatures in registry entries. A Register function makes the entry and
 * returns a TypeBuilder, whose chained calls add fields and methods to it. Field wraps Read, Copy
 * and ToJson around a member pointer; Method wraps FromValue around a function. Each of these
 * templates picks one branch from the type alone, so a new kind of field needs a branch in several
 * of them. Object pointers travel as void*, and Cast must undo exactly the conversion that made
 * them.
 */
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
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/RevisedString.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Asset.h"
#include "engine/scene/BoundEvent.h"
#include "engine/scene/Component.h"
#include "engine/scene/Contexts.h"
#include "engine/scene/LayerMask.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TypeRegistry.h"

namespace engine {

namespace reflect {

// These traits let the templates below recognise a class template whatever its arguments are. A
// vector counts only with the standard allocator.
template <class T>
struct IsVector : std::false_type {};
template <class U>
struct IsVector<std::vector<U>> : std::true_type {};
template <class T>
struct IsRef : std::false_type {};
// Target is the referenced type, which Read and Copy need for finding the component and for
// casting the remapped pointer.
template <class U>
struct IsRef<Ref<U>> : std::true_type {
    using Target = U;
};
template <class T>
struct IsBoundEvent : std::false_type {};
template <class... A>
struct IsBoundEvent<BoundEvent<A...>> : std::true_type {};

// Class types that the templates treat as single values. The list also keeps them out of
// ValueStruct: a class missing here would be copied field by field through the registry, and Copy
// does nothing for a struct that has no entry.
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

// Holds for Asset itself as well as for classes derived from it, and for pointers to const.
template <class T>
concept AssetPointer =
    std::is_pointer_v<T> && std::is_base_of_v<Asset, std::remove_cv_t<std::remove_pointer_t<T>>>;

/// The object behind a type-erased pointer of a field's owner (see FieldInfo::read).
template <class T>
T* Cast(void* object) {
    // Goes back by way of Component because the void* was made from a Component*. Where T has
    // several bases, its Component part may lie at another address than T itself, and a direct
    // cast from void* would miss that offset. Assets follow the same rule; other types are stored
    // as their own address.
    if constexpr (std::is_base_of_v<Component, T>)
        return static_cast<T*>(static_cast<Component*>(object));
    else if constexpr (std::is_base_of_v<Asset, T>)
        return static_cast<T*>(static_cast<Asset*>(object));
    else
        return static_cast<T*>(object);
}
template <class T>
const T* Cast(const void* object) {
    // Shares the logic above by dropping const for the cast and putting it back on the result, so
    // nothing is written through it.
    return Cast<T>(const_cast<void*>(object));
}

std::string JsonKind(const nlohmann::json& j);
Status ReadStructFields(const TypeInfo& type, void* object, const nlohmann::json& j, ReadContext& ctx);
void CopyStructFields(const TypeInfo& type, void* target, const void* source, CopyContext& ctx);
/// Reads the bindings of a bound event whose first argument is of Value kind `event_value` (0
/// when the event passes none).
Status ReadBindings(std::vector<EventBinding>& out, const nlohmann::json& j, ReadContext& ctx,
                    std::size_t event_value);
void CopyBindings(std::vector<EventBinding>& target, const std::vector<EventBinding>& source,
                  CopyContext& ctx);
Status ReadObjectRef(const nlohmann::json& j, ReadContext& ctx, std::function<Status(SceneObject&)> bind);
const Types::EnumInfo* EnumOf(std::type_index type);

/// Reads the first `n` numbers of the array `j` (already checked to hold numbers) into `out`; a number
/// that a float cannot hold is a fault at its element.
Status ReadFloats(const nlohmann::json& j, float* out, std::size_t n, ReadContext& ctx);
/// A layer mask: a number (the bits) or a list of layer names and numbers.
Status ReadLayerMask(LayerMask& out, const nlohmann::json& j, ReadContext& ctx);

// Gives the type's name for messages and field listings. Names of registered types are looked up
// when this is called, and Field calls it once, so an enumeration, component or struct should be
// registered before the field that uses it to show its own name.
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
        // An unregistered enumeration still gets a usable word here, whereas Read refuses one.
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
        const TypeInfo* t = Types::Find<typename IsRef<T>::Target>();
        return "component " + (t ? t->name : std::string("?"));
    } else if constexpr (AssetPointer<T>) {
        using Target = std::remove_cv_t<std::remove_pointer_t<T>>;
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
        const TypeInfo* t = Types::Find<T>();
        return t ? t->name : "struct";
    } else
        static_assert(sizeof(T) == 0, "this type cannot be an authored field");
}

// Reads one authored value into an existing object. The type selects a single branch, which first
// checks the JSON's shape and reports faults with their location. Success does not mean that
// references are set: they are bound by callbacks that write to the output's address later, so the
// object must stay where it is until then.
template <class T>
Status Read(T& out, const nlohmann::json& j, ReadContext& ctx) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) return ctx.Fail("expected true or false, got " + JsonKind(j));
        out = j.get<bool>();
    } else if constexpr (std::is_same_v<T, int>) {
        if (!j.is_number()) return ctx.Fail("expected an integer, got " + JsonKind(j));
        // Going through double lets 3.0 pass as 3 while 3.5 fails on the floor test. A double
        // holds every 32-bit integer exactly, so the range test below is exact too.
        const double d = j.get<double>();
        if (std::floor(d) != d) return ctx.Fail("expected an integer, got " + j.dump());
        if (d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
            return ctx.Fail("integer out of range: " + j.dump());
        // By now the value is whole and within range, so neither cast can change it.
        out = j.is_number_float() ? static_cast<int>(d) : static_cast<int>(j.get<std::int64_t>());
    } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
        if (!j.is_number()) return ctx.Fail("expected a number, got " + JsonKind(j));
        const double d = j.get<double>();
        // The limit applies to float alone. The negated form also turns NaN away, since no
        // comparison with it is true.
        if (std::is_same_v<T, float> && !(std::fabs(d) <= std::numeric_limits<float>::max()))
            return ctx.Fail(j.dump() + " is too large for a float");
        out = static_cast<T>(d);
    } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, RevisedString>) {
        if (!j.is_string()) return ctx.Fail("expected a string, got " + JsonKind(j));
        out = j.get<std::string>();
    } else if constexpr (std::is_enum_v<T>) {
        // The registered entries are the whole set of valid values: a number that matches no entry
        // fails just as an unknown name does.
        const auto* e = EnumOf(typeid(T));
        if (!e) return ctx.Fail("enumeration is not registered");
        if (j.is_string()) {
            for (const auto& [name, value] : e->values) {
                if (name == j.get_ref<const std::string&>()) {
                    out = static_cast<T>(value);
                    return {};
                }
            }
            return ctx.Fail("unknown " + e->name + " value " + j.dump());
        }
        // Only JSON integers count here, so 2.0 is refused for an enumeration though the int
        // branch above would take it.
        if (j.is_number_integer()) {
            const auto v = j.get<std::int64_t>();
            for (const auto& [name, value] : e->values) {
                if (value == v) {
                    out = static_cast<T>(value);
                    return {};
                }
            }
            return ctx.Fail("unknown " + e->name + " value " + j.dump());
        }
        return ctx.Fail("expected a " + e->name + " name or number, got " + JsonKind(j));
    } else if constexpr (std::is_same_v<T, Vector2> || std::is_same_v<T, Vector3>) {
        // Exactly two or three numbers are required. The check on all elements comes first because
        // ReadFloats converts them without testing their kind.
        constexpr std::size_t n = std::is_same_v<T, Vector2> ? 2 : 3;
        if (!j.is_array() || j.size() != n ||
            !std::all_of(j.begin(), j.end(), [](auto& v) { return v.is_number(); }))
            return ctx.Fail("expected an array of " + std::to_string(n) + " numbers, got " + j.dump());
        // A local buffer keeps the vector unchanged when one of its numbers turns out too large.
        float v[n];
        if (Status st = ReadFloats(j, v, n, ctx); !st) return st;
        out.x = v[0];
        out.y = v[1];
        if constexpr (n == 3) out.z = v[2];
    } else if constexpr (std::is_same_v<T, Quaternion>) {
        // The alternative form, an object whose single key is "euler". The angles are read as a
        // Vector3 under their own scope, so a fault points at the angle and not at the rotation.
        if (j.is_object() && j.size() == 1 && j.contains("euler")) {
            Vector3 e;
            ReadContext::Scope s(ctx, "euler");
            if (Status st = Read(e, j["euler"], ctx); !st) return st;
            out = Quaternion::Euler(e);
            return {};
        }
        if (!j.is_array() || j.size() != 4 ||
            !std::all_of(j.begin(), j.end(), [](auto& v) { return v.is_number(); }))
            return ctx.Fail("expected [x, y, z, w] or {\"euler\": [x, y, z]}, got " + j.dump());
        float v[4];
        if (Status st = ReadFloats(j, v, 4, ctx); !st) return st;
        // Authored numbers are rounded and seldom have length one, so they are scaled here: [0, 0,
        // 0, 2] is taken as [0, 0, 0, 1].
        out = Quaternion{v[0], v[1], v[2], v[3]}.Normalized();
    } else if constexpr (std::is_same_v<T, Color>) {
        if (j.is_string()) {
            auto c = Color::FromHex(j.get_ref<const std::string&>());
            if (!c) return ctx.Fail("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got " + j.dump());
            out = *c;
            return {};
        }
        if (!j.is_array() || (j.size() != 3 && j.size() != 4) ||
            !std::all_of(j.begin(), j.end(), [](auto& v) { return v.is_number(); }))
            return ctx.Fail("expected [r, g, b], [r, g, b, a] or \"#RRGGBB\", got " + j.dump());
        // The preset 1 is the alpha of a colour given by three numbers: [0.5, 0.2, 0.1] overwrites
        // the first three places and leaves the last one.
        float v[4] = {0, 0, 0, 1};
        if (Status st = ReadFloats(j, v, j.size(), ctx); !st) return st;
        out = Color{v[0], v[1], v[2], v[3]};
    } else if constexpr (std::is_same_v<T, LayerMask>) {
        return ReadLayerMask(out, j, ctx);
    } else if constexpr (IsRef<T>::value) {
        using Target = typename IsRef<T>::Target;
        // Cleared first, so the reference is none for null, and also while it waits to be bound or
        // when the binding fails.
        out = nullptr;
        if (j.is_null()) return {};
        // The callback holds the address of the output, not a copy. Moving or resizing whatever
        // contains it before the callbacks have run would leave them writing to the old place.
        return ReadObjectRef(j, ctx, [&out](SceneObject& o) -> Status {
            if constexpr (std::is_same_v<Target, SceneObject>) {
                out = &o;
            } else {
                // A reference names an object by path, and the component is then picked by the
                // field's type. An object without one is a fault and not an empty reference.
                Target* c = o.GetComponent<Target>();
                if (!c) return MakeError(o.Path() + " has no " + TypeName<T>());
                out = c;
            }
            return {};
        });
    } else if constexpr (AssetPointer<T>) {
        using Target = std::remove_cv_t<std::remove_pointer_t<T>>;
        // From here each failure leaves the pointer null, so an earlier asset cannot survive a
        // faulty value.
        out = nullptr;
        if (j.is_null()) return {};
        if (!j.is_object() || j.size() != 1 || !j.contains("asset") || !j["asset"].is_string())
            return ctx.Fail("expected {\"asset\": \"Folder/name\"} or null, got " + j.dump());
        auto asset = ctx.LoadAsset(j["asset"].get_ref<const std::string&>());
        if (!asset) return ctx.Fail(asset.message());
        // Checked with the C++ type, which also admits derived classes and works for asset classes
        // that were never registered.
        auto* typed = dynamic_cast<Target*>(*asset);
        if (!typed) return ctx.Fail(j["asset"].get<std::string>() + " is not a " + TypeName<T>());
        out = typed;
    } else if constexpr (std::is_same_v<T, const SceneObject*>) {
        out = nullptr;
        if (j.is_null()) return {};
        if (!j.is_object() || j.size() != 1 || !j.contains("template") || !j["template"].is_string())
            return ctx.Fail("expected {\"template\": \"Folder/name\"} or null, got " + j.dump());
        // The pointer itself is handed over for the context to set. The context's own message is
        // wrapped by Fail to gain the location.
        if (Status st = ctx.ReferToTemplate(j["template"].get_ref<const std::string&>(), out); !st)
            return ctx.Fail(st.message());
    } else if constexpr (IsVector<T>::value) {
        if (!j.is_array()) return ctx.Fail("expected an array, got " + JsonKind(j));
        // Earlier elements are dropped, so each new one starts from its defaults and not from the
        // value that had its place before.
        out.clear();
        out.resize(j.size());  // sized before reading: deferred references keep element addresses
        for (std::size_t i = 0; i < j.size(); ++i) {
            ReadContext::Scope s(ctx, i);
            if constexpr (std::is_same_v<typename T::value_type, bool>) {
                // A vector of bool has no bool objects to refer to, only packed bits, so the value
                // goes through a local.
                bool b = false;
                if (Status st = Read(b, j[i], ctx); !st) return st;
                out[i] = b;
            } else {
                if (Status st = Read(out[i], j[i], ctx); !st) return st;
            }
        }
    } else if constexpr (IsBoundEvent<T>::value) {
        // The event type supplies the kind of its first argument, which ReadBindings needs to
        // judge a method bound without arguments.
        return ReadBindings(out.bindings, j, ctx, T::kEventValue);
    } else if constexpr (ValueStruct<T>) {
        // Looked up at each read, so the struct may be registered after the type that has the
        // field, as long as it is there before content is read.
        const TypeInfo* t = Types::Find<T>();
        if (!t) return ctx.Fail("value type is not registered");
        return ReadStructFields(*t, &out, j, ctx);
    } else {
        static_assert(sizeof(T) == 0, "this type cannot be an authored field");
    }
    return {};
}

// Copies a field between two objects of one type, redirecting references to their counterparts
// through the context. Target and source must be different objects, since a list is cleared before
// it is filled.
template <class T>
void Copy(T& target, const T& source, CopyContext& ctx) {
    if constexpr (IsRef<T>::value) {
        using Target = typename IsRef<T>::Target;
        Target* original = source.get();
        // An empty reference is answered here and never reaches Remap. The result is cast back to
        // the type the field holds.
        target = original ? static_cast<Target*>(ctx.Remap(original)) : nullptr;
    } else if constexpr (IsVector<T>::value) {
        if constexpr (std::is_same_v<T, std::vector<bool>>) {
            // Packed bits contain no references to redirect, and their elements could not be
            // passed by reference to Copy anyway.
            target = source;
        } else {
            // Copied one by one and not by assignment, because elements may be references, or
            // structs and lists that contain them.
            target.clear();
            target.resize(source.size());
            for (std::size_t i = 0; i < source.size(); ++i)
                Copy(target[i], source[i], ctx);
        }
    } else if constexpr (IsBoundEvent<T>::value) {
        CopyBindings(target.bindings, source.bindings, ctx);
    } else if constexpr (ValueStruct<T>) {
        // Copies the registered fields only; a member of the struct that has no entry keeps the
        // target's own value.
        if (const TypeInfo* t = Types::Find<T>()) CopyStructFields(*t, &target, &source, ctx);
    } else {
        // Plain values are assigned. Asset and template pointers come this way too, so the copy
        // shares them with the source.
        target = source;
    }
}

// Writes a value in a form suited to showing a field's default, which is what default_json uses it
// for. It is not a full counterpart of Read: bound events, structs and references come out empty
// whatever they hold.
template <class T>
nlohmann::json ToJson(const T& v) {
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, float> ||
                  std::is_same_v<T, double> || std::is_same_v<T, std::string>) {
        return v;
    } else if constexpr (std::is_same_v<T, RevisedString>) {
        return v.str();
    } else if constexpr (std::is_enum_v<T>) {
        if (const auto* e = EnumOf(typeid(T))) {
            // The first name registered for the number is used. Without a match, or without a
            // registration, the bare number is returned.
            for (const auto& [name, value] : e->values)
                if (value == static_cast<int>(v)) return name;
        }
        return static_cast<int>(v);
    } else if constexpr (std::is_same_v<T, Vector2>) {
        return nlohmann::json::array({v.x, v.y});
    } else if constexpr (std::is_same_v<T, Vector3>) {
        return nlohmann::json::array({v.x, v.y, v.z});
    } else if constexpr (std::is_same_v<T, Quaternion>) {
        return nlohmann::json::array({v.x, v.y, v.z, v.w});
    } else if constexpr (std::is_same_v<T, Color>) {
        return nlohmann::json::array({v.r, v.g, v.b, v.a});
    } else if constexpr (std::is_same_v<T, LayerMask>) {
        return v.value;
    } else if constexpr (IsVector<T>::value) {
        auto a = nlohmann::json::array();
        for (const auto& e : v)
            a.push_back(ToJson<typename T::value_type>(e));
        return a;
    } else if constexpr (IsBoundEvent<T>::value) {
        return nlohmann::json::array();
    } else if constexpr (ValueStruct<T>) {
        // Stands for "nothing changed": ReadStructFields leaves a struct as it is when given an
        // empty object.
        return nlohmann::json::object();
    } else {
        // Null is what Read takes as none for object, component, asset and template fields.
        return nullptr;  // references start as none
    }
}

// Converts a method's argument to the parameter type `P` into `out`. Conversions that are always
// defined are made (an integer for a float, a boolean for a number, nothing for the type's default);
// false when the value cannot be represented: a number outside the parameter's range, a float that is
// not finite for an integer, a number that names no entry of a registered enumeration.
template <class P>
bool FromValue(const Value& v, std::decay_t<P>& out) {
    using D = std::decay_t<P>;
    // A string_view result points into the Value itself and makes no copy, so the Value must
    // outlive the call. A Value of another kind gives an empty string and still counts as
    // converted.
    if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) {
        const auto* s = std::get_if<std::string>(&v);
        out = s ? D(*s) : D{};
        return true;
    } else if constexpr (std::is_same_v<D, bool>) {
        // The kinds are tried in turn, and any nonzero number counts as true. Strings, references
        // and an empty Value give false.
        if (const auto* b = std::get_if<bool>(&v))
            out = *b;
        else if (const auto* i = std::get_if<int>(&v))
            out = *i != 0;
        else if (const auto* f = std::get_if<float>(&v))
            out = *f != 0.0f;
        else
            out = false;
        return true;
    } else if constexpr (std::is_floating_point_v<D>) {
        if (const auto* b = std::get_if<bool>(&v))
            out = *b ? D(1) : D(0);
        else if (const auto* i = std::get_if<int>(&v))
            out = static_cast<D>(*i);
        else if (const auto* f = std::get_if<float>(&v))
            out = static_cast<D>(*f);
        else
            out = D{};
        return true;
    } else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) {
        using I = typename std::conditional_t<std::is_enum_v<D>, std::underlying_type<D>,
                                              std::type_identity<D>>::type;
        // Zero stands for an empty Value and for kinds that are no number. It still goes through
        // the checks below, so a registered enumeration with no entry for 0 refuses it.
        long long n = 0;
        if (const auto* b = std::get_if<bool>(&v)) {
            n = *b ? 1 : 0;
        } else if (const auto* i = std::get_if<int>(&v)) {
            n = *i;
        } else if (const auto* f = std::get_if<float>(&v)) {
            // Truncated toward zero, as a cast would, but only when the result is representable.
            if (!(std::fabs(*f) < 9.2e18f)) return false;
            // The bound above lies just under two to the power 63, beyond which this cast would be
            // undefined; NaN fails it too. A value of -2.7 becomes -2.
            n = static_cast<long long>(*f);
        }
        // These comparisons work on the mathematical values. A plain one would convert -1 to a
        // large unsigned number when the parameter is unsigned. For an 8-bit unsigned parameter,
        // 255 passes and 256 fails.
        if (std::cmp_less(n, std::numeric_limits<I>::min()) ||
            std::cmp_greater(n, std::numeric_limits<I>::max()))
            return false;
        if constexpr (std::is_enum_v<D>) {
            // Without a registration there are no names to check against, and any number that the
            // underlying type can hold goes through.
            if (const auto* e = EnumOf(typeid(D))) {
                const bool named = std::any_of(e->values.begin(), e->values.end(),
                                               [n](const auto& entry) { return entry.second == n; });
                if (!named) return false;
            }
        }
        out = static_cast<D>(static_cast<I>(n));
        return true;
    } else if constexpr (std::is_pointer_v<D> &&
                         std::is_same_v<std::remove_cv_t<std::remove_pointer_t<D>>, SceneObject>) {
        const auto* r = std::get_if<Ref<SceneObject>>(&v);
        // A Value of another kind, or a reference whose object is gone, gives null and counts as
        // converted. The method is then called with null and has to allow for it.
        out = r ? r->get() : nullptr;
        return true;
    } else if constexpr (std::is_pointer_v<D> && std::is_base_of_v<Component, std::remove_pointer_t<D>>) {
        const auto* r = std::get_if<Ref<Component>>(&v);
        // The Value holds the component by its base class, so the cast tests the real type: a
        // component of another class arrives as null and does not stop the call.
        out = r ? dynamic_cast<D>(r->get()) : nullptr;
        return true;
    } else if constexpr (AssetPointer<D>) {
        const auto* a = std::get_if<Asset*>(&v);
        // Here too an asset of the wrong class becomes null, and the call goes ahead.
        out = a ? dynamic_cast<D>(*a) : nullptr;
        return true;
    } else {
        static_assert(sizeof(P) == 0,
                      "a method callable by name takes bool, numbers, enums, strings, scene objects, "
                      "components and assets");
    }
}

/// What a parameter of type `P` takes from a binding.
template <class P>
ParameterInfo ParameterOf() {
    using D = std::decay_t<P>;
    // The description is made from the C++ type alone. For components and assets the name is left
    // empty and only the type is kept, so that ParameterTypeName can look it up once everything is
    // registered.
    ParameterInfo p;
    if constexpr (std::is_same_v<D, bool>) {
        // Tested before the integers because bool is an integral type in C++ and would otherwise
        // be described as "int".
        p.kind = ParamKind::Bool;
        p.type_name = "bool";
    } else if constexpr (std::is_enum_v<D>) {
        p.kind = ParamKind::Enum;
        p.type = typeid(D);
        p.type_name = TypeName<D>();
    } else if constexpr (std::is_integral_v<D>) {
        // Integers of any width share this kind, and bindings read them as int. Whether the number
        // fits the real width is settled by FromValue at the call.
        p.kind = ParamKind::Int;
        p.type_name = "int";
    } else if constexpr (std::is_floating_point_v<D>) {
        p.kind = ParamKind::Float;
        p.type_name = "float";
    } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) {
        p.kind = ParamKind::String;
        p.type_name = "string";
    } else if constexpr (std::is_pointer_v<D> &&
                         std::is_same_v<std::remove_cv_t<std::remove_pointer_t<D>>, SceneObject>) {
        p.kind = ParamKind::Object;
        p.type_name = "object";
    } else if constexpr (std::is_pointer_v<D> && std::is_base_of_v<Component, std::remove_pointer_t<D>>) {
        p.kind = ParamKind::Component;
        p.type = typeid(std::remove_cv_t<std::remove_pointer_t<D>>);
    } else if constexpr (AssetPointer<D>) {
        p.kind = ParamKind::Asset;
        p.type = typeid(std::remove_cv_t<std::remove_pointer_t<D>>);
    } else {
        static_assert(sizeof(P) == 0, "this type cannot be a parameter of a method callable by name");
    }
    return p;
}

/// The name of a parameter's type, once the types it names are registered ("component Actor").
std::string ParameterTypeName(const ParameterInfo& p);

}  // namespace reflect

// Adds members to one registry entry and returns itself from each call so that calls can be
// chained. It holds a plain reference, so the entry must outlive it: either the registry owns the
// entry or it is the scratch entry of a repeated registration.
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
