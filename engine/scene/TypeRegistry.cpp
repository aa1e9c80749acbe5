/*
 * Holds the program's table of reflected types and answers lookups by name or C++ type. Types::Add
 * fills it, and the pointers it hands out link a component to its TypeInfo. Searches for fields
 * and methods start at the type itself and climb the base links, so a derived entry hides a base
 * entry of the same name. CallMethod joins these parts: it takes the component's type, picks a
 * method and runs its stored call.
 */
#include "engine/scene/TypeRegistry.h"

#include <unordered_map>

#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace engine {
namespace {
// `types` owns the entries and the two maps point at them. Each entry has its own allocation, so
// its address holds while the vector grows.
struct Registry {
    std::vector<std::unique_ptr<TypeInfo>> types;
    std::unordered_map<std::string, TypeInfo*> by_name;
    std::unordered_map<std::type_index, TypeInfo*> by_type;
    std::unordered_map<std::type_index, Types::EnumInfo> enums;
};
// Built on the first call, so a registration that runs during static initialization finds it
// ready.
Registry& Reg() {
    static Registry r;
    return r;
}
}  // namespace

bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

const FieldInfo* TypeInfo::FindField(std::string_view field) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const FieldInfo& f : t->fields)
            if (f.name == field) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view method) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const MethodInfo& m : t->methods)
            if (m.name == method) return &m;
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view method, std::size_t arity) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const MethodInfo& m : t->methods)
            if (m.name == method && m.parameters.size() == arity) return &m;
    return nullptr;
}

std::vector<const FieldInfo*> TypeInfo::AllFields() const {
    std::vector<const TypeInfo*> chain;
    // Inserting at the front turns the climb from derived to base into base-first order.
    for (const TypeInfo* t = this; t; t = t->base)
        chain.insert(chain.begin(), t);
    std::vector<const FieldInfo*> out;
    for (const TypeInfo* t : chain)
        for (const FieldInfo& f : t->fields)
            out.push_back(&f);
    return out;
}

std::unique_ptr<Component> TypeInfo::CreateComponent() const {
    if (!create_component) return nullptr;
    std::unique_ptr<Component> c = create_component();
    c->phases_ = phases;
    // With the type set, SceneObject::AddComponent needs no lookup by C++ type.
    c->type_ = this;
    return c;
}

const TypeInfo* Types::Find(std::string_view name) {
    auto& r = Reg();
    auto it = r.by_name.find(std::string(name));
    return it == r.by_name.end() ? nullptr : it->second;
}

const TypeInfo* Types::Find(std::type_index type) {
    auto& r = Reg();
    auto it = r.by_type.find(type);
    return it == r.by_type.end() ? nullptr : it->second;
}

const std::vector<std::unique_ptr<TypeInfo>>& Types::All() {
    return Reg().types;
}

TypeInfo& Types::Add(std::unique_ptr<TypeInfo> info) {
    auto& r = Reg();
    // The passed info is dropped here, so callers must go on with the returned entry.
    if (auto it = r.by_type.find(info->cpp_type); it != r.by_type.end()) return *it->second;
    TypeInfo* raw = info.get();
    r.by_type[raw->cpp_type] = raw;
    // emplace keeps an existing name: a second C++ type with the same name is found by its C++
    // type, not by name.
    r.by_name.emplace(raw->name, raw);
    r.types.push_back(std::move(info));
    return *raw;
}

const Types::EnumInfo* Types::FindEnum(std::type_index type) {
    auto& r = Reg();
    auto it = r.enums.find(type);
    return it == r.enums.end() ? nullptr : &it->second;
}

void Types::AddEnum(std::type_index type, EnumInfo info) {
    Reg().enums.emplace(type, std::move(info));
}

bool CallMethod(Component& component, std::string_view method, const Value& argument) {
    const TypeInfo* t = component.type();
    if (!t) return false;
    const bool given = !std::holds_alternative<std::monostate>(argument);
    // The exact arity is tried first, then the other one. With an argument given, a method of one
    // parameter wins and one of none is the fallback, which drops the argument.
    const MethodInfo* m = t->FindMethod(method, given ? 1 : 0);
    if (!m) m = t->FindMethod(method, given ? 0 : 1);
    if (!m || m->parameters.size() > 1) return false;
    // A one-parameter method called without an argument still receives the empty Value, and its
    // `call` decides whether that fits.
    const std::span<const Value> arguments =
        m->parameters.empty() ? std::span<const Value>{} : std::span<const Value>(&argument, 1);
    return m->call(m->is_static ? nullptr : static_cast<void*>(&component), arguments);
}

std::string ValueKindName(const Value& value) {
    // The numbers are positions in the Value variant, so a change to its order must be repeated
    // here.
    switch (value.index()) {
        case 0:
            return "nothing";
        case 1:
            return "a boolean";
        case 2:
            return "an integer";
        case 3:
            return "a number";
        case 4:
            return "a string";
        case 5:
            return "an object reference";
        case 6:
            return "a component reference";
        default:
            return "an asset";
    }
}

}  // namespace engine
