/*
 * Turns JSON content files into scenes and opens a content folder. ContentLibrary::Open registers
 * the types, reads build.json into the process's layer table and the library's list of scenes, and
 * last points Resources at its folder. Load checks a name against that list before LoadSceneFile
 * parses the file and BuildScene makes the objects. Faults travel back as errors that begin with
 * the file or origin and, where known, the place in the JSON.
 */
#include "engine/content/ContentFiles.h"

#include <algorithm>
#include <array>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioTypes.h"
#include "engine/content/FileReader.h"
#include "engine/content/Resources.h"
#include "engine/core/Suggest.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Texture.h"
#include "engine/scene/LayerMask.h"
#include "engine/scene/Reflect.h"
#include "engine/ui/UiTypes.h"

namespace engine {

using content::FileReader;
using nlohmann::json;

namespace {
// Builds every object first and resolves references afterwards, so a reference can name an object
// that stands later in the array. A fault on the way returns the error, and the half-built scene
// is freed with its unique_ptr.
Expected<std::unique_ptr<Scene>> BuildScene(const json& j, const std::string& origin,
                                            std::string fallback_name) {
    // Scene text can be loaded without opening a library, so the types are registered here as
    // well.
    RegisterPhysicsTypes();
    RegisterRenderTypes();
    RegisterCameraTypes();
    RegisterTextureTypes();
    RegisterUiTypes();
    RegisterAudioTypes();
    RegisterAnimationTypes();
    FileReader reader(origin);
    if (!j.is_object()) return MakeError(origin + ": /: expected a scene object {\"scene\", \"objects\"}");
    // An unknown field is refused rather than ignored: a misspelt "object" would otherwise load as
    // an empty scene.
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() != "scene" && it.key() != "objects")
            return MakeError(
                origin + ": /" + it.key() + ": a scene has no field " + content::Quoted(it.key()) +
                DidYouMean(it.key(), std::initializer_list<std::string_view>{"scene", "objects"}));
    }
    std::string name = std::move(fallback_name);
    if (j.contains("scene")) {
        // The fallback name serves only when the field is absent; an empty or non-string name is a
        // fault.
        if (!j["scene"].is_string() || j["scene"].get_ref<const std::string&>().empty())
            return MakeError(origin + ": /scene: expected the scene's name");
        name = j["scene"].get<std::string>();
    }
    auto scene = std::make_unique<Scene>(name);
    // A scene without "objects" is valid and empty.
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

// Named layers ({"Player": 8}) and the pairs of layers whose shapes never meet; every other pair does.
// The table is the process's: it is set whole, or left as it was when the file has a fault.
Status ReadLayers(const json& j, const std::string& origin) {
    std::array<std::string, LayerMask::kLayers> names;
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = Layers::DefaultName(static_cast<int>(i));
    // Tells names given by this file from the defaults, so that replacing a default is allowed but
    // naming one layer twice is not.
    std::array<bool, LayerMask::kLayers> named{};
    if (j.contains("layers")) {
        const json& layers = j["layers"];
        if (!layers.is_object()) return MakeError(origin + ": /layers: expected {\"Name\": number, ...}");
        for (auto it = layers.begin(); it != layers.end(); ++it) {
            const std::string where = origin + ": /layers/" + it.key() + ": ";
            if (it.key().empty()) return MakeError(where + "a layer needs a name");
            // The integer test must come first, since get throws on other types such as strings.
            // An unsigned value too large for int64 turns negative and is refused as well.
            if (!it->is_number_integer() || it->get<std::int64_t>() < 0 ||
                it->get<std::int64_t>() >= LayerMask::kLayers)
                return MakeError(where + "expected a layer number 0..31, got " +
                                 content::Shortened(it->dump()));
            const auto n = static_cast<std::size_t>(it->get<std::int64_t>());
            if (named[n])
                return MakeError(where + "layer " + std::to_string(n) + " is named twice (" +
                                 content::Quoted(names[n]) + ")");
            names[n] = it.key();
            named[n] = true;
        }
        // A layer's own name ("Default", "Ignore Raycast") names no other layer: rays skip layer 2 by
        // its number, so a layer 5 called "Ignore Raycast" would say what it does not do.
        for (auto it = layers.begin(); it != layers.end(); ++it) {
            // Runs after the first loop has shown each value to be an integer in range. A layer's
            // own name with its own number, such as "Ignore Raycast": 2, passes.
            for (int own = 0; own < LayerMask::kLayers; ++own) {
                const std::string& name = Layers::DefaultName(own);
                if (name.empty() || name != it.key() || it->get<std::int64_t>() == own) continue;
                return MakeError(origin + ": /layers/" + it.key() + ": " + content::Quoted(name) +
                                 " is layer " + std::to_string(own) + "'s own name");
            }
        }
    }
    // Gives the layer's number, or -1 when there is none. It searches the names as this file
    // leaves them, so pairs can use names from "layers", while a default name that was replaced is
    // no longer found. Unnamed layers are skipped, so an empty string matches nothing.
    auto layer_of = [&names](const json& v) -> int {
        if (v.is_number_integer()) {
            const auto n = v.get<std::int64_t>();
            return n >= 0 && n < LayerMask::kLayers ? static_cast<int>(n) : -1;
        }
        if (v.is_string())
            for (std::size_t i = 0; i < names.size(); ++i)
                if (!names[i].empty() && names[i] == v.get_ref<const std::string&>())
                    return static_cast<int>(i);
        return -1;
    };
    // Collected instead of applied at once, because a later pair may still have a fault and the
    // table must then stay as it was.
    std::vector<std::pair<int, int>> ignored;
    if (j.contains("ignore_collisions")) {
        const json& pairs = j["ignore_collisions"];
        if (!pairs.is_array())
            return MakeError(origin + ": /ignore_collisions: expected [[\"Layer\", \"Layer\"], ...]");
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            const std::string where = origin + ": /ignore_collisions/" + std::to_string(i);
            if (!pairs[i].is_array() || pairs[i].size() != 2)
                return MakeError(where + ": expected a pair of layers [\"Layer\", \"Layer\"]");
            // Names and numbers can be mixed: with "Player" as layer 8, ["Player", 2] gives 8 and
            // 2.
            int ab[2];
            for (std::size_t k = 0; k < 2; ++k) {
                ab[k] = layer_of(pairs[i][k]);
                if (ab[k] < 0)
                    return MakeError(where + "/" + std::to_string(k) + ": unknown layer " +
                                     (pairs[i][k].is_string()
                                          ? content::Quoted(pairs[i][k].get_ref<const std::string&>()) +
                                                DidYouMean(pairs[i][k].get_ref<const std::string&>(), names)
                                          : content::Shortened(pairs[i][k].dump())));
            }
            ignored.emplace_back(ab[0], ab[1]);
        }
    }
    // Nothing below returns an error, so the table changes only for valid settings. The reset
    // comes first because the last loop only switches pairs off; pairs ignored by earlier settings
    // have to be cleared before it.
    Layers::Reset();
    for (std::size_t i = 0; i < names.size(); ++i)
        Layers::SetName(static_cast<int>(i), names[i]);
    for (const auto& [a, b] : ignored)
        Layers::SetCollide(a, b, false);
    return {};
}
}  // namespace

