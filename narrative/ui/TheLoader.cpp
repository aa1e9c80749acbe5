#include "narrative/ui/TheLoader.h"

#include <memory>
#include <vector>

#include "engine/content/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/EventSystem.h"
#include "narrative/audio/TheAudio.h"
#include "narrative/definitions/ActorData.h"
#include "narrative/definitions/QuestData.h"
#include "narrative/ui/ChatBubbleFX.h"
#include "narrative/ui/TheUI.h"

namespace Yarnwick {
namespace {

// The scene activates its objects top-down, so while the loader is being created the objects after it
// are not awake yet and read as inactive: "the scene has an active X" is taken to mean an enabled X on
// an object whose own flag and every ancestor's flag are on, awake or not. An object switched off in
// the file does not count, since the scene would run without its X.
template <class T>
bool HasEnabledOnActive(const engine::SceneObject& object) {
    if (!object.active_self() || !object.alive()) return false;
    std::vector<T*> found;
    object.GetComponents(found);
    for (const T* t : found)
        if (t->enabled() && t->alive()) return true;
    for (const std::unique_ptr<engine::SceneObject>& child : object.children())
        if (HasEnabledOnActive<T>(*child)) return true;
    return false;
}

template <class T>
bool SceneHas(const engine::Scene& scene) {
    for (const std::unique_ptr<engine::SceneObject>& root : scene.roots())
        if (HasEnabledOnActive<T>(*root)) return true;
    return false;
}

}  // namespace

void TheLoader::Awake() {
    engine::Scene* s = scene();
    if (s) {
        if (ui_canvas && !SceneHas<TheUI>(*s)) s->Instantiate(*ui_canvas);
        if (audio_manager && !SceneHas<TheAudio>(*s)) s->Instantiate(*audio_manager);
        if (event_system && !SceneHas<engine::EventSystem>(*s)) s->Instantiate(*event_system);
        if (chat_bubble && !SceneHas<ChatBubbleFX>(*s)) s->Instantiate(*chat_bubble);
    }
    for (ActorData* actor : engine::Resources::LoadAll<ActorData>(actors_folder))
        ActorData::Load(actor);
    for (QuestData* quest : engine::Resources::LoadAll<QuestData>(quests_folder))
        QuestData::Load(quest);
}

}  // namespace Yarnwick
