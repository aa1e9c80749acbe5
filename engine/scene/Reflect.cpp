/*
 * Turns JSON content into field values and event bindings, and makes the calls of those bindings.
 * Errors found while reading carry the JSON location, which nested Scopes keep in step. A binding
 * is read in two stages: its type, method, plain arguments and assets are settled at once, while
 * references to scene objects go to the context and are written into the binding once the whole
 * file is built. CallBinding later relies on the method chosen here, and CopyBindings redirects
 * the references when an object tree is copied.
 */
#include "engine/scene/Reflect.h"

#include <optional>

#include "engine/core/Suggest.h"

namespace engine {

// Escapes character by character, so the '~' written for a slash is not escaped again: "a/b~c"
// becomes "/a~1b~0c", still one step.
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

// Steps are stored raw and escaped only here, when a message or a deferred reference needs the
// text.
std::string ReadContext::Location() const {
    if (path_.empty()) return "/";
    std::string out;
    for (const std::string& p : path_)
        out += PointerStep(p);
    return out;
}

// The location is taken at the moment of the call, so the Scope of the faulty key or index must
// still be open.
Error ReadContext::Fail(std::string_view message) const {
    return MakeError(Location() + ": " + std::string(message));
}

namespace detail {
// Works out the arguments, then tries the kinds of target in turn: static, asset, object,
// component. A binding without type or method, or whose object is gone, does nothing.
void CallBinding(const EventBinding& binding, const Value& dynamic_argument) {
    const MethodInfo* method = binding.method;
    if (!binding.component || !method) return;
    // Fixed arguments win, even an empty list of them; the event's value is passed only to a
    // method with exactly one parameter. The span merely views its source, so the arguments must
    // outlive the call. BoundEvent::Invoke sees to that by passing a copy of the binding, which a
    // method that edits the bindings cannot pull away.
    const std::span<const Value> arguments = binding.has_arguments ? std::span<const Value>(binding.arguments)
                                             : method->parameters.size() == 1
                                                 ? std::span<const Value>(&dynamic_argument, 1)
                                                 : std::span<const Value>();
    // Must come before the target tests: a static binding has neither asset nor object and would
    // end at the null target.
    if (method->is_static) {
        method->call(nullptr, arguments);
        return;
    }
    if (binding.asset) {
        method->call(static_cast<void*>(binding.asset), arguments);
        return;
    }
    SceneObject* target = binding.target.get();
    if (!target) return;
    if (binding.component->kind == TypeKind::Object) {
        method->call(static_cast<void*>(target), arguments);
        return;
    }
    // The first live component of the bound type, or of one derived from it, gets the call and
    // later ones do not. Returning right after the call also matters because the method may have
    // changed the component list being walked.
    for (const auto& c : target->components()) {
        if (!c->alive() || !c->type() || !c->type()->IsA(*binding.component)) continue;
        method->call(static_cast<void*>(c.get()), arguments);
        return;
    }
}
}  // namespace detail

namespace reflect {

// The article is part of the text, since callers put it straight after "got ".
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

// Checks neither the shape of `j` nor the kind of its elements: the caller must pass an array of
// at least `n` numbers. When one is too large, the elements before it are already written.
Status ReadFloats(const nlohmann::json& j, float* out, std::size_t n, ReadContext& ctx) {
    for (std::size_t i = 0; i < n; ++i) {
        const double d = j[i].get<double>();
        // Compared as a double, before narrowing: 1e39 fits a double but not a float, whose
        // largest value is about 3.4e38. Written as a negated "<=", the test refuses NaN as well.
        if (!(std::fabs(d) <= std::numeric_limits<float>::max())) {
            ReadContext::Scope s(ctx, i);
            return ctx.Fail(j[i].dump() + " is too large for a float");
        }
        out[i] = static_cast<float>(d);
    }
    return {};
}

// A number is taken as the bits of the mask, a list as layers: 5 picks layers 0 and 2, while [5]
// picks layer 5 alone, which is the value 32. An empty list gives an empty mask. `out` changes
// only on success.
Status ReadLayerMask(LayerMask& out, const nlohmann::json& j, ReadContext& ctx) {
    if (j.is_number_unsigned() || j.is_number_integer()) {
        if (j.is_number_integer() && j.get<std::int64_t>() < 0)
            return ctx.Fail("a layer mask cannot be negative: " + j.dump());
        // Tested at 64 bits, because the cast below would wrap 4294967296 to 0, a mask of nothing.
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
            // Looked up in the layer table as it stands now, so the layer names must be set before
            // files that use them are read.
            layer = LayerMask::NameToLayer(j[i].get_ref<const std::string&>());
            if (layer < 0) {
                NameSuggester near(j[i].get_ref<const std::string&>());
                for (int l = 0; l < LayerMask::kLayers; ++l)
                    near.Consider(LayerMask::LayerToName(l));
                return ctx.Fail("unknown layer " + j[i].dump() + near.Hint());
            }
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

std::string NearestEnumValue(const Types::EnumInfo& e, std::string_view value) {
    NameSuggester s(value);
    for (const auto& [name, number] : e.values)
        s.Consider(name);
    return s.Hint();
}

std::string NearestField(const TypeInfo& type, std::string_view field,
                         std::initializer_list<std::string_view> extra) {
    NameSuggester s(field);
    for (const FieldInfo* f : type.AllFields())
        s.Consider(f->name);
    for (std::string_view k : extra)
        s.Consider(k);
    return s.Hint();
}

// Offers only names that would work where the caller reads them. Texture, for example, has no
// create_asset and so is not suggested for Creatable::Asset, while Creatable::Any considers each
// registered type.
std::string NearestType(std::string_view name, Creatable kind) {
    NameSuggester s(name);
    for (const auto& t : Types::All()) {
        if (kind == Creatable::Component &&
            (t->kind != TypeKind::Component || !t->create_component || t->name == "Transform"))
            continue;
        if (kind == Creatable::Asset && (t->kind != TypeKind::Asset || !t->create_asset)) continue;
        s.Consider(t->name);
    }
    return s.Hint();
}

// Follows the base chain, so a misspelt inherited method gets a suggestion too.
std::string NearestMethod(const TypeInfo& type, std::string_view method) {
    NameSuggester s(method);
    for (const TypeInfo* t = &type; t; t = t->base)
        for (const MethodInfo& m : t->methods)
            s.Consider(m.name);
    return s.Hint();
}

const Types::EnumInfo* EnumOf(std::type_index type) {
    return Types::FindEnum(type);
}

// Goes by the keys present in the file, so a field the file leaves out keeps the value `object`
// already had. The first error ends the read, with the fields before it already written. `object`
// must point to an instance of `type`.
Status ReadStructFields(const TypeInfo& type, void* object, const nlohmann::json& j, ReadContext& ctx) {
    if (!j.is_object()) return ctx.Fail("expected an object of " + type.name + " fields, got " + JsonKind(j));
    for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldInfo* f = type.FindField(it.key());
        // Opened before the test for an unknown field, so that the error points at the key itself
        // and not at the object around it.
        ReadContext::Scope s(ctx, it.key());
        if (!f)
            return ctx.Fail(type.name + " has no field \"" + it.key() + "\"" + NearestField(type, it.key()));
        if (Status st = f->read(object, it.value(), ctx); !st) return st;
    }
    return {};
}

// Both pointers must be instances of `type`. Each field gets the context, which lets references
// inside the struct be redirected to the copy.
void CopyStructFields(const TypeInfo& type, void* target, const void* source, CopyContext& ctx) {
    for (const FieldInfo* f : type.AllFields())
        f->copy(target, source, ctx);
}

// Success means only that the reference is well formed; whether the object exists is found out
// later. `bind` runs once the whole file is built, so what it captures must keep its address until
// then. A null is refused here: callers that allow one handle it first.
Status ReadObjectRef(const nlohmann::json& j, ReadContext& ctx, std::function<Status(SceneObject&)> bind) {
    if (!j.is_object() || j.size() != 1 || !j.contains("ref") || !j["ref"].is_string())
        return ctx.Fail("expected {\"ref\": \"/Path/To/Object\"} or null, got " + j.dump());
    // The location goes along as text because the Scopes it is made from will have closed by the
    // time the path is resolved.
    ctx.DeferObjectRef(j["ref"].get<std::string>(), ctx.Location(), std::move(bind));
    return {};
}

// A name given at registration wins over the looked-up one. An unregistered type shows as "?", so
// a message can still be built.
std::string ParameterTypeName(const ParameterInfo& p) {
    if (!p.type_name.empty()) return p.type_name;
    const TypeInfo* t = Types::Find(p.type);
    if (p.kind == ParamKind::Component) return "component " + (t ? t->name : std::string("?"));
    if (p.type == typeid(Asset)) return "asset";
    return "asset " + (t ? t->name : std::string("?"));
}

namespace {

std::string Signature(const TypeInfo& type, const MethodInfo& m) {
    std::string out = type.name + "." + m.name + "(";
    for (std::size_t i = 0; i < m.parameters.size(); ++i)
        out += (i ? ", " : "") + ParameterTypeName(m.parameters[i]);
    return out + ")";
}

// Lists the overloads of `name`, those of the type itself before inherited ones. Inherited ones
// also carry the name of `type`, the type the binding asked for.
std::string Signatures(const TypeInfo& type, std::string_view name) {
    std::string out;
    for (const TypeInfo* t = &type; t; t = t->base)
        for (const MethodInfo& m : t->methods)
            if (m.name == name) out += (out.empty() ? "" : " or ") + Signature(type, m);
    return out;
}

// An event's own argument (of Value kind `event_value`) fits a parameter when it converts to it
// without loss of kind: a number for a number, a string for a string. Enumerations and the range of
// an integer are checked again when the call is made.
bool EventValueFits(std::size_t event_value, const ParameterInfo& p) {
    // The numbers are those of ValueIndexFor: 1 for bool, 2 for integers and enumerations, 3 for
    // floating point, 4 for strings. An integer may go to a Float parameter but not the other way
    // round, and 0, an event without a usable value, fits nothing.
    switch (p.kind) {
        case ParamKind::Bool:
            return event_value == 1;
        case ParamKind::Int:
        case ParamKind::Enum:
            return event_value == 2;
        case ParamKind::Float:
            return event_value == 2 || event_value == 3;
        case ParamKind::String:
            return event_value == 4;
        default:
            return false;
    }
}

// Reads a plain argument as a V into `out`.
template <class V>
Status ReadPlainArgument(Value& out, const nlohmann::json& a, ReadContext& ctx) {
    // The type of this local decides which kind the Value ends up holding, and `out` is left alone
    // when the read fails.
    V v{};
    if (Status st = Read(v, a, ctx); !st) return st;
    out = std::move(v);
    return {};
}

// Reads one argument for parameter `p` into `out` (its address stays put: references are set once the
// whole file is read).
Status ReadArgument(Value& out, const ParameterInfo& p, const nlohmann::json& a, ReadContext& ctx) {
    switch (p.kind) {
        case ParamKind::Bool:
            return ReadPlainArgument<bool>(out, a, ctx);
        case ParamKind::Int:
            return ReadPlainArgument<int>(out, a, ctx);
        case ParamKind::Float:
            return ReadPlainArgument<float>(out, a, ctx);
        case ParamKind::String:
            return ReadPlainArgument<std::string>(out, a, ctx);
        case ParamKind::Enum: {
            const Types::EnumInfo* e = EnumOf(p.type);
            if (!e) return ctx.Fail("enumeration is not registered");
            if (!a.is_string() && !a.is_number_integer())
                return ctx.Fail("expected a " + e->name + " name or number, got " + JsonKind(a));
            // A number must equal one of the registered values, just as a name must be one of the
            // registered names. Either way it is the number that is stored.
            for (const auto& [name, value] : e->values)
                if (a.is_string() ? name == a.get_ref<const std::string&>()
                                  : value == a.get<std::int64_t>()) {
                    out = value;
                    return {};
                }
            return ctx.Fail("unknown " + e->name + " value " + a.dump() +
                            (a.is_string() ? NearestEnumValue(*e, a.get_ref<const std::string&>()) : ""));
        }
        case ParamKind::Object:
            // Stored before anything else so that the Value has the right kind even for null or
            // while the reference is pending; CopyBindings recognises references by that kind.
            out = Ref<SceneObject>();
            if (a.is_null()) return {};
            return ReadObjectRef(a, ctx, [&out](SceneObject& o) -> Status {
                out = Ref<SceneObject>(&o);
                return {};
            });
        case ParamKind::Component: {
            out = Ref<Component>();
            const TypeInfo* type = Types::Find(p.type);
            if (!type) return ctx.Fail("the parameter's component type is not registered");
            if (a.is_null()) return {};
            return ReadObjectRef(a, ctx, [&out, type](SceneObject& o) -> Status {
                // The first component that fits is taken, the same rule CallBinding uses for
                // targets.
                for (const auto& c : o.components())
                    if (c->type() && c->type()->IsA(*type)) {
                        out = Ref<Component>(c.get());
                        return {};
                    }
                return MakeError(o.Path() + " has no " + type->name);
            });
        }
        case ParamKind::Asset: {
            // The cast selects the asset pointer among the kinds a Value can hold.
            out = static_cast<Asset*>(nullptr);
            if (a.is_null()) return {};
            if (!a.is_object() || a.size() != 1 || !a.contains("asset") || !a["asset"].is_string())
                return ctx.Fail("expected {\"asset\": \"Folder/name\"} or null, got " + a.dump());
            // A parameter declared as plain Asset takes any asset, so `type` stays null and the
            // kind test below is skipped.
            const TypeInfo* type = p.type == typeid(Asset) ? nullptr : Types::Find(p.type);
            if (p.type != typeid(Asset) && !type)
                return ctx.Fail("the parameter's asset type is not registered");
            // Unlike objects, assets are loaded on the spot, so a bad path fails here and nothing
            // is deferred.
            auto asset = ctx.LoadAsset(a["asset"].get_ref<const std::string&>());
            if (!asset) return ctx.Fail(asset.message());
            if (type && (!(*asset)->type() || !(*asset)->type()->IsA(*type)))
                return ctx.Fail(a["asset"].get<std::string>() + " is not a " + ParameterTypeName(p));
            out = *asset;
            return {};
        }
    }
    return ctx.Fail("unsupported parameter");
}

// The type and target of a binding: {"target": {"ref"}, "component"} (a component of the object),
// {"target": {"ref"}} (the object itself), {"target": {"asset"}} (an asset) or {"static": "Type"}.
Status ReadBindingTarget(EventBinding& e, const nlohmann::json& b, ReadContext& ctx) {
    // On success `e.component` is set, which ReadBindings relies on when it looks up the method.
    // The object itself may still be pending.
    if (b.contains("static")) {
        ReadContext::Scope ks(ctx, "static");
        if (b.contains("target") || b.contains("component"))
            return ctx.Fail("a static binding names a type and no target or component");
        if (!b["static"].is_string())
            return ctx.Fail("expected the name of a type, got " + JsonKind(b["static"]));
        e.component = Types::Find(b["static"].get<std::string>());
        if (!e.component)
            return ctx.Fail("unknown type " + b["static"].dump() +
                            NearestType(b["static"].get_ref<const std::string&>(), Creatable::Any));
        return {};
    }
    if (!b.contains("target")) {
        // The key is absent, yet the location names it, so the message shows where it belongs.
        ReadContext::Scope ts(ctx, "target");
        return ctx.Fail("a binding needs a target {\"ref\": \"/Path\"} or {\"asset\": \"Folder/name\"}");
    }
    const nlohmann::json& t = b["target"];
    if (t.is_object() && t.contains("asset")) {
        if (b.contains("component")) {
            ReadContext::Scope ks(ctx, "component");
            return ctx.Fail("an asset is called by its own type: a binding to an asset names no component");
        }
        ReadContext::Scope ts(ctx, "target");
        Value asset;
        // A made-up parameter of plain Asset type lets ReadArgument do the checking and loading.
        ParameterInfo any;
        any.kind = ParamKind::Asset;
        any.type = typeid(Asset);
        if (Status st = ReadArgument(asset, any, t, ctx); !st) return st;
        e.asset = std::get<Asset*>(asset);
        if (!e.asset) return ctx.Fail("a binding needs an asset to call");
        // The loaded asset's own type is used, so methods of a derived asset type can be bound.
        e.component = e.asset->type();
        if (!e.component) return ctx.Fail("the asset's type is not registered");
        return {};
    }
    if (!b.contains("component")) {
        // Without a component the scene object itself is called, through its own reflection entry.
        e.component = Types::Find<SceneObject>();
    } else {
        ReadContext::Scope ks(ctx, "component");
        if (!b["component"].is_string()) return ctx.Fail("a binding needs the component type's name");
        e.component = Types::Find(b["component"].get<std::string>());
        if (!e.component || e.component->kind != TypeKind::Component)
            return ctx.Fail("unknown component type " + b["component"].dump() +
                            NearestType(b["component"].get_ref<const std::string&>(), Creatable::Component));
    }
    if (!e.component) return ctx.Fail("scene objects have no methods registered");
    ReadContext::Scope ts(ctx, "target");
    // A reference that may be none elsewhere must name an object here: a call needs something to call.
    if (!t.is_object())
        return ctx.Fail("a binding's target must be {\"ref\": \"/Path/To/Object\"}, got " + t.dump());
    // The callbacks below write through a reference to `e`, so the binding must not move before
    // the file's references are resolved.
    if (e.component->kind == TypeKind::Object)
        return ReadObjectRef(t, ctx, [&e](SceneObject& o) -> Status {
            e.target = &o;
            return {};
        });
    const TypeInfo* type = e.component;
    // Only the object is kept, not the component found: CallBinding searches again at each call.
    // The search here serves to refuse a file whose object has no such component.
    return ReadObjectRef(t, ctx, [&e, type](SceneObject& o) -> Status {
        for (const auto& c : o.components())
            if (c->type() && c->type()->IsA(*type)) {
                e.target = &o;
                return {};
            }
        return MakeError(o.Path() + " has no " + type->name);
    });
}

}  // namespace

// Handles each binding in a fixed order: keys, target, argument list, method, argument values. The
// method can be sought only in a known type, overloads are told apart by the number of arguments,
// and each value is read by the parameter it is for. After an error `out` may be partly filled.
Status ReadBindings(std::vector<EventBinding>& out, const nlohmann::json& j, ReadContext& ctx,
                    std::size_t event_value) {
    if (!j.is_array())
        return ctx.Fail("expected an array of {\"target\", \"component\", \"method\"} bindings, got " +
                        JsonKind(j));
    out.clear();
    out.resize(j.size());  // sized before reading: deferred references keep element addresses
    for (std::size_t i = 0; i < j.size(); ++i) {
        ReadContext::Scope s(ctx, i);
        const nlohmann::json& b = j[i];
        if (!b.is_object()) return ctx.Fail("expected a binding object, got " + JsonKind(b));
        // Unknown keys are refused first; otherwise a misspelt "arguments" would pass as a binding
        // that gives none and might pick another overload.
        for (auto it = b.begin(); it != b.end(); ++it) {
            const std::string& k = it.key();
            if (k != "target" && k != "component" && k != "static" && k != "method" && k != "argument" &&
                k != "arguments") {
                ReadContext::Scope ks(ctx, k);
                return ctx.Fail(
                    "a binding has no field \"" + k + "\"" +
                    DidYouMean(k, std::initializer_list<std::string_view>{
                                      "target", "component", "static", "method", "argument", "arguments"}));
            }
        }
        EventBinding& e = out[i];
        if (Status st = ReadBindingTarget(e, b, ctx); !st) return st;

        const char* args_key = b.contains("arguments") ? "arguments" : "argument";
        if (b.contains("argument") && b.contains("arguments")) {
            ReadContext::Scope ks(ctx, "argument");
            return ctx.Fail("a binding gives \"argument\" or \"arguments\", not both");
        }
        const bool given = b.contains(args_key);
        const nlohmann::json* list = nullptr;
        // Declared outside the branches because `list` may point to it until the arguments are
        // read.
        nlohmann::json single;
        if (given && std::string_view(args_key) == "arguments") {
            ReadContext::Scope ks(ctx, args_key);
            if (!b[args_key].is_array())
                return ctx.Fail("expected an array of arguments, got " + JsonKind(b[args_key]));
            list = &b[args_key];
        } else if (given) {
            // Wrapping makes both spellings one case: "argument": 5 is handled as [5]. A value
            // that is itself an array stays one argument.
            single = nlohmann::json::array({b[args_key]});
            list = &single;
        }

        // An absent method and one that is not a string both become an empty name, and so share
        // one error.
        const std::string_view name = b.contains("method") && b["method"].is_string()
                                          ? std::string_view(b["method"].get_ref<const std::string&>())
                                          : std::string_view();
        {
            ReadContext::Scope ks(ctx, "method");
            if (name.empty()) return ctx.Fail("a binding needs a method name");
            // Asked by name alone first, to tell a method that does not exist from one whose
            // overloads do not fit.
            if (!e.component->FindMethod(name))
                return ctx.Fail(e.component->name + " has no method " + b["method"].dump() +
                                NearestMethod(*e.component, name));
            if (given) {
                e.method = e.component->FindMethod(name, list->size());
            } else {
                // An overload without parameters wins over one that takes the event's value. If an
                // event passes an integer and a type has both Show() and Show(int), a binding
                // without arguments calls Show().
                e.method = e.component->FindMethod(name, 0);
                if (!e.method) {
                    const MethodInfo* one = e.component->FindMethod(name, 1);
                    if (one && EventValueFits(event_value, one->parameters[0])) e.method = one;
                }
            }
            if (!e.method) {
                std::string why = given ? "the binding gives " + std::to_string(list->size()) + " argument" +
                                              (list->size() == 1 ? "" : "s")
                                        : "the binding gives no arguments";
                if (!given && event_value != 0) {
                    // A sample value of the event's kind, made only so that ValueKindName can name
                    // it in the message.
                    Value passed;
                    switch (event_value) {
                        case 1:
                            passed = false;
                            break;
                        case 2:
                            passed = 0;
                            break;
                        case 3:
                            passed = 0.0f;
                            break;
                        default:
                            passed = std::string();
                    }
                    why += " and the event passes " + ValueKindName(passed);
                }
                return ctx.Fail(Signatures(*e.component, name) + " does not fit: " + why);
            }
            const bool static_binding = b.contains("static");
            // Both mismatches are refused. An instance method bound as static would have no
            // target, and CallBinding would silently do nothing.
            if (e.method->is_static != static_binding)
                return ctx.Fail(static_binding
                                    ? Signature(*e.component, *e.method) + " needs an object to call"
                                    : Signature(*e.component, *e.method) +
                                          " is static: bind it with {\"static\": \"" + e.component->name +
                                          "\"}");
        }
        if (given) {
            // Set even for "arguments": [], which therefore never falls back to the event's value.
            e.has_arguments = true;
            e.arguments.resize(list->size());  // sized before reading: deferred references keep addresses
            ReadContext::Scope ks(ctx, args_key);
            for (std::size_t k = 0; k < list->size(); ++k) {
                // A list element adds its index to the location, as in "/arguments/1"; a single
                // "argument" has no index in the file, so none is added.
                std::optional<ReadContext::Scope> ai;
                if (list != &single) ai.emplace(ctx, k);
                // Index `k` is within the parameters because the method was chosen for exactly
                // this number of arguments.
                if (Status st = ReadArgument(e.arguments[k], e.method->parameters[k], (*list)[k], ctx); !st)
                    return st;
            }
        }
    }
    return {};
}

// Copies the bindings whole, then redirects the references in them. What lies inside the copied
// tree is replaced by its copy, what lies outside stays, and assets remain shared. `ctx` must
// already map the tree's objects and components, since an unmapped one is taken to lie outside.
void CopyBindings(std::vector<EventBinding>& target, const std::vector<EventBinding>& source,
                  CopyContext& ctx) {
    target = source;
    for (EventBinding& b : target) {
        // An empty or dead reference is left as it is. The cast back holds as long as the map
        // pairs each original with a copy of the same type.
        if (SceneObject* o = b.target.get()) b.target = static_cast<SceneObject*>(ctx.Remap(o));
        for (Value& v : b.arguments) {
            if (auto* r = std::get_if<Ref<SceneObject>>(&v)) {
                if (SceneObject* o = r->get()) *r = static_cast<SceneObject*>(ctx.Remap(o));
            } else if (auto* c = std::get_if<Ref<Component>>(&v)) {
                if (Component* comp = c->get()) *c = static_cast<Component*>(ctx.Remap(comp));
            }
        }
    }
}

}  // namespace reflect
}  // namespace engine
