// Effects that start other narrative events.
#include "narrative/effects/EffectActions.h"
#include "narrative/effects/NarrativeEffect.h"
#include "narrative/flow/NarrativeEvent.h"

namespace Yarnwick::effects {

namespace {
NarrativeEvent* TargetEvent(const NarrativeEffect& effect) {
    engine::SceneObject* object = effect.value_object.get();
    return object ? object->GetComponent<NarrativeEvent>() : nullptr;
}
}  // namespace

void StartEvent(NarrativeEffect& effect, Actor* player) {
    // At once, ending the running event; the manager bounds how deep such starts may nest.
    if (NarrativeEvent* event = TargetEvent(effect)) event->TriggerImmediately(player);
}

void StartEventIfMet(NarrativeEffect& effect, Actor* player) {
    NarrativeEvent* event = TargetEvent(effect);
    if (event && event->AreConditionsMet(player)) event->Trigger(player);
}

}  // namespace Yarnwick::effects
