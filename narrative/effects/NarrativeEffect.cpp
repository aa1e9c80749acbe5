#include "narrative/effects/NarrativeEffect.h"

namespace Yarnwick {

void NarrativeEffect::Trigger(Actor*) {
    // None does nothing; a Wait acts through GetWaitTime.
}

float NarrativeEffect::GetWaitTime() const {
    return type == NarrativeEffectType::Wait ? value_float : 0.0f;
}

}  // namespace Yarnwick
