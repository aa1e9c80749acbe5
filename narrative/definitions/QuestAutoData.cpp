/*
 * Default start and completion rules of a self-running quest: both look up a region by id and test
 * the player's position against it. An id that finds no region, or a missing player, counts as not
 * inside.
 */
#include "narrative/definitions/QuestAutoData.h"

#include "narrative/state/NarrativeData.h"
#include "narrative/world/Actor.h"
#include "narrative/world/Region.h"

namespace Yarnwick {

namespace {
bool PlayerInside(const std::string& region_id, Actor* player) {
    Region* region = Region::Get(region_id);
    return region && player && region->IsInsideXZ(player->GetPosition());
}
}  // namespace

bool QuestAutoData::AreStartConditionsMet(Actor* player) {
    if (NarrativeData::IsBlank(region_start)) return false;
    return PlayerInside(region_start, player);
}

bool QuestAutoData::AreConditionsMet(Actor* player) {
    if (NarrativeData::IsBlank(region_end)) return true;
    return PlayerInside(region_end, player);
}

}  // namespace Yarnwick
