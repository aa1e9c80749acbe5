/*
 * Two extension points for effects: one runs an authored asset and gives it the player, the other
 * raises the listeners bound to the effect itself, which receive no player.
 */
#include "narrative/effects/CustomEffect.h"

#include "narrative/effects/EffectActions.h"
#include "narrative/effects/NarrativeEffect.h"

namespace Yarnwick::effects {

void CustomAsset(NarrativeEffect& effect, Actor* player) {
    if (Yarnwick::CustomEffect* custom = effect.value_custom) custom->DoEffect(player);
}

void CallFunction(NarrativeEffect& effect, Actor*) {
    effect.RaiseCallFunction();
}

}  // namespace Yarnwick::effects
