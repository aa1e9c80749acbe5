// Effects on values: rolled random values of the manager and the custom values of the state record.
#include "narrative/effects/EffectActions.h"
#include "narrative/effects/NarrativeEffect.h"
#include "narrative/flow/NarrativeManager.h"
#include "narrative/state/NarrativeData.h"

namespace Yarnwick::effects {

void RollRandomValue(NarrativeEffect& effect, Actor*) {
    NarrativeManager* m = NarrativeManager::Get();
    // A draw from 1 to an upper bound below 1 has nothing to draw from: the roll is skipped, so an
    // earlier value stays and an id never rolled still reads 0.
    if (!m || effect.value_int < 1) return;
    m->RollRandomValue(effect.target_id, 1, effect.value_int);
}

void CustomInt(NarrativeEffect& effect, Actor*) {
    NarrativeData* data = NarrativeData::Get();
    if (!data || NarrativeData::IsBlank(effect.target_id)) return;
    if (effect.oper == NarrativeEffectOperator::Set)
        data->SetCustomInt(effect.target_id, effect.value_int);
    else if (effect.oper == NarrativeEffectOperator::Add)
        data->SetCustomInt(effect.target_id,
                           WrappingAdd(data->GetCustomInt(effect.target_id), effect.value_int));
}

void CustomFloat(NarrativeEffect& effect, Actor*) {
    NarrativeData* data = NarrativeData::Get();
    if (!data || NarrativeData::IsBlank(effect.target_id)) return;
    if (effect.oper == NarrativeEffectOperator::Set)
        data->SetCustomFloat(effect.target_id, effect.value_float);
    else if (effect.oper == NarrativeEffectOperator::Add)
        data->SetCustomFloat(effect.target_id, data->GetCustomFloat(effect.target_id) + effect.value_float);
}

void CustomString(NarrativeEffect& effect, Actor*) {
    // Strings are never added to: whatever the operator, the value is replaced.
    NarrativeData* data = NarrativeData::Get();
    if (!data || NarrativeData::IsBlank(effect.target_id)) return;
    data->SetCustomString(effect.target_id, effect.value_string);
}

}  // namespace Yarnwick::effects
