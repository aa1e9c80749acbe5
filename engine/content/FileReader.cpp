#include "engine/content/FileReader.h"

#include <fstream>
#include <sstream>

#include "engine/content/Resources.h"
#include "engine/scene/Reflect.h"

namespace engine::content {

using nlohmann::json;

int NestingDepth(std::string_view text) {
    int depth = 0, deepest = 0;
    bool in_string = false, escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"')
            in_string = true;
        else if (c == '[' || c == '{')
            deepest = std::max(deepest, ++depth);
        else if (c == ']' || c == '}')
            --depth;
    }
    return deepest;
}

Expected<json> ParseJson(std::string_view text, const std::string& origin) {
    if (NestingDepth(text) > kMaxNesting)
        return MakeError(origin + ": nested more than " + std::to_string(kMaxNesting) + " levels deep");
    try {
        return json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        // Turn the byte offset into a line and column an author can find.
        std::size_t line = 1, column = 1;
        const std::size_t end = std::min<std::size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
        for (std::size_t i = 0; i < end; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        std::string what = e.what();
        if (auto p = what.find("syntax error"); p != std::string::npos) what = what.substr(p);
        return MakeError(origin + ": line " + std::to_string(line) + ", column " + std::to_string(column) +
                         ": bad JSON: " + what);
    }
}

Expected<std::string> ReadTextFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return MakeError(file.string() + ": cannot be read");
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) return MakeError(file.string() + ": read failed");
    return s.str();
}

void FileReader::DeferObjectRef(std::string path, std::string location,
                                std::function<Status(SceneObject&)> bind) {
    deferred_.push_back({std::move(path), std::move(location), std::move(bind)});
}

Expected<Asset*> FileReader::LoadAsset(std::string_view path) {
    return Resources::LoadAsset(path);
}

Expected<const SceneObject*> FileReader::LoadTemplate(std::string_view path) {
    return Resources::LoadTemplate(path);
}

Status FileReader::RefuseReferences() const {
    if (!deferred_.empty())
        return MakeError(deferred_.front().location + ": a data asset cannot refer to scene objects");
    return {};
}

Status FileReader::ResolveReferences(Scene& scene) {
    if (!objects_allowed_) return RefuseReferences();
    for (Deferred& d : deferred_) {
        SceneObject* target = scene.Find(d.path);
        if (!target) return MakeError(d.location + ": no object at \"" + d.path + "\"");
        if (Status st = d.bind(*target); !st) return MakeError(d.location + ": " + st.message());
    }
    deferred_.clear();
    return {};
}

Status FileReader::ReadFields(const TypeInfo& type, void* object, const json& j, std::string_view skip) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() == skip || (type.kind == TypeKind::Component && it.key() == "enabled")) continue;
        Scope s(*this, it.key());
        const FieldInfo* f = type.FindField(it.key());
        if (!f) return Fail(type.name + " has no field \"" + it.key() + "\"");
        if (Status st = f->read(object, it.value(), *this); !st) return st;
    }
    return {};
}

Status FileReader::ReadComponent(const json& j, SceneObject& object) {
    if (!j.is_object()) return Fail("expected a component object, got " + reflect::JsonKind(j));
    if (!j.contains("$type") || !j["$type"].is_string()) {
        Scope s(*this, "$type");
        return Fail("a component needs its type's name");
    }
    const std::string& name = j["$type"].get_ref<const std::string&>();
    const TypeInfo* type = Types::Find(name);
    if (!type || type->kind != TypeKind::Component) {
        Scope s(*this, "$type");
        return Fail("unknown component type \"" + name + "\"");
    }
    if (name == "Transform") {
        Scope s(*this, "$type");
        return Fail("the transform is given by the object's position, rotation and scale");
    }
    if (!type->create_component) {
        Scope s(*this, "$type");
        return Fail("component type \"" + name + "\" cannot be created (it is abstract)");
    }
    Component& c = object.AddComponent(type->CreateComponent());
    if (j.contains("enabled")) {
        Scope s(*this, "enabled");
        bool enabled = true;
        if (Status st = reflect::Read(enabled, j["enabled"], *this); !st) return st;
        c.SetEnabled(enabled);
    }
    return ReadFields(*type, static_cast<void*>(&c), j, "$type");
}

Status FileReader::BuildObject(const json& j, Scene& scene, SceneObject* parent) {
    if (!j.is_object()) return Fail("expected an object, got " + reflect::JsonKind(j));
    static constexpr std::string_view kKeys[] = {"name",     "active", "tag",        "layer",    "position",
                                                 "rotation", "scale",  "components", "children", "template"};
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (std::find(std::begin(kKeys), std::end(kKeys), it.key()) == std::end(kKeys)) {
            Scope s(*this, it.key());
            return Fail("an object has no field \"" + it.key() + "\"");
        }
    }

    SceneObject* object = nullptr;
    if (j.contains("template")) {
        Scope s(*this, "template");
        if (!j["template"].is_string()) return Fail("expected a template's resource path");
        auto t = LoadTemplate(j["template"].get_ref<const std::string&>());
        if (!t) return Fail(t.message());
        object = &scene.Instantiate(**t, parent);
    } else {
        object = &scene.CreateObject("Object", parent);
    }

    if (j.contains("name")) {
        Scope s(*this, "name");
        std::string name;
        if (Status st = reflect::Read(name, j["name"], *this); !st) return st;
        if (name.empty() || name.find('/') != std::string::npos)
            return Fail("a name is not empty and has no '/'");
        object->SetName(std::move(name));
    }
    if (j.contains("tag")) {
        Scope s(*this, "tag");
        std::string tag;
        if (Status st = reflect::Read(tag, j["tag"], *this); !st) return st;
        object->SetTag(std::move(tag));
    }
    if (j.contains("layer")) {
        Scope s(*this, "layer");
        int layer = 0;
        if (Status st = reflect::Read(layer, j["layer"], *this); !st) return st;
        if (layer < 0 || layer > 31) return Fail("a layer is 0 to 31");
        object->SetLayer(layer);
    }
    if (j.contains("active")) {
        Scope s(*this, "active");
        bool active = true;
        if (Status st = reflect::Read(active, j["active"], *this); !st) return st;
        object->SetActive(active);
    }
    Transform& t = object->transform();
    if (j.contains("position")) {
        Scope s(*this, "position");
        if (Status st = reflect::Read(t.local_position, j["position"], *this); !st) return st;
    }
    if (j.contains("rotation")) {
        Scope s(*this, "rotation");
        if (Status st = reflect::Read(t.local_rotation, j["rotation"], *this); !st) return st;
    }
    if (j.contains("scale")) {
        Scope s(*this, "scale");
        if (Status st = reflect::Read(t.local_scale, j["scale"], *this); !st) return st;
    }
    if (j.contains("components")) {
        Scope s(*this, "components");
        const json& list = j["components"];
        if (!list.is_array()) return Fail("expected an array of components");
        for (std::size_t i = 0; i < list.size(); ++i) {
            Scope si(*this, i);
            if (Status st = ReadComponent(list[i], *object); !st) return st;
        }
    }
    if (j.contains("children")) {
        Scope s(*this, "children");
        const json& list = j["children"];
        if (!list.is_array()) return Fail("expected an array of objects");
        for (std::size_t i = 0; i < list.size(); ++i) {
            Scope si(*this, i);
            if (Status st = BuildObject(list[i], scene, object); !st) return st;
        }
    }
    return {};
}

}  // namespace engine::content
