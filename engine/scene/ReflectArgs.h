#pragma once
// The arguments of methods callable by name: what each parameter type takes from a binding, and the
// conversion of a bound value to it.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "engine/scene/ReflectTraits.h"

namespace engine::reflect {

// Converts a method's argument to the parameter type `P` into `out`. Conversions that are always
// defined are made (an integer for a float, a boolean for a number, nothing for the type's default);
// false when the value cannot be represented: a number outside the parameter's range, a float that is
// not finite for an integer, a number that names no entry of a registered enumeration.
template <class P>
bool FromValue(const Value& v, std::decay_t<P>& out) {
    using D = std::decay_t<P>;
    if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) {
        const auto* s = std::get_if<std::string>(&v);
        out = s ? D(*s) : D{};
        return true;
    } else if constexpr (std::is_same_v<D, bool>) {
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
        long long n = 0;
        if (const auto* b = std::get_if<bool>(&v)) {
            n = *b ? 1 : 0;
        } else if (const auto* i = std::get_if<int>(&v)) {
            n = *i;
        } else if (const auto* f = std::get_if<float>(&v)) {
            // Truncated toward zero, as a cast would, but only when the result is representable.
            if (!(std::fabs(*f) < 9.2e18f)) return false;
            n = static_cast<long long>(*f);
        }
        if (std::cmp_less(n, std::numeric_limits<I>::min()) ||
            std::cmp_greater(n, std::numeric_limits<I>::max()))
            return false;
        if constexpr (std::is_enum_v<D>) {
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
        out = r ? r->get() : nullptr;
        return true;
    } else if constexpr (std::is_pointer_v<D> && std::is_base_of_v<Component, std::remove_pointer_t<D>>) {
        const auto* r = std::get_if<Ref<Component>>(&v);
        out = r ? dynamic_cast<D>(r->get()) : nullptr;
        return true;
    } else if constexpr (AssetPointer<D>) {
        const auto* a = std::get_if<Asset*>(&v);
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
    ParameterInfo p;
    if constexpr (std::is_same_v<D, bool>) {
        p.kind = ParamKind::Bool;
        p.type_name = "bool";
    } else if constexpr (std::is_enum_v<D>) {
        p.kind = ParamKind::Enum;
        p.type = typeid(D);
        p.type_name = TypeName<D>();
    } else if constexpr (std::is_integral_v<D>) {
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

}  // namespace engine::reflect
