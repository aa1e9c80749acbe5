/*
 * Lets an asset decide a condition: the asset answers, and the condition's own oper2 may invert
 * that.
 */
#include "narrative/conditions/CustomCondition.h"

#include "narrative/conditions/ConditionFamilies.h"

namespace Yarnwick {

bool CustomCondition::IsMet(Actor*) {
    return true;
}

namespace conditions {

bool Custom(const NarrativeCondition& c, Actor* player) {
    // Returns before polarity applies, so a missing asset fails under IsFalse too.
    if (!c.value_custom) return false;
    return c.ApplyPolarity(c.value_custom->IsMet(player));
}

}  // namespace conditions
}  // namespace Yarnwick
