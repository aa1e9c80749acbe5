#include "engine/content/Resources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "engine/content/FileReader.h"
#include "engine/core/Log.h"
#include "engine/core/Suggest.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/Scene.h"

namespace engine {

using content::FileReader;
using content::LoadFault;
using nlohmann::json;

namespace {
struct Failure {
    std::string message;
    LoadFault fault;
};
struct Loading {
    std::string path;
    bool is_template;
};
struct Cache {
    std::filesystem::path root = "Resources";
    std::map<std::string, std::unique_ptr<Asset>, std::less<>> assets;
    std::map<std::string, std::unique_ptr<Scene>, std::less<>> templates;
    // Apart, because a file asked for as the wrong kind fails as that kind only.
    std::map<std::string, Failure, std::less<>> asset_failures, template_failures;
    // The files being read, the outermost first, and the sum of the JSON depths at which they were
    // referred to.
    std::vector<Loading> loading;
    int nesting = 0;
    // What the outermost load has added so far. Kept when it succeeds; taken back when it fails, since
    // an asset that refers back to one still being read may then point at one that was refused.
    std::vector<std::string> new_assets, new_templates;
    // Fields that refer to a template still being read, set once it is whole; and the templates read
    // meanwhile, which hold such a field and so are not whole either until then (a copy of one would
    // keep the field empty): by the template they wait for.
    std::vector<std::pair<std::string, const SceneObject**>> pending_refs;
    std::multimap<std::string, std::string, std::less<>> waiting;
    // Counted, so that a load can tell that its failure came from a chain of files.
    int cycle_refusals = 0;
    int depth_refusals = 0;
    // Refused assets and templates stay allocated: other refused ones may still point at them.
    std::vector<std::unique_ptr<Asset>> rejected;
    std::vector<std::unique_ptr<Scene>> rejected_templates;
};
Cache& C() {
    static Cache c;
    return c;
}

std::string Chain(const std::vector<Loading>& loading, std::size_t from, std::string_view last) {
    std::string out;
    for (std::size_t i = from; i < loading.size(); ++i)
        out += loading[i].path + " -> ";
    return out + std::string(last);
}

constexpr std::string_view kTextureExtension = ".png";
// A resource path that ends in ".png" names a texture, the PNG file itself; every other path names a
// JSON file (the path and ".json").
bool IsTexturePath(std::string_view path) {
    return path.ends_with(kTextureExtension);
}

// The file of the resource path `path` with `suffix` appended, once it is known to stay inside the
// resource folder.
Expected<std::filesystem::path> ResourceFile(std::string_view path, std::string_view suffix) {
    if (!content::IsContentPath(path)) return MakeError(content::Quoted(path) + " is not a resource path");
    const std::string relative = std::string(path) + std::string(suffix);
    if (Status inside = content::CheckInside(C().root, relative); !inside)
        return MakeError(content::Quoted(path) + " is not a resource path (" + inside.message() + ")");
    return C().root / relative;
}

// The resource of the same kind (texture or JSON file) nearest `path`, for the refusal of a reference to
// one that is not there. The folder is walked only then: references that resolve never pay for it.
std::string NearestResource(std::string_view path) {
    namespace fs = std::filesystem;
    const bool texture = IsTexturePath(path);
    NameSuggester near(path, PathSuggestionLimit(path));
    std::error_code ec;
    const fs::path& root = C().root;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const fs::path& file = it->path();
        const bool png = file.extension() == kTextureExtension;
        if (png != texture ||
            (!png && (file.extension() != ".json" || file.stem().extension() == kTextureExtension)))
            continue;
        fs::path rel = file.lexically_relative(root);
        if (!png) rel.replace_extension();
        near.Consider(rel.generic_string());
    }
    return near.Hint();
}

Error NoResource(std::string_view path, const std::filesystem::path& file) {
    return MakeError("no resource " + content::Quoted(path) + " (" + content::Shortened(file.string()) + ")" +
                     NearestResource(path));
}

// The JSON of a file read while the files that refer to it wait: it may nest only as deep as they
// leave room for.
Expected<json> ParseNested(const std::string& text, const std::string& origin) {
    Cache& c = C();
    const int room = content::kMaxNestingAcrossFiles - c.nesting;
    if (room < content::kMaxNesting) {
        if (auto at = content::NestedDeeperThan(text, std::max(room, 0))) {
            ++c.depth_refusals;
            std::string chain;
            for (const Loading& l : c.loading)
                chain += (chain.empty() ? "" : " -> ") + l.path;
            return MakeError(origin + ": " + *at + ": nested too deep: the files that refer to it take " +
                             std::to_string(c.nesting) + " of the " +
                             std::to_string(content::kMaxNestingAcrossFiles) +
                             " levels allowed across files: " + chain);
        }
    }
    return content::ParseJson(text, origin);
}

Expected<json> ReadResource(std::string_view path, std::string& origin, LoadFault& fault) {
    fault = LoadFault::Reference;
    auto file = ResourceFile(path, ".json");
    if (!file) return file.error();
    origin = file->string();
    bool missing = false;
    auto text = content::ReadTextFile(*file, content::kMaxContentFileBytes, &missing);
    if (!text && missing) return NoResource(path, *file);
    fault = LoadFault::File;
    if (!text) return text.error();
    return ParseNested(*text, origin);
}

void Commit() {
    Cache& c = C();
    std::vector<std::string> done;
    done.swap(c.new_assets);
    c.new_templates.clear();
    c.pending_refs.clear();  // every template of the load is whole, so none is left
    c.waiting.clear();
    // Once every file of the load is read, so that an asset sees the assets it refers to complete.
    for (const std::string& p : done)
        if (auto it = c.assets.find(p); it != c.assets.end()) it->second->OnAssetLoaded();
}

void Rollback() {
    Cache& c = C();
    for (const std::string& p : c.new_assets) {
        if (auto it = c.assets.find(p); it != c.assets.end()) {
            c.rejected.push_back(std::move(it->second));
            c.assets.erase(it);
        }
    }
    for (const std::string& p : c.new_templates) {
        if (auto it = c.templates.find(p); it != c.templates.end()) {
            c.rejected_templates.push_back(std::move(it->second));
            c.templates.erase(it);
        }
    }
    c.new_assets.clear();
    c.new_templates.clear();
    c.pending_refs.clear();  // fields of refused files; they stay none
    c.waiting.clear();
}

// Runs `load` for the file at `path` with the file on the stack of files being read, and keeps or
// takes back what the outermost load added.
template <class T, class Load>
Expected<T> Tracked(std::string_view path, bool is_template, int depth, LoadFault& fault, Load&& load) {
    Cache& c = C();
    const bool outermost = c.loading.empty();
    const int cycles = c.cycle_refusals, depths = c.depth_refusals;
    c.loading.push_back({std::string(path), is_template});
    c.nesting += depth;
    Expected<T> loaded = load();
    c.nesting -= depth;
    c.loading.pop_back();
    if (!loaded) {
        if (cycles != c.cycle_refusals || depths != c.depth_refusals) fault = LoadFault::Chain;
        // Too deep is a matter of where the file was reached from; from elsewhere it may load.
        if (depths == c.depth_refusals)
            (is_template ? c.template_failures : c.asset_failures)
                .emplace(std::string(path), Failure{loaded.message(), fault});
    }
    if (outermost) {
        if (loaded)
            Commit();
        else
            Rollback();
    }
    return loaded;
}

Error TooDeep(std::string_view path) {
    Cache& c = C();
    ++c.depth_refusals;
    return MakeError("files refer to files more than " + std::to_string(Resources::kMaxFileDepth) +
                     " deep: " + Chain(c.loading, 0, path));
}

}  // namespace

