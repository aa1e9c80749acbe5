#pragma once
// Placed in each scene that uses the narrative package. On creation it first makes sure the scene has
// the shared presentation and audio objects (the UI root, the audio channel manager, the UI's input
// event system, the speech bubble), copying each one's template only when the scene holds none, and
// then registers every actor and quest definition of its two resource folders, so that content alone
// brings the story's definitions (and the automatic quests) to life. The registries outlive the scene,
// so a later loader adds only new ones.
//
// It lives beside the UI root because the first of its steps must see TheUI; the definitions and the
// audio manager it reaches lie below this room.
#include <string>

#include "engine/scene/Component.h"

namespace engine {
class SceneObject;
}

namespace Yarnwick {

class TheLoader : public engine::Component {
public:
    /// Template of the UI root (TheUI with its panels), copied when the scene has no UI root.
    const engine::SceneObject* ui_canvas = nullptr;
    /// Template of an object carrying TheAudio, copied when the scene has no audio manager.
    const engine::SceneObject* audio_manager = nullptr;
    /// Template of an object carrying the UI's EventSystem, copied when the scene has none.
    const engine::SceneObject* event_system = nullptr;
    /// Template of an object carrying ChatBubbleFX, copied when the scene has no speech bubble.
    const engine::SceneObject* chat_bubble = nullptr;
    /// Resource folder of the ActorData assets.
    std::string actors_folder = "Actors";
    /// Resource folder of the QuestData assets, automatic quests included.
    std::string quests_folder = "Quests";

    void Awake() override;
};

}  // namespace Yarnwick
