#pragma once
// The reflection registry: component, asset and value-struct types by name, with their authored
// fields (name, type, default) and the methods that can be called by name. Scene files, templates,
// bound-event bindings and delayed calls all go through it.
//
// This header is light on purpose; the templates that register a type and read its fields from
// content files are in engine/scene/Reflect.h.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Expected.h"
#include "engine/core/Handle.h"

namespace engine {

class Component;
class Asset;
class SceneObject;
class ReadContext;
class CopyContext;
class TypeInfo;

/// An argument of a method called by name: nothing, a plain value, or a reference to an object of
/// the scene, to a component or to an asset. References to scene content read as none once it is gone.
using Value =
    std::variant<std::monostate, bool, int, float, std::string, Ref<SceneObject>, Ref<Component>, Asset*>;

/// What a parameter of a method called by name takes.
enum class ParamKind { Bool, Int, Enum, Float, String, Object, Component, Asset };

struct ParameterInfo {
    ParamKind kind = ParamKind::Int;
    /// The C++ type of an enumeration, or of the component or asset a reference must be (Asset itself
    /// for an asset of any type). Looked up when a binding is read, so that registration order is free.
    std::type_index type = typeid(void);
    /// The parameter's type for messages and documentation ("int", "string", "component Actor").
    std::string type_name;
};

struct FieldInfo {
    std::string name;
    std::string type_name;  // for messages and docs: "float", "Vector3", "ref Actor", "list of int", ...
    /// Reads the field of `object` (the object as its root type: Component*, Asset* or the struct).
    std::function<Status(void* object, const nlohmann::json& value, ReadContext& ctx)> read;
    /// Copies the field from `source` to `target`, remapping references that point into the copy.
    std::function<void(void* target, const void* source, CopyContext& ctx)> copy;
    /// The default value as it would be written in a content file (for documentation and tools).
    std::function<nlohmann::json()> default_json;
};

struct MethodInfo {
    std::string name;
    std::vector<ParameterInfo> parameters;
    /// A static operation of the type: it is called without an object.
    bool is_static = false;
    /// Calls the method on `object` (its root type: Component*, Asset*, SceneObject*, or nullptr for a
    /// static one). An argument that does not fit its parameter (wrong kind, out of range, a fraction
    /// for an integer, a number that names no entry of an enumeration, a reference of another type)
    /// means the call is not made: the result is false. Missing trailing arguments count as such.
    std::function<bool(void* object, std::span<const Value> arguments)> call;
};

/// Component and asset types; Object is the scene object's own entry (its methods that bindings
/// reach, such as SetActive); Utility is a type of static operations only.
enum class TypeKind { Component, Asset, Struct, Object, Utility };

class TypeInfo {
public:
    std::string name;
    TypeKind kind = TypeKind::Component;
    const TypeInfo* base = nullptr;
    std::type_index cpp_type = typeid(void);
    std::uint8_t phases = 0xff;       // update phases of a component type
    std::vector<FieldInfo> fields;    // this type's own fields; see AllFields
    std::vector<MethodInfo> methods;  // this type's own methods
    /// Creates a default instance (nullptr for abstract types).
    std::function<std::unique_ptr<Component>()> create_component;
    std::function<std::unique_ptr<Asset>()> create_asset;

    /// This type or one of its bases is `other`.
    bool IsA(const TypeInfo& other) const;
    /// Field by name, searching the bases too.
    const FieldInfo* FindField(std::string_view field) const;
    /// The first method of that name (searching the bases too).
    const MethodInfo* FindMethod(std::string_view method) const;
    /// The method of that name taking `arity` parameters (a name may have one method per arity).
    const MethodInfo* FindMethod(std::string_view method, std::size_t arity) const;
    /// Every field, base fields first.
    std::vector<const FieldInfo*> AllFields() const;
    /// Creates a component of this type with its phases and type set.
    std::unique_ptr<Component> CreateComponent() const;
};

class Types {
public:
    static const TypeInfo* Find(std::string_view name);
    static const TypeInfo* Find(std::type_index type);
    template <class T>
    static const TypeInfo* Find() {
        return Find(std::type_index(typeid(T)));
    }
    /// Every registered type, in registration order.
    static const std::vector<std::unique_ptr<TypeInfo>>& All();

    /// Adds a type; a type registered twice keeps its first entry. Returns the entry.
    static TypeInfo& Add(std::unique_ptr<TypeInfo> info);

    struct EnumInfo {
        std::string name;
        std::vector<std::pair<std::string, int>> values;
    };
    static const EnumInfo* FindEnum(std::type_index type);
    static void AddEnum(std::type_index type, EnumInfo info);
};

/// Calls `method` of `component` by name with `argument` (converted to the parameter's kind when that
/// is safe: a number that does not fit an integer parameter is not). Without an argument a method of
/// no parameters is preferred, with one a method of one. False when the type has no such method or
/// the argument could not be converted (the method is then not called).
bool CallMethod(Component& component, std::string_view method, const Value& argument = {});

/// The kind of a Value alternative in words, for messages ("an int", "an object reference").
std::string ValueKindName(const Value& value);

}  // namespace engine