void Resources::SetRoot(std::filesystem::path root) {
    std::filesystem::path folder = root;
    if (!folder.has_filename()) folder = folder.parent_path();  // "Content/Resources/"
    Asset::content_folder_ = folder.parent_path();
    Asset::resource_folder_ = root;
    C().root = std::move(root);
}
const std::filesystem::path& Resources::Root() {
    return C().root;
}
void Resources::Warn(const std::string& message) {
    Log::Warning(message);
}

Expected<Asset*> Resources::LoadAsset(std::string_view path) {
    LoadFault fault;
    return LoadAsset(path, fault, 0);
}

Expected<Asset*> Resources::LoadAsset(std::string_view path, LoadFault& fault, int depth) {
    Cache& c = C();
    fault = LoadFault::Reference;
    // An asset still being read is in the cache before its fields are read, so a reference that closes
    // a cycle finds it.
    if (auto it = c.assets.find(path); it != c.assets.end()) return it->second.get();
    if (auto it = c.asset_failures.find(path); it != c.asset_failures.end()) {
        fault = it->second.fault;
        return MakeError(it->second.message);
    }
    if (c.loading.size() >= kMaxFileDepth) return TooDeep(path);
    return Tracked<Asset*>(path, false, depth, fault, [&] { return LoadAssetFile(path, fault); });
}

