/*
 * Converts authored JSON into typed C++ fields and typed default values back into JSON, with the
 * rule for each type picked at compile time by if constexpr. Read decodes scalars, math types,
 * enumerations and asset pointers itself, calls itself for vector elements, and hands structs,
 * event bindings, layer masks and object references to the functions declared above it. One
 * ReadContext passes through the whole recursion and keeps the current place, so a failure deep in
 * a list or struct is reported where it occurred. The first failure ends the read. ToJson goes the
 * other way but reduces structs, events and references to empty values.
 */
#pragma once
// Reading an authored field from its JSON value (with the place of every fault) and the JSON that a
// field's default value is written as.
#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/Contexts.h"
#include "engine/scene/ReflectTraits.h"

namespace engine::reflect {

// Supplies the "got ..." part of a message when the JSON has the wrong kind. Where the kind fits
// but the value does not, Read prints the value itself, as in "expected an integer, got 2.5".
std::string JsonKind(const nlohmann::json& j);
// Type-erased counterpart of Read for registered structs: `object` must point to a value of
// exactly the type that `type` describes, because the compiler can no longer check it.
Status ReadStructFields(const TypeInfo& type, void* object, const nlohmann::json& j, ReadContext& ctx);
/// Reads the bindings of a bound event whose first argument is of Value kind `event_value` (0
/// when the event passes none).
Status ReadBindings(std::vector<EventBinding>& out, const nlohmann::json& j, ReadContext& ctx,
                    std::size_t event_value);
// `bind` receives the object that the reference names and stores it in the field. It may run after
// this call has returned, so whatever it captures has to outlive the read.
Status ReadObjectRef(const nlohmann::json& j, ReadContext& ctx, std::function<Status(SceneObject&)> bind);

/// The endings of messages that refuse an unknown name: " (did you mean \"Name\"?)" with the nearest
/// known one, or "" when none is near (see engine/core/Suggest.h).
/// A value of the enumeration `e`.
std::string NearestEnumValue(const Types::EnumInfo& e, std::string_view value);
/// A field of `type` or of its bases, or one of `extra` (keys every object of its kind takes).
std::string NearestField(const TypeInfo& type, std::string_view field,
                         std::initializer_list<std::string_view> extra = {});
/// A registered type that can be created: a component type (never Transform), a data asset type, or
/// (neither) any type at all.
enum class Creatable { Component, Asset, Any };
std::string NearestType(std::string_view name, Creatable kind);
/// A method of `type` or of its bases.
std::string NearestMethod(const TypeInfo& type, std::string_view method);

/// Reads the first `n` numbers of the array `j` (already checked to hold numbers) into `out`; a number
/// that a float cannot hold is a fault at its element.
Status ReadFloats(const nlohmann::json& j, float* out, std::size_t n, ReadContext& ctx);
/// A layer mask: a number (the bits) or a list of layer names and numbers.
Status ReadLayerMask(LayerMask& out, const nlohmann::json& j, ReadContext& ctx);

// Success is an empty Status. A refused boolean, number, string, enumeration, vector, quaternion
// or colour leaves `out` as it was, but references, assets and templates are set to null first and
// a list may be left partly filled. A new field type needs its branch ahead of the ValueStruct one
// if it is a class that is not registered.
template <class T>
Status Read(T& out, const nlohmann::json& j, ReadContext& ctx) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) return ctx.Fail("expected true or false, got " + JsonKind(j));
        out = j.get<bool>();
    } else if constexpr (std::is_same_v<T, int>) {
        if (!j.is_number()) return ctx.Fail("expected an integer, got " + JsonKind(j));
        const double d = j.get<double>();
        // Tests the value, not its spelling: 3.0 is accepted as 3, while 2.5 is refused.
        if (std::floor(d) != d) return ctx.Fail("expected an integer, got " + j.dump());
        // Must come before the casts below, since converting a double outside the range of int is
        // undefined. For example, 3000000000 stops here.
        if (d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
            return ctx.Fail("integer out of range: " + j.dump());
        out = j.is_number_float() ? static_cast<int>(d) : static_cast<int>(j.get<std::int64_t>());
    } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
        if (!j.is_number()) return ctx.Fail("expected a number, got " + JsonKind(j));
        const double d = j.get<double>();
        // Written as a negated <= so that NaN, which fails every comparison, is refused along with
        // infinity and numbers such as 1e39. A double field skips this limit.
        if (std::is_same_v<T, float> && !(std::fabs(d) <= std::numeric_limits<float>::max()))
            return ctx.Fail(j.dump() + " is too large for a float");
        out = static_cast<T>(d);
    } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, RevisedString>) {
        if (!j.is_string()) return ctx.Fail("expected a string, got " + JsonKind(j));
        out = j.get<std::string>();
    } else if constexpr (std::is_enum_v<T>) {
        const auto* e = EnumOf(typeid(T));
        if (!e) return ctx.Fail("enumeration is not registered");
        if (j.is_string()) {
            // Names must match exactly, including case; a near miss only adds a suggestion to the
            // message.
            for (const auto& [name, value] : e->values) {
                if (name == j.get_ref<const std::string&>()) {
                    out = static_cast<T>(value);
                    return {};
                }
            }
            return ctx.Fail("unknown " + e->name + " value " + j.dump() +
                            NearestEnumValue(*e, j.get_ref<const std::string&>()));
        }
        // A number is accepted only if it equals a registered value, so content cannot put an
        // unnamed value into the field. A float such as 2.0 does not count as an integer here and
        // gets the message below.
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
        constexpr std::size_t n = std::is_same_v<T, Vector2> ? 2 : 3;
        if (!j.is_array() || j.size() != n ||
            !std::all_of(j.begin(), j.end(), [](auto& v) { return v.is_number(); }))
            return ctx.Fail("expected an array of " + std::to_string(n) + " numbers, got " + j.dump());
        float v[n];
        if (Status st = ReadFloats(j, v, n, ctx); !st) return st;
        out.x = v[0];
        out.y = v[1];
        if constexpr (n == 3) out.z = v[2];
    } else if constexpr (std::is_same_v<T, Quaternion>) {
        // The object form takes "euler" as its sole key; any other key beside it sends the value
        // to the refusal below. The nested Vector3 read runs inside a scope, so a bad angle is
        // reported under "euler".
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
        // Authored components need not have unit length: [0, 0, 0, 2] becomes [0, 0, 0, 1].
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
        // Alpha starts at 1 and ReadFloats overwrites only as many entries as the array holds, so
        // [1, 0, 0] gives an opaque red.
        float v[4] = {0, 0, 0, 1};
        if (Status st = ReadFloats(j, v, j.size(), ctx); !st) return st;
        out = Color{v[0], v[1], v[2], v[3]};
    } else if constexpr (std::is_same_v<T, LayerMask>) {
        return ReadLayerMask(out, j, ctx);
    } else if constexpr (IsRef<T>::value) {
        using Target = typename IsRef<T>::Target;
        // Cleared before anything can fail or be put off, so the field reads as none until `bind`
        // sets it.
        out = nullptr;
        if (j.is_null()) return {};
        // The lambda holds the address of `out`, so the field must not move before the reference
        // is resolved. It reports with MakeError, not through `ctx`, and so does not depend on the
        // context still standing at this field.
        return ReadObjectRef(j, ctx, [&out](SceneObject& o) -> Status {
            if constexpr (std::is_same_v<Target, SceneObject>) {
                out = &o;
            } else {
                // The reference names an object, and the component is looked up on it only when
                // the binding runs. An object without one gives a message ending in "has no
                // component" and the type's name.
                Target* c = o.GetComponent<Target>();
                if (!c) return MakeError(o.Path() + " has no " + TypeName<T>());
                out = c;
            }
            return {};
        });
    } else if constexpr (AssetPointer<T>) {
        using Target = std::remove_cv_t<std::remove_pointer_t<T>>;
        out = nullptr;
        if (j.is_null()) return {};
        // The order of these tests matters: operator[] on a const JSON object requires the key to
        // exist, so contains has to come before it.
        if (!j.is_object() || j.size() != 1 || !j.contains("asset") || !j["asset"].is_string())
            return ctx.Fail("expected {\"asset\": \"Folder/name\"} or null, got " + j.dump());
        auto asset = ctx.LoadAsset(j["asset"].get_ref<const std::string&>());
        if (!asset) return ctx.Fail(asset.message());
        // The path alone does not tell the asset's type, so the loaded object is checked against
        // the field's type; a mismatch is refused and the field stays null.
        auto* typed = dynamic_cast<Target*>(*asset);
        if (!typed) return ctx.Fail(j["asset"].get<std::string>() + " is not a " + TypeName<T>());
        out = typed;
    } else if constexpr (std::is_same_v<T, const SceneObject*>) {
        out = nullptr;
        if (j.is_null()) return {};
        if (!j.is_object() || j.size() != 1 || !j.contains("template") || !j["template"].is_string())
            return ctx.Fail("expected {\"template\": \"Folder/name\"} or null, got " + j.dump());
        // The status carries only the reason; passing its message through Fail adds the place in
        // the content.
        if (Status st = ctx.ReferToTemplate(j["template"].get_ref<const std::string&>(), out); !st)
            return ctx.Fail(st.message());
    } else if constexpr (IsVector<T>::value) {
        if (!j.is_array()) return ctx.Fail("expected an array, got " + JsonKind(j));
        // Emptying first makes resize build every element anew, so nothing from the list's earlier
        // contents shows through where the JSON leaves something out.
        out.clear();
        out.resize(j.size());  // sized before reading: deferred references keep element addresses
        for (std::size_t i = 0; i < j.size(); ++i) {
            ReadContext::Scope s(ctx, i);
            if constexpr (std::is_same_v<typename T::value_type, bool>) {
                // std::vector<bool> yields a proxy object instead of a bool&, so the element is
                // read into a local and then stored.
                bool b = false;
                if (Status st = Read(b, j[i], ctx); !st) return st;
                out[i] = b;
            } else {
                if (Status st = Read(out[i], j[i], ctx); !st) return st;
            }
        }
    } else if constexpr (IsBoundEvent<T>::value) {
        return ReadBindings(out.bindings, j, ctx, T::kEventValue);
    } else if constexpr (ValueStruct<T>) {
        // ValueStruct accepts nearly any class at compile time, so a missing registration only
        // shows up here, when a field is read.
        const TypeInfo* t = Types::Find<T>();
        if (!t) return ctx.Fail("value type is not registered");
        return ReadStructFields(*t, &out, j, ctx);
    } else {
        // The condition depends on T, so it fails only when Read is instantiated for an
        // unsupported type, not whenever the header is included.
        static_assert(sizeof(T) == 0, "this type cannot be an authored field");
    }
    return {};
}

