#include "engine/content/Resources.h"

#include <algorithm>
#include <map>
#include <set>

#include "engine/content/FileReader.h"
#include "engine/core/Log.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/Scene.h"

namespace engine {

using content::FileReader;
using nlohmann::json;

namespace {
struct Cache {
    std::filesystem::path root = "Resources";
    std::map<std::string, std::unique_ptr<Asset>, std::less<>> assets;
    std::map<std::string, std::unique_ptr<Scene>, std::less<>> templates;
    std::map<std::string, std::string, std::less<>> failures;  // path → message
    std::set<std::string, std::less<>> loading_templates;
    // Assets whose file had a fault stay allocated: another asset may already point at them.
    std::vector<std::unique_ptr<Asset>> rejected;
};
Cache& C() {
    static Cache c;
    return c;
}

// A resource path is relative, uses '/' and never leaves the resource folder.
bool ValidPath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = slash + 1;
    }
    return true;
}

enum class FileKind { Asset, Template };

Expected<json> ReadResource(std::string_view path, std::string& origin) {
    if (!ValidPath(path)) return MakeError("\"" + std::string(path) + "\" is not a resource path");
    const std::filesystem::path file = C().root / (std::string(path) + ".json");
    origin = file.string();
    auto text = content::ReadTextFile(file);
    if (!text) return MakeError("no resource \"" + std::string(path) + "\" (" + file.string() + ")");
    return content::ParseJson(*text, origin);
}

}  // namespace

void Resources::SetRoot(std::filesystem::path root) {
    C().root = std::move(root);
}
const std::filesystem::path& Resources::Root() {
    return C().root;
}
void Resources::Warn(const std::string& message) {
    Log::Warning(message);
}

Expected<Asset*> Resources::LoadAsset(std::string_view path) {
    Cache& c = C();
    if (auto it = c.assets.find(path); it != c.assets.end()) return it->second.get();
    if (auto it = c.failures.find(path); it != c.failures.end()) return MakeError(it->second);
    auto loaded = LoadAssetFile(path);
    if (!loaded) c.failures.emplace(std::string(path), loaded.message());
    return loaded;
}

Expected<Asset*> Resources::LoadAssetFile(std::string_view path) {
    std::string origin;
    auto j = ReadResource(path, origin);
    if (!j) return j.error();
    if (!j->is_object()) return MakeError(origin + ": /: expected an object");
    if (j->contains("template")) return MakeError(origin + ": is a template, not a data asset");
    if (!j->contains("$type") || !(*j)["$type"].is_string())
        return MakeError(origin + ": /$type: a data asset names its type");
    const std::string type_name = (*j)["$type"].get<std::string>();
    const TypeInfo* type = Types::Find(type_name);
    if (!type || type->kind != TypeKind::Asset)
        return MakeError(origin + ": /$type: unknown data asset type \"" + type_name + "\"");
    if (!type->create_asset) return MakeError(origin + ": /$type: \"" + type_name + "\" cannot be created");

    Cache& c = C();
    std::unique_ptr<Asset> owned = type->create_asset();
    Asset* asset = owned.get();
    asset->path_ = std::string(path);
    asset->name_ =
        asset->path_.substr(asset->path_.rfind('/') == std::string::npos ? 0 : asset->path_.rfind('/') + 1);
    asset->type_ = type;
    // In the cache before its fields are read, so assets that refer to each other find it.
    c.assets.emplace(std::string(path), std::move(owned));
    FileReader reader(origin, false);
    Status st;
    try {
        st = reader.ReadFields(*type, static_cast<void*>(asset), *j, "$type");
        if (st) st = reader.RefuseReferences();
    } catch (const json::exception& e) {
        st = MakeError(std::string("/: ") + e.what());
    }
    if (!st) {
        auto it = c.assets.find(path);
        c.rejected.push_back(std::move(it->second));
        c.assets.erase(it);
        return reader.InFile(st);
    }
    asset->OnAssetLoaded();
    return asset;
}

Expected<const SceneObject*> Resources::LoadTemplate(std::string_view path) {
    Cache& c = C();
    if (auto it = c.templates.find(path); it != c.templates.end()) return &*it->second->roots().front();
    if (auto it = c.failures.find(path); it != c.failures.end()) return MakeError(it->second);
    if (c.loading_templates.count(path))
        return MakeError("template \"" + std::string(path) + "\" contains itself");
    c.loading_templates.emplace(path);
    auto loaded = LoadTemplateFile(path);
    c.loading_templates.erase(c.loading_templates.find(path));
    if (!loaded) c.failures.emplace(std::string(path), loaded.message());
    return loaded;
}

Expected<const SceneObject*> Resources::LoadTemplateFile(std::string_view path) {
    std::string origin;
    auto j = ReadResource(path, origin);
    if (!j) return j.error();
    if (!j->is_object() || !j->contains("template") || j->size() != 1)
        return MakeError(origin + ": /: expected {\"template\": {object}}");
    // A template is a scene of its own that never starts: nothing in it runs until it is copied.
    auto scene = std::make_unique<Scene>("template " + std::string(path));
    FileReader reader(origin);
    try {
        ReadContext::Scope s(reader, "template");
        if (Status st = reader.BuildObject((*j)["template"], *scene, nullptr); !st) return reader.InFile(st);
    } catch (const json::exception& e) {
        return MakeError(origin + ": " + e.what());
    }
    if (Status st = reader.ResolveReferences(*scene); !st) return reader.InFile(st);
    const SceneObject* root = scene->roots().front().get();
    C().templates.emplace(std::string(path), std::move(scene));
    return root;
}

std::vector<Asset*> Resources::LoadAllAssets(std::string_view folder) {
    std::vector<Asset*> out;
    const std::filesystem::path dir = C().root / std::string(folder);
    std::error_code ec;
    if (!ValidPath(folder) || !std::filesystem::is_directory(dir, ec)) return out;
    std::vector<std::string> paths;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
        std::filesystem::path rel = std::filesystem::relative(it->path(), C().root, ec);
        if (ec) continue;
        rel.replace_extension();
        paths.push_back(rel.generic_string());
    }
    std::sort(paths.begin(), paths.end());
    for (const std::string& p : paths) {
        auto a = LoadAsset(p);
        if (a)
            out.push_back(*a);
        else if (a.message().find("is a template, not a data asset") == std::string::npos)
            Warn(a.message());
    }
    return out;
}

void Resources::UnloadAllForTests() {
    Cache& c = C();
    c.templates.clear();
    c.assets.clear();
    c.failures.clear();
    c.rejected.clear();
}

}  // namespace engine