Expected<Asset*> Resources::LoadAssetFile(std::string_view path, LoadFault& fault) {
    if (IsTexturePath(path)) return LoadTextureFile(path, fault);
    std::string origin;
    auto j = ReadResource(path, origin, fault);
    if (!j) return j.error();
    if (!j->is_object()) return MakeError(origin + ": /: expected an object");
    if (j->contains("template")) return MakeError(origin + ": /: is a template, not a data asset");
    if (!j->contains("$type") || !(*j)["$type"].is_string())
        return MakeError(origin + ": /$type: a data asset names its type");
    const std::string type_name = (*j)["$type"].get<std::string>();
    const TypeInfo* type = Types::Find(type_name);
    if (!type || type->kind != TypeKind::Asset)
        return MakeError(origin + ": /$type: unknown data asset type " + content::Quoted(type_name) +
                         reflect::NearestType(type_name, reflect::Creatable::Asset));
    if (!type->create_asset)
        return MakeError(origin + ": /$type: " + content::Quoted(type_name) + " cannot be created");

    Cache& c = C();
    std::unique_ptr<Asset> owned = type->create_asset();
    Asset* asset = owned.get();
    asset->path_ = std::string(path);
    asset->name_ =
        asset->path_.substr(asset->path_.rfind('/') == std::string::npos ? 0 : asset->path_.rfind('/') + 1);
    asset->type_ = type;
    // In the cache before its fields are read, so assets that refer to each other find it.
    c.assets.emplace(std::string(path), std::move(owned));
    FileReader reader(origin, false, true);
    Status st;
    try {
        st = reader.ReadFields(*type, static_cast<void*>(asset), *j, "$type");
        if (st) st = reader.RefuseReferences();
        if (st) st = asset->OnAssetRead();
    } catch (const json::exception& e) {
        st = MakeError(std::string("/: ") + e.what());
    }
    if (!st) {
        auto it = c.assets.find(path);
        c.rejected.push_back(std::move(it->second));
        c.assets.erase(it);
        return reader.InFile(st);
    }
    c.new_assets.emplace_back(path);
    return asset;
}

Expected<const SceneObject*> Resources::LoadTemplate(std::string_view path) {
    LoadFault fault;
    return LoadTemplate(path, fault, 0);
}

