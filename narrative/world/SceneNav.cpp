#include "narrative/world/SceneNav.h"

#include "engine/scene/Runtime.h"

namespace Yarnwick {

void SceneNav::GoTo(const std::string& scene) {
    // Checked first: an unknown name is not ours to report.
    if (DoSceneExist(scene)) engine::Runtime::Get()->LoadScene(scene);
}

void SceneNav::RestartLevel() {
    engine::Runtime* runtime = engine::Runtime::Get();
    engine::Scene* scene = runtime ? runtime->scene() : nullptr;
    if (!scene) return;
    // A scene's own name may differ from its name in the build list; its build index does not.
    const engine::SceneSource* source = runtime->scene_source();
    const int index = scene->build_index();
    if (source && index >= 0 && index < static_cast<int>(source->BuildList().size())) {
        GoTo(source->BuildList()[static_cast<std::size_t>(index)]);
        return;
    }
    GoTo(scene->name());
}

std::string SceneNav::GetCurrentScene() {
    engine::Scene* scene = engine::ActiveScene();
    return scene ? scene->name() : std::string();
}

bool SceneNav::DoSceneExist(const std::string& scene) {
    engine::Runtime* runtime = engine::Runtime::Get();
    return runtime && runtime->CanLoadScene(scene);
}

}  // namespace Yarnwick