// Stands in for a file with text from memory; `origin` takes the path's place in messages.
// Exceptions the JSON library throws during the build are turned into errors, so callers have one
// kind of failure to handle.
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
    RegisterPhysicsTypes();
    RegisterRenderTypes();
    RegisterCameraTypes();
    RegisterTextureTypes();
    RegisterUiTypes();
    RegisterAudioTypes();
    RegisterAnimationTypes();
    auto lib = std::unique_ptr<ContentLibrary>(new ContentLibrary());
    lib->root_ = root;
    const std::filesystem::path build = root / "build.json";
    auto text = content::ReadTextFile(build);
    if (!text) return text.error();
    auto j = content::ParseJson(*text, build.string());
    if (!j) return j.error();
    // "scenes" is required but may be an empty array; the two layer fields are optional.
    if (!j->is_object() || !j->contains("scenes") || !(*j)["scenes"].is_array())
        return MakeError(build.string() + ": /: expected {\"scenes\": [\"Name\", ...]}");
    for (auto it = j->begin(); it != j->end(); ++it) {
        if (it.key() != "scenes" && it.key() != "layers" && it.key() != "ignore_collisions")
            return MakeError(build.string() + ": /" + it.key() + ": the build settings have no field " +
                             content::Quoted(it.key()) +
                             DidYouMean(it.key(), std::initializer_list<std::string_view>{
                                                      "scenes", "layers", "ignore_collisions"}));
    }
    if (Status st = ReadLayers(*j, build.string()); !st) return MakeError(st.message());
    const json& scenes = (*j)["scenes"];
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        const std::string where = build.string() + ": /scenes/" + std::to_string(i) + ": ";
        if (!scenes[i].is_string() || scenes[i].get_ref<const std::string&>().empty())
            return MakeError(where + "expected a scene name");
        const std::string& name = scenes[i].get_ref<const std::string&>();
        // Names later become file paths in ScenePath, so one that could climb out of Scenes/ is
        // refused before it enters the list.
        if (!content::IsContentPath(name))
            return MakeError(
                where + content::Quoted(name) +
                " is not a scene name (a path inside Scenes/, relative, without \"..\" or empty parts)");
        if (std::find(lib->build_list_.begin(), lib->build_list_.end(), name) != lib->build_list_.end())
            return MakeError(where + content::Quoted(name) + " is listed twice");
        // Keeps the order of the file.
        lib->build_list_.push_back(name);
    }
    // Left to the end so that a failed open does not move the process's resource folder.
    Resources::SetRoot(root / "Resources");
    return lib;
}

// Joins without checking: "caves/one" gives Scenes/caves/one.json under the root. CanLoad and Load
// call CheckScene first.
std::filesystem::path ContentLibrary::ScenePath(std::string_view name) const {
    return root_ / "Scenes" / (std::string(name) + ".json");
}

// The list is searched before the disk is touched, so an unlisted name gets the spelling hint even
// when such a file exists.
Status ContentLibrary::CheckScene(std::string_view name) const {
    if (std::find(build_list_.begin(), build_list_.end(), name) == build_list_.end())
        return MakeError("scene " + content::Quoted(name) + " is not in the build list" +
                         DidYouMean(name, build_list_));
    // Names were checked when the list was read; a link inside Scenes/ may still lead elsewhere.
    if (Status inside = content::CheckInside(root_ / "Scenes", std::string(name) + ".json"); !inside)
        return MakeError("scene " + content::Quoted(name) + ": " + inside.message());
    return {};
}

// Does not parse the file, so Load can still fail after a true. A file system error counts as
// false instead of throwing.
bool ContentLibrary::CanLoad(std::string_view name) const {
    if (!CheckScene(name)) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(ScenePath(name), ec);
}

// Reads the file anew on each call, and the caller owns the resulting scene.
Expected<std::unique_ptr<Scene>> ContentLibrary::Load(std::string_view name) {
    if (Status st = CheckScene(name); !st) return MakeError(st.message());
    return LoadSceneFile(ScenePath(name));
}

}  // namespace engine