Expected<const SceneObject*> Resources::LoadTemplate(std::string_view path, LoadFault& fault, int depth,
                                                     bool copy) {
    Cache& c = C();
    fault = LoadFault::Reference;
    if (auto it = c.templates.find(path); it != c.templates.end()) {
        if (copy)
            if (Status whole = WholeForCopy(path); !whole) return MakeError(whole.message());
        return &*it->second->roots().front();
    }
    if (auto it = c.template_failures.find(path); it != c.template_failures.end()) {
        fault = it->second.fault;
        return MakeError(it->second.message);
    }
    auto at = std::find_if(c.loading.begin(), c.loading.end(),
                           [&](const Loading& l) { return l.is_template && l.path == path; });
    if (at != c.loading.end()) {
        ++c.cycle_refusals;
        return MakeError("a template contains itself: " +
                         Chain(c.loading, static_cast<std::size_t>(at - c.loading.begin()), path));
    }
    if (c.loading.size() >= kMaxFileDepth) return TooDeep(path);
    auto loaded =
        Tracked<const SceneObject*>(path, true, depth, fault, [&] { return LoadTemplateFile(path, fault); });
    if (loaded && copy)
        if (Status whole = WholeForCopy(path); !whole) return MakeError(whole.message());
    return loaded;
}

// A template to be copied must be whole: one that refers to a template still being read is not yet
// (its copy would keep that reference empty), and that template would contain a copy of itself.
Status Resources::WholeForCopy(std::string_view path) {
    Cache& c = C();
    for (const auto& [waits, target] : c.waiting) {
        if (waits != path) continue;
        ++c.cycle_refusals;
        auto at = std::find_if(c.loading.begin(), c.loading.end(),
                               [&](const Loading& l) { return l.is_template && l.path == target; });
        return MakeError("a template contains itself: " +
                         Chain(c.loading, static_cast<std::size_t>(at - c.loading.begin()), path) + " -> " +
                         target);
    }
    return {};
}

Status Resources::ReferToTemplate(std::string_view path, const SceneObject*& out, LoadFault& fault,
                                  int depth) {
    Cache& c = C();
    out = nullptr;
    auto at = std::find_if(c.loading.begin(), c.loading.end(),
                           [&](const Loading& l) { return l.is_template && l.path == path; });
    if (at != c.loading.end()) {
        c.pending_refs.emplace_back(std::string(path), &out);
        for (auto on_the_way = std::next(at); on_the_way != c.loading.end(); ++on_the_way)
            if (on_the_way->is_template) c.waiting.emplace(on_the_way->path, std::string(path));
        return {};
    }
    auto t = LoadTemplate(path, fault, depth, false);
    if (!t) return t.error();
    out = *t;
    return {};
}

Expected<const SceneObject*> Resources::LoadTemplateFile(std::string_view path, LoadFault& fault) {
    fault = LoadFault::Reference;
    if (IsTexturePath(path)) return MakeError(content::Quoted(path) + " is a texture, not a template");
    std::string origin;
    auto j = ReadResource(path, origin, fault);
    if (!j) return j.error();
    if (!j->is_object() || !j->contains("template") || j->size() != 1)
        return MakeError(origin + ": /: expected {\"template\": {object}}");
    // A template is a scene of its own that never starts: nothing in it runs until it is copied.
    auto scene = std::make_unique<Scene>("template " + std::string(path));
    FileReader reader(origin, true, true);
    try {
        ReadContext::Scope s(reader, "template");
        if (Status st = reader.BuildObject((*j)["template"], *scene, nullptr); !st) return reader.InFile(st);
    } catch (const json::exception& e) {
        return MakeError(origin + ": " + e.what());
    }
    if (Status st = reader.ResolveReferences(*scene); !st) return reader.InFile(st);
    const SceneObject* root = scene->roots().front().get();
    Cache& c = C();
    c.templates.emplace(std::string(path), std::move(scene));
    c.new_templates.emplace_back(path);
    std::erase_if(c.pending_refs, [&](const auto& ref) {
        if (ref.first != path) return false;
        *ref.second = root;
        return true;
    });
    std::erase_if(c.waiting, [&](const auto& w) { return w.second == path; });
    return root;
}

