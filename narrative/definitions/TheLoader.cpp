/*
 * Fills the two registries from the resource folders when the component is created. Actors go
 * first, so they are registered before any automatic quest's OnLoad() runs.
 */
#include "narrative/definitions/TheLoader.h"

#include "engine/content/Resources.h"
#include "narrative/definitions/ActorData.h"
#include "narrative/definitions/QuestData.h"

namespace Yarnwick {

void TheLoader::Awake() {
    for (ActorData* actor : engine::Resources::LoadAll<ActorData>(actors_folder))
        ActorData::Load(actor);
    for (QuestData* quest : engine::Resources::LoadAll<QuestData>(quests_folder))
        QuestData::Load(quest);
}

}  // namespace Yarnwick
