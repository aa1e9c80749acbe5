// Sound and music effects, played through the manager's audio relays.
#include "narrative/effects/EffectActions.h"
#include "narrative/effects/NarrativeEffect.h"
#include "narrative/flow/NarrativeManager.h"

namespace Yarnwick::effects {

// Hands channel, clip and volume to the manager in that order; the clip is passed on as it is,
// null included. Without a manager nothing plays.
void PlaySFX(NarrativeEffect& effect, Actor*) {
    if (NarrativeManager* m = NarrativeManager::Get())
        m->PlaySFX(effect.value_string, effect.value_audio, effect.value_float);
}

void PlayMusic(NarrativeEffect& effect, Actor*) {
    if (NarrativeManager* m = NarrativeManager::Get())
        m->PlayMusic(effect.value_string, effect.value_audio, effect.value_float);
}

// Works by channel alone: the effect's clip and volume play no part in what is stopped.
void StopMusic(NarrativeEffect& effect, Actor*) {
    if (NarrativeManager* m = NarrativeManager::Get()) m->StopMusic(effect.value_string);
}

}  // namespace Yarnwick::effects
