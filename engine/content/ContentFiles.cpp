#include "engine/content/ContentFiles.h"

#include <algorithm>

#include "engine/content/FileReader.h"
#include "engine/content/Resources.h"
#include "engine/scene/Reflect.h"

namespace engine {

using content::FileReader;
using nlohmann::json;

namespace {
Expected<std::unique_ptr<Scene>> BuildScene(const json& j, const std::string& origin,
                                            std::string fallback_name) {
    FileReader reader(origin);
    if (!j.is_object()) return MakeError(origin + ": /: expected a scene object {\"scene\", \"objects\"}");
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() != "scene" && it.key() != "objects")
            return MakeError(origin + ": /" + it.key() + ": a scene has no field \"" + it.key() + "\"");
    }
    std::string name = std::move(fallback_name);
    if (j.contains("scene")) {
        if (!j["scene"].is_string() || j["scene"].get_ref<const std::string&>().empty())
            return MakeError(origin + ": /scene: expected the scene's name");
        name = j["scene"].get<std::string>();
    }
    auto scene = std::make_unique<Scene>(name);
    if (j.contains("objects")) {
        ReadContext::Scope s(reader, "objects");
        const json& objects = j["objects"];
        if (!objects.is_array()) return reader.InFile(reader.Fail("expected an array of objects"));
        for (std::size_t i = 0; i < objects.size(); ++i) {
            ReadContext::Scope si(reader, i);
            if (Status st = reader.BuildObject(objects[i], *scene, nullptr); !st) return reader.InFile(st);
        }
    }
    if (Status st = reader.ResolveReferences(*scene); !st) return reader.InFile(st);
    return scene;
}
}  // namespace

Expected<std::unique_ptr<Scene>> LoadSceneText(std::string_view text, const std::string& origin) {
    auto j = content::ParseJson(text, origin);
    if (!j) return j.error();
    try {
        return BuildScene(*j, origin, "Scene");
    } catch (const json::exception& e) {
        return MakeError(origin + ": " + e.what());
    }
}

Expected<std::unique_ptr<Scene>> LoadSceneFile(const std::filesystem::path& file) {
    auto text = content::ReadTextFile(file);
    if (!text) return text.error();
    auto j = content::ParseJson(*text, file.string());
    if (!j) return j.error();
    try {
        return BuildScene(*j, file.string(), file.stem().string());
    } catch (const json::exception& e) {
        return MakeError(file.string() + ": " + e.what());
    }
}

Expected<std::unique_ptr<ContentLibrary>> ContentLibrary::Open(const std::filesystem::path& root) {
    RegisterEngineTypes();
    auto lib = std::unique_ptr<ContentLibrary>(new ContentLibrary());
    lib->root_ = root;
    const std::filesystem::path build = root / "build.json";
    auto text = content::ReadTextFile(build);
    if (!text) return text.error();
    auto j = content::ParseJson(*text, build.string());
    if (!j) return j.error();
    if (!j->is_object() || !j->contains("scenes") || !(*j)["scenes"].is_array() || j->size() != 1)
        return MakeError(build.string() + ": /: expected {\"scenes\": [\"Name\", ...]}");
    const json& scenes = (*j)["scenes"];
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        const std::string where = build.string() + ": /scenes/" + std::to_string(i) + ": ";
        if (!scenes[i].is_string() || scenes[i].get_ref<const std::string&>().empty())
            return MakeError(where + "expected a scene name");
        const std::string& name = scenes[i].get_ref<const std::string&>();
        if (!content::IsContentPath(name))
            return MakeError(
                where + "\"" + name +
                "\" is not a scene name (a path inside Scenes/, relative, without \"..\" or empty parts)");
        if (std::find(lib->build_list_.begin(), lib->build_list_.end(), name) != lib->build_list_.end())
            return MakeError(where + "\"" + name + "\" is listed twice");
        lib->build_list_.push_back(name);
    }
    Resources::SetRoot(root / "Resources");
    return lib;
}

std::filesystem::path ContentLibrary::ScenePath(std::string_view name) const {
    return root_ / "Scenes" / (std::string(name) + ".json");
}

Status ContentLibrary::CheckScene(std::string_view name) const {
    if (std::find(build_list_.begin(), build_list_.end(), name) == build_list_.end())
        return MakeError("scene \"" + std::string(name) + "\" is not in the build list");
    // Names were checked when the list was read; a link inside Scenes/ may still lead elsewhere.
    if (Status inside = content::CheckInside(root_ / "Scenes", std::string(name) + ".json"); !inside)
        return MakeError("scene \"" + std::string(name) + "\": " + inside.message());
    return {};
}

bool ContentLibrary::CanLoad(std::string_view name) const {
    if (!CheckScene(name)) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(ScenePath(name), ec);
}

Expected<std::unique_ptr<Scene>> ContentLibrary::Load(std::string_view name) {
    if (Status st = CheckScene(name); !st) return MakeError(st.message());
    return LoadSceneFile(ScenePath(name));
}

}  // namespace engine
