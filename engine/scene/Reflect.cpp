#include "engine/scene/Reflect.h"

namespace engine {

std::string ReadContext::PointerStep(std::string_view key) {
    std::string out = "/";
    for (char ch : key) {
        if (ch == '~')
            out += "~0";
        else if (ch == '/')
            out += "~1";
        else
            out += ch;
    }
    return out;
}

std::string ReadContext::Location() const {
    if (path_.empty()) return "/";
    std::string out;
    for (const std::string& p : path_)
        out += PointerStep(p);
    return out;
}

Error ReadContext::Fail(std::string_view message) const {
    return MakeError(Location() + ": " + std::string(message));
}

namespace detail {
void CallBinding(const EventBinding& binding, const Value& dynamic_argument) {
    SceneObject* target = binding.target.get();
    if (!target || !binding.component || !binding.method) return;
    for (const auto& c : target->components()) {
        if (!c->alive() || !c->type() || !c->type()->IsA(*binding.component)) continue;
        const Value& arg = binding.has_argument             ? binding.argument
                           : binding.method->parameter != 0 ? dynamic_argument
                                                            : Value{};
        binding.method->call(static_cast<void*>(c.get()), arg);
        return;
    }
}
}  // namespace detail

namespace reflect {

std::string JsonKind(const nlohmann::json& j) {
    switch (j.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::object:
            return "an object";
        case nlohmann::json::value_t::array:
            return "an array";
        case nlohmann::json::value_t::string:
            return "a string";
        case nlohmann::json::value_t::boolean:
            return "a boolean";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
            return "an integer";
        case nlohmann::json::value_t::number_float:
            return "a number";
        default:
            return "an unsupported value";
    }
}

Status ReadFloats(const nlohmann::json& j, float* out, std::size_t n, ReadContext& ctx) {
    for (std::size_t i = 0; i < n; ++i) {
        const double d = j[i].get<double>();
        if (!(std::fabs(d) <= std::numeric_limits<float>::max())) {
            ReadContext::Scope s(ctx, i);
            return ctx.Fail(j[i].dump() + " is too large for a float");
        }
        out[i] = static_cast<float>(d);
    }
    return {};
}

Status ReadLayerMask(LayerMask& out, const nlohmann::json& j, ReadContext& ctx) {
    if (j.is_number_unsigned() || j.is_number_integer()) {
        if (j.is_number_integer() && j.get<std::int64_t>() < 0)
            return ctx.Fail("a layer mask cannot be negative: " + j.dump());
        if (j.get<std::uint64_t>() > 0xFFFFFFFFull) return ctx.Fail("layer mask out of range: " + j.dump());
        out.value = static_cast<std::uint32_t>(j.get<std::uint64_t>());
        return {};
    }
    if (!j.is_array())
        return ctx.Fail("expected a layer mask (a number or a list of layer names), got " + JsonKind(j));
    LayerMask mask = LayerMask::Nothing();
    for (std::size_t i = 0; i < j.size(); ++i) {
        ReadContext::Scope s(ctx, i);
        int layer = -1;
        if (j[i].is_string()) {
            layer = LayerMask::NameToLayer(j[i].get_ref<const std::string&>());
            if (layer < 0) return ctx.Fail("unknown layer " + j[i].dump());
        } else if (j[i].is_number_integer()) {
            const auto n = j[i].get<std::int64_t>();
            if (n < 0 || n >= LayerMask::kLayers)
                return ctx.Fail("no layer " + j[i].dump() + " (layers are 0..31)");
            layer = static_cast<int>(n);
        } else {
            return ctx.Fail("expected a layer name or number, got " + JsonKind(j[i]));
        }
        mask.value |= LayerMask::Of(layer).value;
    }
    out = mask;
    return {};
}

const Types::EnumInfo* EnumOf(std::type_index type) {
    return Types::FindEnum(type);
}

Status ReadStructFields(const TypeInfo& type, void* object, const nlohmann::json& j, ReadContext& ctx) {
    if (!j.is_object()) return ctx.Fail("expected an object of " + type.name + " fields, got " + JsonKind(j));
    for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldInfo* f = type.FindField(it.key());
        ReadContext::Scope s(ctx, it.key());
        if (!f) return ctx.Fail(type.name + " has no field \"" + it.key() + "\"");
        if (Status st = f->read(object, it.value(), ctx); !st) return st;
    }
    return {};
}

void CopyStructFields(const TypeInfo& type, void* target, const void* source, CopyContext& ctx) {
    for (const FieldInfo* f : type.AllFields())
        f->copy(target, source, ctx);
}

Status ReadObjectRef(const nlohmann::json& j, ReadContext& ctx, std::function<Status(SceneObject&)> bind) {
    if (!j.is_object() || j.size() != 1 || !j.contains("ref") || !j["ref"].is_string())
        return ctx.Fail("expected {\"ref\": \"/Path/To/Object\"} or null, got " + j.dump());
    ctx.DeferObjectRef(j["ref"].get<std::string>(), ctx.Location(), std::move(bind));
    return {};
}

Status ReadBindings(std::vector<EventBinding>& out, const nlohmann::json& j, ReadContext& ctx) {
    if (!j.is_array())
        return ctx.Fail("expected an array of {\"target\", \"component\", \"method\"} bindings, got " +
                        JsonKind(j));
    out.clear();
    out.resize(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
        ReadContext::Scope s(ctx, i);
        const nlohmann::json& b = j[i];
        if (!b.is_object()) return ctx.Fail("expected a binding object, got " + JsonKind(b));
        for (auto it = b.begin(); it != b.end(); ++it) {
            const std::string& k = it.key();
            if (k != "target" && k != "component" && k != "method" && k != "argument") {
                ReadContext::Scope ks(ctx, k);
                return ctx.Fail("a binding has no field \"" + k + "\"");
            }
        }
        EventBinding& e = out[i];
        if (!b.contains("component") || !b["component"].is_string()) {
            ReadContext::Scope ks(ctx, "component");
            return ctx.Fail("a binding needs the component type's name");
        }
        {
            ReadContext::Scope ks(ctx, "component");
            e.component = Types::Find(b["component"].get<std::string>());
            if (!e.component || e.component->kind != TypeKind::Component)
                return ctx.Fail("unknown component type " + b["component"].dump());
        }
        {
            ReadContext::Scope ks(ctx, "method");
            if (!b.contains("method") || !b["method"].is_string())
                return ctx.Fail("a binding needs a method name");
            e.method = e.component->FindMethod(b["method"].get<std::string>());
            if (!e.method) return ctx.Fail(e.component->name + " has no method " + b["method"].dump());
        }
        if (b.contains("argument")) {
            ReadContext::Scope ks(ctx, "argument");
            const nlohmann::json& a = b["argument"];
            if (a.is_boolean()) {
                e.argument = a.get<bool>();
            } else if (a.is_number_integer()) {
                int value = 0;
                if (Status st = Read(value, a, ctx); !st) return st;
                e.argument = value;
            } else if (a.is_number()) {
                float value = 0;
                if (Status st = Read(value, a, ctx); !st) return st;
                e.argument = value;
            } else if (a.is_string()) {
                e.argument = a.get<std::string>();
            } else {
                return ctx.Fail("an argument is a boolean, number or string, got " + JsonKind(a));
            }
            e.has_argument = true;
        }
        ReadContext::Scope ts(ctx, "target");
        if (!b.contains("target")) return ctx.Fail("a binding needs a target {\"ref\": \"/Path\"}");
        const TypeInfo* type = e.component;
        if (Status st = ReadObjectRef(b["target"], ctx,
                                      [&e, type](SceneObject& o) -> Status {
                                          for (const auto& c : o.components())
                                              if (c->type() && c->type()->IsA(*type)) {
                                                  e.target = &o;
                                                  return {};
                                              }
                                          return MakeError(o.Path() + " has no " + type->name);
                                      });
            !st)
            return st;
    }
    return {};
}

void CopyBindings(std::vector<EventBinding>& target, const std::vector<EventBinding>& source,
                  CopyContext& ctx) {
    target = source;
    for (std::size_t i = 0; i < source.size(); ++i) {
        SceneObject* o = source[i].target.get();
        target[i].target = o ? static_cast<SceneObject*>(ctx.Remap(o)) : nullptr;
    }
}

}  // namespace reflect
}  // namespace engine