// Unlike Read, this has no compile-time refusal: a type without a branch of its own is written as
// null.
template <class T>
nlohmann::json ToJson(const T& v) {
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, float> ||
                  std::is_same_v<T, double> || std::is_same_v<T, std::string>) {
        return v;
    } else if constexpr (std::is_same_v<T, RevisedString>) {
        return v.str();
    } else if constexpr (std::is_enum_v<T>) {
        // Writes the first registered name with this value, so the order of registration decides
        // between names that share one. Without a registration or a matching name, the number is
        // written.
        if (const auto* e = EnumOf(typeid(T))) {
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
        // Written as plain bits, the numeric form that ReadLayerMask takes.
        return v.value;
    } else if constexpr (IsVector<T>::value) {
        auto a = nlohmann::json::array();
        // Nested lists recurse, so {{1, 2}, {3}} becomes [[1, 2], [3]]. Naming the element type
        // turns a vector<bool> proxy into a real bool.
        for (const auto& e : v)
            a.push_back(ToJson<typename T::value_type>(e));
        return a;
    } else if constexpr (IsBoundEvent<T>::value) {
        // Bindings held by the value are not written; the result is an empty list whatever it
        // contains.
        return nlohmann::json::array();
    } else if constexpr (ValueStruct<T>) {
        // Field values are left out here too, even if they differ from the struct's own defaults.
        return nlohmann::json::object();
    } else {
        return nullptr;  // references start as none
    }
}

}  // namespace engine::reflect
