#include "apps/check/StoryIndex.h"

#include <algorithm>
#include <memory>
#include <system_error>
#include <vector>

#include "engine/content/ContentFiles.h"
#include "engine/content/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "narrative/definitions/ActorData.h"
#include "narrative/definitions/QuestData.h"
#include "narrative/flow/NarrativeEvent.h"

namespace check {
namespace {

namespace fs = std::filesystem;

// Inactive objects and disabled events count: the game may switch them on, and their starts are
// kept under their ids all the same.
void AddEvents(const engine::SceneObject& object, StoryIndex& index) {
    std::vector<Yarnwick::NarrativeEvent*> events;
    object.GetComponents(events);
    for (const Yarnwick::NarrativeEvent* e : events)
        index.events.insert(e->event_id);
    for (const std::unique_ptr<engine::SceneObject>& child : object.children())
        AddEvents(*child, index);
}

/// The files under `dir` with the extension `.json`, as '/' separated paths relative to `dir`, sorted
/// (so that a fault is always the same one); the settings beside a texture ("x.png.json") are not
/// files of their own.
engine::Expected<std::vector<std::string>> JsonFiles(const fs::path& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::exists(dir, ec)) return out;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const fs::path& file = it->path();
        if (file.extension() != ".json" || file.stem().extension() == ".png") continue;
        out.push_back(fs::relative(file, dir, ec).generic_string());
        if (ec) break;
    }
    if (ec) return engine::MakeError(dir.string() + ": cannot be listed: " + ec.message());
    std::sort(out.begin(), out.end());
    return out;
}

std::string WithoutExtension(const std::string& path) {
    return path.substr(0, path.size() - std::string_view(".json").size());
}

engine::Status IndexResource(const std::string& path, StoryIndex& index) {
    auto asset = engine::Resources::LoadAsset(path);
    if (asset) {
        if (const auto* quest = dynamic_cast<const Yarnwick::QuestData*>(*asset))
            index.quests.insert(quest->quest_id);
        if (const auto* actor = dynamic_cast<const Yarnwick::ActorData*>(*asset))
            index.actors.insert(actor->actor_id);
        return {};
    }
    // A template is told from an asset only by reading it.
    if (asset.message().find("is a template, not a data asset") == std::string::npos)
        return engine::MakeError(asset.message());
    auto tree = engine::Resources::LoadTemplate(path);
    if (!tree) return engine::MakeError(tree.message());
    AddEvents(**tree, index);
    return {};
}

}  // namespace

engine::Expected<StoryIndex> IndexContent(const fs::path& root) {
    // Opening the library checks the build list and points the resources at the folder.
    auto library = engine::ContentLibrary::Open(root);
    if (!library) return engine::MakeError(library.message());
    StoryIndex index;

    const fs::path resources = root / "Resources";
    auto resource_files = JsonFiles(resources);
    if (!resource_files) return engine::MakeError(resource_files.message());
    for (const std::string& file : *resource_files) {
        if (engine::Status st = IndexResource(WithoutExtension(file), index); !st)
            return engine::MakeError(st.message());
        ++index.resource_files;
    }

    const fs::path scenes = root / "Scenes";
    auto scene_files = JsonFiles(scenes);
    if (!scene_files) return engine::MakeError(scene_files.message());
    for (const std::string& file : *scene_files) {
        auto scene = engine::LoadSceneFile(scenes / file);
        if (!scene) return engine::MakeError(scene.message());
        for (const std::unique_ptr<engine::SceneObject>& object : (*scene)->roots())
            AddEvents(*object, index);
        ++index.scenes;
    }
    return index;
}

}  // namespace check