Expected<Asset*> Resources::LoadTextureFile(std::string_view path, LoadFault& fault) {
    fault = LoadFault::Reference;
    auto file = ResourceFile(path, "");
    if (!file) return file.error();
    std::uint64_t size = 0;
    bool missing = false;
    // Only the header: the pixels are the render device's, and it reads the file itself.
    auto head = content::ReadFileHead(*file, kPngHeaderBytes, content::kMaxContentFileBytes, &size, &missing);
    if (!head && missing) return NoResource(path, *file);
    fault = LoadFault::File;
    if (!head) return head.error();
    auto header = ReadPngHeader(*head);
    if (!header) return MakeError(file->string() + ": " + header.message());

    if (!Types::Find<Texture>()) RegisterTextureTypes();  // a program that opened no content folder
    auto texture = std::make_unique<Texture>(*file, *header, size);
    texture->path_ = std::string(path);
    const std::size_t slash = path.rfind('/');
    texture->name_ = std::string(path.substr(slash == std::string_view::npos ? 0 : slash + 1));
    texture->name_.resize(texture->name_.size() - kTextureExtension.size());
    texture->type_ = Types::Find<Texture>();

    // The settings beside it, when there are any: a JSON object of the texture's fields.
    const std::filesystem::path settings = C().root / (std::string(path) + ".json");
    if (Status inside = content::CheckInside(C().root, std::string(path) + ".json"); !inside)
        return MakeError(inside.message());
    const std::string origin = settings.string();
    auto text = content::ReadTextFile(settings, content::kMaxContentFileBytes, &missing);
    if (!text && !missing) return text.error();
    if (text) {
        auto j = ParseNested(*text, origin);
        if (!j) return j.error();
        if (!j->is_object()) return MakeError(origin + ": /: expected an object of the texture's settings");
        FileReader reader(origin, false, true);
        Status st;
        try {
            st = reader.ReadFields(*texture->type_, static_cast<void*>(static_cast<Asset*>(texture.get())),
                                   *j, "");
        } catch (const json::exception& e) {
            st = MakeError(std::string("/: ") + e.what());
        }
        if (!st) return reader.InFile(st);
    }
    Asset* asset = texture.get();
    Cache& c = C();
    c.assets.emplace(std::string(path), std::move(texture));
    c.new_assets.emplace_back(path);
    return asset;
}

std::vector<Asset*> Resources::LoadAllAssets(std::string_view folder) {
    std::vector<Asset*> out;
    const std::filesystem::path dir = C().root / std::string(folder);
    std::error_code ec;
    if (!content::IsContentPath(folder) || !std::filesystem::is_directory(dir, ec)) return out;
    std::vector<std::string> paths;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::filesystem::path& file = it->path();
        const bool texture = file.extension() == kTextureExtension;
        // The settings beside a texture are read with it.
        if (!texture && (file.extension() != ".json" || file.stem().extension() == kTextureExtension))
            continue;
        std::filesystem::path rel = std::filesystem::relative(file, C().root, ec);
        if (ec) continue;
        if (!texture) rel.replace_extension();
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

std::vector<std::string> Resources::LoadedPathsForTests() {
    const Cache& c = C();
    std::vector<std::string> out;
    for (const auto& [path, asset] : c.assets)
        out.push_back(path);
    for (const auto& [path, scene] : c.templates)
        out.push_back(path);
    for (const auto* failures : {&c.asset_failures, &c.template_failures})
        for (const auto& [path, failure] : *failures)
            out.push_back(path);
    return out;
}

void Resources::UnloadAllForTests() {
    Cache& c = C();
    c.templates.clear();
    c.assets.clear();
    c.asset_failures.clear();
    c.template_failures.clear();
    c.loading.clear();
    c.nesting = 0;
    c.new_assets.clear();
    c.new_templates.clear();
    c.pending_refs.clear();
    c.waiting.clear();
    c.rejected.clear();
    c.rejected_templates.clear();
}

}  // namespace engine
