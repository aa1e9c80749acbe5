#pragma once
// Placed in each scene that uses the narrative package: on creation it registers every actor and quest
// definition of its two resource folders, so that content alone brings the story's definitions (and
// the automatic quests) to life. The registries outlive the scene, so a later loader adds only new ones.
#include <string>

#include "engine/scene/Component.h"

namespace Yarnwick {

class TheLoader : public engine::Component {
public:
    /// Resource folder of the ActorData assets.
    std::string actors_folder = "Actors";
    /// Resource folder of the QuestData assets, automatic quests included.
    std::string quests_folder = "Quests";

    void Awake() override;
};

}  // namespace Yarnwick
