/*
 * Gathers the choice's conditions from its own object once, on creation, and tests them on request
 * for a given triggerer.
 */
#include "narrative/dialogue/DialogueChoice.h"

#include "engine/scene/SceneObject.h"
#include "narrative/conditions/NarrativeCondition.h"

namespace Yarnwick {

void DialogueChoice::Awake() {
    conditions.clear();
    for (const auto& c : object().components())
        if (auto* condition = dynamic_cast<NarrativeCondition*>(c.get())) conditions.emplace_back(condition);
}

bool DialogueChoice::AreConditionsMet(Actor* triggerer) const {
    for (const auto& ref : conditions) {
        const NarrativeCondition* c = ref.get();
        // An empty reference is skipped rather than failing the choice, and a choice without
        // conditions is met.
        if (c && !c->IsMet(triggerer)) return false;
    }
    return true;
}

}  // namespace Yarnwick
