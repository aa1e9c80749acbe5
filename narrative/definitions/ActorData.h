#pragma once
// A character of the story, authored as a data asset. The registry of definitions lives as long as
// the process.
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/scene/Asset.h"
#include "engine/scene/SceneObject.h"

namespace engine {
class AnimatorController;
class Sprite;
}  // namespace engine

namespace Yarnwick {

class ActorData : public engine::Asset {
public:
    std::string actor_id;
    bool is_player = false;
    std::string title;
    bool show_bubble = false;
    engine::Vector3 bubble_offset;
    float bubble_size = 1.0f;
    /// Shown by the dialogue panel while this actor speaks; none shows no picture.
    engine::Sprite* portrait = nullptr;
    /// Plays on the dialogue panel's portrait while this actor speaks; none leaves it still.
    engine::AnimatorController* animation = nullptr;
    /// Dialogue events that each actor of this definition copies into its scene on creation.
    const engine::SceneObject* load_dialogue = nullptr;

    const std::string& GetTitle() const { return title; }

    /// Registers the definition unless it is none or already registered.
    static void Load(ActorData* actor);
    /// First registered definition with this id; none without a narrative manager.
    static ActorData* Get(std::string_view actor_id);
    static const std::vector<ActorData*>& GetAll();

    static inline std::vector<ActorData*> actor_list;
};

}  // namespace Yarnwick
