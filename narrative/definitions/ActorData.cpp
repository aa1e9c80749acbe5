/*
 * Keeps a shared list of actor definitions, which Load extends and Get searches by id.
 */
#include "narrative/definitions/ActorData.h"

#include <algorithm>

#include "narrative/flow/NarrativeManager.h"

namespace Yarnwick {

void ActorData::Load(ActorData* actor) {
    // Duplicates are judged by pointer, so two definitions with equal ids both enter, and Get
    // returns the earlier one.
    if (!actor || std::find(actor_list.begin(), actor_list.end(), actor) != actor_list.end()) return;
    actor_list.push_back(actor);
}

ActorData* ActorData::Get(std::string_view id) {
    if (!NarrativeManager::Get()) return nullptr;
    for (ActorData* a : actor_list)
        if (a->actor_id == id) return a;
    return nullptr;
}

const std::vector<ActorData*>& ActorData::GetAll() {
    return actor_list;
}

}  // namespace Yarnwick
