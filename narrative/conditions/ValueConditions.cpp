// The condition type of the manager's rolled random values (the stored-value types are inline, in
// ValueConditions.h).
#include <string>

#include "narrative/conditions/ConditionFamilies.h"
#include "narrative/flow/NarrativeManager.h"

namespace Yarnwick::conditions {

bool RandomValue(const NarrativeCondition& c, Actor*) {
    const NarrativeManager* m = NarrativeManager::Get();
    return NarrativeCondition::CompareInt(c.oper, m ? m->GetRandomValue(c.target_id) : 0, c.value_int);
}

}  // namespace Yarnwick::conditions
