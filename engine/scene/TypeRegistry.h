#pragma once
// The reflection registry: component, asset and value-struct types by name, with their authored
// fields (name, type, default) and the methods that can be called by name. Scene files, templates,
// inspector-event bindings and delayed calls all go through it.
//
// This header is light on purpose; the templates that register a type and read its fields from
// content files are in engine/scene/Reflect.h.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Expected.h"

namespace engine {

class Component;
class Asset;
class ReadContext;
class CopyContext;

/// An argument of a method called by name: nothing, or a plain value.
using Value = std::variant<std::monostate, bool, int, float, std::string>;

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
    /// The kind of the single parameter (index into Value), or 0 for a method without parameters.
    std::size_t parameter = 0;
    std::function<void(void* object, const Value& argument)> call;
};

enum class TypeKind { Component, Asset, Struct };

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
    const MethodInfo* FindMethod(std::string_view method) const;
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

/// Calls `method` of `component` by name with `argument` (converted to the parameter's kind when it
/// can be). False when the type has no such method.
bool CallMethod(Component& component, std::string_view method, const Value& argument = {});

}  // namespace engine
